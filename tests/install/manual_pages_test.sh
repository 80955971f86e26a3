#!/usr/bin/env bash
# The built manual pages render with man -l without a warning, have the
# sections of a manual page, and name what their program's --help names:
# its modes, its environment variables and its files.
#
#   manual_pages_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is not installed: run scripts/install-deps test"

common_sections=(NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" "SEE ALSO")
pathkite_sections=(MODES FILES)
doscmd_sections=(OPTIONS)
pathkite_names=(--update --quiet --init --cmd --dir --setup --scanner --drives --help --version DOSDRIVES DOSPATH
  SCANNER_THREADS XDG_STATE_HOME go-bat-directory
  PATHKITE.SET GO.BAT GO.IDX PATHKITE.DRV PATHKITE.LCK TEMP.FIL '$$$$$$$$.$$$' '--------.---'
  pathkite-partial 128+)
doscmd_names=(/C --help --version DOSDRIVES DOSPATH 128+)

for program in pathkite doscmd; do
  page=$build/man/$program.1.gz
  [ -f "$page" ] || fail "$page was not built"
  # As lintian renders a page to find its errors.
  status=0
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
    >/dev/null 2>"$work/warnings" || status=$?
  [ "$status" = 0 ] && [ ! -s "$work/warnings" ] ||
    fail "$program.1: status $status: $(cat "$work/warnings")"

  LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null >"$work/text"
  "$build/$program" --help >"$work/help" 2>&1 || fail "$program --help: status $?"
  sections="${program}_sections[@]"
  for section in "${common_sections[@]}" "${!sections}"; do
    grep -qx "$section" "$work/text" || fail "$program.1 has no section $section"
  done
  names="${program}_names[@]"
  for name in "${!names}"; do
    grep -qF -- "$name" "$work/text" || fail "$program.1 does not name $name"
    grep -qF -- "$name" "$work/help" || fail "$program --help does not name $name"
  done
done
echo "PASS"
