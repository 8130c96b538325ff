#!/usr/bin/env bash
# The command lines of the three programs and of the README's two scripts: --help and --version
# answer on standard output with status 0; a usage error goes to standard error with status 2
# and does nothing else; results go to standard output and failures to standard error.
# Usage: command-line.sh SOURCE_DIR TALMOREX_CONSOLE DOLVEX [TALMOREX]
set -uo pipefail
src="$1" console="$2" dolvex="$3" talmorex="${4:-}"
version="$(sed -nE 's/^project\(Quorvane VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"  # Qt complains on standard error without one
failures=0

# check NAME WANT_STATUS STDOUT_PATTERN STDERR_PATTERN -- COMMAND...
# The patterns are bash globs matched against the whole of each stream ("" means empty).
check() {
    local name="$1" want="$2" out_pat="$3" err_pat="$4"
    shift 5
    (cd "$work/run" && "$@" >"$work/out" 2>"$work/err" </dev/null)
    local got=$? out err
    out="$(cat "$work/out")" err="$(cat "$work/err")"
    local ok=1
    [[ $got -eq $want ]] || { echo "FAIL $name: status $got, want $want"; ok=0; }
    # shellcheck disable=SC2053
    [[ "$out" == $out_pat ]] || { echo "FAIL $name: standard output was:"; cat "$work/out"; ok=0; }
    # shellcheck disable=SC2053
    [[ "$err" == $err_pat ]] || { echo "FAIL $name: standard error was:"; cat "$work/err"; ok=0; }
    ((ok)) || failures=$((failures + 1))
    ((ok)) && echo "ok   $name"
}

# A usage error leaves the folder as it was.
fresh() {
    rm -rf "$work/run"
    mkdir -p "$work/run"
    printf '.TITLE Tiny contest\n.CANDIDATE A, "Ann"\n.CANDIDATE B, "Ben"\n1) A\n2) A\n3) B\n' >"$work/run/tiny.in"
    printf '.TITLE Broken\n.NO-SUCH-DIRECTIVE\n' >"$work/run/broken.in"
    cp "$work/run/tiny.in" "$work/run/-dash.in"
}
untouched() {
    local name="$1" left
    left="$(cd "$work/run" && ls -A | sort | tr '\n' ' ')"
    [[ "$left" == "-dash.in broken.in tiny.in " ]] ||
        { echo "FAIL $name: the folder holds $left"; failures=$((failures + 1)); }
}

for p in console dolvex ${talmorex:+talmorex}; do
    prog="${!p}"
    name="$(basename "$prog")"
    fresh
    check "$name --help" 0 "*Usage:*" "" -- "$prog" --help
    check "$name -h" 0 "*Usage:*" "" -- "$prog" -h
    check "$name --version" 0 "$name (Quorvane Lite) $version" "" -- "$prog" --version
    check "$name --bogus" 2 "" "$name: unknown option '--bogus'"$'\n'"*" -- "$prog" --bogus tiny.in
    untouched "$name --bogus"
done
# Dolvex's usage text is its own ("Usage:" follows a heading).
fresh
check "dolvex --help text" 0 $'\n'"Dolvex - *Usage:*Exit status:*" "" -- "$dolvex" --help

fresh
check "talmorex-console without a file" 2 "" "talmorex-console: no election file given"$'\n'"Try*" -- "$console"
check "talmorex-console with two files of one folder" 2 "" "talmorex-console: 'broken.in' is in the folder of 'tiny.in': each contest needs a folder of its own, or their reports overwrite each other"$'\n'"Try*" -- "$console" tiny.in broken.in
untouched "talmorex-console usage errors"
check "talmorex-console counts" 0 "Election load successful."$'\n'"Election tally successful.*Reports written in .:*election.out*" "" -- "$console" tiny.in
fresh
check "talmorex-console failed load" 1 "" "Election load unsuccessful.*The load report is in ./loadrep.out" -- "$console" broken.in
fresh
check "talmorex-console -- -dash.in" 0 "Election load successful.*" "" -- "$console" -- -dash.in

if [[ -n "$talmorex" ]]; then
    # No display at all: the options are answered before Qt looks for one.
    fresh
    check "talmorex --help without a display" 0 "Usage: talmorex*" "" -- env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$talmorex" --help
    check "talmorex --nonsense without a display" 2 "" "talmorex: unknown option '--nonsense'"$'\n'"Try*" -- env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$talmorex" --nonsense
    check "talmorex with two files" 2 "" "talmorex: unexpected argument 'broken.in'"$'\n'"Try*" -- env QT_QPA_PLATFORM=offscreen "$talmorex" tiny.in broken.in
    check "talmorex --screenshots without a folder" 2 "" "talmorex: a folder must follow '--screenshots'"$'\n'"Try*" -- env -u DISPLAY "$talmorex" --screenshots
fi

