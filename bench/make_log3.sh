#!/usr/bin/env bash
# Writes a station log of QSOS QSOs to FILE, in the layout the entry screen
# writes (an empty line, then the record, CR LF). Every 100th QSO is with a
# station whose name begins with ZQ, so the name key "zq" finds 1% of them;
# no name begins with ZZ.
#
#   bench/make_log3.sh QSOS FILE
set -euo pipefail
awk -v n="$1" 'BEGIN {
    split("SSB CW FM AM RTTY", mode, " ");
    split("Roma Milano Napoli Torino Venezia Bari Genova Palermo Madrid Paris", city, " ");
    split("prova contest dx qrp portatile nota ok", note, " ");
    for (i = 0; i < n; i++)
        printf "\r\n %s%dABC%d %02d/%02d/%02d %02d:%02d %d.%03d000 %s 5%d %s %s \r\n",
            i % 100 == 0 ? "ZQ" : "IK", i % 10, i % 9973, i % 28 + 1, i % 12 + 1, 90 + i % 10,
            i % 24, i % 60, 1 + i % 29, i % 1000, mode[i % 5 + 1], 1 + i % 9,
            city[i % 10 + 1], note[i % 7 + 1];
}' >"$2"
