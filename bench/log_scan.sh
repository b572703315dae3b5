#!/usr/bin/env bash
# The whole-log scan: the headless program's name search for keys that no
# record matches, so the whole file is read and nothing shown, over logs of
# 1,000,000 and 10,000,000 QSOs (about 60 and 600 MB), beside
# LC_ALL=C grep -c -i KEY and grep in the caller's locale, cat, and the
# floor of reading the same file: pread by 8 threads (karven_read_floor,
# built beside the binary; left out when it is not there).
#
#   bench/log_scan.sh [KARVEN_BINARY] [ROUNDS] [SIZES] [KEYS]
#
# KEYS (default "zzzz IK2ZZZ IZ0ZZZ"): "zzzz" starts no word; the others
# share their first letters with many calls. KARVEN_BENCH_SHAPE=varied
# takes the logs of bench/make_log3_varied.sh instead of make_log3.sh's,
# KARVEN_BENCH_SHAPE=short those of make_log3_short.sh.
#
# ROUNDS (default 7) rounds per size, each command once a round; prints the
# best, median and 90th percentile wall times, the median over the rounds of
# karven's time divided by LC_ALL=C grep's and by the floor's in the same
# round (paired), karven's 90th percentile over the floor's median, and the
# peak memory (maximum resident set, /usr/bin/time) of each size. With
# KARVEN_BENCH_OLD=BINARY another build (the one before a change) runs in
# the same rounds, right after the first, and its ratios are printed beside,
# with the first's time divided by its own (paired). SIZES defaults to
# "1000000 10000000". The logs are made with the generator in a temporary
# folder, or kept in $KARVEN_BENCH_LOGS when that is set (made there once,
# reused by later runs).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
karven="$(realpath "${1:-$here/build/karven}")"
rounds="${2:-7}"
sizes="${3:-1000000 10000000}"
keys="${4:-zzzz IK2ZZZ IZ0ZZZ}"
old="${KARVEN_BENCH_OLD:+$(realpath "$KARVEN_BENCH_OLD")}"
floor="$(dirname "$karven")/karven_read_floor"
[[ -x $floor ]] || floor=

bench_logs_dir scan

# One line of figures for the times of one binary against the others'.
figures() {  # NAME "TIMES"
    printf '  %-30s %s   p90 %8.1f ms\n' "$1" "$(tr ' ' '\n' <<<"$2" | grep . | summary)" \
        "$(tr ' ' '\n' <<<"$2" | grep . | percentile 90)"
    printf '    / LC_ALL=C grep, paired: median %s' "$(paired_ratio "$2" "${t_cgrep[*]}")"
    if [[ -n $floor ]]; then
        printf '; / 8-thread pread, paired: median %s, p90 / floor median %s' \
            "$(paired_ratio "$2" "${t_floor[*]}")" \
            "$(awk -v a="$(tr ' ' '\n' <<<"$2" | grep . | percentile 90)" \
                -v b="$(tr ' ' '\n' <<<"${t_floor[*]}" | grep . | percentile 50)" 'BEGIN { printf "%.2f", a / b }')"
    fi
    echo
}

for n in $sizes; do
    bench_log3 "$n"
    cat "$dir/log3" >/dev/null
    echo "$n QSOs ($bench_shape shape), $(wc -c <"$dir/log3") bytes, $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg):"
    for key in $keys; do
        printf 'xr%s\nu{wait 200}x' "$key" >"$dir/keys-$key"
        for binary in "$karven" $old; do
            (cd "$dir" && "$binary" --headless --keys "keys-$key") >/dev/null 2>&1 ||
                { echo "$binary failed on the $n-QSO log" >&2; exit 1; }
        done
        t_karven=() t_old=() t_cgrep=() t_grep=() t_cat=() t_floor=()
        for ((r = 0; r < rounds; r++)); do
            t_karven+=("$(micros_in "$dir" "$karven" --headless --keys "keys-$key")")
            [[ -z $old ]] || t_old+=("$(micros_in "$dir" "$old" --headless --keys "keys-$key")")
            t_cgrep+=("$(LC_ALL=C micros_piped grep -c -i "$key" "$dir/log3")")
            t_grep+=("$(micros_piped grep -c -i "$key" "$dir/log3")")
            t_cat+=("$(micros cat "$dir/log3")")
            [[ -z $floor ]] || t_floor+=("$(micros "$floor" 8 "$dir/log3")")
        done
        echo " key $key:"
        figures "karven (name search $key)" "${t_karven[*]}"
        [[ -z $old ]] || figures "old karven" "${t_old[*]}"
        printf '  %-30s %s\n' "LC_ALL=C grep -c -i $key" "$(printf '%s\n' "${t_cgrep[@]}" | summary)"
        printf '  %-30s %s\n' "grep -c -i $key (${LC_ALL:-${LANG:-C}})" "$(printf '%s\n' "${t_grep[@]}" | summary)"
        printf '  %-30s %s\n' "cat" "$(printf '%s\n' "${t_cat[@]}" | summary)"
        [[ -z $floor ]] || printf '  %-30s %s\n' "pread, 8 threads" "$(printf '%s\n' "${t_floor[@]}" | summary)"
        printf '  karven / grep (%s), paired: median %s\n' "${LC_ALL:-${LANG:-C}}" \
            "$(paired_ratio "${t_karven[*]}" "${t_grep[*]}")"
        [[ -z $old ]] || printf '  karven / old karven, paired: median %s\n' \
            "$(paired_ratio "${t_karven[*]}" "${t_old[*]}")"
    done
    if [[ -x /usr/bin/time ]]; then
        kb=$(cd "$dir" && { /usr/bin/time -f '%M' "$karven" --headless --keys "keys-${keys%% *}" 2>&1 >/dev/null || true; } | tail -1)
        printf '  peak memory (maximum resident set): karven %d KB\n' "$kb"
    fi
done