# Conversion: an election file to BLT and back, without counting; usage errors touch nothing.
fresh
check "talmorex-console --convert-to xml" 2 "" "talmorex-console: --convert-to takes blt or election, not 'xml'"$'\n'"Try*" -- "$console" --convert-to xml tiny.in out.blt
check "talmorex-console --convert-to without OUT" 2 "" "talmorex-console: --convert-to takes blt or election, then IN and OUT"$'\n'"Try*" -- "$console" --convert-to blt tiny.in
untouched "talmorex-console --convert-to usage errors"
check "talmorex-console --convert-to blt" 0 "Written tiny.blt" "" -- "$console" --convert-to blt tiny.in tiny.blt
want=$'2 1\n1 1 0\n1 1 0\n1 2 0\n0\n"Ann"\n"Ben"\n"Tiny contest"'
[[ "$(cat "$work/run/tiny.blt")" == "$want" ]] || { echo "FAIL --convert-to blt wrote:"; cat "$work/run/tiny.blt"; failures=$((failures + 1)); }
check "talmorex-console --convert-to election" 0 "Written back.in" "" -- "$console" --convert-to election tiny.blt back.in
want=$'.TITLE Tiny contest\n.ELECT 1\n.CANDIDATE 1, "Ann"\n.CANDIDATE 2, "Ben"\n1) 1\n2) 1\n3) 2'
[[ "$(cat "$work/run/back.in")" == "$want" ]] || { echo "FAIL --convert-to election wrote:"; cat "$work/run/back.in"; failures=$((failures + 1)); }
check "talmorex-console --convert-to a broken file" 1 "" "*talmorex-console: the load of broken.in failed:*did not recognize*" -- "$console" --convert-to blt broken.in out.blt

# The README's two scripts: their argument handling, without setting up or building anything.
sample="$src/scripts/run-sample.sh"
fresh
check "run-sample.sh --help" 0 "Usage: bash scripts/run-sample.sh*" "" -- bash "$sample" --help
check "run-sample.sh --bogus" 2 "" "scripts/run-sample.sh: unknown option '--bogus'"$'\n'"Try*" -- bash "$sample" --bogus
check "run-sample.sh two files" 2 "" "*only one election file*" -- bash "$sample" tiny.in broken.in
check "run-sample.sh missing file" 1 "" "*cannot read the election file 'nowhere.in'" -- bash "$sample" --dry-run nowhere.in
check "run-sample.sh --in-place in the source tree" 2 "" "*source tree*" -- bash "$sample" --in-place --dry-run "$src/examples/sample.in"
check "run-sample.sh builds all three" 0 "*would build: talmorex (when Qt 6 is found) talmorex-console dolvex*" "" -- bash "$sample" --dry-run
check "run-sample.sh --in-place copies nothing" 0 "*would run: */talmorex-console $work/run/tiny.in" "" -- bash "$sample" --dry-run --in-place tiny.in
untouched "run-sample.sh dry runs"
# Only the election file and the files it reads are copied, sub-folders kept.
mkdir -p "$work/run/ballots"
printf '.TITLE x\n.include ballots/a.in\n  .USE b.in # note\r\n.TEST *.in\n.INCLUDE missing.in\n' >"$work/run/el.in"
printf '.INCLUDE ballots/c.in\n.USE b.in\n' >"$work/run/ballots/a.in"
echo "1) A" >"$work/run/b.in"
echo "2) A" >"$work/run/ballots/c.in"
echo "old report" >"$work/run/loadrep.out"
check "run-sample.sh copies the included files" 0 "*" "" -- bash "$sample" --dry-run el.in
copied="$(sed -nE 's|^would copy: '"$work"'/run/(.*) -> .*/out/el/(.*)$|\1=\2|p' "$work/out" | tr '\n' ' ')"
[[ "$copied" == "el.in=el.in ballots/a.in=ballots/a.in b.in=b.in ballots/c.in=ballots/c.in " ]] ||
    { echo "FAIL run-sample.sh copies: $copied"; failures=$((failures + 1)); }
printf '.INCLUDE ../outside.in\n' >"$work/run/up.in"
check "run-sample.sh refuses a file outside the folder" 2 "" "*outside the election's folder*" -- bash "$sample" --dry-run up.in

# The console's exit statuses: --help, the README's table, doc/failures.md's table and the
# manual page list the same numbers (128 stands for 128 + signal).
statuses() { sort -n | tr '\n' ' '; }
from_help="$("$console" --help | sed -n '/^Exit status:/,$p' | sed -nE 's/^  ([0-9]+)[ +].*/\1/p' | statuses)"
from_readme="$(sed -n '/^Exit status of `talmorex-console`/,/^What each failure/p' "$src/README.md" |
    sed -nE 's/^\| ([0-9]+)( \+ signal)? \|.*/\1/p' | statuses)"
from_failures="$(sed -n '/^## talmorex-console exit codes/,/^## /p' "$src/doc/failures.md" |
    sed -nE 's/^\| ([0-9]+)( \+ signal)? \|.*/\1/p' | statuses)"
from_man="$(sed -n '/^\.SH EXIT STATUS/,/^\.SH ENVIRONMENT/p' "$src/doc/man/talmorex-console.1.in" |
    sed -nE 's/^\.B ([0-9]+)( \+ signal)?$/\1/p' | statuses)"
for listed in "README.md:$from_readme" "doc/failures.md:$from_failures" "talmorex-console.1:$from_man"; do
    if [[ "${listed#*:}" == "$from_help" && -n "$from_help" ]]; then
        echo "ok   exit statuses of ${listed%%:*}"
    else
        echo "FAIL exit statuses: --help lists $from_help, ${listed%%:*} lists ${listed#*:}"
        failures=$((failures + 1))
    fi
done

test_sh="$src/scripts/test.sh"
check "test.sh --help" 0 "Usage: bash scripts/test.sh*" "" -- bash "$test_sh" --help
check "test.sh --bogus" 2 "" "scripts/test.sh: unknown option '--bogus'"$'\n'"Try*" -- bash "$test_sh" --bogus

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
