#!/usr/bin/env bash
# Fails when a source file is not formatted as .clang-format says, when
# clang-tidy reports anything in the project's own code (.clang-tidy), or when
# cppcheck does.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== clang-format"
# The sources git knows; outside a git checkout, those on disk.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h'
else
  find src tests gamewriter fuzz bench examples -name '*.cpp' -o -name '*.h'
fi | xargs clang-format --dry-run --Werror
echo "formatted"

echo "== clang-tidy"
cmake --preset lint >/dev/null
echo "building the lint tree (every target, for its compile commands)"
cmake --build --preset lint -j "$jobs" | grep -E "^\[ *[0-9]+%\] Built target" || true
test "${PIPESTATUS[0]}" -eq 0
python3 - <<'PY' >build-lint/files.txt
import json, os
top = os.getcwd()
files = {e["file"] for e in json.load(open("build-lint/compile_commands.json"))}
print("\n".join(sorted(f for f in files if f.startswith(top + "/") and "/build" not in f)))
PY
# One line per file as it is checked; the findings of all at the end.
rm -rf build-lint/tidy && mkdir -p build-lint/tidy
if ! xargs -P "$jobs" -I{} sh -c \
  'out="build-lint/tidy/$(echo "$1" | tr / _).txt"; clang-tidy -p build-lint --quiet "$1" >"$out" 2>&1 && echo "  checked ${1#$2/}" || { echo "  FINDINGS in ${1#$2/}"; exit 1; }' \
  sh {} "$PWD" <build-lint/files.txt; then
  cat build-lint/tidy/*.txt | grep -E "warning:|error:" || cat build-lint/tidy/*.txt
  exit 1
fi
echo "no findings in $(wc -l <build-lint/files.txt) files"

echo "== cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr --quiet \
  --library=googletest -I src -I gamewriter -I tests/support src gamewriter tests fuzz bench examples
echo "no findings"
