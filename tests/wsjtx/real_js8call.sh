#!/usr/bin/env bash
# The digital-mode listener against the real JS8Call (Debian's js8call) on
# a virtual X server: a fresh HOME whose settings file JS8Call.ini turns on
# "Enable UDP Server API" to one listener ("UDP Server Hostname:"
# 127.0.0.1, "UDP Server Port:" a free port) and "Enable sending logged
# contacts to N1MM logging software" to another. The LOG button opens the
# Log QSO dialog, a call, the reports, a grid and a comment with accents
# are typed into it and "Add to Log" pressed: each listener must store
# exactly that QSO, the API's LOG.QSO as much as the N1MM datagram, byte
# for byte as karven adif-import stores it from JS8Call's own ADIF log
# (js8call_log.adi), but for the comment's accents: JS8Call writes them into
# its file as U+FFFD (read as '?'), where the listener has them as typed.
# All of it runs in a network namespace that holds only the loopback
# (tests/support/loopback_only.sh): skipped where none can be made, failed
# so under CI=true. JS8Call and its decoder (js8), Xvfb and karven are
# stopped by their process groups, whatever happens.
#
#   tests/wsjtx/real_js8call.sh PATH/TO/karven
#
# The places clicked are those of JS8Call 2.2.0's main window and Log QSO
# dialog at their default size, without a window manager.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/loopback_only.sh"
loopback_only "$0" "$@"
source "$here/../support/test_script.sh"
test_script JS8Call "$@"
source "$here/../support/xvfb.sh"
source "$here/real_program.sh"

needs Xvfb xdotool js8call js8 python3 setsid
start_xvfb "$work"

api=$(free_udp_port)
n1mm=$(free_udp_port)
start_listener api_pid api "$api"
start_listener n1mm_pid n1mm "$n1mm"

step "JS8Call with its UDP Server API and its N1MM option on"
dir=$(fresh_home js8call)
settings "$api" >"$dir/home/.config/JS8Call.ini"
cat >>"$dir/home/.config/JS8Call.ini" <<INI
UDPEnabled=true
BroadcastToN1MM=true
N1MMServer=127.0.0.1
N1MMServerPort=$n1mm
INI
start_program js8call_pid js8call js8call
main_window_shown() { window_shown '^JS8Call de '; }
wait_until 300 main_window_shown || fail "JS8Call shows no main window"
# Without a sound card it says so in message boxes, each named JS8Call:
# each is answered, until none has come for a second.
quiet=0
for _ in $(seq 100); do
    box=$(shown_window '^JS8Call$')
    if [ -n "$box" ]; then
        quiet=0
        timeout 20 xdotool mousemove --window "$box" 10 10 key Return 2>/dev/null
    else
        quiet=$((quiet + 1))
        [ "$quiet" -ge 10 ] && break
    fi
    sleep 0.1
done
window=$(shown_window '^JS8Call de ')

step "a QSO logged in JS8Call: stored by both listeners"
timeout 20 xdotool windowraise "$window"
click "$window" 728 111  # LOG
wait_until 100 window_shown 'Log QSO$' || fail "no Log QSO dialog after LOG"
dialog=$(shown_window 'Log QSO$')
sleep 0.3
type_at "$dialog" 321 59 K1ABC
type_at "$dialog" 209 218 -10
type_at "$dialog" 209 249 -12
type_at "$dialog" 209 279 FN42
type_at "$dialog" 365 339 "Grüße dal Perù"
sleep 0.3
click "$dialog" 453 426  # Add to Log
wait_until 100 grep -q "stored in" "$work/api/listener.out" || fail "wsjtx-log stored no QSO from the API"
wait_until 100 grep -q "stored in" "$work/n1mm/listener.out" || fail "wsjtx-log stored no QSO from the N1MM option"
stop_process "$js8call_pid"
stop_listener "$api_pid"
stop_listener "$n1mm_pid"

# "Grüße dal Perù" in code page 437; JS8Call's file holds "Gr??e dal Per?".
comment='Gr\x81\xe1e_dal_Per\x97'
as_imported "$dir/home/.local/share/JS8Call/js8call_log.adi" "$work/imported"
python3 - "$work/imported/log3" <<'PY'
import sys
log = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(log.replace(b"Gr??e_dal_Per?", b"Gr\x81\xe1e_dal_Per\x97"))
PY
for name in api n1mm; do
    check_qso "$work/$name/log3" K1ABC 14.079500 JS8 -10 FN42 "$comment"
    cmp -s "$work/$name/log3" "$work/imported/log3" ||
        fail "$name stored other bytes than adif-import of JS8Call's log: $(shown_log "$work/$name/log3") against $(shown_log "$work/imported/log3")"
    grep -q "1 QSOs stored, 0 already in the log, 0 repeated by their other message, 0 broken" \
        "$work/$name/listener.out" || fail "$name counted otherwise: $(tail -n 1 "$work/$name/listener.out")"
done
passed
