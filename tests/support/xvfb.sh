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
