#!/usr/bin/env bash
# karven --terminal=text in a real terminal: tmux on a private socket, a
# detached session of 100x34 cells, keys typed with send-keys and the
# screen read back with capture-pane.
#
#   tests/terminal/tmux.sh PATH/TO/karven
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script terminal "$@"
source "$(dirname "$0")/../support/tmux.sh"
show_failure() {
    for pane in run hup prn dig; do
        tm has-session -t "$pane" 2>/dev/null || continue
        echo "   what the pane $pane shows:"
        screen "$pane" | sed 's/^/   | /'
    done
}
# Waits until the pane shows the text.
wait_for() {
    local pane=$1 text=$2
    for _ in $(seq 1 100); do
        screen "$pane" | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "the pane $pane never showed \"$text\""
}
# Waits until the pane shows something else than `before`.
wait_change() {
    local pane=$1 before=$2
    for _ in $(seq 1 100); do
        [ "$(screen "$pane")" != "$before" ] && return 0
        sleep 0.1
    done
    fail "the pane $pane did not change"
}
wait_file() {
    for _ in $(seq 1 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never appeared"
}
type_line() { tm send-keys -t "$1" -l -- "$2"; tm send-keys -t "$1" Enter; }

needs tmux

# The program runs under a shell that notes the terminal settings before
# and after it, and its exit status.
cat >"$work/session.sh" <<SCRIPT
cd "$work" || exit 1
stty -g >stty.before
LD_DEBUG=files LD_DEBUG_OUTPUT="\$1.loaded" sh -c 'echo \$\$ >"\$1.pid"; exec "$karven" --terminal=text --mute' sh "\$1"
echo \$? >"\$1.status"
stty -g >"\$1.stty"
sleep 600
SCRIPT

step "title and menu"
tm_new -s run -x 100 -y 34 "bash $work/session.sh run" || fail "tmux did not start"
wait_for run "('LOG'di stazione computerizzato. By Veko)"
wait_for run "Premere un tasto per andare al menu' principale....."
tm send-keys -t run x
for text in "(I)ntrodurre:" "(R)icercare:" "(U)scire:" "Ricercare mediante la (D)ata:" "(M)orvix (utilità):" \
            "Nom-(T)av (rubrica telef.):" "(F)andoria:" "introdurre scelta..." "(LOG di stazione. By Veko)"; do
    wait_for run "$text"
done
screen run | grep -q "┌" || fail "the frame is not drawn with box lines"

step "a QSO typed and stored"
tm send-keys -t run i
wait_for run "Nome Stazione:"
for answer in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do type_line run "$answer"; done
wait_for run "Vuoi memorizzare i dati sopra digitati ? (s/n):"
tm send-keys -t run s
wait_for run "Vuoi stampare"
tm send-keys -t run n
wait_for run "(F)andoria:"
printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Citt\x85 prova \r\n' | cmp -s - "$work/log3" ||
    fail "log3 is not the record typed: $(od -c "$work/log3" | head -5)"

step "the search finds it"
tm send-keys -t run r
wait_for run "Nome?"
type_line run ALFA
wait_for run "7.050000"
wait_for run "Citt"
screen run | grep -q "Città" || fail "the accented letter does not show as typed"
# A key for the find, and one for each further screen, until the menu.
# One capture for both: a menu still being drawn is no menu yet, and the
# key for it would only draw the menu again.
for _ in 1 2 3; do
    before=$(screen run)
    grep -qF "(F)andoria:" <<<"$before" && break
    tm send-keys -t run x
    wait_change run "$before"
done
wait_for run "(F)andoria:"

# Drawings without text show as quadrant blocks: the dipole's insulators
# and its centre's circle, the farewell's star field and its moving text.
blocks() { screen "$1" | grep -o '[▀▄▌▐▖▗▘▙▚▛▜▝▞▟█]' | wc -l; }
step "the dipole calculator draws its circles"
tm send-keys -t run m
wait_for run "introdurre scelta 1"
type_line run 1
wait_for run "Dipolo ad"
type_line run 7.05
wait_for run "10.638298 metri"
[ "$(blocks run)" -ge 6 ] || fail "the dipole's circles are not shown: $(screen run)"
tm send-keys -t run x
wait_for run "introdurre scelta 1"
type_line run 0
wait_for run "(F)andoria:"

step "the farewell"
tm send-keys -t run u
wait_for run "Premi un tasto"
sleep 0.3
first=$(screen run)
[ "$(blocks run)" -ge 300 ] || fail "the star field is not shown: $first"
# "CIAO !" moves every 70 ms: within a second the blocks change.
for _ in $(seq 1 20); do
    [ "$(screen run)" != "$first" ] && break
    sleep 0.05
done
[ "$(screen run)" != "$first" ] || fail "the farewell's text does not move"
tm send-keys -t run x
wait_file "$work/run.status"
[ "$(cat "$work/run.status")" = 0 ] || fail "karven ended with status $(cat "$work/run.status"), not 0"
wait_file "$work/run.stty"
cmp -s "$work/stty.before" "$work/run.stty" || fail "the terminal settings were not given back"
# Text needs neither the images' module (chafa) nor, silent, the window's
# (SDL): the dynamic loader's own account of what the run loaded.
loaded=$(cat "$work"/run.loaded.* 2>/dev/null)
grep -q "libc.so" <<<"$loaded" || fail "the loader reported nothing"
for library in karven-picture libchafa libglib karven-window libSDL; do
    grep -q "$library" <<<"$loaded" && fail "a text run in the terminal loaded $library"
done
screen run | grep -q "Premi un tasto" && fail "the main screen was not given back"

step "SIGHUP at a prompt"
cp "$work/log3" "$work/log3.kept"
tm_new -s hup -x 100 -y 34 "bash $work/session.sh hup" || fail "tmux did not start the second session"
wait_for hup "('LOG'di stazione computerizzato. By Veko)"
tm send-keys -t hup x
wait_for hup "(I)ntrodurre:"
tm send-keys -t hup i
wait_for hup "Nome Stazione:"
tm send-keys -t hup -l BRAVO
wait_for hup "BRAVO"
kill -HUP "$(cat "$work/hup.pid")"
wait_file "$work/hup.status"
[ "$(cat "$work/hup.status")" = 129 ] || fail "after SIGHUP karven ended with status $(cat "$work/hup.status"), not 129"
wait_file "$work/hup.stty"
cmp -s "$work/stty.before" "$work/hup.stty" || fail "after SIGHUP the terminal settings were not given back"
screen hup | grep -q "Nome Stazione" && fail "after SIGHUP the main screen was not given back"
cmp -s "$work/log3" "$work/log3.kept" || fail "SIGHUP changed log3"

step "a printer that holds the job does not hold the screens"
# The printer command takes the job, then waits at the FIFO gate until the
# test opens it. The program is back at the menu while the command waits:
# opening the gate for writing then finds the command still reading.
mkfifo "$work/gate"
tm_new -s prn -x 100 -y 34 \
    "KARVEN_PRINTER='|cat >\"$work/job.prn\"; read go <\"$work/gate\"' bash $work/session.sh prn" ||
    fail "tmux did not start the printing session"
wait_for prn "('LOG'di stazione computerizzato. By Veko)"
tm send-keys -t prn x
wait_for prn "(I)ntrodurre:"
tm send-keys -t prn i
wait_for prn "Nome Stazione:"
for answer in CHARLIE 22/12/91 11:00 14.2 CW 599 Roma stampa; do type_line prn "$answer"; done
wait_for prn "Vuoi memorizzare i dati sopra digitati ? (s/n):"
tm send-keys -t prn s
wait_for prn "Vuoi stampare"
tm send-keys -t prn s
wait_for prn "Press any key to continue"
tm send-keys -t prn x
wait_for prn "Premi un tasto"
timeout 2 sh -c "echo go >'$work/gate'" || fail "the card showed only once the printer had given up"
tm send-keys -t prn x
wait_for prn "(F)andoria:"
tm send-keys -t prn u
wait_for prn "Premi un tasto"
tm send-keys -t prn x
wait_file "$work/prn.status"
[ "$(cat "$work/prn.status")" = 0 ] || fail "the printing run ended with status $(cat "$work/prn.status"), not 0"
grep -q "CHARLIE" "$work/job.prn" || fail "the printer did not get the QSO"
[ ! -e "$work/prn" ] || fail "the job went to prn: $(cat "$work/prn")"

step "a QSO stored from the digital-mode program in the title, for a few seconds"
mkdir "$work/digital"
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
tm_new -s dig -x 100 -y 34 "cd '$work/digital' && '$karven' --terminal=text --mute --wsjtx $port; sleep 600" ||
    fail "tmux did not start the digital session"
wait_for dig "('LOG'di stazione computerizzato. By Veko)"
# An ADIF record, as WSJT-X's secondary UDP server sends it.
python3 -c 'import socket, sys; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b"<call:6>DL1ABC <mode:3>FT4 <qso_date:8>20270103 <time_on:6>150333 <freq:8>7.047500 <eor>", ("127.0.0.1", int(sys.argv[1])))' "$port"
title() { tm display -p -t dig '#{pane_title}'; }
for _ in $(seq 50); do [ "$(title)" = "KAR-VEN — QSO stored: DL1ABC 40m" ] && break; sleep 0.1; done
[ "$(title)" = "KAR-VEN — QSO stored: DL1ABC 40m" ] || fail "while a QSO is stored the title is \"$(title)\""
for _ in $(seq 80); do [ "$(title)" = "KAR-VEN" ] && break; sleep 0.1; done
[ "$(title)" = "KAR-VEN" ] || fail "seconds after the QSO the title is \"$(title)\""
grep -q "DL1ABC 03/01/27 15:03 7.047500 FT4" "$work/digital/log3" || fail "the QSO is not in log3"

passed
