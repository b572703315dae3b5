# Sourced by the test scripts that run karven in a terminal on a virtual X
# server, after test_script.sh (it sources xvfb.sh). start_x_terminal_test
# NAME sets term_name (the terminal's name, for the messages); the caller
# starts its terminal with `background term_pid ...` and empties term_pid
# when it is gone.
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
    term_name=$1
    shots="$work/run/shots" shown="$work/shown.png"
    term_pid=
}
