#!/usr/bin/env bash
# karven --terminal (auto) in a real xterm that shows sixels (-ti vt340),
# on a virtual X server: the terminal is asked what it can do, the screen
# comes as a sixel image, and what xterm shows (a screenshot of the X
# server) is the --screens PNG of the same moment.
#
#   tests/terminal/xterm.sh PATH/TO/karven
# With KARVEN_KEEP_SHOTS=DIR the screenshots are kept in DIR.
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script xterm "$@"
source "$(dirname "$0")/../support/x_terminal.sh"
start_x_terminal_test xterm
needs Xvfb xterm import compare xdotool

# Room for an xterm larger than the 1280x960 of a scale-2 image.
start_xvfb "$work" -screen 0 1600x1200x24

# Top-left of the root window, no borders: the image's pixel (x, y) is the
# screen's pixel (x, y).
start_xterm() {
    local geometry=$1
    shift
    rm -rf "$work/run"
    mkdir "$work/run"
    background term_pid xterm -ti vt340 -geometry "$geometry+0+0" -bw 0 -b 0 -xrm 'XTerm*numColorRegisters: 256' \
          -e sh -c "cd '$work/run' && exec '$karven' --terminal --mute --screens shots $* 2>stderr; "
}
start_xterm 120x45 --scale 1

step "the title screen, detected as a sixel terminal"
check_screen 0001 "the title screen"
step "a key: the main menu"
xdotool mousemove 300 300
xdotool type x
check_screen 0002 "the main menu"
step "leaving"
leave

# xterm shows sixel images of at most 1000x1000 pixels (its maxGraphicSize)
# and drops larger ones whole: asked, it says so, and in a window that
# would take a scale-2 image (1380x1040 pixels) the image is at scale 1.
step "a window larger than xterm's largest image"
start_xterm 230x80
check_screen 0001 "the title screen at scale 1 in a large window"
xdotool mousemove 10 10 mousemove 300 300
xdotool type x
sleep 1
leave
# A window smaller than the image (480x364 pixels): text, said at the end.
step "a window smaller than the image"
start_xterm 80x28
wait_shot 0001 "the title screen in a small window"
# the pointer into the new window, which then has the keys
xdotool mousemove 600 600 mousemove 200 200
xdotool type x
sleep 1
leave
grep -q "the terminal shows text: the window (480x364 pixels) is too small for the 640x480 image" "$work/run/stderr" ||
    fail "the small window was not said: $(cat "$work/run/stderr")"
passed
