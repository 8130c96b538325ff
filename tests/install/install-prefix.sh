#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts every file where it belongs, and what it
# installs works there: the programs run, the manual pages, the desktop entry, the icon and
# the election-file type are well formed, and the installed console counts an installed example.
# Usage: install-prefix.sh BUILD_DIR WITH_DESKTOP(0|1)
set -euo pipefail
build="$1" desktop="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

expected=(
    bin/talmorex-console bin/dolvex
    share/man/man1/talmorex-console.1.gz share/man/man1/dolvex.1.gz
    share/doc/quorvane/README.md
    share/doc/quorvane/doc/election-file.md share/doc/quorvane/doc/reports.md
    share/doc/quorvane/doc/desktop.md share/doc/quorvane/doc/dolvex.md
    share/doc/quorvane/doc/screenshots/main-window.png
    share/doc/quorvane/examples/sample.in share/doc/quorvane/examples/cambridge.in
)
if ((desktop)); then
    expected+=(bin/talmorex share/man/man1/talmorex.1.gz
               share/applications/talmorex.desktop
               share/icons/hicolor/scalable/apps/talmorex.svg
               share/mime/packages/quorvane-election.xml
               share/quorvane/translations/talmorex.ts)
fi
for f in "${expected[@]}"; do [[ -f "$prefix/$f" ]] || fail "not installed: $f"; done
for p in talmorex-console dolvex ${desktop:+talmorex}; do
    [[ "$p" == talmorex && "$desktop" == 0 ]] && continue
    [[ -x "$prefix/bin/$p" ]] || { fail "$p is not executable"; continue; }
    v="$(env -u DISPLAY "$prefix/bin/$p" --version)" || fail "$p --version failed"
    [[ "$v" == "$p (Quorvane Lite) "[0-9]* ]] || fail "$p --version says: $v"
done
# Nothing of the build or the tests is installed.
extra="$(cd "$prefix" && find . -type f | grep -vE '^\./(bin/(talmorex|talmorex-console|dolvex)|share/man/man1/[a-z-]+\.1\.gz|share/doc/quorvane/.*|share/applications/talmorex\.desktop|share/icons/hicolor/scalable/apps/talmorex\.svg|share/mime/packages/quorvane-election\.xml|share/quorvane/translations/talmorex\.ts)$' || true)"
[[ -z "$extra" ]] || fail "unexpected files installed: $extra"

# The manual pages render without a warning and list the exit statuses.
for page in "$prefix"/share/man/man1/*.1.gz; do
    name="$(basename "$page" .1.gz)"
    if command -v groff >/dev/null; then
        warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)" || fail "groff failed on $name(1)"
        [[ -z "$warnings" ]] || fail "$name(1): $warnings"
    fi
    text="$(zcat "$page")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        grep -q "^\.SH \"\?$section\"\?$" <<<"$text" || fail "$name(1) has no $section section"
    done
    grep -q "Quorvane Lite [0-9]" <<<"$text" || fail "$name(1) carries no version"
    grep -q '@[A-Z_]*@' <<<"$text" && fail "$name(1) holds an unfilled @VARIABLE@"
done

if ((desktop)); then
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/share/applications/talmorex.desktop" || fail "the desktop entry is not valid"
    fi
    grep -qx 'MimeType=application/x-quorvane-election;' "$prefix/share/applications/talmorex.desktop" ||
        fail "the desktop entry does not open election files"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/talmorex.svg" || fail "the icon is not well-formed SVG"
    fi
    # The type database built from the installed package knows the glob.
    if command -v update-mime-database >/dev/null; then
        cp -r "$prefix/share/mime" "$work/mime"
        update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database refused the type"
        grep -q ':application/x-quorvane-election:\*\.ele$' "$work/mime/globs2" ||
            fail "the type's glob *.ele is not in the database"
    fi
fi

# The installed console counts a copy of an installed example.
mkdir "$work/count"
cp "$prefix/share/doc/quorvane/examples/sample.in" "$work/count/"
(cd "$work/count" && SOURCE_DATE_EPOCH=914239440 "$prefix/bin/talmorex-console" sample.in >out.txt 2>err.txt) ||
    fail "the installed talmorex-console did not count the installed example: $(cat "$work/count/err.txt")"
grep -q "ELECTION COUNT SUCCESSFULLY COMPLETED\|ELECTION NOT COMPLETED" "$work/count/election.out" 2>/dev/null ||
    fail "no end state in election.out"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "installed and checked: ${#expected[@]} files"
