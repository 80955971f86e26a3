#!/usr/bin/env bash
# Makes the Debian package, under a umask that lets no one else read what
# the build makes, and checks it with lintian: no error and no warning. Then
# what lintian leaves alone: the manual pages are compressed without a name
# or a time stamp, and the package's version and the pages' date are those of
# the changelog's latest entry.
#
#   package_lint_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in lintian dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || fail "$tool is not installed: run scripts/install-deps test"
done

(umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)

as_root=()
[ "$(id -u)" -eq 0 ] && as_root=(--allow-root)
status=0
lintian "${as_root[@]}" --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q '^[EW]: ' "$work/lintian"; then
  fail "lintian (status $status): $(cat "$work/lintian")"
fi

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
for page in pathkite doscmd; do
  file=$work/tree/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "$page.1.gz is not in the package"
  # The gzip header: method 8, no flags (so no file name), time stamp 0, and
  # 2 for the slowest, best compression.
  header=$(od -An -tu1 -N9 "$file" | tr -s ' ' | sed 's/^ //')
  [ "$header" = "31 139 8 0 0 0 0 0 2" ] || fail "$page.1.gz header: $header"
done

changelog=$source/doc/changelog
[ "$(dpkg-deb -f "$deb" Version)" = "$(dpkg-parsechangelog -l "$changelog" -S Version)" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version) is not the changelog's"
released=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
for page in pathkite doscmd; do
  zcat "$work/tree/usr/share/man/man1/$page.1.gz" | head -1 | grep -qF "\"$released\"" ||
    fail "$page.1 is not dated $released: $(zcat "$work/tree/usr/share/man/man1/$page.1.gz" | head -1)"
done
echo "PASS"
