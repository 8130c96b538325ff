#!/usr/bin/env bash
# Sets up, builds the three programs and counts an election file (by default the bundled sample
# election) in a folder of its own under out/, then says where the reports are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
me="scripts/run-sample.sh"

usage() {
    cat <<EOF
Usage: bash $me [--in-place] [--dry-run] [ELECTION_FILE]
  Installs the Debian packages the build needs (as root), builds talmorex, talmorex-console
  and dolvex into build/, then counts ELECTION_FILE (by default examples/sample.in) with
  talmorex-console.
  The election file and the files it reads (.INCLUDE, .USE, .TEST, .BALLOTS-FROM, followed into the files
  they name) are copied into out/NAME/ and counted there, so the reports land beside the
  copies and nothing is written beside the original.
  --in-place  count the file where it is: the reports are written into its folder (refused
              for a file of the source tree).
  --dry-run   say what would be installed, built, copied and run, and do none of it.
  -h, --help  show this text.
EOF
}

fail_usage() {
    echo "$me: $1" >&2
    echo "Try 'bash $me --help'." >&2
    exit 2
}

in_place=0
dry_run=0
election=""
set_election() {
    [[ -z "$election" ]] || fail_usage "only one election file can be counted"
    election="$1"
}
while (($#)); do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --in-place) in_place=1 ;;
        --dry-run) dry_run=1 ;;
        --) shift; for a in "$@"; do set_election "$a"; done; break ;;
        -*) fail_usage "unknown option '$1'" ;;
        *) set_election "$1" ;;
    esac
    shift
done
[[ -n "$election" ]] || election="$root/examples/sample.in"
[[ -f "$election" ]] || { echo "$me: cannot read the election file '$election'" >&2; exit 1; }
election="$(cd "$(dirname "$election")" && pwd)/$(basename "$election")"
from="$(dirname "$election")"

# The source tree is the checkout without its build and output folders.
in_source_tree() {
    case "$1/" in
        "$root"/out/* | "$root"/build*/*) return 1 ;;
        "$root"/*) return 0 ;;
        *) return 1 ;;
    esac
}

# Prints, one a line, the paths (as written, relative to the election's folder) of the files
# that the election reads through .INCLUDE, .USE, .TEST and .BALLOTS-FROM, followed into the
# election files among them. The
# reader resolves every relative path from the folder of the election file, at any depth.
included_files() {
    local -A seen=()
    local queue=("$1") name file
    while ((${#queue[@]})); do
        name="${queue[0]}"
        queue=("${queue[@]:1}")
        [[ "$name" == /* ]] && file="$name" || file="$from/$name"
        [[ -f "$file" ]] || continue
        while read -r name; do
            local ballots=0
            [[ "$name" == B:* ]] && { ballots=1; name="${name#B:}"; }
            [[ -n "$name" && -z "${seen[$name]:-}" ]] || continue
            seen[$name]=1
            echo "$name"
            ((ballots)) || queue+=("$name")  # a ballot file (.BALLOTS-FROM) reads no further files
        done < <(sed -nE 's/\r$//; s/^[[:space:]]*\.(INCLUDE|USE|TEST)[[:space:]]+([^[:space:]]+).*$/\2/Ip
                          s/^[[:space:]]*\.BALLOTS-FROM[[:space:]]+[^[:space:]]+[[:space:]]+"([^"]*)".*$/B:\1/Ip
                          s/^[[:space:]]*\.BALLOTS-FROM[[:space:]]+[^[:space:]]+[[:space:]]+([^"[:space:]]+).*$/B:\1/Ip' "$file")
    done
}

if ((in_place)); then
    in_source_tree "$election" &&
        fail_usage "--in-place would write the reports into the source tree ($from); leave it out to count a copy"
    work="$from"
    copies=()
else
    work="$root/out/$(basename "${election%.*}")"
    copies=("$(basename "$election")")
    while read -r path; do
        case "$path" in
            *[*?]*) ;;  # a wildcard path is only announced in the load report, never read
            /*) ;;      # an absolute path is read where it is
            ../* | */../* | ..) fail_usage "'$path' lies outside the election's folder and cannot be copied; use --in-place" ;;
            *) [[ -f "$from/$path" ]] && copies+=("$path") ;;  # a missing file is the load's to report
        esac
    done < <(included_files "$(basename "$election")")
fi

targets=(talmorex-console dolvex)
if ((dry_run)); then
    echo "would run: bash $root/scripts/setup.sh"
    echo "would build: talmorex (when Qt 6 is found) ${targets[*]} in $root/build"
    for f in "${copies[@]}"; do echo "would copy: $from/$f -> $work/$f"; done
    echo "would run: $root/build/app/console/talmorex-console $work/$(basename "$election")"
    exit 0
fi

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
# The target list is kept whole before it is searched: grep -q stops reading at its first match.
help="$(cmake --build "$root/build" --target help)"
if grep -qE '(^|[[:space:]])talmorex$' <<<"$help"; then targets=(talmorex "${targets[@]}"); fi
cmake --build "$root/build" -j"$(nproc)" --target "${targets[@]}"

if ((!in_place)); then
    rm -rf "$work"
    mkdir -p "$work"
    for f in "${copies[@]}"; do
        mkdir -p "$(dirname "$work/$f")"
        cp "$from/$f" "$work/$f"
    done
fi
status=0
"$root/build/app/console/talmorex-console" "$work/$(basename "$election")" || status=$?
if ((status == 0)); then
    echo "The reports are in $work"
else
    # A failed run may have written no report at all: say so rather than point at the folder.
    echo "talmorex-console ended with exit status $status (doc/failures.md says what it means);" \
        "its messages above name what it wrote in $work" >&2
fi
echo "Built: ${targets[*]} (in $root/build)"
exit "$status"
