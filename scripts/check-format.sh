#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; prints what does not.
#   scripts/check-format.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t sources < <(find engine files platform tools ui bench fuzz web -name '*.cpp' -o -name '*.h' | grep -v node_modules)
fi
clang-format --dry-run -Werror "${sources[@]}"
echo "format: ${#sources[@]} sources follow .clang-format"
