# Sourced by the test scripts that read what an xterm shows. The xterm is
# started with "${xterm_dump_keys[@]}" among its options, so that F12 makes
# it write its screen as HTML (dump-html) into its current folder: that
# folder is the caller's $dump. wait_shown TEXT... presses F12 (xdotool, on
# the xterm under the mouse) until a dump holds every TEXT, and leaves the
# screen as text in $shown; it calls the caller's fail when none does in
# time. read_dump FILE gives one dump as text.
xterm_dump_keys=(-xrm 'XTerm*VT100.translations: #override <Key>F12: dump-html()')
shown=

# xterm's dump as text: its line-drawing cells are kept as the DEC
# special graphics characters less 0x5f; shown as the box lines they are.
read_dump() {
    python3 - "$1" <<'PY'
import html, re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace", newline="").read()
pre = re.search(r"<pre[^>]*>(.*)</pre>", text, re.S).group(1)
pre = html.unescape(re.sub(r"<[^>]*>", "", pre)).replace("\u00a0", " ")
dec = {"j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼", "q": "─", "t": "├", "u": "┤", "v": "┴", "w": "┬", "x": "│"}
print("".join(dec.get(chr(ord(c) + 0x5f), c) if 0 < ord(c) < 0x20 and c != "\n" else c for c in pre))
PY
}

# Waits until one dump of the xterm's screen holds every TEXT given, for
# about $shown_seconds seconds (15 unless set).
wait_shown() {
    local until=$((SECONDS + ${shown_seconds:-15})) f text
    while [ "$SECONDS" -le "$until" ]; do
        rm -f "$dump"/xterm.*
        xdotool key F12
        for _ in $(seq 1 20); do
            f=$(ls "$dump"/xterm.* 2>/dev/null | head -n 1)
            # a dump still being written has no end yet
            [ -n "$f" ] && grep -q '</pre>' "$f" && break
            f=
            sleep 0.05
        done
        if [ -n "$f" ] && shown=$(read_dump "$f"); then
            for text in "$@"; do grep -qF -- "$text" <<<"$shown" || continue 2; done
            return 0
        fi
        sleep 0.1
    done
    for text in "$@"; do grep -qF -- "$text" <<<"$shown" || fail "xterm never showed \"$text\""; done
    fail "xterm never showed all of: $*"
}
