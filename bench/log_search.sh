#!/usr/bin/env bash
# The name search over a large station log, beside the tools a user would
# reach for instead.
#
#   bench/log_search.sh [KARVEN_BINARY] [ROUNDS]
#
# Makes log3 files of 1,000 and 1,000,000 QSOs (the second about 60 MB) in a
# temporary folder, in the layout the entry screen writes. Then, over ROUNDS
# rounds (default 7), times on the large log, one after the other in each
# round:
#   karven   the whole headless program: title, main menu, the name search
#            (key "zzzz", which matches no record, so the whole file is read),
#            farewell, exit;
#   grep     grep -c -i zzzz log3;
#   wc -w    and cat log3 >/dev/null, for scale.
# Prints the best and the median wall time of each, then the peak memory
# (maximum resident set) of the program on both logs, from /usr/bin/time
# (Debian package "time") when it is there.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
karven="${1:-$here/build/karven}"
rounds="${2:-7}"
key="zzzz"

if [[ ! -x "$karven" ]]; then
    echo "no karven binary at $karven (build it first, or give its path)" >&2
    exit 2
fi
karven="$(cd "$(dirname "$karven")" && pwd)/$(basename "$karven")"

work="$(mktemp -d "${TMPDIR:-/tmp}/karven-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

make_log() {  # QSOS FOLDER
    mkdir -p "$2"
    awk -v n="$1" 'BEGIN {
        split("SSB CW FM AM RTTY", mode, " ");
        split("Roma Milano Napoli Torino Venezia Bari Genova Palermo Madrid Paris", city, " ");
        split("prova contest dx qrp portatile nota ok", note, " ");
        for (i = 0; i < n; i++)
            printf "\r\n IK%dABC%d %02d/%02d/%02d %02d:%02d %d.%03d000 %s 5%d %s %s \r\n",
                i % 10, i % 9973, i % 28 + 1, i % 12 + 1, 90 + i % 10, i % 24, i % 60,
                1 + i % 29, i % 1000, mode[i % 5 + 1], 1 + i % 9, city[i % 10 + 1], note[i % 7 + 1];
    }' >"$2/log3"
    printf 'xr%s\nu{wait 200}x' "$key" >"$2/keys"
}

make_log 1000 "$work/small"
make_log 1000000 "$work/large"

run_karven() { (cd "$1" && "$karven" --headless --keys keys >/dev/null 2>&1); }

# Wall time of one command in microseconds.
micros() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# Best and median of a list of microseconds, in milliseconds.
summary() {
    sort -n | awk '{ t[NR] = $1 } END {
        printf "best %7.1f ms   median %7.1f ms", t[1] / 1000, t[int((NR + 1) / 2)] / 1000 }'
}

large="$work/large"
echo "log3: 1,000,000 QSOs, $(wc -c <"$large/log3") bytes; $rounds rounds"
run_karven "$large"  # the file in the page cache, the binary loaded
declare -a t_karven t_grep t_wc t_cat
for ((r = 0; r < rounds; r++)); do
    t_karven+=("$(micros run_karven "$large")")
    t_grep+=("$(micros grep -c -i "$key" "$large/log3")")
    t_wc+=("$(micros wc -w "$large/log3")")
    t_cat+=("$(micros cat "$large/log3")")
done
printf '  %-28s %s\n' "karven (name search)" "$(printf '%s\n' "${t_karven[@]}" | summary)"
printf '  %-28s %s\n' "grep -c -i $key" "$(printf '%s\n' "${t_grep[@]}" | summary)"
printf '  %-28s %s\n' "wc -w" "$(printf '%s\n' "${t_wc[@]}" | summary)"
printf '  %-28s %s\n' "cat" "$(printf '%s\n' "${t_cat[@]}" | summary)"

if [[ -x /usr/bin/time ]]; then
    echo "peak memory (maximum resident set):"
    for size in small large; do
        kb=$(cd "$work/$size" && { /usr/bin/time -f '%M' "$karven" --headless --keys keys 2>&1 >/dev/null || true; } | tail -1)
        gkb=$({ /usr/bin/time -f '%M' grep -c -i "$key" "$work/$size/log3" 2>&1 >/dev/null || true; } | tail -1)
        printf '  %-28s karven %6d KB   grep %6d KB\n' \
            "$([[ $size == small ]] && echo "1,000 QSOs" || echo "1,000,000 QSOs")" "$kb" "$gkb"
    done
else
    echo "peak memory: /usr/bin/time is missing (apt-get install time)"
fi
