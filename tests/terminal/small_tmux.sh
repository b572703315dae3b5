#!/usr/bin/env bash
# karven --terminal=text in terminals smaller than its 80x30 screen: tmux on
# a private socket at 80x24 (xterm's and many laptops' default, or 80x25
# with tmux's status line) and 80x25 (the Linux console), side by side. One
# part of a tour of the program (tests/support/tour.sh) is typed a step at
# a time; at every key the program waits for, the question it has just
# asked must be on each terminal, with the console lines above it that a
# view of the terminal's rows can hold (the card just stored or found).
# What was asked is read from the program's own --screens text of that
# moment (its last console line), or for a screen without console text,
# one of the drawn prompts of the menus and title screens. Also, in every
# part: the note that the terminal is small, in the title and on the first
# screen. The part "shell": a 0x0 terminal taken as COLUMNS x LINES; a
# larger terminal showing the screen centred; TERM=dumb refused; kill
# -TSTP and fg; messages in the title and after the end.
#
#   tests/terminal/small_tmux.sh PART PATH/TO/karven
# PART: log, phone_book, frequencies, calculators or shell.
# With KARVEN_KEEP_SHOTS=DIR a failed run leaves its screens in DIR, and
# KARVEN_TRACE=1 lists the questions seen.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 PART PATH/TO/karven" >&2
    exit 2
fi
part=$1
shift
source "$(dirname "$0")/../support/test_script.sh"
test_script "small terminal ($part)" "$@"
source "$(dirname "$0")/../support/tmux.sh"
source "$(dirname "$0")/../support/tour.sh"
show_failure() {
    [ -n "${KARVEN_KEEP_SHOTS:-}" ] && mkdir -p "$KARVEN_KEEP_SHOTS" && cp -r "$work"/s* "$KARVEN_KEEP_SHOTS/"
    for pane in $(tm list-sessions -F '#{session_name}' 2>/dev/null); do
        echo "   what the pane $pane shows:"
        screen "$pane" | sed 's/^/   | /'
    done
}
needs tmux

# The tour's terminals are tmux panes.
start_terminal() { tm_new -s "$1" -x "$2" -y "$3" "$4" || fail "tmux did not start"; }
send_text() { tm send-keys -t "$1" -l -- "$2"; }
send_key() { tm send-keys -t "$1" "$2"; }
shown() { screen "$1"; }
title_of() { tm display -p -t "$1" '#{pane_title}'; }
# Stopped, the program gave the terminal back.
given_back() {
    [ "$(tm display -p -t "$1" '#{alternate_on}')" = 0 ] || fail "stopped, the program kept the alternate screen"
    [ "$(tm display -p -t "$1" '#{cursor_flag}')" = 1 ] || fail "stopped, the cursor stays hidden"
}
stop_terminal() { tm kill-session -t "$1"; }

if [ "$part" != shell ]; then
    tour_part "$part"
    step "the tour's part $part at 80x24 and 80x25"
    run_tour 80x24 80x25
    passed
fi

# An interactive shell with job control, in a pane of 100x34 whose pty
# says 0x0 (as a serial line does).
step "TERM=dumb is refused"
sh_dir="$work/shell"
mkdir -p "$sh_dir"
tm_new -s sh -x 100 -y 34 "cd '$sh_dir' && PS1='$ ' bash --norc --noprofile -i" || fail "tmux did not start the shell"
wait_for sh '$'
send_text sh "TERM=dumb '$karven' --terminal=text --mute; echo \"status \$?\""
press sh Enter "cannot place the cursor"
wait_for sh "status 2"

step "a 0x0 terminal as COLUMNS x LINES, centred"
send_text sh "clear; stty rows 0 cols 0; COLUMNS=100 LINES=34 sh -c 'echo \$\$ >pid; exec \"$karven\" --terminal=text --mute'; echo \"status \$?\""
press sh Enter "Premere un tasto"
# the screen's top-left corner at row 3, column 11 of the pane
screen sh | sed -n 3p | grep -q '^          ┌' || fail "the screen is not centred in 100x34"
press sh x "(I)ntrodurre:"

step "stopped from outside and brought back"
stopped_and_resumed sh "$(cat "$sh_dir/pid")"
pid=$(cat "$sh_dir/pid")
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "after fg, SIGTERM did not end the program"
[ "$(tm display -p -t sh '#{alternate_on}')" = 0 ] || fail "after fg, the end did not give the main screen back"

step "messages: in the title while it runs, on the shell after it"
send_text sh "clear; stty rows 34 cols 100; '$karven' --terminal=text --printer '|cat >/dev/null; echo request id is lp-7; echo out of paper >&2; exit 1'; echo \"status \$?\""
press sh Enter "Premere un tasto"
press sh x "(I)ntrodurre:"
press sh i "Nome Stazione:"
for answer in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do
    send_text sh "$answer"
    tm send-keys -t sh Enter
done
wait_for sh "Vuoi memorizzare"
press sh s "Vuoi stampare"
press sh s "Press any key"
press sh x "Premi un tasto"
screen sh | grep -qE "request id|out of paper|printing to" && fail "the print command's words are over the screen"
# The print runs beside the screens: its failure reaches the title when
# the command has ended, which on a busy machine is after the key above.
for _ in $(seq 1 100); do
    tm display -p -t sh '#{pane_title}' | grep -q "it said: request id is lp-7 out of paper" && break
    sleep 0.1
done
tm display -p -t sh '#{pane_title}' | grep -q "it said: request id is lp-7 out of paper" ||
    fail "the failed print is not in the title within 10 s: $(tm display -p -t sh '#{pane_title}')"
press sh x "(I)ntrodurre:"
press sh u "Premi un tasto"
press sh x "status 0"
screen sh | tr -d '\n' | grep -q "printing to .* failed:.*appended to prn" || fail "the failure is not said after the end"
[ "$(screen sh | grep -c "ALSA lib")" -le 1 ] || fail "more than one line from ALSA after the end"

passed
