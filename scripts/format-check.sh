#!/usr/bin/env bash
# Checks that every tracked C++ source and header (*.cpp, *.h) is formatted as .clang-format
# says: clang-format --dry-run --Werror on each. Names each file that is not and fails (status
# 1); changes no file. Mend one with: clang-format -i FILE. The CI run (.ci/run) runs it first.
# The formatting is clang-format's of Debian 12 (version 14), which scripts/install-deps.sh
# installs; another version may format a few constructs otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: run scripts/install-deps.sh" >&2
  exit 2
fi
unformatted=()
while IFS= read -r -d '' file; do
  clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (${#unformatted[@]} files; mend with clang-format -i):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "Formatting: every tracked *.cpp and *.h as .clang-format says"
