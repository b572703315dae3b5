#!/usr/bin/env bash
# karven --terminal=text in terminals smaller than its 80x30 screen: tmux on
# a private socket at 80x24 (xterm's and many laptops' default, or 80x25
# with tmux's status line) and 80x25 (the Linux console). A tour of the
# program is typed a step at a time; at every key the program waits for,
# the question it has just asked must be on the terminal, with the console
# lines above it that a view of the terminal's rows can hold (the card just
# stored or found). What was asked is read from the program's own --screens
# text of that moment (its last console line), or for a screen without
# console text, one of the drawn prompts of the menus and title screens.
# Also: the note that the terminal is small, in the title and on the first
# screen; a 0x0 terminal taken as COLUMNS x LINES; a larger terminal
# showing the screen centred; TERM=dumb refused; kill -TSTP and fg;
# messages in the title and after the end.
#
#   tests/terminal/small_tmux.sh PATH/TO/karven
# With KARVEN_KEEP_SHOTS=DIR a failed run leaves its screens in DIR, and
# KARVEN_TRACE=1 lists the questions seen.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 PATH/TO/karven" >&2
    exit 2
fi
source "$(dirname "$0")/../support/tmux.sh"
source "$(dirname "$0")/../support/screens_tour.sh"
start_tmux_test "$1" small

step() { echo "-- $*"; }
fail() {
    echo "small terminal test FAILED: $*" >&2
    [ -n "${KARVEN_KEEP_SHOTS:-}" ] && mkdir -p "$KARVEN_KEEP_SHOTS" && cp -r "$work"/s* "$KARVEN_KEEP_SHOTS/"
    for pane in $(tm list-sessions -F '#{session_name}' 2>/dev/null); do
        echo "   what the pane $pane shows:" >&2
        screen "$pane" | sed 's/^/   | /' >&2
    done
    exit 1
}
wait_for() {
    local pane=$1 text=$2
    for _ in $(seq 1 100); do
        screen "$pane" | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "the pane $pane never showed \"$text\""
}
# Presses a key and waits until the pane shows the text.
press() { tm send-keys -t "$1" "$2"; wait_for "$1" "$3"; }
command -v tmux >/dev/null || fail "tmux is not installed"
[ -x "$karven" ] || fail "no program at $karven"

# The tour: what is typed, a step at a time ("\n" is Enter), and after a
# "|" what the step's screen must show besides its question. A QSO entered
# and stored, both searches, the archive, the help; in each card file a
# card entered and stored, found and shown (not printed), and the archive
# paged; the four calculators, the Morse converter; then the farewell.
# The first pages of the log's and the phone book's archives are full
# (four records are there before, the tour adds the fifth): each record
# must show whole.
log="\r\n BETA 01/01/91 09:00 14.200000 CW 599 Milano uno \r\n"
log+="\r\n GAMMA 01/01/91 09:10 14.200000 CW 599 Torino due \r\n"
log+="\r\n DELTA 01/01/91 09:20 14.200000 CW 599 Firenze tre \r\n"
log+="\r\n EPSILON 01/01/91 09:30 14.200000 CW 599 Napoli quattro \r\n"
log_page="Nome Stazione: BETA|Nome Stazione: GAMMA|Nome Stazione: DELTA|Nome Stazione: EPSILON|Nome Stazione: ALFA|Country/Città: Città Note: prova"
phone_book=" BIANCHI 02 111 Milano a \r\n VERDI 011 222 Torino b \r\n NERI 055 333 Firenze c \r\n GIALLI 081 444 Napoli d \r\n"
full_page="Nome : BIANCHI|Nome : VERDI|Nome : NERI|Nome : GIALLI|Nome : ROSSI|Note: amico"
tour=(x i ALFA'\n' 21/12/91'\n' 10:40'\n' 7.05'\n' SSB'\n' 59'\n' Città'\n' prova'\n' s n
      r ALFA'\n' x d 21/12/91'\n' x a "x|$log_page" x h x x x
      t x i ROSSI'\n' 06'\n' 1234567'\n' Roma'\n' amico'\n' s x r ROSSI'\n' x n a "x|$full_page" x u
      f x i 7.05'\n' RAI'\n' buona'\n' EU'\n' prova'\n' s x r 7.05'\n' x n a x x u
      m 1'\n' 7.05'\n' x 2'\n' 7.05'\n' x 3'\n' 40'\n' x 7'\n' 10'\n' x 0'\n'
      c a b c '?')
