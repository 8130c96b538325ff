#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own and runs each for a
# bounded time from the committed seed corpus. Exits non-zero when a target finds a crash,
# a hang or a broken invariant; the input that did it is kept in the artifacts folder.
#
#   run.sh                 the bounded run CI makes: FUZZ_SECONDS per target, inputs up to 8 KB
#   run.sh --minutes N     the longer run before a release: N minutes per target, inputs up to
#                          256 KB from the start, value profiles on, a fresh random seed
#                          (printed, so a finding can be repeated with FUZZ_SEED)
#
#   FUZZ_SECONDS  seconds per target in the bounded run (default 30)
#   FUZZ_BUILD    build folder (default <repo>/build-fuzz)
#   FUZZ_SEED     the fuzzers' random seed (default 1 in the bounded run, so a CI run can be
#                 repeated)
#   FUZZ_TARGETS  the targets to run, blank-separated (default all)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
read -r -a targets <<<"${FUZZ_TARGETS:-load ballot_line directive count dolvex blt cdf_json csv}"

seconds="${FUZZ_SECONDS:-30}"
max_len=8192
timeout=10
seed="${FUZZ_SEED:-1}"
extra=()
while (($#)); do
    case "$1" in
        --minutes)
            [[ $# -ge 2 && "$2" =~ ^[0-9]+$ && "$2" -gt 0 ]] || { echo "run.sh: --minutes needs a number of minutes" >&2; exit 2; }
            seconds=$(($2 * 60))
            max_len=262144
            timeout=30
            seed="${FUZZ_SEED:-$(date +%s)}"
            # Long inputs from the start: libFuzzer's default lets the length limit grow so
            # slowly that minutes stay below a few kilobytes.
            extra=(-use_value_profile=1 -len_control=0)
            shift 2
            ;;
        *) echo "usage: run.sh [--minutes N]" >&2; exit 2 ;;
    esac
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_FUZZ=ON -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# The targets write an election file and its reports for every input: on a memory file system
# when there is one, since a disk's file renames would keep them waiting most of the time.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
mkdir -p "$work" "$artifacts"
failed=()
for t in "${targets[@]}"; do
    echo "== fuzz_$t (${seconds}s, inputs up to $max_len bytes, seed $seed${extra:+, value profile})"
    # The committed corpus is the seed; what the run adds stays in the build folder.
    rm -rf "${work:?}/$t"
    cp -r "$here/corpus/$t" "$work/$t"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz_$t" -seed="$seed" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -max_len="$max_len" "${extra[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work/$t" \
        >"$work/$t.log" 2>&1; then
        failed+=("$t")
        tail -n 60 "$work/$t.log"
    else
        grep -E "^stat::number_of_executed_units|^Done" "$work/$t.log" || true
    fi
done
if ((${#failed[@]})); then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $artifacts; add each to tests/fuzz/corpus/<target>/ once mended)"
    exit 1
fi
echo "Fuzzing: no findings."
