# Sourced by the scripts that log QSOs in a real digital-mode program
# (real_wsjtx.sh, real_jtdx.sh, real_js8call.sh), after test_script.sh and
# xvfb.sh, inside the loopback-only namespace; what they share:
#
# wait_until TENTHS COMMAND...  up to TENTHS tenths of a second for COMMAND
#     to succeed.
# free_udp_port  a UDP port of 127.0.0.1 free now.
# fresh_home NAME  $work/NAME/home (with .config/), tmp and run, for one
#     start of a program; prints the folder.
# settings PORT  the lines every program's settings file opens with (they
#     share the names): the station IK2XYZ in JN45, the UDP server
#     127.0.0.1:PORT, no requests taken from it.
# start_program VAR NAME COMMAND...  COMMAND under the folder fresh_home made
#     for NAME, as HOME, TMPDIR and XDG_RUNTIME_DIR, in a process group of
#     its own (background), its output in $work/NAME/out and err.
# start_listener VAR NAME PORT  karven wsjtx-log on 127.0.0.1:PORT, its log
#     $work/NAME/log3, its output $work/NAME/listener.out and .err; returns
#     once it listens.
# stop_listener PID  SIGTERM; fails unless it ends, within 20 s, with
#     status 0.
# shown_window REGEX  the first visible window whose name matches, or
#     nothing (one search, of at most 5 s).
# window_shown REGEX  succeeds when such a window shows now: the condition
#     to wait_until for, each try a search of its own.
# click WINDOW X Y  a click at X,Y of the window (without a window manager,
#     the window under the pointer takes the keys typed next).
# type_at WINDOW X Y TEXT  a click there, then TEXT typed.
# as_imported ADIF FOLDER  karven adif-import of ADIF into FOLDER/log3
#     (a fresh folder); fails when the import does not succeed.
# shown_log FILE  the file's bytes as cat -A shows them, for messages.
#
# show_failure prints every listener's and program's output kept in $work.

wait_until() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

free_udp_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

fresh_home() {
    local dir=$work/$1
    mkdir -p "$dir/home/.config" "$dir/tmp" "$dir/run"
    chmod 700 "$dir/run"
    echo "$dir"
}

settings() {
    printf '%s\n' "[Configuration]" MyCall=IK2XYZ MyGrid=JN45 UDPServer=127.0.0.1 "UDPServerPort=$1" \
        AcceptUDPRequests=false
}

start_program() {
    local var=$1 name=$2
    shift 2
    local dir=$work/$name
    background "$var" env HOME="$dir/home" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/run" "$@" \
        >"$dir/out" 2>"$dir/err"
}

start_listener() {
    local var=$1 name=$2 port=$3
    mkdir -p "$work/$name"
    background "$var" "$karven" wsjtx-log --listen "127.0.0.1:$port" --log "$work/$name/log3" \
        >"$work/$name/listener.out" 2>"$work/$name/listener.err"
    wait_until 100 grep -q listening "$work/$name/listener.out" || fail "wsjtx-log ($name) does not listen"
}

stop_listener() {
    local pid=$1 status
    kill -TERM "$pid"
    wait_until 200 process_ended "$pid" || fail "wsjtx-log did not end within 20 s of SIGTERM"
    wait "$pid"
    status=$?
    # Stopped already: no longer one for the end to stop.
    stop_process "$pid"
    [ "$status" -eq 0 ] || fail "wsjtx-log ended with status $status on SIGTERM"
}

shown_window() { timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(shown_window "$1")" ]; }

click() { timeout 10 xdotool mousemove --window "$1" "$2" "$3" click 1; }
type_at() {
    click "$1" "$2" "$3"
    sleep 0.2
    timeout 20 xdotool type --delay 30 -- "$4"
}

as_imported() {
    local adif=$1 folder=$2
    mkdir -p "$folder"
    (cd "$folder" && "$karven" adif-import "$adif" >import.out 2>&1) ||
        fail "adif-import of $adif failed: $(cat "$folder/import.out")"
}

shown_log() { cat -A "$1" 2>&1; }

show_failure() {
    local f
    for f in "$work"/*/listener.out "$work"/*/listener.err "$work"/*/err "$work"/*/import.out "$work"/*/.err "$work"/xvfb.log; do
        [ -s "$f" ] && { echo "   ${f#"$work"/}:"; tail -n 40 "$f" | sed 's/^/   | /'; }
    done
    if [ -n "${xvfb_pid:-}" ] && ! process_ended "$xvfb_pid"; then
        echo "   Xvfb ($DISPLAY) runs"
    elif [ -n "${xvfb_pid:-}" ]; then
        echo "   Xvfb ($DISPLAY) has ended"
    fi
}

# check_qso LOG CALL FREQ MODE REPORT GRID COMMENT  LOG holds one record, of
# that QSO: its date and time any, COMMENT in code page 437 as the log
# holds it (a Python bytes literal's text, so \x82 for é).
check_qso() {
    local log=$1
    shift
    python3 - "$log" "$@" <<'PY' || fail "$log is not the QSO typed, $2 $3 $4 $5 $6 $7: $(shown_log "$log")"
import re, sys
log, call, freq, mode, report, grid, comment = sys.argv[1:]
comment = comment.encode("latin-1").decode("unicode_escape").encode("latin-1")
want = rb"\r\n " + re.escape(call.encode()) + rb" \d\d/\d\d/\d\d \d\d:\d\d " + re.escape(freq.encode()) + b" " + \
    b" ".join(re.escape(w.encode()) for w in (mode, report, grid)) + b" " + re.escape(comment) + rb" \r\n"
sys.exit(0 if re.fullmatch(want, open(log, "rb").read()) else 1)
PY
}
