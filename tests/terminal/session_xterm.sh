#!/usr/bin/env bash
# A whole session as an operator at the edges does it: an xterm of 80x24 in
# the C locale on a virtual X server, whose output comes through a link
# paced to 12 KiB/s (tests/support/slow_link.py), running an interactive
# shell with job control that starts karven --terminal=text. The operator
# enters a QSO and prints its QSL (to a command that keeps it in a file),
# is stopped from outside (kill -TSTP) half-way through and brought back
# with fg, searches the log, is stopped and brought back on the main menu,
# uses the four calculators, is stopped once more in the farewell, and
# quits. At every key the program waits for, what it has just asked must be
# on the xterm's screen (read back with xterm's own dump): the console's
# lines of the program's --screens text of that moment as a view of the
# terminal's rows holds them, and for the screens without console text
# (title screens, menus) the drawn question the step names.
#
#   tests/terminal/session_xterm.sh PATH/TO/karven
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/support/test_script.sh"
test_script "whole session" "$@"
source "$here/support/x_terminal.sh"
source "$here/support/xterm_screen.sh"
source "$here/support/screens_tour.sh"
start_x_terminal_test xterm
show_failure() { [ -n "${shown:-}" ] && sed 's/^/   | /' <<<"$shown"; }
needs Xvfb xterm xdotool python3
rate=12288
rows=24
start_xvfb "$work"

run="$work/run" dump="$work/dump"
mkdir -p "$run" "$dump"
# What the shell is told to start: it notes the program's process id.
cat >"$run/go" <<EOF
echo \$\$ >pid
exec '$karven' --terminal=text --mute --screens shots --clock '1991-12-01 10:40:00' --printer '|cat >>qsl'
EOF
echo "PS1='shell> '" >"$work/bashrc"
background term_pid env -C "$dump" LC_ALL=C xterm -geometry 80x$rows+0+0 "${xterm_dump_keys[@]}" \
    -e sh -c "cd '$run' && exec python3 '$here/support/slow_link.py' $rate -- bash --rcfile '$work/bashrc' -i"
sleep 1
xdotool mousemove 200 150
wait_shown "shell>"

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
# Types keys into the xterm ("\n" is Enter).
type_keys() {
    local keys=$1 chunk
    while [ -n "$keys" ]; do
        if [ "${keys:0:1}" = $'\n' ]; then
            xdotool key Return
            keys=${keys:1}
        else
            chunk=${keys%%$'\n'*}
            xdotool type -- "$chunk"
            keys=${keys:${#chunk}}
        fi
    done
}

step "karven started by the shell, at 80x$rows"
start=$(now_ms)
type_keys $'sh go\n'
shots="$run/shots"
n=$(settled "$shots" 0) || exit 1
wait_shown "Premere un tasto" "smaller than 80x30"
window_named 10 --name "smaller than 80x30" >/dev/null ||
    fail "the xterm's title does not say that the terminal is small"
pid=$(cat "$run/pid")

# Each step: the keys, then what the screen shows when the console holds no
# text ("" when it does: its lines are the question).
session=(
    "x|introdurre scelta..."
    "i|" "ALFA\n|" "21/12/91\n|" "10:40\n|" "7.05\n|"
    "STOP|"
    "SSB\n|" "59\n|" "Roma\n|" "prova\n|" "s|" "s|" "x|" "x|introdurre scelta..."
    "r|" "ALFA\n|" "x|introdurre scelta..."
    "STOP|"
    "m|" "1\n|" "7.05\n|" "x|" "2\n|" "7.05\n|" "x|" "3\n|" "40\n|" "x|" "7\n|" "10\n|" "x|" "0\n|introdurre scelta..."
)
asked_count=0 slowest=0 slowest_at=
check_screen() {
    local n=$1 expected=$2 lines
    mapfile -t lines < <(asked "$shots/$n.txt" $((rows - 1)))
    [ -n "$expected" ] && lines+=("$expected")
    [ ${#lines[@]} -gt 0 ] || fail "screen $n has no console text, and the step names no question"
    wait_shown "${lines[@]}"
    asked_count=$((asked_count + 1))
    # From the keys to the question on the screen, as a dump can tell.
    local took=$(($(now_ms) - typed))
    [ "$took" -gt "$slowest" ] && slowest=$took slowest_at=${lines[0]}
    [ -n "${KARVEN_TRACE:-}" ] && echo "   $n ($took ms): ${lines[0]}"
    return 0
}
# kill -TSTP: the shell's screen comes back, with its prompt and no trace
# of the program's; then fg.
stops=0
stop_and_fg() {
    stops=$((stops + 1))
    kill -TSTP "$pid"
    wait_shown "Stopped"
    [ "$(grep -c '^shell>' <<<"$shown")" -gt "$stops" ] || fail "stopped, the shell's prompt did not come"
    grep -q "│" <<<"$shown" && fail "stopped, the program's screen is still there"
    type_keys $'fg\n'
}
for entry in "${session[@]}"; do
    keys=${entry%%|*}
    # A stop and fg asks again what the step before asked.
    [ "$keys" = STOP ] || expected=${entry#*|}
    if [ "$keys" = STOP ]; then
        step "stopped from outside and brought back with fg"
        stop_and_fg
        typed=$(now_ms)
        # The question it was asking, drawn anew.
        check_screen "$n" "$expected"
        continue
    fi
    before=$(screens_in "$shots")
    typed=$(now_ms)
    keys=$(printf '%b.' "$keys")
    type_keys "${keys%.}"
    n=$(settled "$shots" "$before") || exit 1
    check_screen "$n" "$expected"
done

step "the farewell: it asks while it plays, and its key ends it"
# It waits for a key by asking whether one came, not by reading one: no
# screen text is written until then.
type_keys u
wait_shown "Premi un tasto"
step "stopped from outside in the farewell and brought back with fg"
stop_and_fg
wait_shown "Premi un tasto" "└┴─────┘"
farewell=$(now_ms)
type_keys x
# The shell's prompt once more: after the start's and the stops'.
for _ in $(seq 1 120); do
    wait_shown "shell>"
    [ "$(grep -c '^shell>' <<<"$shown")" -gt $((stops + 1)) ] && break
    sleep 0.5
done
[ "$(grep -c '^shell>' <<<"$shown")" -gt $((stops + 1)) ] || fail "the shell did not come back after the farewell"
took=$(($(now_ms) - farewell))
type_keys $'echo "status $?"\n'
wait_shown "status 0"
[ -n "${KARVEN_TRACE:-}" ] && sed 's/^/   | /' <<<"$shown"
echo "   $asked_count questions seen at $rate bytes/s, each within $slowest ms of its key (the slowest:" \
    "\"$slowest_at\"); from the farewell's key to the shell $took ms; the session took $((($(now_ms) - start) / 1000)) s"
printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n' | cmp -s - "$run/log3" ||
    fail "log3 is not the QSO typed: $(od -c "$run/log3" | head -5)"
grep -qa "ALFA" "$run/qsl" || fail "the QSL did not reach the print command"
[ "$asked_count" -ge 30 ] || fail "the session ended early, after $asked_count questions"
passed
