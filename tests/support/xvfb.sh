# Sourced by the test scripts that need an X server, after test_script.sh.
# start_xvfb WORK [XVFB_OPTION...] starts Xvfb on a display number of its
# own, recorded in xvfb_pid for the script's end to stop, and exports
# DISPLAY. Fails when no server is up within ten seconds.
#
# The number is one whose lock file (/tmp/.XN-lock) this server takes:
# tried from a random one up, the next when another server holds it. Not
# -displayfd, which takes no lock and finds a number free by its sockets
# alone: a server in a network namespace of its own (loopback_only.sh)
# finds its abstract sockets free whatever the other servers use, and
# would share a number, and the socket file of /tmp/.X11-unix, with one
# outside; a client whose first connection fails then meets the other
# server, or none.
#
# Keys never repeat by themselves: on a loaded machine a key typed by
# xdotool can stay down past the usual half-second delay, and a repeat
# would be a second key the test never typed.
# xvfb_up N: the server started last holds display N's lock and answers.
xvfb_up() {
    local holder
    read -r holder 2>/dev/null <"/tmp/.X$1-lock" || return 1
    [ "$holder" = "$xvfb_pid" ] && ! process_ended "$xvfb_pid" && xdpyinfo -display ":$1" >/dev/null 2>&1
}
start_xvfb() {
    local work=$1 display i
    shift
    command -v xdpyinfo >/dev/null || fail "xdpyinfo is not installed (x11-utils), to see Xvfb up"
    display=$((100 + RANDOM % 800))
    for _ in $(seq 20); do
        background xvfb_pid Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -ardelay 3600000 "$@" 2>"$work/xvfb.log"
        for ((i = 0; i < 100; i++)); do
            xvfb_up "$display" && break
            process_ended "$xvfb_pid" && break
            sleep 0.1
        done
        if xvfb_up "$display"; then
            DISPLAY=":$display"
            export DISPLAY
            return 0
        fi
        stop_process "$xvfb_pid"
        grep -q "already active" "$work/xvfb.log" || break
        display=$((display + 1))
    done
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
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
