#!/usr/bin/env bash
# Checks the shape of the source before the tests run: every C++ file is as
# .clang-format lays it out, and no file of src/ passes 600 lines.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
long=$(git ls-files -z src | xargs -0 wc -l | awk '$2 != "total" && $1 > 600 { print "  " $2 ": " $1 " lines" }')
if [[ -n "$long" ]]; then
    echo "Files of src/ past 600 lines; split them by job:" >&2
    echo "$long" >&2
    exit 1
fi
