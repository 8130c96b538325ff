#!/usr/bin/env bash
# Times the load of the same ballots from a CDF JSON file, a CSV file, a BLT file and ballot
# lines of an election file, whole process: talmorex-console --convert-to blt, which loads the
# file (reading, storing, the load checks) and writes a BLT file, and nothing else. Prints the
# median wall time and peak resident size of each.
#   bench/ballot-files.sh [BUILD_DIR] [BALLOTS] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
ballots="${2:-1000000}"
runs="${3:-5}"
data="${QUORVANE_BENCH_DATA:-/tmp/quorvane-bench-ballot-files}/$ballots"
console="$build/app/console/talmorex-console"
generator="$build/bench/quorvane_generate_ballot_files"
mkdir -p "$data"
[[ -f "$data/cvr.json" ]] || "$generator" --ballots "$ballots" --candidates 13 --rankings 5 --seed 1 --dir "$data"
cat "$data"/cvr.json "$data"/cvr.csv "$data"/ballots.blt "$data"/lines.in >/dev/null  # into the page cache

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%-22s %10s %10s %12s\n' "input" "file MiB" "wall s" "peak MiB"
for input in cdf.in csv.in blt.in lines.in; do
    file=$(sed -nE 's/^\.BALLOTS-FROM [A-Z-]+ "([^"]+)".*/\1/p' "$data/$input")
    size=$(stat -c %s "$data/${file:-$input}")
    walls=() peaks=()
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f '%e %M' -o "$data/time" "$console" --convert-to blt "$data/$input" "$data/out.blt" >/dev/null
        read -r wall peak <"$data/time"
        walls+=("$wall") peaks+=("$peak")
    done
    printf '%-22s %10.1f %10s %12.0f\n' "$input (${file:-lines})" "$(echo "$size / 1048576" | bc -l)" \
        "$(printf '%s\n' "${walls[@]}" | median)" "$(echo "$(printf '%s\n' "${peaks[@]}" | median) / 1024" | bc -l)"
done
