#!/usr/bin/env bash
# The checkout stays clean when the program runs in it: in a git repository
# that holds only the project's .gitignore, `pathkite --update` runs with a
# scanner that looks at the untracked files while it scans; neither then nor
# after the run is any file untracked and not ignored. The scratch and
# partial files of the other steps, which no run leaves behind, are ignored
# too, wherever in the tree they lie.
#
#   checkout_clean_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v git >/dev/null || fail "git is not installed: run scripts/install-deps test"

repo=$work/repo
mkdir -p "$repo" "$work/scanner" "$work/data/DOCS"
git -C "$repo" init -q
cp "$source/.gitignore" "$repo/.gitignore"
git -C "$repo" add .gitignore
untracked() { git -C "$repo" ls-files --others --exclude-standard; }

# The scanner: notes what is in the repository mid-scan, then lists the drive
# as LD.EXE does.
cat >"$work/scanner/LD.EXE" <<EOF
#!/bin/sh
ls -A $(printf '%q' "$repo") >$(printf '%q' "$work/during-scan")
git -C $(printf '%q' "$repo") ls-files --others --exclude-standard >$(printf '%q' "$work/untracked-during-scan")
exec $(printf '%q' "$build/LD.EXE") "\$@"
EOF
chmod +x "$work/scanner/LD.EXE"

scanner_dir="C:$(printf '%s' "$work/scanner" | tr '/' '\\' | tr '[:lower:]' '[:upper:]')"
printf '%s\r\n%s\r\n%s\r\n' LD "$scanner_dir" D >"$repo/PATHKITE.SET"
status=0
(cd "$repo" && DOSDRIVES="C=/;D=$work/data" "$build/pathkite" --update) </dev/null >"$work/out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "pathkite --update: status $status: $(cat "$work/out")"

[ -f "$work/during-scan" ] || fail "the scanner did not run"
grep -qix 'temp.fil' "$work/during-scan" || fail "no listing during the scan: $(cat "$work/during-scan")"
[ ! -s "$work/untracked-during-scan" ] || fail "untracked during the scan: $(cat "$work/untracked-during-scan")"
for kept in GO.BAT GO.IDX PATHKITE.DRV PATHKITE.LCK; do
  [ -e "$repo/$kept" ] || fail "the run left no $kept: $(ls -A "$repo")"
done
[ -z "$(untracked)" ] || fail "untracked after the run: $(untracked)"

# The other steps' scratch files, and a replace's partial file of each kept file.
mkdir "$repo/doc"
for dir in . doc; do
  for name in '$$$$$$$$.$$$' '--------.---' TEMP.FIL temp.fil GO.BAT PATHKITE.SET \
    .GO.BAT.pathkite-partial-a1B2c3 .GO.IDX.pathkite-partial-Zz09Aa \
    .PATHKITE.SET.pathkite-partial-XXXXXX .PATHKITE.DRV.pathkite-partial-q_r-st; do
    : >"$repo/$dir/$name"
  done
done
[ -z "$(untracked)" ] || fail "untracked scratch files: $(untracked)"

# What is not the program's stays in sight.
: >"$repo/doc/notes.txt"
[ "$(untracked)" = doc/notes.txt ] || fail "another file is hidden: $(untracked)"
echo "PASS"
