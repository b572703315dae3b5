#!/usr/bin/env bash
# The name search over a large station log, beside the tools a user would
# reach for instead.
#
#   bench/log_search.sh [KARVEN_BINARY] [ROUNDS] [SEARCH] [QSOS]
#
# Makes log3 files of 1,000 and QSOS (default 1,000,000, about 60 MB) QSOs in
# a temporary folder (or $KARVEN_BENCH_LOGS, kept) with bench/make_log3.sh
# (every 100th QSO is with a station whose name begins with ZQ) or, with
# KARVEN_BENCH_SHAPE=varied, bench/make_log3_varied.sh (about 1% of them). SEARCH picks the searches timed
# (default: both):
#   none   key "zzzz", which matches no record, so the whole file is read
#          and nothing is shown;
#   hits   key "zq", which finds 1% of the records (10,000 at 1,000,000),
#          each shown on the console with a key press after it, so the
#          screen scrolls five lines for every find.
# Over ROUNDS rounds (default 7), one after the other in each round:
#   karven   the whole headless program: title, main menu, the name search,
#            farewell, exit;
#   grep     grep -c -i KEY log3, in the locale of the caller and with
#            LC_ALL=C (and for "hits", grep -c -i zzzz, which reads every
#            line, as the search does);
#   wc -w    and cat log3 >/dev/null, for scale.
# Prints the best and the median wall time of each, the median over the
# rounds of karven's time divided by grep's in the same round (paired), then
# the peak memory (maximum resident set) of the program on both logs, from
# /usr/bin/time (Debian package "time") when it is there. With
# KARVEN_BENCH_OLD=BINARY another build (the one before a change) runs in
# the same rounds, right after the first, with its ratios beside.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
bench_start "${1:-}"
rounds="${2:-7}"
searches="${3:-none hits}"
large_qsos="${4:-1000000}"
old="${KARVEN_BENCH_OLD:+$(realpath "$KARVEN_BENCH_OLD")}"

bench_logs_dir search
make_log() {  # QSOS FOLDER
    mkdir -p "$2"
    bench_log3 "$1"
    ln -sf "$dir/log3" "$2/log3"
    printf 'xrzzzz\nu{wait 200}x' >"$2/keys-none"
    # One key after each find.
    LC_ALL=C awk 'tolower($1) ~ /^zq/ { n++ } END { printf "xrzq\n"; for (i = 0; i < n; i++) printf " "; printf "u{wait 200}x" }' \
        "$2/log3" >"$2/keys-hits"
}

make_log 1000 "$work/small"
make_log "$large_qsos" "$work/large"


large="$work/large"
echo "log3: $large_qsos QSOs ($bench_shape shape), $(wc -c <"$large/log3") bytes; $rounds rounds"
for search in $searches; do
    case $search in
        none) key=zzzz; what="no match" ;;
        hits) key=zq; what="1% of the records shown" ;;
        *) echo "unknown search $search (none or hits)" >&2; exit 2 ;;
    esac
    for binary in "$karven" $old; do  # the file in the page cache, the binary loaded
        if ! (cd "$large" && "$binary" --headless --keys "keys-$search" >/dev/null 2>&1); then
            echo "$binary failed on the $search search" >&2
            exit 1
        fi
    done
    t_karven=() t_old=() t_grep=() t_cgrep=() t_scan=() t_wc=() t_cat=()
    for ((r = 0; r < rounds; r++)); do
        t_karven+=("$(micros_in "$large" "$karven" --headless --keys "keys-$search")")
        [[ -z $old ]] || t_old+=("$(micros_in "$large" "$old" --headless --keys "keys-$search")")
        t_grep+=("$(micros_piped grep -c -i "$key" "$large/log3")")
        t_scan+=("$(micros_piped grep -c -i zzzz "$large/log3")")
        t_cgrep+=("$(LC_ALL=C micros_piped grep -c -i "$key" "$large/log3")")
        t_wc+=("$(micros wc -w "$large/log3")")
        t_cat+=("$(micros cat "$large/log3")")
    done
    echo "name search \"$key\" ($what), load $(cut -d' ' -f1-3 /proc/loadavg):"
    printf '  %-30s %s\n' "karven" "$(printf '%s\n' "${t_karven[@]}" | summary)"
    [[ -z $old ]] || printf '  %-30s %s\n' "old karven" "$(printf '%s\n' "${t_old[@]}" | summary)"
    printf '  %-30s %s\n' "grep -c -i $key" "$(printf '%s\n' "${t_grep[@]}" | summary)"
    printf '  %-30s %s\n' "LC_ALL=C grep -c -i $key" "$(printf '%s\n' "${t_cgrep[@]}" | summary)"
    printf '  %-30s %s\n' "wc -w" "$(printf '%s\n' "${t_wc[@]}" | summary)"
    printf '  %-30s %s\n' "cat" "$(printf '%s\n' "${t_cat[@]}" | summary)"
    printf '  karven / grep, paired: median %s (%s), %s (LC_ALL=C)\n' \
        "$(paired_ratio "${t_karven[*]}" "${t_grep[*]}")" \
        "${LC_ALL:-${LANG:-C}}" \
        "$(paired_ratio "${t_karven[*]}" "${t_cgrep[*]}")"
    if [[ -n $old ]]; then
        printf '  old karven / grep, paired: median %s (%s), %s (LC_ALL=C)\n' \
            "$(paired_ratio "${t_old[*]}" "${t_grep[*]}")" "${LC_ALL:-${LANG:-C}}" \
            "$(paired_ratio "${t_old[*]}" "${t_cgrep[*]}")"
        printf '  karven / old karven, paired: median %s\n' "$(paired_ratio "${t_karven[*]}" "${t_old[*]}")"
    fi
    # grep skips through a file for a key whose letters are rare in it; its
    # time for "zzzz" is that of a scan that looks at every line.
    if [[ $search == hits ]]; then
        printf '  karven / grep -c -i zzzz, paired: median %s\n' \
            "$(paired_ratio "${t_karven[*]}" "${t_scan[*]}")"
    fi
done

if [[ -x /usr/bin/time ]]; then
    echo "peak memory (maximum resident set), search \"zzzz\":"
    for size in small large; do
        kb=$(cd "$work/$size" && { /usr/bin/time -f '%M' "$karven" --headless --keys keys-none 2>&1 >/dev/null || true; } | tail -1)
        gkb=$({ /usr/bin/time -f '%M' grep -c -i zzzz "$work/$size/log3" 2>&1 >/dev/null || true; } | tail -1)
        printf '  %-28s karven %6d KB   grep %6d KB\n' \
            "$([[ $size == small ]] && echo "1000 QSOs" || echo "$large_qsos QSOs")" "$kb" "$gkb"
    done
else
    echo "peak memory: /usr/bin/time is missing (apt-get install time)"
fi
