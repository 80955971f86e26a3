#!/usr/bin/env bash
# scripts/install-deps against stand-ins for dpkg-query, id, apt-get and
# sudo, on a PATH that holds nothing else: what it installs for the build and
# for the tests, as root, through sudo, and how it stops with neither.
#
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-ins. MISSING lists the packages that are not installed, USER_ID is
# what id -u says, APT_STATUS how apt-get ends; each call is logged.
bin=$work/bin
mkdir "$bin"
for tool in bash env grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
pkg=${!#}
for missing in $MISSING; do [ "$missing" = "$pkg" ] && exit 1; done
printf 'install ok installed'
EOF
cat >"$bin/id" <<'EOF'
#!/usr/bin/env bash
echo "$USER_ID"
EOF
cat >"$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$LOG"
exit "$APT_STATUS"
EOF
cat >"$bin/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo" >>"$LOG"
exec "$@"
EOF
chmod +x "$bin"/dpkg-query "$bin"/id "$bin"/apt-get "$bin"/sudo
mkdir "$work/nosudo"
for tool in bash env grep dpkg-query id apt-get; do ln -s "$bin/$tool" "$work/nosudo/$tool"; done

# name | argument | missing | uid | sudo on PATH | apt-get status | status | calls | on stderr
cases=(
  "build, all there|build||1000|no|0|0||"
  "build leaves the test packages|build|zsh fish lintian|1000|no|0|0||"
  "build installs cmake as root|build|cmake zsh|0|no|0|0|apt-get update -qq;apt-get install -y -qq cmake|"
  "build installs g++ through sudo|build|g++|1000|yes|0|0|sudo;apt-get update -qq;sudo;apt-get install -y -qq g++|"
  "test installs what the tests need|test|zsh libvterm-dev|0|no|0|0|apt-get update -qq;apt-get install -y -qq libvterm-dev zsh|"
  "test without root or sudo stops|test|zsh man-db|1000|no|0|1||not root and no sudo; these Debian packages are missing: zsh man-db"
  "build without root or sudo stops|build|make|1000|no|0|1||apt-get install make"
  "a failed install names the packages|test|lintian|0|no|100|1|apt-get update -qq|apt-get update failed; these Debian packages are missing: lintian"
  "no argument is a usage error|||0|no|0|2||usage: scripts/install-deps build|test"
  "another argument is a usage error|all||0|no|0|2||usage: scripts/install-deps build|test"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name arg missing uid with_sudo apt_status want_status want_calls want_err <<<"$entry"
  path=$bin
  [ "$with_sudo" = yes ] || path=$work/nosudo
  : >"$work/log"
  status=0
  env -i PATH="$path" MISSING="$missing" USER_ID="$uid" APT_STATUS="$apt_status" LOG="$work/log" \
    bash "$script" $arg >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status: $(cat "$work/err")"
  calls=$(paste -sd';' "$work/log")
  [ "$calls" = "$want_calls" ] || fail "$name: called '$calls'"
  if [ -n "$want_err" ]; then
    grep -qF -- "$want_err" "$work/err" || fail "$name: said: $(cat "$work/err")"
  else
    [ ! -s "$work/err" ] || fail "$name: said: $(cat "$work/err")"
  fi
done
echo "PASS"
