#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (style: .clang-format).
# Each major version of clang-format lays code out a little differently, so the check runs the
# version that install-deps.sh installs; change both together.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=clang-format-14

files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")  # a file deleted but not yet committed is skipped
done < <(git ls-files -z -- '*.cpp' '*.h')

if ! report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1); then
  unformatted=$(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u || true)
  if [ -z "$unformatted" ]; then
    echo "$report" >&2  # clang-format itself failed
  else
    echo "Not formatted with $clang_format (fix with: $clang_format -i <file>):" >&2
    sed 's/^/  /' <<<"$unformatted" >&2
  fi
  exit 1
fi
