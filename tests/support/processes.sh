# Sourced (through test_script.sh) by every test script: each process it
# starts in the background is recorded as it starts, with what stops it,
# and the script's end stops every one still recorded, newest first,
# whether the script passed or failed.
#
# background VAR COMMAND [ARG...]  COMMAND in the background in a session
#     and process group of its own (setsid: the process is the group's
#     leader, its id the group's); VAR is set to that id. Redirections go
#     after the call as for any command; `env -C DIR` starts it in DIR.
#     The group is what is stopped: a program with helpers of its own
#     (WSJT-X and its decoder, timeout and its program) goes whole.
# adopt PID  a process the script did not start itself but must stop (a
#     server that puts itself in the background and says its id: tmux's,
#     sshd's pid file): stopped by its id alone.
# stop_process PID  SIGTERM to it (its group), up to 5 s for every process
#     of it to end, then SIGKILL; it is no longer recorded.
# stop_processes  every one still recorded, newest first.
# process_ended PID  succeeds when PID runs no longer: gone, or a zombie
#     its parent has not waited for yet (kill -0 still reaches those).
#
# A record keeps the process's start time as well, so that an id the
# system has since given to another process is never signalled.
declare -a processes=()
declare -A process_start=() process_group=()

# The start time of PID (clock ticks since boot), empty when there is none.
process_started() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo "${20}"
}
process_ended() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}
record_process() {
    processes+=("$1")
    process_start[$1]=$(process_started "$1")
    process_group[$1]=$2
}
background() {
    local var=$1
    shift
    setsid "$@" &
    printf -v "$var" '%s' "$!"
    record_process "$!" yes
}
adopt() { record_process "$1" no; }

# The signal target of a recorded PID: the group, the process, or nothing
# when PID now names another process. A group outlives its leader while
# any of it runs, and its id is not given to another meanwhile.
process_target() {
    local now
    now=$(process_started "$1")
    if [ -n "$now" ] && [ "$now" != "${process_start[$1]}" ]; then return; fi
    if [ "${process_group[$1]}" = yes ]; then echo "-$1"; elif [ -n "$now" ]; then echo "$1"; fi
}
stop_process() {
    local pid=$1 target i
    [ -n "${process_start[$pid]+set}" ] || return 0
    target=$(process_target "$pid")
    if [ -n "$target" ] && kill -TERM -- "$target" 2>/dev/null; then
        for ((i = 0; i < 100; i++)); do
            kill -0 -- "$target" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL -- "$target" 2>/dev/null
    fi
    unset "process_start[$pid]" "process_group[$pid]"
    for i in "${!processes[@]}"; do [ "${processes[$i]}" = "$pid" ] && unset "processes[$i]"; done
    processes=("${processes[@]}")
}
stop_processes() {
    while [ ${#processes[@]} -gt 0 ]; do stop_process "${processes[-1]}"; done
}
