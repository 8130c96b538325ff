#!/bin/sh
# Whole-process benchmark of many contests at once: generates N election files (default 8) of
# B ballots each (default 1,000,000), each in a folder of its own, then times talmorex-console
# counting them all in one run (in parallel, one contest per core) against counting them one
# after another, one process each. Reports the wall times (best of R runs), the speed-up and
# the peak resident memory of the parallel run against that of one contest alone.
# Usage: bench/contests/run.sh [build folder] [contests] [ballots] [runs]
set -eu

build=${1:-build-bench}
contests=${2:-8}
ballots=${3:-1000000}
runs=${4:-3}
console="$build/app/console/talmorex-console"
generate="$build/bench/quorvane_generate"
data="${QUORVANE_BENCH_DIR:-/tmp/quorvane-bench-data}/contests-$contests-$ballots"

# Cambridge-style contests, 25 candidates and 9 seats, a different seed for each: the count
# runs many rounds, writes every report and finpiles.out.
mkdir -p "$data"
files=
i=1
while [ "$i" -le "$contests" ]; do
    folder="$data/contest-$i"
    mkdir -p "$folder"
    if [ ! -f "$folder/election.in" ]; then
        "$generate" --ballots "$ballots" --candidates 25 --seats 9 --rankings 5 \
            --preset cambridge --seed "$((1997 + i))" --out "$folder/election.in.tmp"
        mv "$folder/election.in.tmp" "$folder/election.in"
    fi
    files="$files $folder/election.in"
    i=$((i + 1))
done

now() { date +%s%N; }
best() {  # best wall time in milliseconds of running "$@" $runs times
    min=
    r=0
    while [ "$r" -lt "$runs" ]; do
        t0=$(now); "$@" > /dev/null; t1=$(now)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$min" ] || [ "$ms" -lt "$min" ]; then min=$ms; fi
        r=$((r + 1))
    done
    echo "$min"
}
one_after_another() {
    for f in $files; do "$console" "$f" || return 1; done
}
peak_kb() {  # peak resident memory in kB of one run of "$@"
    /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1
}

export SOURCE_DATE_EPOCH=914239440 TZ=UTC
# shellcheck disable=SC2086
parallel_ms=$(best "$console" $files)
sequential_ms=$(best one_after_another)
# shellcheck disable=SC2086
parallel_kb=$(peak_kb "$console" $files)
first=${files# }
first=${first%% *}
single_kb=$(peak_kb "$console" "$first")

echo "contests: $contests of $ballots ballots each (Cambridge rules, 25 candidates, 9 seats)"
echo "cores: $(nproc)"
echo "one after another: $sequential_ms ms (best of $runs)"
echo "all at once:       $parallel_ms ms (best of $runs)"
awk -v s="$sequential_ms" -v p="$parallel_ms" 'BEGIN { printf "speed-up:          %.2f x\n", s / p }'
echo "peak RSS, one contest alone: $((single_kb / 1024)) MB"
awk -v a="$parallel_kb" -v c="$contests" \
    'BEGIN { printf "peak RSS, all at once:       %d MB (%d MB per contest)\n", a / 1024, a / 1024 / c }'
