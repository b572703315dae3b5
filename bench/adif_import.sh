#!/usr/bin/env bash
# `karven adif-import` of 100,000 and 1,000,000 QSOs into an empty log, and
# the same file again into the log that then holds them all (every record
# a duplicate): wall time and peak memory (maximum resident set) from GNU
# time. The ADIF files are made by `karven adif-export` of logs from
# bench/make_log3.sh.
#
#   bench/adif_import.sh [KARVEN_BINARY] [SIZES] [ROUNDS]
#
# SIZES defaults to "100000 1000000", ROUNDS to 3: the medians are
# printed. With KARVEN_BENCH_OLD=BINARY another build runs in the same
# rounds, right after the first, and the first's time divided by its own
# is printed (paired). The files go to a temporary folder, or are kept in
# $KARVEN_BENCH_LOGS when that is set. The imported log is counted against
# the source, record lines only.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
karven="$(realpath "${1:-$here/build/karven}")"
sizes="${2:-100000 1000000}"
rounds="${3:-3}"
old="${KARVEN_BENCH_OLD:+$(realpath "$KARVEN_BENCH_OLD")}"

bench_logs_dir import

# Seconds and kilobytes of one import: import BINARY LOG.
import() {
    /usr/bin/time -f '%e %M' -o "$dir/time" "$1" adif-import "$dir/log3.adi" --log "$2" >"$dir/import-out" 2>&1 || true
    cat "$dir/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for n in $sizes; do
    bench_log3 "$n"
    [[ -s "$dir/log3.adi" ]] || "$karven" adif-export --log "$dir/log3" --output "$dir/log3.adi" 2>/dev/null
    cat "$dir/log3.adi" "$dir/log3" >/dev/null
    echo "$n QSOs ($(($(wc -c <"$dir/log3.adi") / 1000000)) MB ADIF), $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg):"
    declare -A times=() kbs=()
    for ((r = 0; r < rounds; r++)); do
        for who in new ${old:+old}; do
            binary=$karven
            [[ $who == old ]] && binary=$old
            rm -f "$dir/imported-$who"
            read -r s kb < <(import "$binary" "$dir/imported-$who")
            times[$who-fresh]+="$s " kbs[$who-fresh]+="$kb "
            [[ $who == new ]] && last="$(tail -n 1 "$dir/import-out")"
            read -r s kb < <(import "$binary" "$dir/imported-$who")
            times[$who-again]+="$s " kbs[$who-again]+="$kb "
        done
    done
    for what in fresh again; do
        for who in new ${old:+old}; do
            label="$([[ $who == new ]] && echo karven || echo "old karven")"
            printf '  %-11s %-26s median %6.2f s, peak memory %7d KB\n' "$label" \
                "$([[ $what == fresh ]] && echo "into an empty log" || echo "again (all duplicates)")" \
                "$(tr ' ' '\n' <<<"${times[$who-$what]}" | grep . | median)" \
                "$(tr ' ' '\n' <<<"${kbs[$who-$what]}" | grep . | median)"
        done
        [[ -z $old ]] || printf '  karven / old karven, %s, paired: median %s\n' "$what" \
            "$(paired_ratio "${times[new-$what]}" "${times[old-$what]}")"
    done
    echo "  $last"
    printf '  records in the new log: %s (source %s)\n' \
        "$(grep -c '[^[:space:]]' "$dir/imported-new" || true)" "$(grep -c '[^[:space:]]' "$dir/log3")"
    rm -f "$dir"/imported-*
    unset times kbs
done
