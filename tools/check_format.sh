#!/usr/bin/env bash
# The lines a change touched are formatted as .clang-format says; exit 1
# with the difference when they are not.
#
#     tools/check_format.sh [BASE]
#
# BASE is the commit the change starts from. Without it: the merge base
# with main when HEAD is on another branch, else the commit before HEAD (a
# fresh clone of main, as CI has); with neither, nothing to compare and the
# check is skipped. The checker's own test tree (tests/layers/tree/) is left
# alone.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
base="${1:-}"
if [ -z "$base" ]; then
    if git rev-parse -q --verify main^{commit} >/dev/null && [ "$(git rev-parse main)" != "$(git rev-parse HEAD)" ]; then
        base=$(git merge-base main HEAD)
    elif git rev-parse -q --verify HEAD~1^{commit} >/dev/null; then
        base=HEAD~1
    else
        echo "format: no earlier commit to compare with; not checked"
        exit 0
    fi
fi
out=$(git clang-format --diff --extensions h,cpp "$base" -- . ':!tests/layers/tree')
case "$out" in
    "" | "no modified files to format" | "clang-format did not modify any files")
        echo "format: the lines changed since $(git rev-parse --short "$base") are formatted"
        ;;
    *)
        printf '%s\n' "$out"
        echo "format: the lines above differ from .clang-format (run: git clang-format $base)" >&2
        exit 1
        ;;
esac
