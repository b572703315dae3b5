#!/usr/bin/env bash
# karven --terminal=text in xterms that do not speak UTF-8, on a virtual X
# server: one in the C locale, one in an Italian Latin-1 locale (made for
# the test with localedef). A QSO is typed with an accented letter; what
# xterm shows is read back with its own dump of the screen (dump-html,
# bound to F12): the frame's box lines, the labels' and the typed "Città"
# must be there, and log3 must hold "Citt\x85" (code page 437).
#
#   tests/terminal/codeset_xterm.sh PATH/TO/karven
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script codeset "$@"
source "$(dirname "$0")/../support/x_terminal.sh"
source "$(dirname "$0")/../support/xterm_screen.sh"
start_x_terminal_test xterm
show_failure() { [ -n "${shown:-}" ] && sed 's/^/   | /' <<<"$shown"; }
needs Xvfb xterm xdotool localedef python3
mkdir "$work/locale"
localedef -i it_IT -f ISO-8859-1 "$work/locale/it_IT.ISO-8859-1" 2>"$work/localedef.log" ||
    fail "localedef could not make it_IT.ISO-8859-1: $(cat "$work/localedef.log")"
export LOCPATH="$work/locale"
start_xvfb "$work"

for locale in C it_IT.ISO-8859-1; do
    step "an xterm in the locale $locale"
    run="$work/run-$locale" dump="$work/dump-$locale"
    mkdir -p "$run" "$dump"
    background term_pid env -C "$dump" LC_ALL="$locale" xterm -geometry 80x30+0+0 \
        "${xterm_dump_keys[@]}" \
        -e sh -c "cd '$run' && exec '$karven' --terminal=text --mute 2>stderr"
    sleep 1
    xdotool mousemove 200 200
    wait_shown "Premere un tasto"
    xdotool type x
    wait_shown "(I)ntrodurre:"
    grep -q "^┌.*──────────.*┐ *$" <<<"$shown" && grep -q "^└──────────.*┘ *$" <<<"$shown" || fail "in $locale, the frame is not drawn with box lines"
    xdotool type i
    wait_shown "Nome Stazione:"
    grep -qF "Country/Città; Note;" <<<"$shown" || fail "in $locale, the accented label is wrong"
    # xdotool types "à" by binding it to a spare key for the moment: slowly,
    # so that xterm has the new binding before the key comes.
    for answer in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do
        xdotool type --delay 150 "$answer"
        xdotool key Return
    done
    wait_shown "Vuoi memorizzare"
    grep -q "^│Città" <<<"$shown" || fail "in $locale, the typed Città does not show as typed"
    xdotool type s
    wait_shown "Vuoi stampare"
    xdotool type n
    wait_shown "(F)andoria:"
    printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Citt\x85 prova \r\n' | cmp -s - "$run/log3" ||
        fail "in $locale, log3 is not the record typed: $(od -c "$run/log3" | head -5)"
    xdotool type u
    sleep 1
    xdotool type x
    for _ in $(seq 1 100); do kill -0 "$term_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$term_pid" 2>/dev/null && fail "in $locale, karven did not end"
    term_pid=
done
passed
