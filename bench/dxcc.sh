#!/usr/bin/env bash
# Times `karven dxcc` on a log3 of 1,000,000 QSOs (calls of many entities,
# bands and modes), the text table and the pictures (PNG and PDF, with the
# coastlines of gmt-gshhg-low, and the PNG without them), against the same
# run on 10,000 QSOs. Wall time and peak resident memory from GNU time.
# The aim for the picture of a million QSOs with its coasts: under 1 s and
# 64 MB.
#
#   bash bench/dxcc.sh [path/to/karven]     (default: build/karven)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_start "${1:-}"

make_log() {
    awk -v n="$1" 'BEGIN {
        split("I K DL JA VK ZS PY LU 9M6 KH6 EA8 UA9 UA G F OH0 VE ZL TA 4X SV 9A OE HB", pre, " ")
        split("SSB USB CW FM FT8 RTTY fonia", modes, " ")
        split("1.840 3.650 7.050 10.120 14.200 18.100 21.300 24.950 28.500 50.150 144.300 27.125", freqs, " ")
        for (i = 1; i <= n; i++)
            printf "\r\n %s%dA%s %d/%d/%02d 10:40 %s %s 59 - - \r\n",
                pre[1 + i % 24], i % 10, substr("BCDEFGH", 1 + i % 5, 2), 1 + i % 28, 1 + i % 12, i % 100,
                freqs[1 + i % 12] "000", modes[1 + i % 7]
    }' > "$2"
}

# run QSOS OUTPUT [COASTS]: COASTS is the folder of the coastlines
# (default Debian's; a missing one draws the map without them).
run() {
    local n=$1 output=$2 coasts=${3:-/usr/share/gmt-gshhg}
    [[ -f "$work/log3-$n" ]] || make_log "$n" "$work/log3-$n"
    KARVEN_GSHHG="$coasts" /usr/bin/time -f "%e %M" -o "$work/time" \
        "$karven" dxcc --log "$work/log3-$n" --lat 45 --lon 9 ${output:+--output "$work/$output"} \
        >"$work/out" 2>"$work/err"
    read -r seconds kb < "$work/time"
    local coastlines=""
    [[ -n "$output" ]] && coastlines=$(grep -q 'no coastlines' "$work/err" && echo ", no coasts" || echo ", coasts")
    printf '%9d QSOs, %-9s %6.2f s, peak memory %6d KB; %s%s\n' "$n" "${output:-table:}" "$seconds" "$kb" \
        "$(grep -m1 'Entities' "$work/out")" "$coastlines"
}

run 10000 ""
run 1000000 ""
run 1000000 wall.png
run 1000000 wall.pdf
run 1000000 wall.png /nonexistent
