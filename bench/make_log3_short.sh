#!/usr/bin/env bash
# Writes a station log of QSOS QSOs to FILE, each record the shortest a
# QSO usually is: a six-letter call, the date and time, a frequency of the
# 20 m band, the mode, the report, a short town and note
# (" IK3ABC 12/05/91 14:20 14.200000 SSB 59 Citta17 nota3 "), in the layout
# the entry screen writes (an empty line, then the record, CR LF). Every
# 100th QSO is with a station whose name begins with ZQ, so the name key
# "zq" finds 1% of them; no name begins with ZZ, and no call is IK2ZZZ or
# IZ0ZZZ.
#
#   bench/make_log3_short.sh QSOS FILE
set -euo pipefail
LC_ALL=C awk -v n="$1" 'BEGIN {
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    split("SSB CW", mode, " ");
    for (i = 0; i < n; i++)
        printf "\r\n %s%d%s%s%s %02d/%02d/%02d %02d:%02d 14.%03d000 %s 5%d Citta%d nota%d \r\n",
            i % 100 == 0 ? "ZQ" : "IK", i % 10, substr(letters, i % 25 + 1, 1), substr(letters, i % 23 + 1, 1),
            substr(letters, i % 19 + 1, 1), i % 28 + 1, i % 12 + 1, 90 + i % 10, i % 24, i % 60, i % 350,
            mode[i % 2 + 1], 1 + i % 9, i % 30, i % 10;
}' >"$2"
