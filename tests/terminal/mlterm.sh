#!/usr/bin/env bash
# karven in a real mlterm, which shows sixels, on a virtual X server: with
# --terminal=sixel a QSO is typed and stored (with an accented place), found
# again, and the program left; at every step what mlterm shows (a
# screenshot of the X server) is the --screens PNG of that moment, pixel
# for pixel. log3 must hold the accented letter in code page 437, and the
# terminal must be given back: its settings as before, the image gone with
# the alternate screen. Then --terminal (auto) must take mlterm for a sixel
# terminal, although it answers the graphics-size question with a failure.
#
#   tests/terminal/mlterm.sh PATH/TO/karven
# With KARVEN_KEEP_SHOTS=DIR the screenshots are kept in DIR.
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script mlterm "$@"
source "$(dirname "$0")/../support/x_terminal.sh"
start_x_terminal_test mlterm
show_failure() { [ -s "$work/run/stderr" ] && sed 's/^/   stderr: /' "$work/run/stderr"; }
needs Xvfb mlterm import convert compare xdotool
start_xvfb "$work"
# mlterm reads its settings from ~/.mlterm: none here.
export HOME="$work/home"
mkdir -p "$HOME"

# A window of 100x34 cells at the top-left, no scrollbar, no border; the
# program under a shell that notes the terminal settings before and after
# it, then waits for the test to have looked at the screen.
start_mlterm() {
    rm -rf "$work/run"
    mkdir "$work/run"
    cat >"$work/run/session.sh" <<SCRIPT
cd "$work/run" || exit 1
stty -g >stty.before
'$karven' $* --mute --screens shots 2>stderr
echo \$? >status
stty -g >stty.after
for _ in \$(seq 1 100); do [ -e seen ] && break; sleep 0.1; done
SCRIPT
    background term_pid env LC_ALL=C.UTF-8 mlterm --sb=false --border=0 -g 100x34+0+0 -e sh "$work/run/session.sh" \
        2>"$work/mlterm.log"
    sleep 1
    # the pointer into the new window, which then has the keys
    xdotool mousemove 600 600 mousemove 300 300
}
type_line() {
    xdotool type --delay 100 "$1"
    xdotool key Return
}

step "sixel: the title screen and the menu"
start_mlterm --terminal=sixel
check_screen 0001 "the title screen"
xdotool type x
check_screen 0002 "the main menu"

step "a QSO typed, with an accented place, and stored"
xdotool type i
sleep 0.5
# xdotool types "à" by binding it to a spare key for the moment: slowly.
for answer in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do type_line "$answer"; done
n=$(settled_shot)
grep -q "Vuoi memorizzare" "$work/run/shots/$n.txt" || fail "the QSO's question is not on screen $n"
grep -q "^ Città" "$work/run/shots/$n.txt" || fail "the typed Città did not reach the program: $(cat "$work/run/shots/$n.txt")"
check_screen "$n" "the QSO typed"
xdotool type s
sleep 0.5
xdotool type n
n=$(settled_shot)
check_screen "$n" "the menu after the QSO"
printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Citt\x85 prova \r\n' | cmp -s - "$work/run/log3" ||
    fail "log3 is not the record typed: $(od -c "$work/run/log3" | head -5)"

step "the search finds it"
xdotool type r
sleep 0.5
type_line ALFA
n=$(settled_shot)
grep -q "Città" "$work/run/shots/$n.txt" || fail "the search did not show the QSO: $(cat "$work/run/shots/$n.txt")"
check_screen "$n" "the QSO found"

step "leaving gives the terminal back"
for _ in 1 2 3; do
    grep -qF "(F)andoria:" "$work/run/shots/$(settled_shot).txt" && break
    xdotool type x
done
xdotool type u
for _ in $(seq 1 20); do
    [ -s "$work/run/status" ] && break
    xdotool type x
    sleep 0.5
done
[ "$(cat "$work/run/status" 2>/dev/null)" = 0 ] || fail "karven did not end with status 0 in mlterm"
cmp -s "$work/run/stty.before" "$work/run/stty.after" || fail "the terminal settings were not given back"
# The main screen back: no image left, mlterm's white but for the cursor.
sleep 0.5
import -window root "$work/after.png"
left=$(convert "$work/after.png" -crop 640x480+0+0 +repage -fuzz 1% -fill black +opaque white -fill white -opaque white \
    -format '%[fx:int(w*h*(1-mean))]' info:)
[ "$left" -lt 400 ] || fail "after the end, $left pixels of the image are still shown"
echo "   after the end: $left pixels not white (the cursor)"
touch "$work/run/seen"
for _ in $(seq 1 50); do kill -0 "$term_pid" 2>/dev/null || break; sleep 0.1; done
term_pid=

step "auto: mlterm is a sixel terminal"
start_mlterm --terminal
touch "$work/run/seen"
check_screen 0001 "the title screen in auto"
xdotool type x
check_screen 0002 "the main menu in auto"
leave
grep -q "the terminal shows text" "$work/run/stderr" && fail "auto showed text: $(cat "$work/run/stderr")"
passed
