#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time each, JOBS of them
# at a time (default: as many as the machine has processors; each target
# is one process on one processor), starting from its seed corpus
# (fuzz/corpus/<target>/, read only) and the corpus it grew in earlier runs
# (BUILD/corpus/<target>/), with its dictionary (fuzz/<target>.dict) where
# it has one.
#
#   fuzz/run.sh BUILD SECONDS [JOBS]
#
# Prints executions and findings per target, in the order of their names.
# Exits 1 when any target found a crash, a leak, a timeout or a sanitizer
# report (the input that shows it is kept as BUILD/findings/<target>-*); 0
# when all ran clean.
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD SECONDS [JOBS]" >&2
    exit 2
fi
build=$(realpath "$1")
seconds=$2
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")" && pwd)

targets=()
for src in "$here"/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
done

# One target: its line of the table into BUILD/findings/<target>.result,
# status 1 when it found something.
fuzz_one() {
    local t=$1 bin=$build/$1 log start status took execs corpus result
    local dict=()
    mkdir -p "$build/corpus/$t" "$build/findings"
    log="$build/findings/$t.log"
    start=$(date +%s)
    [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$here/corpus/$t" >"$log" 2>&1
    status=$?
    took=$(($(date +%s) - start))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(find "$build/corpus/$t" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        result=clean
    else
        result="FOUND (status $status), see $log"
    fi
    printf '%-20s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "$corpus" "$took" "$result" >"$build/findings/$t.result"
    [ "$status" -eq 0 ]
}

failed=0
mkdir -p "$build/findings"
running=0
for t in "${targets[@]}"; do
    rm -f "$build/findings/$t.result"
    if [ ! -x "$build/$t" ]; then
        echo "$t: not built in $build" >&2
        failed=1
        continue
    fi
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
printf '%-20s %12s %8s %8s  %s\n' target executions corpus seconds result
for t in "${targets[@]}"; do
    [ -f "$build/findings/$t.result" ] && cat "$build/findings/$t.result"
done
if [ "$failed" -ne 0 ]; then
    for f in "$build"/findings/*-crash-* "$build"/findings/*-leak-* "$build"/findings/*-timeout-* "$build"/findings/*-oom-*; do
        [ -e "$f" ] && echo "finding: $f"
    done
    grep -h -A12 -E "^==[0-9]+==ERROR|runtime error|^record|deadly signal" "$build"/findings/*.log 2>/dev/null | head -60
fi
exit "$failed"
