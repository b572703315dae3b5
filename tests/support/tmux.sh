# Sourced by the test scripts that run karven in tmux. After the caller
# has checked its arguments, start_tmux_test KARVEN NAME sets karven (the
# program's full path), work (a fresh folder) and sock (a private tmux
# socket, so tests running side by side never meet), and installs the
# cleanup that stops the tmux server by its process id (server_pid, set by
# the caller once the first session is up) and removes the folder.
# tm runs tmux on that socket; screen PANE gives what the pane shows.
start_tmux_test() {
    karven=$(realpath "$1")
    work=$(mktemp -d "${TMPDIR:-/tmp}/karven-$2.XXXXXX")
    sock="karven-$2-$$"
    server_pid=
    trap tmux_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}
tm() { tmux -L "$sock" -f /dev/null "$@"; }
screen() { tm capture-pane -p -t "$1"; }
tmux_cleanup() {
    if [ -n "$server_pid" ]; then
        tm kill-server 2>/dev/null
        kill "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
