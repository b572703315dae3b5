# Sourced by the test scripts that run karven in a terminal on a virtual X
# server (it sources xvfb.sh). After the caller has checked its arguments,
# start_x_terminal_test KARVEN NAME sets karven (the program's full path),
# work (a fresh folder) and term_name, and installs the cleanup that stops
# the terminal (term_pid, which the caller sets when it starts one and
# empties when it is gone) and the X server by their process ids and
# removes the folder. The caller has fail.
#
# For a terminal that shows images, its window at the top-left with no
# border, and the program run in $work/run with --screens shots, the
# helpers of screen_shots.sh (shots and shown are set), and:
# check_screen N WHAT   shows_shot within sixel's per-cent colours
# settled_shot          the number of the last screen once no other follows
# leave                 ends the program from the farewell, waits for the
#                       terminal to close

# sixel colours are given in per cent: within 1% of the palette's
check_screen() { shows_shot "$1" "$2" 1 1.5%; }
settled_shot() {
    local last= now
    for _ in $(seq 1 40); do
        now=$(ls "$work/run/shots" 2>/dev/null | grep -c 'png$')
        [ -n "$last" ] && [ "$now" = "$last" ] && [ "$now" -gt 0 ] && { printf '%04d' "$now"; return; }
        last=$now
        sleep 0.3
    done
    fail "the screens never settled"
}
leave() {
    xdotool type u
    sleep 1
    for _ in $(seq 1 20); do
        kill -0 "$term_pid" 2>/dev/null || break
        xdotool type x
        sleep 0.5
    done
    kill -0 "$term_pid" 2>/dev/null && fail "karven did not end in $term_name"
    term_pid=
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/screen_shots.sh"
start_x_terminal_test() {
    karven=$(realpath "$1")
    term_name=$2
    work=$(mktemp -d "${TMPDIR:-/tmp}/karven-$2.XXXXXX")
    shots="$work/run/shots" shown="$work/shown.png"
    xvfb_pid=
    term_pid=
    trap x_terminal_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}
x_terminal_cleanup() {
    [ -n "$term_pid" ] && kill "$term_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
