#!/usr/bin/env bash
# Writes a station log of QSOS QSOs to FILE, shaped unlike
# bench/make_log3.sh's: the station name is a call of any country's
# pattern (one to three letters, a digit, one to four letters), often with
# a portable suffix (/P, /M, /QRP, a district /8), or an operator's name,
# some with accented letters (code page 437 bytes); dates with or without
# leading zeros, times, frequencies of every band, notes of one to twenty
# characters; records in the layout the entry screen writes (an empty
# line, then the record, CR LF). A pseudo-random 1% of the names begin
# with ZQ, so the name key "zq" finds about 1% of them; no name begins with
# ZZ, and no call is IK2ZZZ or IZ0ZZZ.
#
#   bench/make_log3_varied.sh QSOS FILE
set -euo pipefail
LC_ALL=C awk -v n="$1" 'BEGIN {
    srand(20240601);
    split("I IK IZ IW IU IN3 IT9 DL F G EA OE HB9 K W VE JA PY ZS VK", pre, " ");
    split("/P /M /QRP /8 /MM /1", suffix, " ");
    split("Mario Giuseppe Andrea Luca Paola Anna Franco Renato Sergio Hans Pierre John Jose Yuki Olga", name, " ");
    # Accented names: "Nicol\x95", "Andr\x82", "Jos\x82", "M\x81ller", "Fran\x87ois".
    split("Nicol\225 Andr\202 Jos\202 M\201ller Fran\207ois", accented, " ");
    split("SSB CW FM AM RTTY FT8 PSK31 SSTV", mode, " ");
    split("Roma Milano Napoli Torino Bologna Firenze Bari Catania Berlin Paris London Tokyo Sydney", city, " ");
    split("1.8 3.5 7.0 10.1 14.0 18.0 21.0 24.8 28.0 50.0 144.0 432.0", band, " ");
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    for (i = 0; i < n; i++) {
        r = rand();
        if (rand() < 0.01) {
            nm = "ZQ" substr(letters, int(rand() * 25) + 1, 1) int(rand() * 10);
        } else if (r < 0.55) {
            nm = pre[int(rand() * 20) + 1] int(rand() * 10);
            k = int(rand() * 4) + 1;
            for (j = 0; j < k; j++) nm = nm substr(letters, int(rand() * 25) + 1, 1);
            if (rand() < 0.3) nm = nm suffix[int(rand() * 6) + 1];
        } else if (r < 0.9) {
            nm = name[int(rand() * 15) + 1];
        } else {
            nm = accented[int(rand() * 5) + 1];
        }
        d = int(rand() * 28) + 1; m = int(rand() * 12) + 1; y = 85 + int(rand() * 15);
        date = rand() < 0.5 ? sprintf("%02d/%02d/%02d", d, m, y) : sprintf("%d/%d/%d", d, m, y);
        f = band[int(rand() * 12) + 1] + int(rand() * 300) / 1000;
        note = "";
        k = int(rand() * 20) + 1;
        for (j = 0; j < k; j++) note = note substr("abcdefghijklmnopqrstuvwxyz0123456789", int(rand() * 36) + 1, 1);
        printf "\r\n %s %s %02d:%02d %.6f %s %d%d %s %s \r\n", nm, date, int(rand() * 24), int(rand() * 60), f,
            mode[int(rand() * 8) + 1], 3 + int(rand() * 3), 1 + int(rand() * 9), city[int(rand() * 13) + 1], note;
    }
}' >"$2"
