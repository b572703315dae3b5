#!/usr/bin/env bash
# The window front end for real: karven in its SDL window on a virtual X
# server (Xvfb), keys typed into the window with xdotool, the sound recorded
# by SDL's disk audio driver, and what the window shows read back from the
# server's framebuffer.
#
#   tests/window/run.sh PATH/TO/karven
#
# Needs Xvfb, xdotool and python3. Exits 0 when every check passes.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/test_script.sh"
test_script window "$@"
source "$here/../support/xvfb.sh"

START_TUNE="300:50 400:100 300:50 200:65 300:50 100:250 300:75"  # 400,400 and 200,200 sound as one tone
CLOSING_TUNE="300:50 200:150 80:270 60:375 40:575 20:575"

app_pid=
app_dir=
wm_pid=

show_failure() {
    if [ -n "$app_dir" ]; then
        echo "   karven's standard error:"
        sed 's/^/   | /' "$app_dir/stderr" 2>/dev/null
        echo "   screens written: $(cd "$app_dir/shots" 2>/dev/null && ls ./*.png 2>/dev/null | tr '\n' ' ')"
    fi
}

needs Xvfb xdotool xprop python3 timeout openbox

# --- no display: the graphics library's error and status 255 -------------
step "without a display"
mkdir "$work/nodisplay"
(cd "$work/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$karven" >stdout 2>stderr)
status=$?
[ "$status" -eq 255 ] || fail "without a display karven exited with status $status, not 255"
printf "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" | cmp -s - "$work/nodisplay/stdout" ||
    fail "without a display standard output is not the graphics error line: $(od -c "$work/nodisplay/stdout" | head -3)"
grep -q -- "--headless" "$work/nodisplay/stderr" || fail "without a display standard error names no --headless"

# --- the virtual X server ---------------------------------------------------
step "starting Xvfb"
mkdir "$work/fb"
start_xvfb "$work" -fbdir "$work/fb"
framebuffer="$work/fb/Xvfb_screen0"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# --- helpers ------------------------------------------------------------------
# start_karven NAME ARGS...: karven in a fresh folder $work/NAME, in the background.
start_karven() {
    app_dir="$work/$1"
    shift
    mkdir -p "$app_dir"
    # In a sanitizer build: the display's own libraries (D-Bus, GL) keep some
    # memory to the end, which is none of the program's leaks.
    background app_pid env -C "$app_dir" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$app_dir/audio.raw" \
        ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
        timeout 120 "$karven" --screens "$app_dir/shots" --clock "1991-12-01 10:40:00" "$@" \
        >"$app_dir/stdout" 2>"$app_dir/stderr"
}

# find_window: sets wid, win_x, win_y, win_w, win_h; gives the window the keyboard.
find_window() {
    wid=$(window_named 20 --onlyvisible --name '^KAR-VEN$')
    if [ -z "$wid" ]; then
        local w names=""
        for w in $(xdotool search --name '.' 2>/dev/null); do
            names+=" [$w: $(xdotool getwindowname "$w" 2>/dev/null); $(xwininfo -id "$w" 2>/dev/null | grep -o 'Map State: .*')]"
        done
        fail "no visible window titled KAR-VEN within 20 s; the display's windows:${names:- none}"
    fi
    eval "$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=\([0-9]*\)$/win_\1=\2/p')"
    win_x=$win_X win_y=$win_Y win_w=$win_WIDTH win_h=$win_HEIGHT
    timeout 10 xdotool windowfocus --sync "$wid" || fail "the window did not take the keyboard focus"
    timeout 10 xdotool mousemove 0 0 || fail "xdotool could not move the pointer"  # off the window: no cursor in the picture
}

