#!/usr/bin/env bash
# `cpack -G DEB` builds a Debian package that installs cleanly: dpkg installs it into a
# scratch root with a database of its own, apt finds its dependencies on this machine, and the
# installed talmorex-console counts an installed example.
# Usage: debian-package.sh BUILD_DIR WITH_DESKTOP(0|1)
set -euo pipefail
build="$1" desktop="$2"
command -v dpkg-deb >/dev/null && command -v dpkg >/dev/null || { echo "no dpkg here"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "FAIL cpack"; exit 1; }
debs=("$work"/package/quorvane_*.deb)
[[ -f "${debs[0]}" ]] || { ls -R "$work/package"; echo "FAIL no package built"; exit 1; }
deb="${debs[0]}"

info="$(dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Description)"
grep -qx 'Package: quorvane' <<<"$info" || fail "package name: $info"
grep -q '^Version: [0-9]' <<<"$info" || fail "no version: $info"
grep -q '^Depends: .*libc6' <<<"$info" || fail "the dependencies were not computed: $info"
if ((desktop)); then grep -q '^Depends: .*libqt6widgets6' <<<"$info" || fail "no Qt dependency: $info"; fi

contents="$(dpkg-deb --contents "$deb" | awk '{print $NF}')"
for f in ./usr/bin/talmorex-console ./usr/bin/dolvex ./usr/share/man/man1/talmorex-console.1.gz \
         ./usr/share/doc/quorvane/examples/sample.in; do
    grep -qx "$f" <<<"$contents" || fail "not in the package: $f"
done
if ((desktop)); then
    for f in ./usr/bin/talmorex ./usr/share/applications/talmorex.desktop \
             ./usr/share/icons/hicolor/scalable/apps/talmorex.svg \
             ./usr/share/mime/packages/quorvane-election.xml ./usr/share/man/man1/talmorex.1.gz; do
        grep -qx "$f" <<<"$contents" || fail "not in the package: $f"
    done
fi

# dpkg installs it into a scratch root whose database is empty, so only the package's own
# dependencies are missing there (they are checked against this machine below).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; fail "dpkg -i into the scratch root"; }
dpkg --root="$root" -s quorvane 2>/dev/null | grep -qx 'Status: install ok installed' ||
    fail "dpkg does not list the package as installed"
if command -v apt-get >/dev/null; then
    apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package here"; }
fi

mkdir "$work/count"
cp "$root/usr/share/doc/quorvane/examples/sample.in" "$work/count/"
(cd "$work/count" && SOURCE_DATE_EPOCH=914239440 "$root/usr/bin/talmorex-console" sample.in >out.txt 2>err.txt) ||
    fail "the packaged talmorex-console did not count the packaged example: $(cat "$work/count/err.txt")"
grep -q "Election tally successful." "$work/count/out.txt" || fail "no tally message: $(cat "$work/count/out.txt")"
[[ -s "$work/count/election.out" ]] || fail "no election.out"
dpkg --root="$root" --log=/dev/null --force-not-root -r quorvane >/dev/null 2>&1 || fail "dpkg -r"
[[ ! -e "$root/usr/bin/talmorex-console" ]] || fail "the program stays after removal"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "built and installed $(basename "$deb")"
