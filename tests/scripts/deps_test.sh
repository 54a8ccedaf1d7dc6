#!/usr/bin/env bash
# scripts/deps.sh on a machine that lacks every package, run by a user who is
# not root: it prints the exact install command and ends with 1, and never
# runs apt-get. A wrong job name is a usage error (2).
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d "${TMPDIR:-/tmp}/kro-deps-XXXXXX")
trap 'rm -rf "$fake"' EXIT
chmod 755 "$fake"
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query"
printf '#!/bin/sh\necho "apt-get ran" >&2\nexit 99\n' >"$fake/apt-get"
cp "$top/scripts/deps.sh" "$fake/deps.sh"
chmod 755 "$fake/dpkg-query" "$fake/apt-get" "$fake/deps.sh"

# As root, the script is run as nobody; otherwise as the user running the test.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

failed=0
check() {
  local what=$1 want_status=$2 want_out=$3
  shift 3
  local out status
  out=$(cd "$fake" && "${as_user[@]}" env PATH="$fake:/usr/bin:/bin" bash "$fake/deps.sh" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want_status" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL: $what: status $status, output:"
    echo "$out"
    failed=1
  fi
}

check "demo without root" 1 "Missing Debian packages for 'demo': cmake make g++
Install them as root (su -, or sudo where it is set up):
  apt-get install -y cmake make g++" demo
check "render without root" 1 "Missing Debian packages for 'render': cmake make g++ libpng-dev
Install them as root (su -, or sudo where it is set up):
  apt-get install -y cmake make g++ libpng-dev" render
check "an unknown job" 2 "usage: bash scripts/deps.sh demo|render|test" nonsense
[ "$failed" -eq 0 ] && echo "deps.sh: the install command without root, and the usage"
exit "$failed"
