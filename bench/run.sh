#!/usr/bin/env bash
# Whole-process benchmark of talmorex-console against the floor (one pass over the file that
# only counts first choices), on generated elections. Runs every workload round-robin, takes
# the median wall time and the median peak resident size of each, and prints one table with
# the tabulator's time as a multiple of the floor's.
#
# Usage: bench/run.sh [BUILD_DIR] [RUNS] [WORKLOAD...]
#   BUILD_DIR  a Release build holding the console, the generator and the floor (build-bench)
#   RUNS       runs of each program on each workload (7)
#   WORKLOAD   some of: ir-1m ir-10m cambridge-1m nyc-1m ir-1m-250 (all of them)
# The election files are generated on first use into $QUORVANE_BENCH_DATA (default
# ${TMPDIR:-/tmp}/quorvane-bench-whole), one folder per workload, where the console also
# writes its reports; a file is generated again only when its generator options change.
# With QUORVANE_BENCH_BEFORE set to another talmorex-console (say, one built from main before
# a change), that one runs in the same round-robin and the table gains its columns: figures
# taken at the same time on a shared machine compare fairly.
set -euo pipefail

build=${1:-build-bench}
runs=${2:-7}
shift $(( $# < 2 ? $# : 2 ))
data=${QUORVANE_BENCH_DATA:-${TMPDIR:-/tmp}/quorvane-bench-whole}
before=${QUORVANE_BENCH_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then
    echo "run.sh: QUORVANE_BENCH_BEFORE=$before is not a program" >&2
    exit 1
fi

console=$build/app/console/talmorex-console
generate=$build/bench/quorvane_generate
floor=$build/bench/quorvane_floor
for p in "$console" "$generate" "$floor"; do
    if [ ! -x "$p" ]; then
        echo "run.sh: $p is missing; build it first:" >&2
        echo "  cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release" >&2
        echo "  cmake --build $build -j6 --target talmorex-console quorvane_generate quorvane_floor" >&2
        exit 1
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "run.sh: /usr/bin/time is needed for the peak resident size (Debian package time)" >&2
    exit 1
fi

# name | ballots | generator options | what the table calls it
workloads=(
    "ir-1m|1000000|--ballots 1000000 --candidates 13 --seed 1|instant runoff, 1,000,000 ballots, 13 candidates"
    "ir-10m|10000000|--ballots 10000000 --candidates 13 --seed 1|instant runoff, 10,000,000 ballots, 13 candidates"
    "cambridge-1m|1000000|--ballots 1000000 --candidates 25 --seats 9 --preset cambridge --seed 1998|Cambridge preset, 1,000,000 ballots, 25 candidates, 9 seats"
    "nyc-1m|1000000|--ballots 1000000 --candidates 13 --preset nyc --seed 2001|New York City preset, 1,000,000 ballots keyed twice"
    "ir-1m-250|1000000|--ballots 1000000 --candidates 250 --seed 1|instant runoff, 1,000,000 ballots, 250 candidates"
)

chosen=()
for w in "${workloads[@]}"; do
    name=${w%%|*}
    if [ $# -eq 0 ]; then
        chosen+=("$w")
    else
        for want in "$@"; do
            if [ "$want" = "$name" ]; then chosen+=("$w"); fi
        done
    fi
done
if [ ${#chosen[@]} -eq 0 ]; then
    echo "run.sh: no such workload: $*" >&2
    exit 2
fi

# Generate what is missing or stale.
for w in "${chosen[@]}"; do
    IFS='|' read -r name ballots options title <<< "$w"
    dir=$data/$name
    mkdir -p "$dir"
    if [ ! -f "$dir/election.in" ] || [ "$(cat "$dir/options" 2>/dev/null)" != "$options" ]; then
        echo "generating $name ..." >&2
        # shellcheck disable=SC2086
        "$generate" $options --out "$dir/election.in"
        echo "$options" > "$dir/options"
    fi
    cat "$dir/election.in" > /dev/null  # into the page cache before the first timed run
done

results=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-run-XXXXXX")
trap 'rm -rf "$results"' EXIT

# One timed run: appends "milliseconds kibibytes" to the results of this program and workload.
timed() {
    local out=$1
    shift
    local t0 t1
    t0=$(date +%s%N)
    if ! /usr/bin/time -f %M -o "$results/rss" "$@" > "$results/stdout" 2>&1; then
        echo "run.sh: failed: $*" >&2
        cat "$results/stdout" >&2
        exit 1
    fi
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) $(tail -n 1 "$results/rss")" >> "$out"
}

for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs ..." >&2
    for w in "${chosen[@]}"; do
        IFS='|' read -r name ballots options title <<< "$w"
        if [ -n "$before" ]; then timed "$results/$name.before" "$before" "$data/$name/election.in"; fi
        timed "$results/$name.console" "$console" "$data/$name/election.in"
        timed "$results/$name.floor" "$floor" "$data/$name/election.in"
    done
done

median() {  # median of column $2 of file $1
    cut -d ' ' -f "$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "talmorex-console against the floor: medians of $runs runs, whole process (wall clock, peak RSS)"
echo
if [ -n "$before" ]; then
    echo "| workload | file | before | before memory | talmorex-console | peak memory | the floor | floor memory | before / floor | console / floor |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
else
    echo "| workload | file | talmorex-console | peak memory | the floor | floor memory | console / floor |"
    echo "|---|---|---|---|---|---|---|"
fi
for w in "${chosen[@]}"; do
    IFS='|' read -r name ballots options title <<< "$w"
    bytes=$(wc -c < "$data/$name/election.in")
    c_ms=$(median "$results/$name.console" 1)
    c_kib=$(median "$results/$name.console" 2)
    f_ms=$(median "$results/$name.floor" 1)
    f_kib=$(median "$results/$name.floor" 2)
    b_ms=-1
    b_kib=0
    if [ -n "$before" ]; then
        b_ms=$(median "$results/$name.before" 1)
        b_kib=$(median "$results/$name.before" 2)
    fi
    awk -v title="$title" -v bytes="$bytes" -v ballots="$ballots" -v cms="$c_ms" -v ckib="$c_kib" \
        -v fms="$f_ms" -v fkib="$f_kib" -v bms="$b_ms" -v bkib="$b_kib" '
    function ratio(t) { return fms > 0 ? sprintf("%.1f×", t / fms) : "—" }
    function memory(kib) { return sprintf("%.0f MiB (%.0f B a ballot)", kib / 1024, kib * 1024 / ballots) }
    BEGIN {
        row = sprintf("| %s | %.0f MiB |", title, bytes / 1048576)
        if (bms >= 0) row = row sprintf(" %.3f s | %s |", bms / 1000, memory(bkib))
        row = row sprintf(" %.3f s | %s | %.3f s | %.0f MiB |", cms / 1000, memory(ckib), fms / 1000, fkib / 1024)
        if (bms >= 0) row = row sprintf(" %s |", ratio(bms))
        print row sprintf(" %s |", ratio(cms))
    }'
done
