#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own and runs each for a
# bounded time from the committed seed corpus. Exits non-zero when a target finds a crash,
# a hang or a broken invariant; the input that did it is kept in the artifacts folder.
#   FUZZ_SECONDS  seconds per target (default 30)
#   FUZZ_BUILD    build folder (default <repo>/build-fuzz)
#   FUZZ_SEED     the fuzzers' random seed (default 1, so a CI run can be repeated)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD:-$root/build-fuzz}"
targets=(load ballot_line directive count dolvex)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_FUZZ=ON -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
rm -rf "$work"
mkdir -p "$work" "$artifacts"
failed=()
for t in "${targets[@]}"; do
    echo "== fuzz_$t (${seconds}s)"
    # The committed corpus is the seed; what the run adds stays in the build folder.
    cp -r "$here/corpus/$t" "$work/$t"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz_$t" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work/$t" \
        >"$work/$t.log" 2>&1; then
        failed+=("$t")
        tail -n 60 "$work/$t.log"
    else
        grep -E "^stat::number_of_executed_units|^Done" "$work/$t.log" || true
    fi
done
if ((${#failed[@]})); then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $artifacts)"
    exit 1
fi
echo "Fuzzing: no findings."
