#!/usr/bin/env bash
# Fails when a source file is not formatted as .clang-format says, when
# clang-tidy reports anything in the project's own code (.clang-tidy), or when
# cppcheck does.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "formatted"

echo "== clang-tidy"
cmake --preset lint >/dev/null
cmake --build --preset lint -j "$jobs" >/dev/null
python3 - <<'PY' >build-lint/files.txt
import json, os
top = os.getcwd()
files = {e["file"] for e in json.load(open("build-lint/compile_commands.json"))}
print("\n".join(sorted(f for f in files if f.startswith(top + "/") and "/build" not in f)))
PY
if ! xargs -P "$jobs" -n 2 clang-tidy -p build-lint --quiet <build-lint/files.txt >build-lint/tidy.txt 2>&1; then
  grep -E "warning:|error:" build-lint/tidy.txt || cat build-lint/tidy.txt
  exit 1
fi
echo "no findings in $(wc -l <build-lint/files.txt) files"

echo "== cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr --quiet \
  --library=googletest -I src -I tests/support src tests fuzz bench
echo "no findings"
