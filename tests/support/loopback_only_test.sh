#!/usr/bin/env bash
# tests/support/loopback_only.sh, as the scripts that run other programs
# use it: a script run through it is in a network namespace other than the
# test's, which holds the loopback alone, up, and carries a datagram from
# 127.0.0.1 to itself; the mark of that namespace alone, outside one, is
# refused. Where no namespace can be made (an unshare that fails, first in
# PATH), the script is skipped with the reason, and fails under CI=true.
#
#   tests/support/loopback_only_test.sh PATH/TO/karven
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/test_script.sh"
test_script "loopback only" "$@"
needs unshare ip python3

cat >"$work/probe.sh" <<EOF
source '$here/loopback_only.sh'
loopback_only "\$0" "\$@"
readlink /proc/self/ns/net
ip -o link show | awk -F': ' '{print \$2}'
python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(5)
s.sendto(b"here", s.getsockname())
print(s.recv(16).decode())'
EOF
mkdir "$work/refused"
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' >"$work/refused/unshare"
chmod +x "$work/refused/unshare"
# probe [VAR=VALUE...]: the probe's status, output and error.
probe() {
    env "$@" bash "$work/probe.sh" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
}

step "in a namespace of its own: the loopback alone, up"
probe CI=
[ "$status" = 0 ] || fail "the probe ended with status $status: $err"
[ "$(head -n 1 <<<"$out")" != "$(readlink /proc/self/ns/net)" ] || fail "the probe ran in the test's own namespace"
[ "$(sed -n 2p <<<"$out")" = lo ] && [ "$(sed -n 3p <<<"$out")" = here ] ||
    fail "the namespace holds other than the loopback, or it carries nothing: $out"

step "its mark alone does not make a namespace"
probe KARVEN_LOOPBACK_ONLY=1
[ "$status" = 1 ] && grep -q "holds other than the loopback" <<<"$err" ||
    fail "outside a namespace, the mark alone gave status $status: $out $err"

step "no namespace to be had: skipped with the reason, failed under CI=true"
probe CI= PATH="$work/refused:$PATH"
[ "$status" = 77 ] && grep -q "SKIPPED: no network namespace can be made here (.*Operation not permitted)" <<<"$out" ||
    fail "without a namespace the probe gave status $status: $out $err"
probe CI=true PATH="$work/refused:$PATH"
[ "$status" = 1 ] && grep -q "FAILED: no network namespace can be made here" <<<"$err" ||
    fail "without a namespace under CI=true the probe gave status $status: $out $err"
passed
