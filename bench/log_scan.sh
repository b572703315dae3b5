#!/usr/bin/env bash
# The whole-log scan: the headless program's name search for keys that no
# record matches, so the whole file is read and nothing shown, over logs of
# 1,000,000 and 10,000,000 QSOs (about 60 and 600 MB), beside
# LC_ALL=C grep -c -i KEY and grep in the caller's locale, and cat.
#
#   bench/log_scan.sh [KARVEN_BINARY] [ROUNDS] [SIZES] [KEYS]
#
# KEYS (default "zzzz IK2ZZZ IZ0ZZZ"): "zzzz" starts no word; the others
# share their first letters with many calls. KARVEN_BENCH_SHAPE=varied
# takes the logs of bench/make_log3_varied.sh instead of make_log3.sh's.
#
# ROUNDS (default 7) rounds per size, each command once a round; prints the
# best and median wall times, the median over the rounds of karven's time
# divided by LC_ALL=C grep's in the same round (paired), and the peak memory
# (maximum resident set, /usr/bin/time) of each size. SIZES defaults to
# "1000000 10000000". The logs are made with bench/make_log3.sh in a
# temporary folder, or kept in $KARVEN_BENCH_LOGS when that is set (made
# there once, reused by later runs).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
karven="$(realpath "${1:-$here/build/karven}")"
rounds="${2:-7}"
sizes="${3:-1000000 10000000}"
keys="${4:-zzzz IK2ZZZ IZ0ZZZ}"

bench_logs_dir scan

for n in $sizes; do
    bench_log3 "$n"
    cat "$dir/log3" >/dev/null
    echo "$n QSOs ($bench_shape shape), $(wc -c <"$dir/log3") bytes, $rounds rounds:"
    for key in $keys; do
        printf 'xr%s\nu{wait 200}x' "$key" >"$dir/keys-$key"
        (cd "$dir" && "$karven" --headless --keys "keys-$key") >/dev/null 2>&1 || { echo "karven failed on the $n-QSO log" >&2; exit 1; }
        t_karven=() t_cgrep=() t_grep=() t_cat=()
        for ((r = 0; r < rounds; r++)); do
            t_karven+=("$(micros_in "$dir" "$karven" --headless --keys "keys-$key")")
            t_cgrep+=("$(LC_ALL=C micros_piped grep -c -i "$key" "$dir/log3")")
            t_grep+=("$(micros_piped grep -c -i "$key" "$dir/log3")")
            t_cat+=("$(micros cat "$dir/log3")")
        done
        echo " key $key:"
        printf '  %-30s %s\n' "karven (name search $key)" "$(printf '%s\n' "${t_karven[@]}" | summary)"
        printf '  %-30s %s\n' "LC_ALL=C grep -c -i $key" "$(printf '%s\n' "${t_cgrep[@]}" | summary)"
        printf '  %-30s %s\n' "grep -c -i $key (${LC_ALL:-${LANG:-C}})" "$(printf '%s\n' "${t_grep[@]}" | summary)"
        printf '  %-30s %s\n' "cat" "$(printf '%s\n' "${t_cat[@]}" | summary)"
        printf '  karven / LC_ALL=C grep, paired: median %s; karven / grep: %s\n' \
            "$(paired_ratio "${t_karven[*]}" "${t_cgrep[*]}")" \
            "$(paired_ratio "${t_karven[*]}" "${t_grep[*]}")"
    done
    if [[ -x /usr/bin/time ]]; then
        kb=$(cd "$dir" && { /usr/bin/time -f '%M' "$karven" --headless --keys "keys-${keys%% *}" 2>&1 >/dev/null || true; } | tail -1)
        printf '  peak memory (maximum resident set): karven %d KB\n' "$kb"
    fi
done