drawn_prompts="introdurre scelta|Premere un tasto|Premi un tasto"

start() {
    local name=$1 cols=$2 rows=$3 dir="$work/$1"
    mkdir -p "$dir"
    printf '%b' "$phone_book" >"$dir/telefon2"
    printf '%b' "$log" >"$dir/log3"
    : >"$dir/freq2"
    tm new-session -d -s "$name" -x "$cols" -y "$rows" \
        "cd '$dir' && '$karven' --terminal=text --mute --screens shots --clock '1991-12-01 10:40:00'; echo \$? >status; sleep 600" ||
        fail "tmux did not start"
    [ -n "$server_pid" ] || server_pid=$(tm display-message -p '#{pid}')
}
type_keys() {
    local name=$1 keys=$2 chunk
    while [ -n "$keys" ]; do
        if [ "${keys:0:1}" = $'\n' ]; then tm send-keys -t "$name" Enter
        elif [ "${keys:0:1}" = $'\e' ]; then tm send-keys -t "$name" Escape
        else
            chunk=${keys%%[$'\n\e']*}
            tm send-keys -t "$name" -l -- "$chunk"
            keys=${keys:${#chunk}}
            continue
        fi
        keys=${keys:1}
    done
}

# The same tour in a terminal of the screen's size ("full") and in one of
# cols x rows: what the full one shows of the drawn prompts, and the last
# console line, must be on the small one too.
run_tour() {
    local cols=$1 rows=$2 name=s${1}x$2
    local dir="$work/$name"
    start full 80 30
    start "$name" "$cols" "$rows"
    wait_for "$name" "Premere un tasto"
    wait_for "$name" "smaller than 80x30"
    tm display -p -t "$name" '#{pane_title}' | grep -q "smaller than 80x30" || fail "the title does not say the terminal is small"
    local asked=0 entry keys also before n last line shown prompt
    for entry in "${tour[@]}" ; do
        keys=${entry%%|*} also=
        [ "$keys" = "$entry" ] || also=${entry#*|}
        before=$(screens_in "$dir/shots")
        keys=$(printf '%b.' "$keys")
        keys=${keys%.}
        type_keys full "$keys"
        type_keys "$name" "$keys"
        [ -f "$dir/status" ] && break
        n=$(settled "$dir/shots" "$before") || exit 1
        settled "$work/full/shots" "$before" >/dev/null || exit 1
        sleep 0.3
        shown=$(screen "$name")
        last=
        while read -r line; do
            [ -n "$last" ] || last=$line
            grep -qF -- "$line" <<<"$shown" ||
                fail "at ${cols}x$rows, screen $n shows \"$line\" with its question \"$last\" but the terminal does not (after \"$keys\")"
        done < <(asked "$dir/shots/$n.txt" $((rows - 1)))
        while read -r -d '|' line; do
            grep -qF -- "$line" <<<"$shown" || fail "at ${cols}x$rows, screen $n does not show \"$line\" (after \"$keys\")"
        done <<<"${also:+$also|}"
        while read -r prompt; do
            [ -n "$prompt" ] || continue
            grep -qF -- "$prompt" <<<"$shown" ||
                fail "at ${cols}x$rows, screen $n shows \"$prompt\" at 80x30 but not here (after \"$keys\")"
            last=$prompt
        done < <(screen full | grep -oE -- "($drawn_prompts)[^│]*[^│ ]")
        asked=$((asked + 1))
        [ -n "${KARVEN_TRACE:-}" ] && echo "   $n: $last"
    done
    # The farewell asks while it plays.
    tm send-keys -t "$name" u
    wait_for "$name" "Premi un tasto"
    for _ in $(seq 1 50); do [ -f "$dir/status" ] && break; tm send-keys -t "$name" x; sleep 0.2; done
    [ "$(cat "$dir/status" 2>/dev/null)" = 0 ] || fail "at ${cols}x$rows karven did not end with status 0"
    grep -q "ALFA" "$dir/log3" || fail "at ${cols}x$rows the QSO was not stored"
    grep -q "ROSSI" "$dir/telefon2" && grep -q "RAI" "$dir/freq2" || fail "at ${cols}x$rows the cards were not stored"
    [ "$asked" -ge 70 ] || fail "at ${cols}x$rows the tour ended early, after $asked questions"
    echo "   ${cols}x$rows: $asked questions seen"
    # The reference pane's run writes its last screen as it ends.
    tm kill-session -t full
    for _ in $(seq 1 50); do rm -rf "$work/full" 2>/dev/null && break; sleep 0.1; done
}

step "a tour at 80x24"
run_tour 80 24
step "a tour at 80x25"
run_tour 80 25

# An interactive shell with job control, in a pane of 100x34 whose pty
# says 0x0 (as a serial line does).
step "TERM=dumb is refused"
sh_dir="$work/shell"
mkdir -p "$sh_dir"
tm new-session -d -s sh -x 100 -y 34 "cd '$sh_dir' && PS1='$ ' bash --norc --noprofile -i" || fail "tmux did not start the shell"
wait_for sh '$'
tm send-keys -t sh -l "TERM=dumb '$karven' --terminal=text --mute; echo \"status \$?\""
press sh Enter "cannot place the cursor"
wait_for sh "status 2"

step "a 0x0 terminal as COLUMNS x LINES, centred"
tm send-keys -t sh -l "clear; stty rows 0 cols 0; COLUMNS=100 LINES=34 sh -c 'echo \$\$ >pid; exec \"$karven\" --terminal=text --mute'; echo \"status \$?\""
press sh Enter "Premere un tasto"
# the screen's top-left corner at row 3, column 11 of the pane
screen sh | sed -n 3p | grep -q '^          ┌' || fail "the screen is not centred in 100x34"
press sh x "(I)ntrodurre:"

step "stopped from outside and brought back"
kill -TSTP "$(cat "$sh_dir/pid")"
wait_for sh "Stopped"
[ "$(tm display -p -t sh '#{alternate_on}')" = 0 ] || fail "stopped, the program kept the alternate screen"
[ "$(tm display -p -t sh '#{cursor_flag}')" = 1 ] || fail "stopped, the cursor stays hidden"
tm send-keys -t sh -l fg
press sh Enter "introdurre scelta..."
sleep 0.5
screen sh | grep -q "Stopped" && fail "after fg the screen was not drawn anew"
screen sh | grep -q "(F)andoria:" || fail "after fg the menu is not whole"
press sh i "Nome Stazione:"
pid=$(cat "$sh_dir/pid")
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "after fg, SIGTERM did not end the program"
[ "$(tm display -p -t sh '#{alternate_on}')" = 0 ] || fail "after fg, the end did not give the main screen back"

step "messages: in the title while it runs, on the shell after it"
tm send-keys -t sh -l "clear; stty rows 34 cols 100; '$karven' --terminal=text --printer '|cat >/dev/null; echo request id is lp-7; echo out of paper >&2; exit 1'; echo \"status \$?\""
press sh Enter "Premere un tasto"
press sh x "(I)ntrodurre:"
press sh i "Nome Stazione:"
for answer in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do
    tm send-keys -t sh -l "$answer"
    tm send-keys -t sh Enter
done
wait_for sh "Vuoi memorizzare"
press sh s "Vuoi stampare"
press sh s "Press any key"
press sh x "Premi un tasto"
screen sh | grep -qE "request id|out of paper|printing to" && fail "the print command's words are over the screen"
tm display -p -t sh '#{pane_title}' | grep -q "it said: request id is lp-7 out of paper" ||
    fail "the failed print is not in the title: $(tm display -p -t sh '#{pane_title}')"
press sh x "(I)ntrodurre:"
press sh u "Premi un tasto"
press sh x "status 0"
screen sh | tr -d '\n' | grep -q "printing to .* failed:.*appended to prn" || fail "the failure is not said after the end"
[ "$(screen sh | grep -c "ALSA lib")" -le 1 ] || fail "more than one line from ALSA after the end"

echo "small terminal test passed"
