#!/usr/bin/env bash
# karven in kitty on a virtual X server (kitty draws with OpenGL, here
# Mesa's software renderer): the screen as a kitty image, whole at first,
# then only the rectangles that change written into it. What kitty shows
# (a screenshot of the X server) must be the --screens PNG of the same
# moment pixel for pixel, at each key the program waits for, through a
# session: a QSO typed with an accented letter and stored, a search that
# finds it, help page 1, the farewell. Then the terminal is given back: no
# image on kitty's screen, the cursor shown.
#
#   tests/terminal/kitty.sh PATH/TO/karven
# Exits 77 (skipped) only when kitty cannot open its window here.
# With KARVEN_KEEP_SHOTS=DIR the screenshots are kept in DIR.
set -u

source "$(dirname "$0")/../support/test_script.sh"
test_script kitty "$@"
source "$(dirname "$0")/../support/x_terminal.sh"
start_x_terminal_test kitty
show_failure() { [ -s "$work/run/stderr" ] && sed 's/^/   | /' "$work/run/stderr"; }
needs Xvfb kitty import convert compare xdotool

start_xvfb "$work" -screen 0 1600x1200x24
# kitty's own files in the test's folder, none from the home folder.
export KITTY_CONFIG_DIRECTORY="$work/kitty-config" KITTY_CACHE_DIRECTORY="$work/kitty-cache"

