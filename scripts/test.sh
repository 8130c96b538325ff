#!/usr/bin/env bash
# Sets up, builds from scratch and runs every test: the plain build (warnings are errors), the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"

echo "== plain build and tests"
rm -rf "$root/build-test"
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORVANE_WERROR=ON -DQUORVANE_REQUIRE_QT=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
(cd "$root/build-test" && ctest --output-on-failure -j"$jobs")

echo "== sanitizer build and tests"
rm -rf "$root/build-asan"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON \
      -DQUORVANE_BENCH=OFF -DQUORVANE_WITH_QT=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --output-on-failure -j"$jobs")

if [[ -x "$root/tests/fuzz/run.sh" || -f "$root/tests/fuzz/run.sh" ]]; then
    echo "== fuzzing (bounded)"
    bash "$root/tests/fuzz/run.sh"
fi
