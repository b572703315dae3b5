# Sourced by the test scripts that run a program of others which may reach
# the network by itself (WSJT-X: spotting, update checks; JTDX and JS8Call
# alike), before test_script.sh and before anything is started:
#
#     source "$here/../support/loopback_only.sh"
#     loopback_only "$0" "$@"
#
# loopback_only runs the script again, from its start, in a network
# namespace of its own that holds only the loopback, up (unshare --net, as
# root; as another user in a user namespace of its own too): every process
# the script starts (the X server, the program, the listener) is in it
# from its first start, and whatever it sends can reach only 127.0.0.0/8
# and ::1 of that namespace. In the namespace, loopback_only checks that it
# holds nothing but the loopback, up, and returns. The namespace has its
# own System V IPC too (unshare --ipc): the shared memory those programs
# make, and leave behind when a test kills them, dies with it, so no run
# finds another run's segment under the same key. Where no namespace can be
# made, the script is skipped with the reason (status 77), and fails
# (status 1) under CI=true, where the test must run.
loopback_only() {
    local script=$1 name
    shift
    name=$(basename "$script" .sh)
    if [ -n "${KARVEN_LOOPBACK_ONLY:-}" ]; then
        local links
        links=$(ip -o link show 2>&1 | awk -F': ' '{print $2}' | tr '\n' ' ')
        if [ "$links" != "lo " ] || ! ip -o link show lo 2>/dev/null | grep -q '[<,]UP[,>]'; then
            echo "$name FAILED: the network namespace holds other than the loopback, up: $links" >&2
            exit 1
        fi
        return 0
    fi
    local unshare=(unshare --net --ipc) reason
    [ "$(id -u)" = 0 ] || unshare=(unshare --user --map-root-user --net --ipc)
    if ! command -v ip >/dev/null; then
        reason="ip is not installed (iproute2), to bring the loopback up"
    elif ! reason=$("${unshare[@]}" true 2>&1); then
        reason="no network namespace can be made here (${unshare[*]}: $reason)"
    else
        # shellcheck disable=SC2016
        exec "${unshare[@]}" -- sh -c 'ip link set lo up && KARVEN_LOOPBACK_ONLY=1 exec bash "$@"' sh "$script" "$@"
    fi
    if [ "${CI:-}" = true ]; then
        echo "$name FAILED: $reason" >&2
        exit 1
    fi
    echo "$name SKIPPED: $reason"
    exit 77
}
