#!/usr/bin/env bash
# karven check over logs of 1,000,000 and 10,000,000 QSOs (about 60 and 600
# MB), beside LC_ALL=C wc -l and cat, and its peak memory.
#
#   bench/check.sh [KARVEN_BINARY] [ROUNDS] [SIZES]
#
# ROUNDS (default 5) rounds per size; SIZES defaults to "1000000 10000000".
# The logs come from the generator KARVEN_BENCH_SHAPE names (bench_lib.sh),
# kept in $KARVEN_BENCH_LOGS when that is set. With KARVEN_BENCH_OLD=BINARY
# another build runs in the same rounds, right after the first, and the
# first's time divided by its own is printed (paired).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
karven="$(realpath "${1:-$here/build/karven}")"
rounds="${2:-5}"
sizes="${3:-1000000 10000000}"
old="${KARVEN_BENCH_OLD:+$(realpath "$KARVEN_BENCH_OLD")}"

bench_logs_dir check

for n in $sizes; do
    bench_log3 "$n"
    cat "$dir/log3" >/dev/null
    t_check=() t_old=() t_wc=() t_cat=()
    for ((r = 0; r < rounds; r++)); do
        t_check+=("$(micros_in "$dir" "$karven" check --log log3)")
        [[ -z $old ]] || t_old+=("$(micros_in "$dir" "$old" check --log log3)")
        t_wc+=("$(LC_ALL=C micros wc -l "$dir/log3")")
        t_cat+=("$(micros cat "$dir/log3")")
    done
    echo "$n QSOs ($bench_shape shape), $(wc -c <"$dir/log3") bytes, $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg):"
    printf '  %-30s %s\n' "karven check" "$(printf '%s\n' "${t_check[@]}" | summary)"
    [[ -z $old ]] || printf '  %-30s %s\n' "old karven check" "$(printf '%s\n' "${t_old[@]}" | summary)"
    printf '  %-30s %s\n' "LC_ALL=C wc -l" "$(printf '%s\n' "${t_wc[@]}" | summary)"
    printf '  %-30s %s\n' "cat" "$(printf '%s\n' "${t_cat[@]}" | summary)"
    [[ -z $old ]] || printf '  karven check / old karven check, paired: median %s\n' \
        "$(paired_ratio "${t_check[*]}" "${t_old[*]}")"
    if [[ -x /usr/bin/time ]]; then
        kb=$(cd "$dir" && { /usr/bin/time -f '%M' "$karven" check --log log3 2>&1 >/dev/null || true; } | tail -1)
        printf '  peak memory (maximum resident set): karven check %d KB\n' "$kb"
    fi
done
