#!/usr/bin/env bash
# The digital-mode listener against the real JTDX (Debian's jtdx) on a
# virtual X server, twice, each time with a fresh HOME whose settings file
# JTDX.ini is written beforehand: first with "UDP Server:" 127.0.0.1 and a
# free port alone, so that JTDX sends message 5 (QSO Logged) alone; then
# with "Enable sending logged QSO ADIF data" ticked too (messages 5 and 12)
# and "Enable sending to secondary UDP server" to a second listener (the
# plain ADIF record). Each time a DX call and grid are typed into the main
# window, Log QSO pressed, a comment with accents typed into the dialog and
# OK pressed; every listener must store exactly that QSO, byte for byte as
# karven adif-import stores it from JTDX's own ADIF log (wsjtx_log.adi).
# All of it runs in a network namespace that holds only the loopback
# (tests/support/loopback_only.sh): skipped where none can be made, failed
# so under CI=true. JTDX and its decoder (jt9), Xvfb and karven are stopped
# by their process groups, whatever happens.
#
#   tests/wsjtx/real_jtdx.sh PATH/TO/karven
#
# The places clicked are those of JTDX 2.2.159's main window and Log QSO
# dialog at their default size, without a window manager.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/loopback_only.sh"
loopback_only "$0" "$@"
source "$here/../support/test_script.sh"
test_script JTDX "$@"
source "$here/../support/xvfb.sh"
source "$here/real_program.sh"

needs Xvfb xdotool jtdx jt9 python3 setsid
start_xvfb "$work"

# "Grüße dal Perù" as the log holds it, in code page 437.
comment='Gr\x81\xe1e_dal_Per\x97'

# jtdx_with NAME PORT [ADIF_SENDING [SECOND_PORT]]: JTDX started with a
# fresh HOME, its UDP server 127.0.0.1:PORT, sending message 12 when
# ADIF_SENDING is true, the plain record to SECOND_PORT when there is one;
# returns once its main window shows.
jtdx_with() {
    local name=$1 port=$2 adif=${3:-false} second=${4:-}
    local dir
    dir=$(fresh_home "$name")
    settings "$port" >"$dir/home/.config/JTDX.ini"
    cat >>"$dir/home/.config/JTDX.ini" <<INI
EnableUDP1adifSending=$adif
EnableUDP2adifBroadcast=$([ -n "$second" ] && echo true || echo false)
UDP2Server=127.0.0.1
UDP2ServerPort=${second:-2333}
INI
    start_program jtdx_pid "$name" jtdx
    wait_until 300 main_window_shown || fail "JTDX shows no main window"
    sleep 2  # its start-up settles (the first Status sent, the decoder started)
}
main_window_shown() { window_shown '^JTDX +by HF community'; }

# Types a call and grid into the main window, presses Log QSO, types the
# comment into the dialog and presses OK.
log_qso() {
    local call=$1 grid=$2 window dialog
    window=$(shown_window '^JTDX +by HF community')
    timeout 20 xdotool windowraise "$window"
    type_at "$window" 311 125 "$call"
    type_at "$window" 412 125 "$grid"
    sleep 0.3
    click "$window" 294 361
    wait_until 100 window_shown 'Log QSO$' || fail "no Log QSO dialog after Log QSO"
    dialog=$(shown_window 'Log QSO$')
    sleep 0.3
    type_at "$dialog" 202 186 "Grüße dal Perù"
    sleep 0.3
    click "$dialog" 258 240
}

# check_stored NAME CALL GRID COUNTS: the listener NAME stored exactly the
# QSO, as adif-import stores it from JTDX's log, and its counts say COUNTS.
check_stored() {
    local name=$1 call=$2 grid=$3 counts=$4 jtdx=$5
    check_qso "$work/$name/log3" "$call" 14.075500 FT8 -15 "$grid" "$comment"
    as_imported "$work/$jtdx/home/.local/share/JTDX/wsjtx_log.adi" "$work/$name/imported"
    cmp -s "$work/$name/log3" "$work/$name/imported/log3" ||
        fail "$name stored other bytes than adif-import of JTDX's log: $(shown_log "$work/$name/log3") against $(shown_log "$work/$name/imported/log3")"
    grep -q "$counts" "$work/$name/listener.out" || fail "$name counted otherwise: $(tail -n 1 "$work/$name/listener.out")"
}

step "JTDX sending message 5 alone"
port=$(free_udp_port)
start_listener five_pid five "$port"
jtdx_with jtdx5 "$port"

step "a QSO logged in JTDX: stored once"
log_qso K1ABC FN42
wait_until 100 grep -q "stored in" "$work/five/listener.out" || fail "wsjtx-log stored no QSO"
stop_process "$jtdx_pid"
stop_listener "$five_pid"
check_stored five K1ABC FN42 "1 QSOs stored, 0 already in the log, 0 repeated by their other message, 0 broken" jtdx5

step "JTDX sending messages 5 and 12, and the record to its second UDP server"
port=$(free_udp_port)
second=$(free_udp_port)
start_listener both_pid both "$port"
start_listener second_pid second "$second"
jtdx_with jtdx12 "$port" true "$second"

step "a QSO logged in JTDX: stored once from its two messages, and from the second server"
log_qso K2DEF FN20
wait_until 100 grep -q "stored in" "$work/both/listener.out" || fail "wsjtx-log stored no QSO from messages 5 and 12"
wait_until 100 grep -q "stored in" "$work/second/listener.out" || fail "wsjtx-log stored no QSO from the second UDP server"
sleep 0.5  # the QSO's other message
stop_process "$jtdx_pid"
stop_listener "$both_pid"
stop_listener "$second_pid"
check_stored both K2DEF FN20 "1 QSOs stored, 0 already in the log, 1 repeated by their other message, 0 broken" jtdx12
check_stored second K2DEF FN20 "1 QSOs stored, 0 already in the log, 0 repeated by their other message, 0 broken" jtdx12
passed
