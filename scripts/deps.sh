#!/usr/bin/env bash
# Installs the Debian packages that a job needs and this machine lacks:
#   bash scripts/deps.sh demo     kro alone: CMake and a C++ compiler
#   bash scripts/deps.sh render   the same and libpng, for kro-render
#   bash scripts/deps.sh test     everything the whole test suite uses
# As root it runs apt-get; otherwise it prints the exact command to run and
# ends with status 1. Nothing is installed when nothing is missing.
set -euo pipefail

job=${1:-}
case "$job" in
  demo) wanted=(cmake make g++) ;;
  render) wanted=(cmake make g++ libpng-dev) ;;
  test)
    wanted=(
      cmake make g++ libpng-dev libgtest-dev
      # The sanitizer build and the fuzz targets: clang and its runtimes.
      clang libclang-rt-14-dev
      # The lint step: formatting, static analysis, and the benchmarks it builds.
      clang-format clang-tidy cppcheck libbenchmark-dev python3 git
      # The package check: dpkg-shlibdeps and file for the dependencies, man for
      # the pages, lintian for the Debian package.
      dpkg-dev file man-db lintian
      # The gallery's browser test: Debian's Chromium, its driver, Selenium.
      chromium chromium-driver python3-selenium
      # The demo played in a real interpreter: ScummVM on a virtual screen,
      # keys sent with xdotool, the screen read with ImageMagick and PIL.
      scummvm xvfb xdotool x11-utils imagemagick python3-pil
      # MIDI files written by another program than kro-render, for the MIDI
      # import's test, and the pitch of what it makes measured.
      python3-mido python3-numpy
    )
    ;;
  *)
    echo "usage: bash scripts/deps.sh demo|render|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages for '$job': ${missing[*]}" >&2
  echo "Install them as root (su -, or sudo where it is set up):" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
# One line on what is installed; apt's own account goes to a log, shown
# only when it fails.
echo "== installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/kro-apt-XXXXXX.log")
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "apt-get failed; its whole account is in $log" >&2
  exit 1
fi
rm -f "$log"
