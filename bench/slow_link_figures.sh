#!/usr/bin/env bash
# What the terminal front end costs on a slow link: karven in a sixel
# xterm (-ti vt340) on a virtual X server, behind tests/support/slow_link.py
# (its output paced to RATE bytes a second). Prints the bytes sent for the
# main menu, the entry screen, one keystroke in an answer, the help's first
# page, and the seconds from the key that ends the farewell to the shell.
#
#   bench/slow_link_figures.sh PATH/TO/karven MODE RATE
# MODE: sixel, kitty (drawn by xterm as nothing, but sent all the same) or text.
set -u
[ $# -eq 3 ] || { echo "usage: $0 PATH/TO/karven MODE RATE" >&2; exit 2; }
mode=$2 rate=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/xvfb.sh"
fail() { echo "slow link figures FAILED: $*" >&2; exit 1; }
start_xterm_test "$1" slow
start_xvfb "$work"
mkdir "$work/d"
: >"$work/d/telefon2"
: >"$work/log"
xterm -ti vt340 -geometry 120x45+0+0 -bw 0 -b 0 -xrm 'XTerm*numColorRegisters: 256' \
    -e sh -c "cd '$work/d' && python3 '$here/../tests/support/slow_link.py' --log '$work/log' $rate -- '$karven' --terminal=$mode --scale 1 --mute 2>stderr; date +%s.%N >'$work/done'" &
xterm_pid=$!
sent() { awk '{n += $2} END {print n + 0}' "$work/log"; }
# Until nothing more has come through for 1.5 s.
quiet() {
    local last=-1 now
    for _ in $(seq 1 400); do
        now=$(sent)
        [ "$now" = "$last" ] && return
        last=$now
        sleep 1.5
    done
}
# Types the keys; the bytes that came through for them.
cost() {
    local before
    before=$(sent)
    xdotool type --delay 50 "$1"
    sleep 0.5
    quiet
    echo $(($(sent) - before))
}
sleep 1
quiet
xdotool mousemove 300 300
echo "main menu: $(cost x) bytes"
echo "entry screen: $(cost i) bytes"
echo "one keystroke: $(cost A) bytes"
for w in LFA 21/12/91 10:40 7.05 SSB 59 X Y; do xdotool type --delay 50 "$w"; xdotool key Return; done
sleep 1; quiet
xdotool type n; sleep 1; quiet
cost h >/dev/null
echo "help page 1: $(cost x) bytes"
xdotool type x; sleep 0.5; xdotool type x; sleep 1; quiet
xdotool type u
sleep 5
start=$(date +%s.%N)
xdotool type x
for _ in $(seq 1 3000); do [ -s "$work/done" ] && break; sleep 0.1; done
[ -s "$work/done" ] || fail "the program did not end within 300 s of the last key"
echo "farewell's last key to the shell: $(python3 -c "print(round($(cat "$work/done") - $start, 2))") s"
