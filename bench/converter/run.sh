#!/bin/sh
# Whole-process benchmark of Dolvex: generates a fixed-column precinct export and times its
# conversion against copying the same file with cat (best of several runs, wall clock).
# Usage: bench/converter/run.sh [path/to/dolvex] [lines] [runs]
set -eu

dolvex=${1:-build/converter/dolvex}
lines=${2:-1000000}
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/dolvex-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Export lines: precinct in 0-3, ballot serial, contest identifier in 12-15, choices at
# columns 20, 29 and 38, then a trailing status field. One contest in eight is not one of
# the seven the converter keeps, so those lines are dropped; a few lines are short.
awk -v n="$lines" 'BEGIN {
    srand(2004)
    split("1015 1020 1025 1030 1035 1040 1045 1050", contest, " ")
    split("AB CD EF GH JK LM NP QR ST UV", cand, " ")
    for (i = 1; i <= n; i++) {
        c1 = cand[int(rand() * 10) + 1]; c2 = cand[int(rand() * 10) + 1]; c3 = cand[int(rand() * 10) + 1]
        line = sprintf("%04d %06d %s    %s       %s       %s   V 00 %08d", int(rand() * 400) + 1, \
                       i % 1000000, contest[int(rand() * 8) + 1], c1, c2, c3, i)
        if (i % 50 == 0) line = substr(line, 1, 24)
        print line
    }
}' > "$work/export.txt"

now() { date +%s%N; }
best() {  # best wall time in milliseconds of running "$@" $runs times
    min=
    i=0
    while [ "$i" -lt "$runs" ]; do
        t0=$(now); "$@"; t1=$(now)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$min" ] || [ "$ms" -lt "$min" ]; then min=$ms; fi
        i=$((i + 1))
    done
    echo "$min"
}

mkdir "$work/out"
copy_ms=$(best sh -c 'cat "$1" > "$2"' cat "$work/export.txt" "$work/copy.txt")
conv_ms=$(best "$dolvex" "$work/export.txt" "$work/out")

bytes=$(wc -c < "$work/export.txt")
kept=$(cat "$work/out"/*.blt | wc -l)
echo "export: $lines lines, $bytes bytes; $kept ballot lines written"
echo "cat:    $copy_ms ms (best of $runs)"
echo "dolvex: $conv_ms ms (best of $runs)"
