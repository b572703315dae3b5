#!/usr/bin/env bash
# karven --terminal=text in GNU screen, on a socket folder of the test's
# own (SCREENDIR): each window's session started detached (screen -D -m)
# and stopped by its process group. A window gets screen's status line only
# while a display is attached, so each session is attached from a tmux
# pane (on a private socket) one row taller than the window: 80x24 with
# `hardstatus alwayslastline` leaves the program 80x23. The window is read
# with `screen -X hardcopy`; what screen draws on its display (its own
# translation of the program's line drawing) with tmux's capture-pane.
# Checked: the frame's box lines on screen's display, kill -TSTP and fg in
# the window's shell redrawing the whole screen, the terminal given back
# at the end, and the questions of a short tour shown when asked (the
# machinery of tests/support/tour.sh, as tests/terminal/small_tmux.sh).
#
#   tests/terminal/screen.sh PATH/TO/karven
# KARVEN_TRACE=1 lists the questions seen.
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script screen "$@"
source "$(dirname "$0")/../support/tmux.sh"
source "$(dirname "$0")/../support/tour.sh"
declare -A screen_pid=()
show_failure() {
    for name in "${!screen_pid[@]}"; do
        echo "   what the window $name holds:"
        shown "$name" | sed 's/^/   | /'
    done
}
needs screen tmux iconv

export SCREENDIR="$work/sockets"
mkdir -m 700 "$SCREENDIR"
cat >"$work/screenrc" <<'RC'
startup_message off
hardstatus alwayslastline "%n %t"
RC
# The command, not tmux.sh's function of that name.
gnu_screen() { command screen -c "$work/screenrc" "$@"; }

# The tour's terminals are screen windows of COLS x ROWS; the command
# waits until the display has made the window that size. Each session is
# the screen process itself (-D -m does not fork), in a group of its own.
start_terminal() {
    local name=$1 cols=$2 rows=$3
    background "screen_pid[$name]" env LC_ALL=C.UTF-8 screen -c "$work/screenrc" -D -m -S "$name" sh -c \
        "until [ \"\$(stty size)\" = '$rows $cols' ]; do sleep 0.1; done; $4"
    for _ in $(seq 1 50); do ls "$SCREENDIR" | grep -q "\.$name\$" && break; sleep 0.1; done
    tm_new -s "$name" -x "$cols" -y $((rows + 1)) "SCREENDIR='$SCREENDIR' screen -r '$name'" ||
        fail "tmux did not start a display for $name"
}
send_text() { gnu_screen -S "$1" -p 0 -X stuff "$2"; }
send_key() {
    case $2 in
        Enter) send_text "$1" $'\r' ;;
        Escape) send_text "$1" $'\e' ;;
        *) send_text "$1" "$2" ;;
    esac
}
# screen 4.9 writes a hardcopy in 8 bits: Latin-1 as it is, of any other
# character only its low byte; those of the frame's box lines are control
# bytes, shown as │ here.
shown() {
    local copy="$work/$1.hardcopy"
    rm -f "$copy"
    gnu_screen -S "$1" -p 0 -X hardcopy "$copy"
    for _ in $(seq 1 50); do [ -e "$copy" ] && break; sleep 0.02; done
    sleep 0.05
    tr '\000-\011\013-\037' '\002' <"$copy" | iconv -f ISO-8859-1 -t UTF-8 | sed 's/\x02/│/g'
}
stop_terminal() {
    stop_process "${screen_pid[$1]}"
    unset "screen_pid[$1]"
    tm kill-session -t "$1" 2>/dev/null
}
# What screen shows on its display: the window's rows and the status line.
display() { screen "$1"; }

step "box lines, and the status line, on screen's display"
sh_dir="$work/shell"
mkdir -p "$sh_dir"
start_terminal sh 80 23 "cd '$sh_dir' && PS1='$ ' exec bash --norc --noprofile -i"
wait_for sh '$'
# In UTF-8 the program draws lines as such; in the C locale through the
# terminal's line-drawing set (TERM=screen's acsc); screen draws either
# on its display as it can.
for locale in C C.UTF-8; do
    send_text sh "clear; stty -g >stty.before; LC_ALL=$locale sh -c 'echo \$\$ >pid; exec \"$karven\" --terminal=text --mute'"
    press sh Enter "Premere un tasto"
    press sh x "(I)ntrodurre:"
    sleep 0.3
    display sh | grep -q "^│.*(I)ntrodurre:.*│ *$" || fail "in $locale, the menu's frame has no sides on screen's display: $(display sh)"
    display sh | grep -q "└┴─────┘" || fail "in $locale, the logo panel's lines are not drawn on screen's display: $(display sh)"
    [ "$(display sh | sed -n 24p)" = "0 sh" ] || fail "no status line on the display's last row: $(display sh | sed -n 24p)"
    [ $locale = C ] || break
    kill -TERM "$(cat "$sh_dir/pid")"
    wait_for sh '$'
done
# The program alone on the command line, as it is here: a job stopped in
# a list lets the shell go on with the rest.

step "stopped from outside and brought back"
stopped_and_resumed sh "$(cat "$sh_dir/pid")"

step "the end gives the terminal back"
for answer in BRAVO 22/12/91 11:00 14.2 CW 599 Roma fine; do
    send_text sh "$answer"
    send_key sh Enter
done
press sh n "(I)ntrodurre:"
press sh u "Premi un tasto"
send_key sh x
pid=$(cat "$sh_dir/pid")
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the farewell's key did not end the program"
wait_for sh '$'
# screen keeps no alternate screen unless told to (altscreen): the
# program's last screen must not stay around the shell's prompt.
shown sh | grep -q "Premi un tasto" && fail "the program's last screen stays after the end"
send_text sh "echo \"status \$?\"; stty -g >stty.after"
press sh Enter "status 0"
for _ in $(seq 1 50); do [ -s "$sh_dir/stty.after" ] && break; sleep 0.1; done
cmp -s "$sh_dir/stty.before" "$sh_dir/stty.after" || fail "the terminal settings were not given back"
step "a short tour at 80x24 with the status line"
tour=(x i ALFA'\n' 21/12/91'\n' 10:40'\n' 7.05'\n' SSB'\n' 59'\n' Città'\n' prova'\n' s n
      r ALFA'\n' x h x m 1'\n' 7.05'\n' x 0'\n')
tour_least=15 tour_stores=log3:ALFA
run_tour 80x23
passed
