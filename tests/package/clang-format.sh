#!/usr/bin/env bash
# Every C++ file of the repository follows .clang-format as Debian 12's clang-format reads it;
# `make format` mends what does not.
set -euo pipefail
cd "$1"
clang_format=$2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
"$clang_format" --dry-run --Werror "${files[@]}"
