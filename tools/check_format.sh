#!/usr/bin/env bash
# Every .h and .cpp file of the tree is formatted as .clang-format says; exit
# 1 with the files and their differences when one is not.
#
#     tools/check_format.sh [BASE]
#
# The files are those git knows (the work tree's content), but the layer
# checker's test tree (tests/layers/tree/), whose files are as they are on
# purpose. With BASE (a commit: main), only the files changed since it, for
# a quicker look while working; CI checks them all. cards/instances.cpp
# keeps its screen texts' hand layout between `// clang-format off` and
# `on`, which clang-format leaves alone.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
if [ $# -gt 0 ]; then
    mapfile -d '' files < <(git diff -z --name-only --diff-filter=d "$1" -- '*.h' '*.cpp' ':!tests/layers/tree')
    what="the files changed since $(git rev-parse --short "$1")"
else
    mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp' ':!tests/layers/tree')
    what="the ${#files[@]} files of the tree"
fi
[ ${#files[@]} -gt 0 ] || { echo "format: no file to check"; exit 0; }
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
# clang-format names each file it would change in its warnings; a few
# files to a process, as many processes as cores.
status=0
said=$(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run --Werror 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$said" | sort -u)
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    printf '%s\n' "$said" >&2
    echo "format: clang-format failed (status $status)" >&2
    exit 2
fi
if [ ${#unformatted[@]} -eq 0 ]; then
    echo "format: $what are formatted"
    exit 0
fi
for f in "${unformatted[@]}"; do
    clang-format "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
done
echo "format: ${#unformatted[@]} files differ from .clang-format (run: clang-format -i ${unformatted[*]})" >&2
exit 1