# start_kitty WIDTH HEIGHT ARGS...: a kitty window of WIDTH x HEIGHT pixels
# at the top-left of the screen, its cells from the window's first pixel
# (no padding, no centring), a green block cursor that does not blink, no
# bell; karven with ARGS in the fresh folder $work/run. Once karven has
# ended the shell says its status and stays, so that what the terminal
# shows afterwards can be looked at.
start_kitty() {
    local width=$1 height=$2
    shift 2
    rm -rf "$work/run"
    mkdir "$work/run"
    background term_pid kitty --config NONE -o font_size=10 -o remember_window_size=no \
          -o initial_window_width="$width" -o initial_window_height="$height" \
          -o window_padding_width=0 -o placement_strategy=top-left -o hide_window_decorations=yes \
          -o enable_audio_bell=no -o visual_bell_duration=0 \
          -o cursor=#00ff00 -o cursor_shape=block -o cursor_blink_interval=0 \
          -o foreground=#ffffff -o background=#000000 \
          sh -c "cd '$work/run' && '$karven' --mute --screens shots $* 2>stderr; echo \$? >status; exec sleep 600" \
          >"$work/kitty.log" 2>&1
    for _ in $(seq 1 100); do
        [ -s "$shots/0001.png" ] && break
        if ! kill -0 "$term_pid" 2>/dev/null; then
            term_pid=
            echo "kitty test SKIPPED: kitty cannot open its window here: $(tail -n 3 "$work/kitty.log")"
            exit 77
        fi
        sleep 0.1
    done
    # the pointer into the window, which then has the keys
    xdotool mousemove 10 10 mousemove 300 300
}
# Types one answer and Enter. xdotool types an accented letter by binding
# it to a spare key for the moment: slowly, so that the binding is there
# before the key comes.
answer() {
    xdotool type --delay 100 "$1"
    xdotool key Return
}
# The program shows TEXT and waits for a key; kitty shows that screen.
at() {
    wait_text "$1"
    shows_shot "$shot" "$2" "${scale:-1}"
}
# After the key K, the program waits on the next screen; kitty shows it.
# For the screens drawn in graphics, with no text in the console's cells.
key_to() {
    local before
    before=$(newest_shot)
    xdotool type "$1"
    wait_next "$before"
    shows_shot "$shot" "$2" "${scale:-1}"
}
# The program has ended with status 0 and given the terminal back: what
# kitty shows is its own screen again, white text on black, with no pixel
# of the program's colours, and the cursor shown (the green block).
given_back() {
    for _ in $(seq 1 100); do [ -s "$work/run/status" ] && break; sleep 0.1; done
    [ "$(cat "$work/run/status" 2>/dev/null)" = 0 ] || fail "karven did not end with status 0 ($(cat "$work/run/status" 2>/dev/null))"
    local colours cursor
    for _ in $(seq 1 20); do
        sleep 0.3
        import -window root "$shown" || fail "no screenshot"
        # pixels whose channels differ (none of white, grey, black), and
        # pure green ones
        colours=$(convert "$shown" -crop 1280x960+0+0 +repage -colorspace HSL -channel G -separate +channel \
            -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
        cursor=$(convert "$shown" -crop 1280x960+0+0 +repage -fill black +opaque '#00ff00' -fill white -opaque '#00ff00' \
            -format '%[fx:round(mean*w*h)]' info:)
        [ "$colours" = "$cursor" ] && [ "$cursor" -ge 50 ] && return 0
    done
    [ -n "${KARVEN_KEEP_SHOTS:-}" ] && mkdir -p "$KARVEN_KEEP_SHOTS" && cp "$shown" "$KARVEN_KEEP_SHOTS/given-back.png"
    fail "after the end kitty shows $colours coloured pixels, $cursor of them the cursor's"
}
# The key that ends the farewell: the moving text is wiped from where it
# last stood, and the screen stays so while the closing tune plays (two
# seconds, muted or not). One of the screenshots taken then must be the
# screen the program ended on (the last --screens PNG, written at exit).
farewell_ends() {
    xdotool type x
    local i
    for i in $(seq 10 60); do
        [ -s "$work/run/status" ] && break
        import -window root "$work/end-$i.png"
    done
    local last
    last=$(newest_shot)
    convert "$shots/$last.png" -scale "$((100 * ${scale:-1}))%" "$work/end-screen.png"
    for f in "$work"/end-*.png; do
        [ "$f" = "$work/end-screen.png" ] && continue
        convert "$f" -crop "$((640 * ${scale:-1}))x$((480 * ${scale:-1}))+0+0" +repage "$work/end-crop.png"
        [ "$(compare -metric AE "$work/end-crop.png" "$work/end-screen.png" null: 2>&1)" = 0 ] && return 0
    done
    [ -n "${KARVEN_KEEP_SHOTS:-}" ] && mkdir -p "$KARVEN_KEEP_SHOTS" && cp "$work"/end-*.png "$shots/$last.png" "$KARVEN_KEEP_SHOTS/"
    fail "kitty never showed the screen the farewell ended on (screen $last)"
}
stop_kitty() {
    stop_process "$term_pid"
    term_pid=
}

step "--terminal=kitty: the title screen as a whole image"
start_kitty 700 560 --terminal=kitty
shows_shot 0001 "the title screen"
step "the menu"
key_to x "the main menu"
step "a QSO typed, each key a changed rectangle"
xdotool type i
at "Nome Stazione:" "the entry screen"
for a in ALFA 21/12/91 10:40 7.05 SSB 59 Città prova; do answer "$a"; done
at "Vuoi memorizzare i dati sopra digitati ? (s/n):" "the QSO typed"
xdotool type s
at "Vuoi stampare" "the question to print"
key_to n "the menu after the QSO"
printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Citt\x85 prova \r\n' | cmp -s - "$work/run/log3" ||
    fail "log3 is not the record typed: $(od -c "$work/run/log3" | head -5)"
step "the search finds it"
xdotool type r
at "Nome?" "the search's question"
answer ALFA
at "Country/Città: Città Note: prova" "the record found"
key_to x "the menu after the search"
step "help page 1"
xdotool type h
at "Premere un tasto per andare alla prossima videata" "help page 1"
xdotool type x
at "Premere un tasto per tornare alla videata principale" "help page 2"
key_to x "the menu after the help"
step "the farewell, and the terminal given back"
xdotool type u
sleep 1
farewell_ends
given_back
stop_kitty

# auto asks the terminal: kitty answers the graphics query. Made larger,
# the window takes the image at scale 2, drawn anew in its place.
step "--terminal=auto: kitty's images"
start_kitty 700 560 --terminal=auto
shows_shot 0001 "the title screen"
key_to x "the main menu"
step "the window made larger: the image at scale 2"
xdotool windowsize "$(xdotool search --pid "$term_pid" | tail -n 1)" 1400 1060
scale=2
shows_shot "$shot" "the main menu at scale 2" 2
xdotool type i
at "Nome Stazione:" "the entry screen at scale 2"
answer Città
at "Data QSO:" "a typed station name at scale 2"
stop_kitty
passed
