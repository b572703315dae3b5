# Sourced first by every script that runs the program in real terminals,
# in its window or beside other programs (tests/terminal/, tests/window/,
# tests/wsjtx/, bench/slow_link_figures.sh): what each of them has.
#
# test_script WHAT "$@"  the script's one argument is the program (status 2
#     and the usage otherwise); sets karven (its full path) and work (a
#     fresh folder), and installs the end: every process still recorded
#     (processes.sh, sourced here) stopped, newest first, then the folder
#     removed. INT, TERM and HUP end the script as a failure, the end
#     included.
# step TEXT  says which step begins. With KARVEN_FAIL_AT_STEP=N the Nth
#     step fails instead, so that a failure can be had at a chosen moment
#     (tests/CMakeLists.txt checks that a failed run leaves nothing running).
# fail TEXT  "WHAT test FAILED: TEXT" on standard error, then the caller's
#     show_failure if it has one (what its terminals showed), status 1.
# needs TOOL...  fails for the first one that is not installed.
# passed  "WHAT test passed", status 0.
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

test_what=
steps_begun=0

test_script() {
    test_what=$1
    shift
    if [ $# -ne 1 ]; then
        echo "usage: $0 PATH/TO/karven" >&2
        exit 2
    fi
    karven=$(realpath "$1")
    work=$(mktemp -d "${TMPDIR:-/tmp}/karven-$(basename "$0" .sh).XXXXXX") || exit 1
    trap test_script_end EXIT
    trap 'exit 1' INT TERM HUP
    [ -x "$karven" ] || fail "no program at $karven"
}
test_script_end() {
    stop_processes
    [ -n "${work:-}" ] && rm -rf "$work"
}

step() {
    steps_begun=$((steps_begun + 1))
    [ "${KARVEN_FAIL_AT_STEP:-}" = "$steps_begun" ] && fail "made to fail at step $steps_begun ($*)"
    echo "-- $*"
}
fail() {
    echo "$test_what test FAILED: $*" >&2
    # A failure while showing ends at once.
    if [ -z "${failing:-}" ] && declare -F show_failure >/dev/null; then
        failing=yes
        show_failure >&2
    fi
    exit 1
}
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || fail "$tool is not installed"
    done
}
passed() {
    echo "$test_what test passed"
    exit 0
}
