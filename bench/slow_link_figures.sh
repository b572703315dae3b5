#!/usr/bin/env bash
# What the terminal front end costs on a slow link: karven in a sixel
# xterm (-ti vt340) on a virtual X server, its output paced to RATE bytes
# a second. Prints the bytes sent for the main menu, the entry screen, one
# keystroke in an answer and the seconds from that key to the last byte of
# its answer through the link, the help's first page, and the seconds from
# the key that ends the farewell to the shell.
#
#   bench/slow_link_figures.sh PATH/TO/karven MODE RATE [LINK]
# MODE: sixel, kitty (drawn by xterm as nothing, but sent all the same, as to
# kitty itself: TERM=xterm-kitty) or text.
# LINK: pty (tests/support/slow_link.py between xterm and the program, the default)
# or ssh (ssh -tt to an sshd of its own on 127.0.0.1, through a ProxyCommand
# pacing both ways, tests/support/sshd.sh; the bytes are the SSH stream's).
set -u
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 PATH/TO/karven MODE RATE [pty|ssh]" >&2; exit 2; }
mode=$2 rate=$3 link=${4:-pty}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/test_script.sh"
test_script "slow link figures" "$1"
source "$here/../tests/support/x_terminal.sh"
source "$here/../tests/support/sshd.sh"
start_x_terminal_test xterm
start_xvfb "$work"
mkdir "$work/d"
: >"$work/d/telefon2"
: >"$work/log"
echo "$mode at $rate bytes a second, through $link:"
term=xterm
[ "$mode" = kitty ] && term=xterm-kitty
run="'$karven' --terminal=$mode --scale 1 --mute 2>stderr"
case $link in
pty) run="cd '$work/d' && python3 '$here/../tests/support/slow_link.py' --log '$work/log' $rate -- $run" ;;
ssh)
    start_sshd "$work"
    run="$(ssh_to "$rate" "$work/log") -tt \"cd '$work/d' && exec $run\"" ;;
*) fail "LINK is pty or ssh, not $link" ;;
esac
background term_pid xterm -ti vt340 -geometry 120x45+0+0 -bw 0 -b 0 -xrm 'XTerm*numColorRegisters: 256' \
    -e sh -c "TERM=$term; $run; date +%s.%N >'$work/done'"
sent() { awk '!/^#/ {n += $2} END {print n + 0}' "$work/log"; }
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
typed=$(date +%s.%N)
echo "one keystroke: $(cost A) bytes"
# the log's times count from its "# start" line's
answered=$(awk '/^# start/ {t0 = $3} !/^#/ {last = $1} END {printf "%.3f", t0 + last}' "$work/log")
echo "its answer: $(python3 -c "print(round($answered - $typed, 3))") s"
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
