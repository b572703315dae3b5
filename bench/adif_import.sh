#!/usr/bin/env bash
# `karven adif-import` of 100,000 and 1,000,000 QSOs into an empty log:
# wall time and peak memory (maximum resident set) from GNU time. The ADIF
# files are made by `karven adif-export` of logs from bench/make_log3.sh.
#
#   bench/adif_import.sh [KARVEN_BINARY] [SIZES]
#
# SIZES defaults to "100000 1000000". The files go to a temporary folder,
# or are kept in $KARVEN_BENCH_LOGS when that is set. The imported log is
# counted against the source, record lines only.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/bench/bench_lib.sh"
karven="$(realpath "${1:-$here/build/karven}")"
sizes="${2:-100000 1000000}"

bench_logs_dir import

for n in $sizes; do
    bench_log3 "$n"
    [[ -s "$dir/log3.adi" ]] || "$karven" adif-export --log "$dir/log3" --output "$dir/log3.adi" 2>/dev/null
    rm -f "$dir/imported"
    cat "$dir/log3.adi" >/dev/null
    /usr/bin/time -f '%e %M' -o "$dir/time" \
        "$karven" adif-import "$dir/log3.adi" --log "$dir/imported" >"$dir/import-out" 2>&1 || true
    read -r seconds kb <"$dir/time"
    printf '%9d QSOs (%4d MB ADIF): %8.2f s, peak memory %7d KB; %s\n' "$n" \
        "$(($(wc -c <"$dir/log3.adi") / 1000000))" "$seconds" "$kb" "$(tail -n 1 "$dir/import-out")"
    printf '          records in the new log: %s (source %s)\n' \
        "$(grep -c '[^[:space:]]' "$dir/imported" || true)" "$(grep -c '[^[:space:]]' "$dir/log3")"
    rm -f "$dir/imported"
done
