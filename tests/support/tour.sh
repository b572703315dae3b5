# Sourced by the test scripts that take karven --terminal=text on a tour in
# a terminal smaller than its 80x30 screen, beside one of its size. The
# caller sets karven and work, has fail, and defines for its kind of
# terminal (a tmux pane, a GNU screen window):
#   start_terminal NAME COLS ROWS COMMAND  COMMAND in a terminal called
#                                          NAME of COLS x ROWS cells
#   send_text NAME TEXT                    TEXT typed there
#   send_key NAME KEY                      KEY (Enter, Escape, or a
#                                          character) typed there
#   shown NAME                             what the terminal shows
#   stop_terminal NAME                     it closed
# and, where the terminal has a title it can read, title_of NAME, and
# where it can tell that a program gave it back, given_back NAME.
#
# run_tour COLS ROWS types the tour a step at a time in both, and at every
# key the program waits for, the question it has just asked must be shown
# in the small one. What was asked is read from the program's own
# --screens text of that moment (its last console line), or for a screen
# without console text, one of the drawn prompts of the menus and title
# screens as the 80x30 one shows them. The small one must also say that it
# is small, on its first screen (and in its title). With KARVEN_TRACE=1 the
# questions seen are listed. wait_for NAME TEXT waits until NAME shows
# TEXT; press NAME KEY TEXT types KEY and waits for TEXT.
#
# stopped_and_resumed NAME PID: the program PID, at its main menu in an
# interactive shell in NAME, stopped from outside (SIGTSTP): the shell
# must say so, and after fg the menu must be whole again and take keys.
source "$(dirname "${BASH_SOURCE[0]}")/screens_tour.sh"

# The tour: what is typed, a step at a time ("\n" is Enter), and after a
# "|" what the step's screen must show besides its question. A QSO entered
# and stored, both searches, the archive, the help; in each card file a
# card entered and stored, found and shown (not printed), and the archive
# paged; the four calculators, the Morse converter; then the farewell.
# The first pages of the log's and the phone book's archives are full
# (four records are there before, the tour adds the fifth): each record
# must show whole. A caller may set a shorter one, and tour_least (the
# questions it must see).
tour_log="\r\n BETA 01/01/91 09:00 14.200000 CW 599 Milano uno \r\n"
tour_log+="\r\n GAMMA 01/01/91 09:10 14.200000 CW 599 Torino due \r\n"
tour_log+="\r\n DELTA 01/01/91 09:20 14.200000 CW 599 Firenze tre \r\n"
tour_log+="\r\n EPSILON 01/01/91 09:30 14.200000 CW 599 Napoli quattro \r\n"
log_page="Nome Stazione: BETA|Nome Stazione: GAMMA|Nome Stazione: DELTA|Nome Stazione: EPSILON|Nome Stazione: ALFA|Country/Città: Città Note: prova"
tour_phone_book=" BIANCHI 02 111 Milano a \r\n VERDI 011 222 Torino b \r\n NERI 055 333 Firenze c \r\n GIALLI 081 444 Napoli d \r\n"
full_page="Nome : BIANCHI|Nome : VERDI|Nome : NERI|Nome : GIALLI|Nome : ROSSI|Note: amico"
tour=(x i ALFA'\n' 21/12/91'\n' 10:40'\n' 7.05'\n' SSB'\n' 59'\n' Città'\n' prova'\n' s n
      r ALFA'\n' x d 21/12/91'\n' x a "x|$log_page" x h x x x
      t x i ROSSI'\n' 06'\n' 1234567'\n' Roma'\n' amico'\n' s x r ROSSI'\n' x n a "x|$full_page" x u
      f x i 7.05'\n' RAI'\n' buona'\n' EU'\n' prova'\n' s x r 7.05'\n' x n a x x u
      m 1'\n' 7.05'\n' x 2'\n' 7.05'\n' x 3'\n' 40'\n' x 7'\n' 10'\n' x 0'\n'
      c a b c '?')
tour_least=70
drawn_prompts="introdurre scelta|Premere un tasto|Premi un tasto"

wait_for() {
    local name=$1 text=$2
    for _ in $(seq 1 100); do
        shown "$name" | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "the terminal $name never showed \"$text\""
}
press() { send_key "$1" "$2"; wait_for "$1" "$3"; }

