#!/usr/bin/env bash
# Fails when a C++ file of the library, its header, the tool or the bench
# (or the Python module) differs from what the root .clang-format gives, and
# names each such file.
# `scripts/check-format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'src/*.inc' 'include/*.h' \
                                   'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' \
                                   'python/*.cpp' 'python/*.h' 'web/*.cpp')
if [ "${1:-}" = --fix ]; then
  "$clang_format" -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted with the root .clang-format (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
