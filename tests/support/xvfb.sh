# Sourced by the test scripts that need an X server, after test_script.sh.
# start_xvfb WORK [XVFB_OPTION...] starts Xvfb on a display number it picks
# itself (-displayfd, so tests running side by side never reach for the
# same one), recorded in xvfb_pid for the script's end to stop, and
# exports DISPLAY. Fails when the server is not up within ten seconds.
# Keys never repeat by themselves: on a loaded machine a key typed by
# xdotool can stay down past the usual half-second delay, and a repeat
# would be a second key the test never typed.
start_xvfb() {
    local work=$1
    shift
    background xvfb_pid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ardelay 3600000 "$@" 3>"$work/display" 2>"$work/xvfb.log"
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# window_named SECONDS XDOTOOL_SEARCH_ARGS...: prints the first window that
# `xdotool search ARGS` finds within SECONDS, or fails (status 1). Searched
# for again and again rather than with --sync: a window that goes away
# while xdotool walks the tree (one the display libraries make and drop,
# the last program's) makes a search fail with BadWindow.
window_named() {
    local seconds=$1 found
    shift
    for _ in $(seq $((seconds * 10))); do
        found=$(timeout 5 xdotool search "$@" 2>/dev/null | head -n 1)
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
    done
    return 1
}
