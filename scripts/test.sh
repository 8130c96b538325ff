#!/usr/bin/env bash
# Sets up, builds from scratch and runs every test: the layout of every source (clang-format),
# the plain build (warnings are errors), the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
    "") ;;
    -h | --help)
        cat <<EOF
Usage: bash scripts/test.sh
  Installs the Debian packages the build and the tests need (as root), then builds from
  scratch and runs every test: in build-test/ with warnings as errors, in build-asan/ under
  AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run.
  -h, --help  show this text.
EOF
        exit 0 ;;
    -*) echo "scripts/test.sh: unknown option '$1'" >&2; echo "Try 'bash scripts/test.sh --help'." >&2; exit 2 ;;
    *) echo "scripts/test.sh: takes no arguments, was given '$1'" >&2; echo "Try 'bash scripts/test.sh --help'." >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
jobs="$(nproc)"

echo "== formatting"
bash "$root/scripts/check-format.sh"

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
