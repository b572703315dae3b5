#!/usr/bin/env bash
# karven --terminal=auto over SSH on a slow link: tmux on a private socket
# runs a shell, which runs ssh -tt to an sshd of this test's own on
# 127.0.0.1 through a ProxyCommand that paces the bytes at 12 KiB/s both
# ways (tests/support/sshd.sh, tests/support/paced_link.py); on the other
# side karven runs with the TERM and LANG of the pane. The pane plays a
# sixel terminal (tests/support/sixel_answers.py), so auto first chooses
# images: on this link it must say that it shows text instead. A QSO is
# entered and stored, a search shows it, the farewell ends and the shell's
# prompt is back within a bound. Then a dropped client (ssh killed by its
# process id) mid-entry: the program on the server side ends, and the log
# holds the QSO stored before, whole.
#
#   tests/terminal/ssh_tmux.sh PATH/TO/karven
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/test_script.sh"
test_script ssh "$@"
source "$here/../support/tmux.sh"
source "$here/../support/sshd.sh"
rate=12288
show_failure() {
    if [ -n "$server_pid" ]; then
        echo "   what the pane shows:"
        screen sh | sed 's/^/   | /'
    fi
    [ -f "${ssh_dir:-}/sshd.log" ] && sed 's/^/   sshd: /' "$ssh_dir/sshd.log"
}
# Waits up to $3 seconds (20 unless told) until the pane shows the text.
wait_for() {
    local text=$1 tenths=$((${2:-20} * 10))
    for _ in $(seq 1 "$tenths"); do
        screen sh | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$text\""
}
press() { tm send-keys -t sh "$1"; wait_for "$2" "${3:-20}"; }
answer() { tm send-keys -t sh -l "$1"; tm send-keys -t sh Enter; }
needs tmux sshd ssh ssh-keygen python3 setsid

start_sshd "$work"
dir="$work/d"
mkdir -p "$dir"
: >"$dir/telefon2"
: >"$dir/freq2"
# The client, its process id noted; on the server, the program's.
cat >"$work/connect" <<EOF
echo \$\$ >'$work/ssh.pid'
exec $(ssh_to "$rate") -tt "cd '$dir' && echo \\\$\\\$ >karven.pid && exec '$karven' --terminal=auto --mute"
EOF
tm_new -s sh -x 80 -y 30 "cd '$work' && LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i" ||
    fail "tmux did not start the shell"
wait_for '$'
# Connects, and past the title screen to the main menu: the title's image,
# then the menu's, both slow, so text.
connect() {
    rm -f "$work/ssh.pid" "$dir/karven.pid"
    tm send-keys -t sh -l "clear; python3 '$here/../support/sixel_answers.py' bash '$work/connect'; echo \"ssh ended \$?\""
    tm send-keys -t sh Enter
    sleep 2
    tm send-keys -t sh x
    wait_for "(I)ntrodurre:" 60
}

step "auto on a 12 KiB/s link: text, and says so"
connect
tm display -p -t sh '#{pane_title}' | grep -q "the link is too slow for images" ||
    fail "auto did not say it shows text on this link: $(tm display -p -t sh '#{pane_title}')"

step "a QSO entered and stored, and found"
press i "Nome Stazione:"
for a in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do answer "$a"; done
wait_for "Vuoi memorizzare"
press s "Vuoi stampare"
press n "(I)ntrodurre:"
grep -q "ALFA" "$dir/log3" || fail "the QSO was not stored"
press r "Nome?"
answer ALFA
wait_for "Città"
press x "(I)ntrodurre:"

step "the farewell ends and the prompt comes back"
press u "Premi un tasto"
start=$(date +%s.%N)
tm send-keys -t sh x
wait_for "ssh ended 0" 10
took=$(python3 -c "print(round($(date +%s.%N) - $start, 2))")
[ "$(screen sh | grep -v '^ *$' | tail -n 1)" = '$' ] || fail "the shell's prompt is not back"
screen sh | grep -q "the terminal shows text: the link is too slow" ||
    fail "after the end, auto's choice is not said"
echo "   farewell's last key to the shell: $took s"

step "a dropped client leaves nothing running on the server"
connect
press i "Nome Stazione:"
for a in BRAVO 22/12/91; do answer "$a"; done
wait_for "22/12/91"
program=$(cat "$dir/karven.pid")
kill -KILL "$(cat "$work/ssh.pid")"
wait_for "ssh ended"
for _ in $(seq 1 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program runs on after its client was dropped"
(cd "$dir" && "$karven" check >"$work/check" 2>&1) || fail "the log is not whole: $(cat "$work/check")"
[ "$(grep -c "ALFA" "$dir/log3")" = 1 ] && ! grep -q "BRAVO" "$dir/log3" ||
    fail "the log holds other than the one QSO stored: $(cat "$dir/log3")"

passed
