# Sourced by the test scripts that take karven --terminal=text on a tour in
# terminals smaller than its 80x30 screen, beside one of its size. The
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
# run_tour COLSxROWS... types the tour (the array tour) a step at a time in
# a terminal of each size given and in the 80x30 one, side by side, and at
# every key the program waits for, the question it has just asked must be
# shown in each small one. What was asked is read from the program's own
# --screens text of that moment (its last console line), or for a screen
# without console text, one of the drawn prompts of the menus and title
# screens as the 80x30 one shows them. A small one must also say that it
# is small, on its first screen (and in its title). Then the farewell, and
# each run must have ended with status 0, seen at least tour_least of the
# steps, and stored what tour_stores names (FILE:WORD ...). With
# KARVEN_TRACE=1 the questions seen are listed. wait_for NAME TEXT waits
# until NAME shows TEXT; press NAME KEY TEXT types KEY and waits for TEXT.
#
# tour_part PART sets tour, tour_least and tour_stores to one part of the
# whole tour (tour_parts lists them), which starts at the title screen and
# ends at the main menu.
#
# stopped_and_resumed NAME PID: the program PID, at its main menu in an
# interactive shell in NAME, stopped from outside (SIGTSTP): the shell
# must say so, and after fg the menu must be whole again and take keys.
source "$(dirname "${BASH_SOURCE[0]}")/screens_tour.sh"

# The data files each run starts with. The first pages of the log's and
# the phone book's archives are full (four records are there before, the
# tour adds the fifth): each record must show whole.
start_log="\r\n BETA 01/01/91 09:00 14.200000 CW 599 Milano uno \r\n"
start_log+="\r\n GAMMA 01/01/91 09:10 14.200000 CW 599 Torino due \r\n"
start_log+="\r\n DELTA 01/01/91 09:20 14.200000 CW 599 Firenze tre \r\n"
start_log+="\r\n EPSILON 01/01/91 09:30 14.200000 CW 599 Napoli quattro \r\n"
log_page="Nome Stazione: BETA|Nome Stazione: GAMMA|Nome Stazione: DELTA|Nome Stazione: EPSILON|Nome Stazione: ALFA|Country/Città: Città Note: prova"
start_phone_book=" BIANCHI 02 111 Milano a \r\n VERDI 011 222 Torino b \r\n NERI 055 333 Firenze c \r\n GIALLI 081 444 Napoli d \r\n"
full_page="Nome : BIANCHI|Nome : VERDI|Nome : NERI|Nome : GIALLI|Nome : ROSSI|Note: amico"

# The tour: what is typed, a step at a time ("\n" is Enter), and after a
# "|" what the step's screen must show besides its question. In parts,
# each from the title screen (x) to the main menu: the log (a QSO entered
# and stored, both searches, the archive, the help); the phone book and
# the frequencies (in each a card entered and stored, found and shown, not
# printed, and the archive paged); the four calculators and the Morse
# converter. A caller may set a tour of its own, tour_least and
# tour_stores.
tour_parts=(log phone_book frequencies calculators)
tour_log=(x i ALFA'\n' 21/12/91'\n' 10:40'\n' 7.05'\n' SSB'\n' 59'\n' Città'\n' prova'\n' s n
          r ALFA'\n' x d 21/12/91'\n' x a "x|$log_page" x h x x x)
