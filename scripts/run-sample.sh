#!/usr/bin/env bash
# Sets up, builds, and counts an election file (by default the bundled sample election) in a
# folder of its own under out/, then says where the reports are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target talmorex-console $(cmake --build "$root/build" --target help | grep -q " talmorex$" && echo talmorex)
election="${1:-$root/examples/sample.in}"
work="$root/out/$(basename "${election%.*}")"
mkdir -p "$work"
cp "$election" "$work/"
# Files the election includes are looked up beside it.
if [[ $# -gt 0 ]]; then cp -n "$(dirname "$election")"/* "$work/" 2>/dev/null || true; fi
"$root/build/app/console/talmorex-console" "$work/$(basename "$election")"
echo "The reports are in $work"
