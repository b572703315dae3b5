# Sourced by the scripts that reach karven over SSH, after test_script.sh.
# start_sshd DIR starts
# an sshd of its own on 127.0.0.1 and a free port, with a host key and a
# user key made in DIR and no system configuration, PAM or banner in the
# way (as root, or as any user, who can then log in only as themselves;
# sshd run so gives a pty only where /dev/pts hands them out in the tty
# group).
# The listener runs in a process group of its own, sshd_pid, recorded for
# the script's end to stop; stop_sshd stops it before. ssh_to RATE [LOG] prints the client's command line up to the remote
# command: no ~/.ssh or /etc/ssh either, and a ProxyCommand that carries
# the bytes both ways at RATE bytes a second (tests/support/paced_link.py,
# which with LOG notes what reaches the client). LANG and LC_* go along, and the
# sanitizers' settings, so that a sanitized build is run over SSH as here.
# Calls the caller's fail when sshd does not come up.
sshd_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
start_sshd() {
    ssh_dir=$1/ssh
    mkdir -p "$ssh_dir"
    chmod 700 "$ssh_dir"
    ssh-keygen -q -t ed25519 -N '' -C host -f "$ssh_dir/host_key" || fail "ssh-keygen failed"
    ssh-keygen -q -t ed25519 -N '' -C user -f "$ssh_dir/user_key" || fail "ssh-keygen failed"
    cp "$ssh_dir/user_key.pub" "$ssh_dir/authorized_keys"
    # sshd started as root wants its privilege separation folder.
    [ "$(id -u)" = 0 ] && mkdir -p /run/sshd
    cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $ssh_dir/sshd.pid
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
PrintLastLog no
AcceptEnv LANG LC_* ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
EOF
    local try
    for try in 1 2 3 4 5; do
        ssh_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        : >"$ssh_dir/sshd.log"
        rm -f "$ssh_dir/sshd.pid"
        background sshd_pid "$(command -v sshd || echo /usr/sbin/sshd)" -D -e -f "$ssh_dir/sshd_config" \
            -p "$ssh_port" 2>"$ssh_dir/sshd.log"
        for _ in $(seq 100); do
            [ -s "$ssh_dir/sshd.pid" ] && grep -q "Server listening" "$ssh_dir/sshd.log" && break 2
            kill -0 "$sshd_pid" 2>/dev/null || break
            sleep 0.05
        done
        stop_sshd
        grep -q "in use" "$ssh_dir/sshd.log" || break  # another port only when this one was taken
    done
    [ -n "$sshd_pid" ] || fail "sshd did not start: $(cat "$ssh_dir/sshd.log")"
    echo "[127.0.0.1]:$ssh_port $(cut -d' ' -f1,2 "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"
}
ssh_to() {
    local log=${2:+--log $2}
    printf '%s' "ssh -F /dev/null -i $ssh_dir/user_key -o IdentitiesOnly=yes -o BatchMode=yes" \
        " -o UserKnownHostsFile=$ssh_dir/known_hosts -o StrictHostKeyChecking=yes -o LogLevel=ERROR" \
        " -o SendEnv=LANG -o SendEnv=LC_* -o SendEnv=ASAN_OPTIONS -o SendEnv=LSAN_OPTIONS" \
        " -o SendEnv=UBSAN_OPTIONS -p $ssh_port" \
        " -o ProxyCommand='python3 $sshd_support/paced_link.py $log $1 %h %p' $(id -un)@127.0.0.1"
}
stop_sshd() {
    [ -n "${sshd_pid:-}" ] && stop_process "$sshd_pid"
    sshd_pid=
}
