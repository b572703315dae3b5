#!/usr/bin/env bash
# The digital-mode listener against the real WSJT-X (Debian's wsjtx) on a
# virtual X server: a fresh HOME whose settings file points WSJT-X's UDP
# server at 127.0.0.1 and a free port, and its secondary UDP server
# ("Enable logged contact ADIF broadcast") at the same port, a DX call and
# grid typed into its main window with xdotool, Log QSO pressed and the
# dialog confirmed with OK. `karven wsjtx-log` must store exactly that QSO
# once, from its messages 5 and 12 and its ADIF record, then `karven
# --headless --wsjtx` (its key script a FIFO written only once the QSO is
# in) a second one. All of it runs in a network namespace that holds only
# the loopback (tests/support/loopback_only.sh): skipped where none can be
# made, failed so under CI=true. WSJT-X and its decoder (jt9), Xvfb and
# karven are stopped by their process groups, whatever happens.
#
#   tests/wsjtx/real_wsjtx.sh PATH/TO/karven
#
# The places clicked are those of WSJT-X 2.6.1's main window and Log QSO
# dialog at their default size, without a window manager.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/loopback_only.sh"
loopback_only "$0" "$@"
source "$here/../support/test_script.sh"
test_script WSJT-X "$@"
source "$here/../support/xvfb.sh"
source "$here/real_program.sh"
listener_pid=

needs Xvfb xdotool wsjtx jt9 python3 setsid

port=$(free_udp_port)
dir=$(fresh_home wsjtx)
mkdir -p "$work/headless"
settings "$port" >"$dir/home/.config/WSJT-X.ini"
cat >>"$dir/home/.config/WSJT-X.ini" <<INI
BroadcastToN1MM=true
N1MMServer=127.0.0.1
N1MMServerPort=$port

[MultiSettings]
Splash_v1.7=false
INI

start_xvfb "$work"

step "karven wsjtx-log on 127.0.0.1:$port"
start_listener listener_pid service "$port"

step "WSJT-X with a fresh HOME"
start_program wsjtx_pid wsjtx wsjtx
main_window_shown() { window_shown '^WSJT-X +v[0-9]'; }
wait_until 300 main_window_shown || fail "WSJT-X shows no main window"
sleep 3  # its start-up settles (first Status sent, decoder started)
window=$(shown_window '^WSJT-X +v[0-9]')

# Types a call and grid into the main window, presses Log QSO and OK.
log_qso() {
    local call=$1 grid=$2
    timeout 20 xdotool mousemove --window "$window" 175 506 click --repeat 3 1
    timeout 20 xdotool type --delay 40 "$call"
    timeout 20 xdotool mousemove --window "$window" 261 506 click --repeat 3 1
    timeout 20 xdotool type --delay 40 "$grid"
    sleep 0.5
    timeout 20 xdotool mousemove --window "$window" 134 395 click 1
    local dialog
    wait_until 100 window_shown 'Log QSO$' || fail "no Log QSO dialog after Log QSO"
    dialog=$(shown_window 'Log QSO$')
    sleep 0.5
    timeout 20 xdotool mousemove --window "$dialog" 304 309 click 1
}

# Exactly one record in the log, with the call, the grid, the 20 m FT8
# dial frequency plus the 1500 Hz Tx offset, and FT8.
check_log() {
    local log=$1 call=$2 grid=$3
    local records
    records=$(tr -s ' \r\n' '\n\n\n' <"$log" | grep -c .)
    [ "$records" -eq 8 ] || fail "$log holds $records words, not one QSO: $(cat -A "$log")"
    tr -s ' \r\n' '   ' <"$log" | grep -qE "^ ?$call [0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2} 14\.075500 FT8 [^ ]+ $grid [^ ]+ ?$" ||
        fail "$log is not the QSO with $call: $(cat -A "$log")"
}

step "a QSO logged in WSJT-X: stored by wsjtx-log"
log_qso K1ABC FN42
wait_until 100 grep -q "stored in" "$work/service/listener.out" || fail "wsjtx-log stored no QSO"
sleep 1  # the QSO's other ways
stop_listener "$listener_pid"
check_log "$work/service/log3" K1ABC FN42
grep -q "1 QSOs stored, 0 already in the log, 2 repeated by their other message, 0 broken" \
    "$work/service/listener.out" ||
    fail "wsjtx-log did not take messages 5 and 12 and the ADIF record as one QSO: $(tail -n 1 "$work/service/listener.out")"
grep -qE "[1-9][0-9]* other messages" "$work/service/listener.out" || fail "WSJT-X sent no heartbeat or status"

step "a QSO logged in WSJT-X: stored by karven --headless --wsjtx while its key script waits"
mkfifo "$work/headless/keys"
background listener_pid env -C "$work/headless" "$karven" --headless --keys keys --wsjtx "$port" >"$work/headless/.out" \
    2>"$work/headless/.err"
sleep 1
log_qso K2DEF FN20
wait_until 100 grep -q K2DEF "$work/headless/log3" 2>/dev/null || fail "karven --wsjtx stored no QSO"
sleep 1
printf 'xu{wait 200}x' >"$work/headless/keys"
wait "$listener_pid"
status=$?
listener_pid=
[ "$status" -eq 0 ] || fail "karven --headless --wsjtx ended with status $status"
check_log "$work/headless/log3" K2DEF FN20
passed