tour_start() {
    local name=$1 cols=$2 rows=$3 dir="$work/$1"
    mkdir -p "$dir"
    printf '%b' "$tour_phone_book" >"$dir/telefon2"
    printf '%b' "$tour_log" >"$dir/log3"
    : >"$dir/freq2"
    start_terminal "$name" "$cols" "$rows" \
        "cd '$dir' && '$karven' --terminal=text --mute --screens shots --clock '1991-12-01 10:40:00'; echo \$? >status; sleep 600"
}
type_keys() {
    local name=$1 keys=$2 chunk
    while [ -n "$keys" ]; do
        if [ "${keys:0:1}" = $'\n' ]; then send_key "$name" Enter
        elif [ "${keys:0:1}" = $'\e' ]; then send_key "$name" Escape
        else
            chunk=${keys%%[$'\n\e']*}
            send_text "$name" "$chunk"
            keys=${keys:${#chunk}}
            continue
        fi
        keys=${keys:1}
    done
}

run_tour() {
    local cols=$1 rows=$2 name=s${1}x$2
    local dir="$work/$name"
    tour_start full 80 30
    tour_start "$name" "$cols" "$rows"
    wait_for "$name" "Premere un tasto"
    wait_for "$name" "smaller than 80x30"
    if declare -F title_of >/dev/null; then
        title_of "$name" | grep -q "smaller than 80x30" || fail "the title does not say the terminal is small"
    fi
    local asked=0 entry keys also before n last line now prompt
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
        now=$(shown "$name")
        last=
        while read -r line; do
            [ -n "$last" ] || last=$line
            grep -qF -- "$line" <<<"$now" ||
                fail "at ${cols}x$rows, screen $n shows \"$line\" with its question \"$last\" but the terminal does not (after \"$keys\")"
        done < <(asked "$dir/shots/$n.txt" $((rows - 1)))
        while read -r -d '|' line; do
            grep -qF -- "$line" <<<"$now" || fail "at ${cols}x$rows, screen $n does not show \"$line\" (after \"$keys\")"
        done <<<"${also:+$also|}"
        while read -r prompt; do
            [ -n "$prompt" ] || continue
            grep -qF -- "$prompt" <<<"$now" ||
                fail "at ${cols}x$rows, screen $n shows \"$prompt\" at 80x30 but not here (after \"$keys\")"
            last=$prompt
        done < <(shown full | grep -oE -- "($drawn_prompts)[^│]*[^│ ]")
        asked=$((asked + 1))
        [ -n "${KARVEN_TRACE:-}" ] && echo "   $n: $last"
    done
    # The farewell asks while it plays.
    send_key "$name" u
    wait_for "$name" "Premi un tasto"
    for _ in $(seq 1 50); do [ -f "$dir/status" ] && break; send_key "$name" x; sleep 0.2; done
    [ "$(cat "$dir/status" 2>/dev/null)" = 0 ] || fail "at ${cols}x$rows karven did not end with status 0"
    grep -q "ALFA" "$dir/log3" || fail "at ${cols}x$rows the QSO was not stored"
    if [ "$tour_least" -ge 70 ]; then
        grep -q "ROSSI" "$dir/telefon2" && grep -q "RAI" "$dir/freq2" || fail "at ${cols}x$rows the cards were not stored"
    fi
    [ "$asked" -ge "$tour_least" ] || fail "at ${cols}x$rows the tour ended early, after $asked questions"
    echo "   ${cols}x$rows: $asked questions seen"
    # The reference's run writes its last screen as it ends.
    stop_terminal full
    for _ in $(seq 1 50); do rm -rf "$work/full" 2>/dev/null && break; sleep 0.1; done
}

stopped_and_resumed() {
    local name=$1 pid=$2
    kill -TSTP "$pid"
    wait_for "$name" "Stopped"
    declare -F given_back >/dev/null && given_back "$name"
    send_text "$name" fg
    press "$name" Enter "introdurre scelta..."
    sleep 0.5
    shown "$name" | grep -q "Stopped" && fail "after fg the screen was not drawn anew"
    shown "$name" | grep -q "(F)andoria:" || fail "after fg the menu is not whole"
    press "$name" i "Nome Stazione:"
}