tour_phone_book=(x t x i ROSSI'\n' 06'\n' 1234567'\n' Roma'\n' amico'\n' s x r ROSSI'\n' x n a "x|$full_page" x u)
tour_frequencies=(x f x i 7.05'\n' RAI'\n' buona'\n' EU'\n' prova'\n' s x r 7.05'\n' x n a x x u)
tour_calculators=(x m 1'\n' 7.05'\n' x 2'\n' 7.05'\n' x 3'\n' 40'\n' x 7'\n' 10'\n' x 0'\n' c a b c '?')
declare -A tour_part_stores=([log]=log3:ALFA [phone_book]=telefon2:ROSSI [frequencies]=freq2:RAI [calculators]=)
tour_part() {
    [ -n "${tour_part_stores[$1]+set}" ] || fail "no part $1 in the tour (${tour_parts[*]})"
    local -n part="tour_$1"
    tour=("${part[@]}")
    tour_least=${#tour[@]}
    tour_stores=${tour_part_stores[$1]}
}
tour=() tour_least=0 tour_stores=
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
    printf '%b' "$start_phone_book" >"$dir/telefon2"
    printf '%b' "$start_log" >"$dir/log3"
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
    local size name names=() file word
    tour_start full 80 30
    for size in "$@"; do
        names+=("s$size")
        tour_start "s$size" "${size%x*}" "${size#*x}"
    done
    for name in "${names[@]}"; do
        wait_for "$name" "Premere un tasto"
        wait_for "$name" "smaller than 80x30"
        if declare -F title_of >/dev/null; then
            title_of "$name" | grep -q "smaller than 80x30" || fail "at ${name#s}, the title does not say the terminal is small"
        fi
    done
    local asked=0 entry keys also before n last line now full prompt
    local -A shot=()
    for entry in "${tour[@]}" ; do
        keys=${entry%%|*} also=
        [ "$keys" = "$entry" ] || also=${entry#*|}
        before=$(screens_in "$work/full/shots")
        keys=$(printf '%b.' "$keys")
        keys=${keys%.}
        type_keys full "$keys"
        for name in "${names[@]}"; do type_keys "$name" "$keys"; done
        for name in "${names[@]}"; do [ -f "$work/$name/status" ] && break 2; done
        settled "$work/full/shots" "$before" >/dev/null || exit 1
        for name in "${names[@]}"; do shot[$name]=$(settled "$work/$name/shots" "$before") || exit 1; done
        sleep 0.3
        full=$(shown full)
        for name in "${names[@]}"; do
            n=${shot[$name]} now=$(shown "$name")
            last=
            while read -r line; do
                [ -n "$last" ] || last=$line
                grep -qF -- "$line" <<<"$now" ||
                    fail "at ${name#s}, screen $n shows \"$line\" with its question \"$last\" but the terminal does not (after \"$keys\")"
            done < <(asked "$work/$name/shots/$n.txt" $((${name#*x} - 1)))
            while read -r -d '|' line; do
                grep -qF -- "$line" <<<"$now" || fail "at ${name#s}, screen $n does not show \"$line\" (after \"$keys\")"
            done <<<"${also:+$also|}"
            while read -r prompt; do
                [ -n "$prompt" ] || continue
                grep -qF -- "$prompt" <<<"$now" ||
                    fail "at ${name#s}, screen $n shows \"$prompt\" at 80x30 but not here (after \"$keys\")"
                last=$prompt
            done < <(grep -oE -- "($drawn_prompts)[^│]*[^│ ]" <<<"$full")
            [ -n "${KARVEN_TRACE:-}" ] && echo "   ${name#s} $n: $last"
        done
        asked=$((asked + 1))
    done
    # The farewell asks while it plays.
    for name in "${names[@]}"; do
        send_key "$name" u
        wait_for "$name" "Premi un tasto"
        for _ in $(seq 1 50); do [ -f "$work/$name/status" ] && break; send_key "$name" x; sleep 0.2; done
        [ "$(cat "$work/$name/status" 2>/dev/null)" = 0 ] || fail "at ${name#s} karven did not end with status 0"
        for entry in $tour_stores; do
            file=${entry%%:*} word=${entry#*:}
            grep -q "$word" "$work/$name/$file" || fail "at ${name#s} $word was not stored in $file"
        done
        [ "$asked" -ge "$tour_least" ] || fail "at ${name#s} the tour ended early, after $asked questions"
        echo "   ${name#s}: $asked questions seen"
    done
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