# wait_screen N: until karven has written screen N (it is about to take a key).
wait_screen() {
    local png
    png=$(printf '%s/shots/%04d.png' "$app_dir" "$1")
    for _ in $(seq 200); do
        [ -s "$png" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || fail "karven ended before screen $1"
        sleep 0.1
    done
    fail "karven did not reach screen $1 within 20 s"
}

# window_shows N: the window shows screen N, pixel for pixel (given time to present).
window_shows() {
    local png last
    png=$(printf '%s/shots/%04d.png' "$app_dir" "$1")
    for _ in $(seq 20); do
        last=$(python3 "$here/window_shows.py" "$framebuffer" "$png" "$win_x" "$win_y" 1 2>&1) && return 0
        sleep 0.25
    done
    fail "the window does not show screen $1: $last"
}

# close_window: asks the window to close, as its close button does.
close_window() {
    local out
    out=$(timeout 10 python3 "$here/close_window.py" "$DISPLAY" "$wid" 2>&1) ||
        fail "could not ask the window $wid to close: ${out:-no answer in 10 s}"
}

# wait_exit SECONDS: sets status to karven's exit status.
wait_exit() {
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "karven did not end within $1 s"
    wait "$app_pid"
    status=$?
    app_pid=
}

# title_is TEXT: the window's title becomes TEXT within 5 s; sets title.
title_is() {
    for _ in $(seq 50); do
        title=$(LC_ALL=C.UTF-8 xdotool getwindowname "$wid" 2>/dev/null)
        [ "$title" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

typed() { LC_ALL=C.UTF-8 timeout 10 xdotool type --delay 60 "$1" || fail "xdotool could not type $1"; }
pressed() { timeout 10 xdotool key --delay 60 "$@" || fail "xdotool could not press $*"; }

# --- a whole session: title, start tune, main menu, farewell, closing tune ---
step "a session in the window"
start_karven session
find_window
[ "$win_w" -eq 640 ] && [ "$win_h" -eq 480 ] ||
    fail "the window is ${win_w}x${win_h}; on a 1024x768 desktop the largest whole scale is 1 (640x480)"
wait_screen 1
window_shows 1
typed x             # any key ends the title screen; the start tune plays
wait_screen 2
window_shows 2      # the main menu
# Keys the menu does not know draw it again, one screen each: F1 is two
# codes (0, then 59), Ctrl-C 3, Enter 13, keypad Enter 13, z, and é (code
# page 437: 130). A key delivered twice or lost changes the count.
pressed F1
typed z
pressed ctrl+c Return KP_Enter
typed é
wait_screen 9
window_shows 9
typed U             # upper case leaves too: the farewell animation runs until a key
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "karven ended before a key stopped the farewell animation"
typed x
# The closing tune plays for 2 s over the farewell screen as the animation
# left it, which is the screen written at exit; keep what the window shows.
sleep 0.6
cp "$framebuffer" "$app_dir/closing.xwd"
wait_exit 20
[ "$status" -eq 0 ] || fail "the session ended with status $status, not 0"
[ -s "$app_dir/shots/0010.png" ] && [ -e "$app_dir/shots/0010.txt" ] || fail "no screen written at exit (0010)"
shown=$(python3 "$here/window_shows.py" "$app_dir/closing.xwd" "$app_dir/shots/0010.png" "$win_x" "$win_y" 1 2>&1) ||
    fail "during the closing tune the window did not show the farewell screen (background colour 5): $shown"
[ -e "$app_dir/shots/0011.png" ] && fail "more screens than keys taken: a key was delivered twice"
for n in 0001 0002 0009; do [ -e "$app_dir/shots/$n.txt" ] || fail "no console text $n.txt"; done

step "the sound of the session"
[ -s "$app_dir/audio.raw" ] || fail "SDL's disk audio driver wrote no sound"
python3 "$here/audio_tones.py" "$app_dir/audio.raw" --tune "$START_TUNE" --tune "$CLOSING_TUNE" --tolerance-ms 2 ||
    fail "the recorded sound does not carry the start and closing tunes"

# --- closing the window ends the program at once, status 0 ------------------
step "closing the window during the farewell animation"
start_karven closing --mute
find_window
wait_screen 1
typed x
wait_screen 2
typed u
sleep 1
closed_at=$(date +%s%N)
close_window
wait_exit 10
took_ms=$((($(date +%s%N) - closed_at) / 1000000))
[ "$status" -eq 0 ] || fail "closing the window ended karven with status $status, not 0"
# The closing tune alone lasts 2 s.
[ "$took_ms" -lt 1500 ] || fail "karven took $took_ms ms to end after the window was closed"
[ -s "$app_dir/audio.raw" ] && fail "with --mute karven still played sound"

# --- a scale larger than the desktop: the largest that fits, and said -------
step "--scale 3 on a 1024x768 desktop"
start_karven scaled --mute --scale 3
find_window
[ "$win_w" -eq 640 ] && [ "$win_h" -eq 480 ] || fail "with --scale 3 the window is ${win_w}x${win_h}, not 640x480"
grep -q -- "--scale 3 does not fit the 1024x768 desktop; using --scale 1" "$app_dir/stderr" ||
    fail "standard error does not say the scale was lowered"
close_window
wait_exit 10
[ "$status" -eq 0 ] || fail "closing the scaled window ended karven with status $status, not 0"

# --- status 1: the message stays on show until a key ------------------------
step "a data file that cannot be opened: the message stays until a key"
start_karven nolog --mute
find_window
wait_screen 1
typed x
wait_screen 2
typed r             # search the log: there is no log3
wait_screen 3       # the screen written at exit
sleep 1.5
kill -0 "$app_pid" 2>/dev/null || fail "the window closed with the error message (status 1) before a key"
grep -q "impossibilità di aprire il file" "$app_dir/shots/0003.txt" || fail "no error message on the last screen"
window_shows 3
typed x
wait_exit 10
[ "$status" -eq 1 ] || fail "after the error message karven ended with status $status, not 1"

# --- under a window manager: the window destroyed from outside --------------
step "openbox: the window destroyed from outside is a close"
# Up when it has named the desktops (a window manager's property). On a
# loaded machine openbox has been seen to give up on the display at once:
# it is started again, three times at most.
for _ in 1 2 3; do
    background wm_pid openbox >>"$work/openbox.log" 2>&1
    for _ in $(seq 100); do
        timeout 2 xdotool get_num_desktops >/dev/null 2>&1 && break 2
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop_process "$wm_pid"
done
timeout 2 xdotool get_num_desktops >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"
start_karven destroyed --mute
find_window
wait_screen 1
typed x
wait_screen 2
typed i             # a QSO stored just before: it must be in log3
wait_screen 3
for answer in IK2ABC 01/12/91 10:40 14.195 SSB 59 Milano prova; do
    typed "$answer"
    pressed Return
done
typed s             # store; the tune plays, then the QSL question waits
wait_screen 12
timeout 10 xdotool windowclose "$wid" || fail "xdotool could not destroy the window"
wait_exit 10
[ "$status" -eq 0 ] || fail "a window destroyed from outside ended karven with status $status, not 0"
grep -q "X Error" "$app_dir/stderr" && fail "a window destroyed from outside drew X errors"
grep -q "IK2ABC 01/12/91 10:40 14.195000 SSB 59 Milano prova" "$app_dir/log3" ||
    fail "the QSO stored before the window was destroyed is not in log3: $(cat "$app_dir/log3" 2>/dev/null)"
stop_process "$wm_pid"
wm_pid=
# --- a failed print is said in the title until a print goes through ---------
step "a failed print in the window's title"
mkdir -p "$work/printing"
printf ' P00001 06 123456 Roma n1 \r\n P00002 06 123456 Roma n2 \r\n' >"$work/printing/telefon2"
# The command fails the first time, then prints.
start_karven printing --mute --printer '|if [ -e failed_once ]; then cat >printed; else touch failed_once; cat >/dev/null; exit 1; fi'
find_window
wait_screen 1
typed x; wait_screen 2   # the main menu
typed t; wait_screen 3   # the phone book's title
typed x; wait_screen 4   # its menu
typed r; wait_screen 5   # the search: an empty key shows every card
pressed Return; wait_screen 6
typed x; wait_screen 7   # "Vuoi stampare il dato ?"
typed s; wait_screen 8   # "Please turn off your printer"
typed x; wait_screen 9   # the first card printed: the command failed
title_is "KAR-VEN — stampa non riuscita: |if [ -e failed_once ]; then cat >printed; else touch failed_once; cat >/dev/null; exit 1; fi: the command exited with status 1 (kept in prn)" ||
    fail "after a failed print the window's title is \"$title\""
window_shows 9           # the screen itself as drawn
typed x; wait_screen 10  # the second card
typed x; wait_screen 11
typed s; wait_screen 12
typed x; wait_screen 13  # printed
title_is "KAR-VEN" || fail "after a print that went through the window's title is \"$title\""
window_shows 13
typed x; wait_screen 14  # the phone book's menu
typed u; wait_screen 15  # the main menu
typed u
sleep 0.5
typed x
wait_exit 20
[ "$status" -eq 0 ] || fail "the printing session ended with status $status, not 0"
[ -s "$app_dir/prn" ] && [ -s "$app_dir/printed" ] || fail "the failed job is not in prn or the second not printed"
grep -q "P00001" "$app_dir/prn" && grep -q "P00002" "$app_dir/printed" || fail "the jobs went to the wrong places"

# --- another program holds log3: the title says so; SIGTERM says what waits --
step "a held log in the window's title, and SIGTERM while a record waits for it"
mkdir -p "$work/held"
background holder_pid env -C "$work/held" flock -x log3 sleep 120
for _ in $(seq 100); do
    [ -e "$work/held/log3" ] && ! flock -n "$work/held/log3" true && break
    sleep 0.1
done
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_karven held --mute --wsjtx "$port"
find_window
wait_screen 1
typed x
wait_screen 2
typed i
wait_screen 3
for answer in IK2ABC 01/12/91 10:40 14.195 SSB 59 Milano prova; do
    typed "$answer"
    pressed Return
done
typed s
title_is "KAR-VEN — waiting for log3, held by process $holder_pid (flock); the record is stored as soon as it is free" ||
    fail "while the record waits for the lock the window's title is \"$title\""
# A QSO announced meanwhile (message 12, its ADIF text) waits for the lock too.
python3 - "$port" <<'EOF_DATAGRAM'
import socket, struct, sys
def utf8(text):
    b = text.encode()
    return struct.pack(">I", len(b)) + b
adif = "<call:5>K1ABC<qso_date:8>20261225<time_on:6>203115<freq:9>14.075500<mode:3>FT8<eor>"
datagram = struct.pack(">III", 0xadbccbda, 3, 12) + utf8("WSJT-X") + utf8(adif)
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(datagram, ("127.0.0.1", int(sys.argv[1])))
EOF_DATAGRAM
for _ in $(seq 100); do
    grep -q "log3 is held by process $holder_pid (flock); the QSOs wait for it" "$app_dir/stderr" && break
    sleep 0.1
done
kill -TERM "$app_pid"
wait_exit 10
[ "$status" -eq 143 ] || fail "SIGTERM while a record waited ended karven with status $status, not 143"
grep -qF "this record was not stored, type it again: IK2ABC 01/12/91 10:40 14.195000 SSB 59 Milano prova" \
    "$app_dir/stderr" || fail "the record that waited is not said on standard error"
grep -qF "K1ABC 25/12/26 20:31 14.075500 FT8" "$app_dir/stderr" || fail "the QSO that waited is not said on standard error"
[ -s "$app_dir/log3" ] && fail "log3 was written while another program held it"
stop_process "$holder_pid"

# --- a QSO stored from JS8Call said in the title a few seconds; the rig down --
step "a QSO stored while the program runs in the window's title, and why Frequenza: took nothing"
free_port() { python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_'"$1"'); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port DGRAM)
rig_port=$(free_port STREAM)  # closed: no rig server there
start_karven digital --mute --wsjtx "$port" --rig "127.0.0.1:$rig_port"
find_window
wait_screen 1
typed x
wait_screen 2
# JS8Call's LOG.QSO as its UDP Server API sends it.
python3 - "$port" <<'EOF_DATAGRAM'
import json, socket, sys
record = ("<call:5>K1ABC <gridsquare:4>FN42 <mode:4>MFSK <submode:3>JS8 <qso_date:8>20270103 <time_on:6>150940 "
          "<band:3>20m <freq:9>14.079500")
message = {"params": {"CALL": "K1ABC", "FREQ": 14079500, "_ID": -1}, "type": "LOG.QSO", "value": record}
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(json.dumps(message).encode(), ("127.0.0.1", int(sys.argv[1])))
EOF_DATAGRAM
title_is "KAR-VEN — QSO stored: K1ABC 20m" || fail "while a QSO is stored the window's title is \"$title\""
xprop -id "$wid" _NET_WM_NAME | grep -qF '"KAR-VEN — QSO stored: K1ABC 20m"' ||
    fail "xprop reads another title: $(xprop -id "$wid" _NET_WM_NAME)"
grep -q "K1ABC 03/01/27 15:09 14.079500 JS8" "$app_dir/log3" || fail "the QSO is not in log3: $(cat "$app_dir/log3")"
# A few seconds later it is gone by itself.
title_is "KAR-VEN" || title_is "KAR-VEN" || fail "seconds after the QSO the window's title is \"$title\""
typed i
wait_screen 3
for answer in IK2ABC 01/12/91 10:40; do
    typed "$answer"
    pressed Return
done
pressed Return  # an empty "Frequenza:": the rig is asked, and cannot be reached
rig_down="KAR-VEN — rig 127.0.0.1:$rig_port: cannot reach the rig server: Connection refused"
title_is "$rig_down" || fail "after an empty Frequenza: with the rig down the window's title is \"$title\""
for answer in 14.195 SSB 59 Milano prova; do
    typed "$answer"
    pressed Return
done
typed n
wait_screen 4  # the main menu again
typed u
sleep 0.5
typed x
wait_exit 20
[ "$status" -eq 0 ] || fail "the session with --wsjtx and --rig ended with status $status, not 0"

passed
