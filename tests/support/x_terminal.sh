# Sourced by the test scripts that run karven in a terminal on a virtual X
# server (it sources xvfb.sh). After the caller has checked its arguments,
# start_x_terminal_test KARVEN NAME sets karven (the program's full path),
# work (a fresh folder) and term_name, and installs the cleanup that stops
# the terminal (term_pid, which the caller sets when it starts one and
# empties when it is gone) and the X server by their process ids and
# removes the folder. The caller has fail.
#
# For a terminal that shows images, its window at the top-left with no
# border, and the program run in $work/run with --screens shots:
# wait_shot N WHAT      waits for the program to write shots/N.png
# check_screen N WHAT   then takes screenshots of the X server until the
#                       window's top-left 640x480 pixels are that PNG
#                       (10 s at most); KARVEN_KEEP_SHOTS=DIR keeps both
# newest_shot           the number of the last screen once no other follows
# leave                 ends the program from the farewell, waits for the
#                       terminal to close
wait_shot() {
    for _ in $(seq 1 100); do [ -s "$work/run/shots/$1.png" ] && return 0; sleep 0.1; done
    fail "no screen $1 ($2) was written"
}
check_screen() {
    local n=$1 what=$2
    wait_shot "$n" "$what"
    # sixel colours are given in per cent: within 1% of the palette's
    local differ=
    for _ in $(seq 1 50); do
        import -window root "$work/root-$n.png" || fail "no screenshot"
        convert "$work/root-$n.png" -crop 640x480+0+0 +repage "$work/shown-$n.png"
        differ=$(compare -metric AE -fuzz 1.5% "$work/shown-$n.png" "$work/run/shots/$n.png" null: 2>&1)
        [ "$differ" = 0 ] && break
        sleep 0.2
    done
    [ -n "${KARVEN_KEEP_SHOTS:-}" ] && mkdir -p "$KARVEN_KEEP_SHOTS" && cp "$work/root-$n.png" "$work/run/shots/$n.png" "$KARVEN_KEEP_SHOTS/"
    [ "$differ" = 0 ] || fail "$term_name shows $what with $differ pixels unlike the screen"
}
newest_shot() {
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
start_x_terminal_test() {
    karven=$(realpath "$1")
    term_name=$2
    work=$(mktemp -d "${TMPDIR:-/tmp}/karven-$2.XXXXXX")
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
