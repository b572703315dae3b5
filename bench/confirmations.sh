#!/usr/bin/env bash
# What the confirmations cost, side by side with a build that has none, in
# one run and in turns (so that both meet the same machine):
#
#   - adif-import of a LoTW report of 1,000,000 QSOs, each confirmed, into a
#     log that holds them all: the other build skips them as duplicates and
#     leaves their QSL fields out; this one files 1,000,000 confirmations
#     (qsl1 made anew each round);
#   - dxcc on 1,000,000 QSOs of many entities, 500,000 of them confirmed:
#     the other build counts them worked; this one worked and confirmed.
#
# The aim: each within twice the other build's time. Wall time by the
# shell's clock, best and median of the rounds, and the median of the
# rounds' ratios; peak memory of one run each from GNU time.
#
#   bash bench/confirmations.sh [KARVEN] [OTHER_KARVEN] [QSOS]
#
# KARVEN defaults to build/karven; OTHER_KARVEN, a build without the
# confirmations (of the branch they came from), to $KARVEN_BENCH_BASE;
# QSOS to 1000000. The files go to a temporary folder.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_start "${1:-}"
base="${2:-${KARVEN_BENCH_BASE:-}}"
if [[ -z "$base" || ! -x "$base" ]]; then
    echo "give the build to compare with: bench/confirmations.sh KARVEN OTHER_KARVEN (or KARVEN_BENCH_BASE)" >&2
    exit 2
fi
base="$(realpath "$base")"
n="${3:-1000000}"
rounds=3

# A log of N QSOs of many entities, bands and modes, nearly every one its
# own key (call, date, time, band, mode).
awk -v n="$n" 'BEGIN {
    split("I K DL JA VK ZS PY LU 9M6 KH6 EA8 UA9 UA G F OH0 VE ZL TA 4X SV 9A OE HB", pre, " ")
    split("SSB CW FT8 RTTY FM FT4 USB", modes, " ")
    split("1.840 3.650 7.050 10.120 14.200 18.100 21.300 24.950 28.500 50.150 144.300", freqs, " ")
    for (i = 0; i < n; i++) {
        s = i / 24
        suffix = sprintf("%c%c%c", 65 + int(s) % 26, 65 + int(s / 26) % 26, 65 + int(s / 676) % 26)
        printf "\r\n %s%d%s %02d/%02d/%02d %02d:%02d %s000 %s 59 - - \r\n", pre[1 + i % 24], i % 10, suffix,
            1 + i % 28, 1 + int(i / 28) % 12, int(i / 336) % 30, int(i / 60) % 24, i % 60, freqs[1 + i % 11],
            modes[1 + i % 7]
    }
}' >"$work/log3"

# LoTW's report of the log (from the other build's export, so that it has
# no confirmation of its own): PROGRAMID LoTW, each QSO confirmed; and one
# of every second QSO, for the confirmations of dxcc.
"$base" adif-export --log "$work/log3" --output "$work/export.adi" 2>/dev/null
lotw() {  # EVERY: each EVERY-th record
    awk -v every="$1" 'BEGIN { print "ARRL Logbook of the World Status Report"; print "<PROGRAMID:4>LoTW <EOH>" }
        /<EOH>/ { body = 1; next }
        body && /<EOR>/ { if (k++ % every == 0) { sub(/<EOR>/, "<QSL_RCVD:1>Y <QSLRDATE:8>20240101 <EOR>"); print } }'
}
lotw 1 <"$work/export.adi" >"$work/lotw.adi"
lotw 2 <"$work/export.adi" >"$work/half.adi"
mkdir -p "$work/dxcc"
cp "$work/log3" "$work/dxcc/log3"
"$karven" adif-import "$work/half.adi" --log "$work/dxcc/log3" >/dev/null 2>&1
printf 'log3: %d QSOs; LoTW report: %d MB; dxcc: %d confirmations in qsl1\n' "$n" \
    "$(($(wc -c <"$work/lotw.adi") / 1000000))" "$(wc -l <"$work/dxcc/qsl1")"

# One round of a command for each build; the imports with qsl1 removed first.
import_round() {
    rm -f "$work/qsl1"
    micros "$1" adif-import "$work/lotw.adi" --log "$work/log3"
}
dxcc_round() { micros_in "$work/dxcc" "$1" dxcc --log log3; }

peak() {  # BINARY ARGS...: peak resident memory in KB of one run
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1 || true)
    cat "$work/peak"
}

compare() {  # WHAT ROUND-FUNCTION
    local what=$1 round=$2 new=() old=() i
    for ((i = 0; i < rounds; i++)); do
        old+=("$("$round" "$base")")
        new+=("$("$round" "$karven")")
    done
    printf '%s\n' "$what"
    printf '  without confirmations: %s\n' "$(printf '%s\n' "${old[@]}" | summary)"
    printf '  with confirmations:    %s\n' "$(printf '%s\n' "${new[@]}" | summary)"
    printf '  ratio (median of the rounds): %s\n' "$(paired_ratio "${new[*]}" "${old[*]}")"
}

cat "$work/lotw.adi" "$work/log3" >/dev/null
compare "adif-import of the LoTW report into a log that holds its $n QSOs:" import_round
rm -f "$work/qsl1"
printf '  peak memory: without %s KB, with %s KB\n' \
    "$(peak "$work" "$base" adif-import "$work/lotw.adi" --log "$work/log3")" \
    "$(peak "$work" "$karven" adif-import "$work/lotw.adi" --log "$work/log3")"
"$karven" adif-import "$work/lotw.adi" --log "$work/log3" | tail -n 1
compare "dxcc on $n QSOs with $(wc -l <"$work/dxcc/qsl1") confirmations:" dxcc_round
printf '  peak memory: without %s KB, with %s KB\n' "$(peak "$work/dxcc" "$base" dxcc --log log3)" \
    "$(peak "$work/dxcc" "$karven" dxcc --log log3)"
(cd "$work/dxcc" && "$karven" dxcc --log log3 | grep -E '^(Entities|DXCC Challenge)')
