#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed
# `pathkite --update` with each of the installed scanners (their directory
# typed as its DOS path, as the README says, and found by --setup), runs the GO.BAT it wrote with
# the installed prompt, and checks that the install holds the manual pages
# and the documents and that the Debian package holds the same files.
#
#   install_update_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
programs=(bin/pathkite bin/doscmd lib/pathkite/LD.EXE lib/pathkite/CHKDSK.EXE)
documents=(share/man/man1/pathkite.1.gz share/man/man1/doscmd.1.gz
  share/doc/pathkite/copyright share/doc/pathkite/changelog.gz)
installed=("${programs[@]}" "${documents[@]}")
for file in "${programs[@]}"; do
  [ -x "$prefix/$file" ] || fail "$file not installed"
done
for file in "${documents[@]}"; do
  [ -f "$prefix/$file" ] && [ ! -x "$prefix/$file" ] || fail "$file not installed as a document"
done
[ "$(cd "$prefix" && find . -type f | sort)" = "$(printf './%s\n' "${installed[@]}" | sort)" ] ||
  fail "other files installed: $(cd "$prefix" && find . -type f)"

# With C: standing for /, the DOS path of a directory is its host path
# with backslashes; names are found without regard to case.
scanner_dir="C:$(printf '%s' "$prefix/lib/pathkite" | tr '/' '\\' | tr '[:lower:]' '[:upper:]')"
drives="C=/;D=$work/data"
mkdir -p "$work/start" "$work/data/DOCS/MEMOS"
expected=$(printf '%s\r\n' '@ECHO OFF' 'IF %1x==x GOTO --------' 'GOTO %1' \
  ':\' 'D:' 'CD \' 'GOTO END' ':DOCS' 'D:' 'CD \DOCS' 'GOTO END' \
  ':MEMOS' 'D:' 'CD \DOCS\MEMOS' 'GOTO END' \
  ':--------' 'ECHO.' 'ECHO SYNTAX: GO directory' 'ECHO.' ':END' | od -c)
for scanner in LD CHKDSK; do
  # --setup finds the installed scanners itself and writes what the
  # dialogue writes for that typed path.
  printf '%s\r\n%s\r\n%s\r\n' "$scanner" "$scanner_dir" D >"$work/expected.set"
  (cd "$work/start" && DOSDRIVES="$drives" "$prefix/bin/pathkite" --setup --scanner "$scanner" --drives d) \
    </dev/null >"$work/out" 2>&1 || fail "$scanner: --setup: $(cat "$work/out")"
  cmp -s "$work/expected.set" "$work/start/PATHKITE.SET" ||
    fail "$scanner: --setup wrote $(cat -v "$work/start/PATHKITE.SET")"
  rm -f "$work/start/GO.BAT"
  status=0
  (cd "$work/start" && DOSDRIVES="$drives" "$prefix/bin/pathkite" --update) \
    </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 0 ] || fail "$scanner: status $status: $(cat "$work/err")"
  [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "$scanner: output: $(cat "$work/out" "$work/err")"
  [ "$(od -c <"$work/start/GO.BAT")" = "$expected" ] || fail "$scanner: GO.BAT: $(cat -v "$work/start/GO.BAT")"
done

(cd "$work/start" && DOSDRIVES="$drives" "$prefix/bin/doscmd" /C GO) </dev/null >"$work/out" 2>&1 ||
  fail "doscmd /C GO: $(cat "$work/out")"
grep -q 'SYNTAX: GO directory' "$work/out" || fail "GO printed: $(cat "$work/out")"

# The package: the same files below /usr.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
  deb=$(ls "$work"/package/*.deb)
  packaged=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $NF}' | sed 's|^\./usr/|./|' | sort)
  [ "$packaged" = "$(cd "$prefix" && find . -type f | sort)" ] || fail "the package holds: $packaged"
  [ "$(dpkg-deb -f "$deb" Package)" = pathkite ] || fail "package name"
else
  echo "no dpkg-deb: the package is not checked"
fi
echo "PASS"
