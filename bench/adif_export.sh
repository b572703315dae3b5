#!/usr/bin/env bash
# Times `karven adif-export` on a log3 of 1,000,000 QSOs and shows that its
# memory does not grow with the log: the same export of 10,000 QSOs for
# comparison. Wall time and peak resident memory from GNU time.
#
#   bash bench/adif_export.sh [path/to/karven]     (default: build/karven)
set -euo pipefail

karven=$(realpath "${1:-build/karven}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A log as the entry screen writes it: an empty line, then the record, CR LF.
make_log() {
    awk -v n="$1" 'BEGIN {
        split("SSB USB CW FM FT8 FT4 RTTY PSK31 fonia", modes, " ")
        split("1.840 3.650 7.050 10.120 14.200 18.100 21.300 24.950 28.500 50.150 144.300 27.125", freqs, " ")
        for (i = 1; i <= n; i++)
            printf "\r\n I%dAB%s %d/%d/%02d %02d:%02d %s %s 5%d Roma_%d nota%d \r\n",
                i % 10, substr("XYZ", 1, i % 3), 1 + i % 28, 1 + i % 12, i % 100, i % 24, i % 60,
                freqs[1 + i % 12] "000", modes[1 + i % 9], i % 10, i % 1000, i
    }' > "$2"
}

run() {
    local n=$1
    make_log "$n" "$work/log3-$n"
    local size
    size=$(du -m "$work/log3-$n" | cut -f1)
    /usr/bin/time -f "%e %M" -o "$work/time-$n" \
        "$karven" adif-export --log "$work/log3-$n" --output "$work/out-$n.adi" 2>"$work/err-$n"
    read -r seconds kb < "$work/time-$n"
    printf '%9d QSOs (%4d MB log3): %6.2f s, peak memory %6d KB; %s\n' \
        "$n" "$size" "$seconds" "$kb" "$(tail -n 1 "$work/err-$n")"
}

run 10000
run 1000000
