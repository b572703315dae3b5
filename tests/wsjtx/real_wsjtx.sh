#!/usr/bin/env bash
# The digital-mode listener against the real WSJT-X (Debian's wsjtx) on a
# virtual X server: a fresh HOME whose settings file points WSJT-X's UDP
# server at 127.0.0.1 and a free port, a DX call and grid typed into its
# main window with xdotool, Log QSO pressed and the dialog confirmed with
# OK. `karven wsjtx-log` must store exactly that QSO, then `karven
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
listener_pid=

show_failure() {
    for f in listener.out listener.err wsjtx.err headless/.err; do
        [ -s "$work/$f" ] && { echo "   $f:"; sed 's/^/   | /' "$work/$f"; }
    done
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_until() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

needs Xvfb xdotool wsjtx jt9 python3 setsid

port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/home/.config" "$work/tmp" "$work/run" "$work/headless"
chmod 700 "$work/run"
cat >"$work/home/.config/WSJT-X.ini" <<INI
[Configuration]
MyCall=IK2XYZ
MyGrid=JN45
UDPServer=127.0.0.1
UDPServerPort=$port
AcceptUDPRequests=false

[MultiSettings]
Splash_v1.7=false
INI

start_xvfb "$work"

step "karven wsjtx-log on 127.0.0.1:$port"
background listener_pid "$karven" wsjtx-log --listen "127.0.0.1:$port" --log "$work/log3" \
    >"$work/listener.out" 2>"$work/listener.err"
wait_until 100 grep -q listening "$work/listener.out" || fail "wsjtx-log does not listen"

step "WSJT-X with a fresh HOME"
background wsjtx_pid env HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" wsjtx \
    >"$work/wsjtx.out" 2>"$work/wsjtx.err"
main_window() { xdotool search --onlyvisible --name '^WSJT-X +v[0-9]' 2>/dev/null | head -n 1; }
shows_main_window() { [ -n "$(main_window)" ]; }
wait_until 300 shows_main_window || fail "WSJT-X shows no main window"
sleep 3  # its start-up settles (first Status sent, decoder started)
window=$(main_window)

dialog_window() { xdotool search --onlyvisible --name 'Log QSO$' 2>/dev/null | head -n 1; }
shows_dialog() { [ -n "$(dialog_window)" ]; }

# Types a call and grid into the main window, presses Log QSO and OK.
log_qso() {
    local call=$1 grid=$2
    xdotool mousemove --window "$window" 175 506 click --repeat 3 1
    xdotool type --delay 40 "$call"
    xdotool mousemove --window "$window" 261 506 click --repeat 3 1
    xdotool type --delay 40 "$grid"
    sleep 0.5
    xdotool mousemove --window "$window" 134 395 click 1
    local dialog
    wait_until 100 shows_dialog || fail "no Log QSO dialog after Log QSO"
    dialog=$(dialog_window)
    sleep 0.5
    xdotool mousemove --window "$dialog" 304 309 click 1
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
wait_until 100 grep -q "stored in" "$work/listener.out" || fail "wsjtx-log stored no QSO"
sleep 1  # the QSO's second message
kill -TERM "$listener_pid"
wait "$listener_pid"
status=$?
listener_pid=
[ "$status" -eq 0 ] || fail "wsjtx-log ended with status $status on SIGTERM"
check_log "$work/log3" K1ABC FN42
grep -q "1 QSOs stored, 0 already in the log, 1 repeated by their other message, 0 broken" "$work/listener.out" ||
    fail "wsjtx-log did not take messages 5 and 12 as one QSO: $(tail -n 1 "$work/listener.out")"
grep -qE "[1-9][0-9]* other messages" "$work/listener.out" || fail "WSJT-X sent no heartbeat or status"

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
