#!/usr/bin/env bash
# karven print-pdf over long printer streams: 100 and 10,000 QSL cards, one
# page each, as the program prints them.
#
#   bench/print_pdf.sh [KARVEN_BINARY] [ROUNDS]
#
# The card is printed once by the headless program (a typed QSO, s to the
# QSL offer), then repeated into streams of 100 and 10,000 cards in a
# temporary folder. Over ROUNDS rounds (default 3) each stream is turned
# into a PDF; prints the best wall time, the pages a second, and the peak
# memory (maximum resident set, from /usr/bin/time, Debian package "time")
# for both: pages are written as they end, so the peak stays flat.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
bench_start "${1:-}"
rounds="${2:-3}"
cd "$work"

printf 'xiALFA\n21/12/91\n10:40\n7.05\nSSB\n59\nRoma\nprova\ns{wait 5000}s{wait 10000}xx' >keys
"$karven" --headless --keys keys --printer card --clock "1991-12-01 10:40:00" >/dev/null 2>&1 || true
if [[ ! -s card ]]; then
    echo "the program printed no card" >&2
    exit 1
fi

for n in 100 10000; do
    : >"cards$n"
    for ((i = 0; i < n; i += 100)); do
        for ((j = 0; j < 100; ++j)); do cat card; done
    done >>"cards$n"
done

peak_kb() {  # the maximum resident set of a run, in kB
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'
    else
        echo "?"
    fi
}

printf '%-8s %10s %12s %10s %12s\n' pages "best s" "pages/s" "peak kB" "PDF bytes"
for n in 100 10000; do
    best=""
    for ((r = 0; r < rounds; ++r)); do
        start=$(date +%s.%N)
        "$karven" print-pdf "cards$n" --output "cards$n.pdf"
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    peak=$(peak_kb "$karven" print-pdf "cards$n" --output "cards$n.pdf")
    pages=$(pdfinfo "cards$n.pdf" | awk '/^Pages:/ {print $2}')
    if [[ "$pages" != "$n" ]]; then
        echo "cards$n.pdf has $pages pages, not $n" >&2
        exit 1
    fi
    printf '%-8s %10.3f %12.0f %10s %12s\n' "$n" "$best" "$(awk -v n="$n" -v b="$best" 'BEGIN { print n / b }')" "$peak" \
        "$(stat -c %s "cards$n.pdf")"
done
