# Sourced by the test scripts that run karven in tmux, after test_script.sh.
# A private tmux socket named after the script and its process id, so that
# tests running side by side never meet. tm runs tmux on that socket;
# tm_new ARG... starts a detached session (tmux new-session -d ARG...),
# and with the first one, the server, whose process id (server_pid) is
# recorded so that the script's end stops it. screen PANE gives what the
# pane shows.
sock="karven-$(basename "$0" .sh)-$$"
server_pid=
tm() { tmux -L "$sock" -f /dev/null "$@"; }
tm_new() {
    tm new-session -d "$@" || return 1
    [ -n "$server_pid" ] && return 0
    server_pid=$(tm display-message -p '#{pid}')
    adopt "$server_pid"
}
screen() { tm capture-pane -p -t "$1"; }
