# Sourced by the tests that walk karven through a tour in a real terminal,
# a step at a time, and read what it asks from its own --screens text (the
# console's lines at each key it waits for).
#
# screens_in DIR: how many screen texts DIR holds.
# settled DIR BEFORE: waits until DIR holds more than BEFORE texts and no
#   other follows for a while (the program waits for a key again), then
#   gives the number of the last as its file name (0042); calls the
#   caller's fail when none comes.
# asked FILE ROWS: the console's last non-blank line of the screen text FILE
#   (the question just asked) and the non-blank lines above it that a view
#   of ROWS rows holding the cursor shows with it, last first, each without
#   its outer blanks and box lines (a terminal without double lines draws
#   them single) and cut to 40 characters.
screens_in() { ls "$1" 2>/dev/null | grep -c 'txt$'; }
settled() {
    local dir=$1 before=$2 last= now
    for _ in $(seq 1 100); do
        now=$(screens_in "$dir")
        [ "$now" = "$last" ] && [ "$now" -gt "$before" ] && { printf '%04d' "$now"; return; }
        last=$now
        sleep 0.25
    done
    fail "no new screen after screen $before"
}
asked() {
    # The cursor may stand on the row under the last line: one row less.
    # Bytes, as the file holds UTF-8 (box lines U+2500 to U+257F are E2 94 or
    # E2 95 and one more): a cut letter's bytes are dropped.
    LC_ALL=C awk -v rows="$2" '{ line[NR] = $0 } /[^ ]/ { last = NR }
        END { for (i = last; i > last - rows + 1 && i > 0; i--) {
                  t = line[i]; sub(/^( |\342\225[\200-\277]|\342\224[\200-\277])+/, "", t)
                  sub(/( |\342\225[\200-\277]|\342\224[\200-\277])+$/, "", t)
                  if (length(t) > 40) { t = substr(t, 1, 40); sub(/[\200-\377]+$/, "", t) }
                  if (t != "") print t } }' "$1"
}
