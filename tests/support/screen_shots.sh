# Sourced by the test scripts that compare what a terminal on the virtual
# X server shows with the program's own --screens PNGs. The caller sets
# shots (the folder karven writes them to) and shown (a file to keep the
# last screenshot in), and has fail.
#
# wait_shot N WHAT: waits (10 s) for shots/N.png, which the program writes
#   when it is about to take a key.
# newest_shot: the number (0001 ...) of the newest screen written.
# wait_text TEXT: waits (10 s) for the newest screen's text (N.txt, the
#   console's cells) to hold TEXT, and leaves its number in shot.
# wait_next BEFORE: waits (10 s) for a screen newer than BEFORE, then half a
#   second for the program to settle, and leaves the newest's number in shot.
# shows_shot N WHAT [SCALE [FUZZ]]: screenshots of the root window until the
#   image at its top-left corner is screen N enlarged SCALE times (1 unless
#   given), within compare's -fuzz FUZZ (exact unless given); 10 s at most.
#   With KARVEN_KEEP_SHOTS=DIR the last screenshot and the screen go there.
wait_shot() {
    for _ in $(seq 1 100); do [ -s "$shots/$1.png" ] && return 0; sleep 0.1; done
    fail "no screen $1 ($2) was written"
}
newest_shot() {
    local last
    last=$(cd "$shots" 2>/dev/null && ls ./*.png 2>/dev/null | tail -n 1)
    last=${last#./}
    echo "${last%.png}"
}
wait_text() {
    for _ in $(seq 1 100); do
        shot=$(newest_shot)
        [ -n "$shot" ] && grep -qF -- "$1" "$shots/$shot.txt" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the program never showed \"$1\" (its newest screen: $(newest_shot))"
}
wait_next() {
    for _ in $(seq 1 100); do [ "$(newest_shot)" != "$1" ] && break; sleep 0.1; done
    sleep 0.5
    shot=$(newest_shot)
    [ "$shot" != "$1" ] || fail "no screen came after screen $1"
}
shows_shot() {
    local n=$1 what=$2 scale=${3:-1} fuzz=${4:-0} differ=
    wait_shot "$n" "$what"
    local w=$((640 * scale)) h=$((480 * scale))
    convert "$shots/$n.png" -scale "$((100 * scale))%" "$shown.screen.png" || fail "screen $n cannot be read"
    for _ in $(seq 1 50); do
        import -window root "$shown" || fail "no screenshot"
        convert "$shown" -crop "${w}x${h}+0+0" +repage "$shown.crop.png" || fail "no screenshot to crop"
        differ=$(compare -metric AE -fuzz "$fuzz" "$shown.crop.png" "$shown.screen.png" null: 2>&1)
        [ "$differ" = 0 ] && break
        sleep 0.2
    done
    if [ -n "${KARVEN_KEEP_SHOTS:-}" ]; then
        mkdir -p "$KARVEN_KEEP_SHOTS"
        cp "$shown" "$KARVEN_KEEP_SHOTS/shown-$n.png"
        cp "$shots/$n.png" "$KARVEN_KEEP_SHOTS/"
    fi
    [ "$differ" = 0 ] || fail "the terminal shows $what with $differ pixels unlike screen $n"
}
