#!/usr/bin/env python3
"""Runs a test command and fails when a process it started outlives it.

    nothing_left.py [--fails] COMMAND [ARG...]

The wrapper becomes the subreaper of everything COMMAND starts
(PR_SET_CHILD_SUBREAPER), so that a process which left its parent (a
daemon's double fork, a new session, a terminal's shell) is still its
descendant, and not init's. When COMMAND has ended, its descendants have 5
seconds to end as well; those still there are listed on standard error and
killed by their process ids, and the run fails with status 1. Otherwise the
status is COMMAND's. With --fails, COMMAND must fail as a test fails
(status 1, not 0 or 2 for bad use): the status is then 0; a skip (77)
stays one.

SIGTERM, SIGINT and SIGHUP (ctest's time limit) are passed on to COMMAND,
whose own cleanup then runs as on any failure; the check follows.
"""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
GRACE_SECONDS = 5.0


def descendants(of):
    """The live processes under `of`, by /proc's parent links, with their command lines."""
    parent = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":  # a zombie is reaped below
            parent[int(entry)] = int(fields[1])
    found = {}
    for pid in parent:
        p = pid
        while p in parent and p != of:
            p = parent[p]
        if p == of and pid != of:
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    found[pid] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            except OSError:
                pass
    return found


def reap():
    """Reaps every child that has ended; whether any is left."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return False
        if pid == 0:
            return True


def main(argv):
    must_fail = len(argv) > 1 and argv[1] == "--fails"
    command = argv[2:] if must_fail else argv[1:]
    if not command:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("nothing_left: cannot become the subreaper:", os.strerror(ctypes.get_errno()), file=sys.stderr)
        return 1
    child = subprocess.Popen(command)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, _: child.send_signal(number))
    # Every orphan that ends is reaped as it ends, so that the test's own
    # waits for a process to be gone see it go.
    while True:
        pid, status = os.wait()
        if pid == child.pid:
            status = os.waitstatus_to_exitcode(status)
            break
    until = time.monotonic() + GRACE_SECONDS
    left = descendants(os.getpid())
    while left and time.monotonic() < until:
        time.sleep(0.05)
        reap()
        left = descendants(os.getpid())
    for pid, line in sorted(left.items()):
        print(f"nothing_left: still running after the test: {pid} {line}", file=sys.stderr)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    until = time.monotonic() + GRACE_SECONDS
    while reap() and time.monotonic() < until:
        time.sleep(0.05)
    if left:
        print(f"nothing_left: FAILED: the test left {len(left)} processes running", file=sys.stderr)
        return 1
    if must_fail and status != 77:
        if status == 1:
            print("nothing_left: the test failed as it was made to, and left no process running", flush=True)
            return 0
        print(f"nothing_left: FAILED: the test was to fail with status 1, not {status}", file=sys.stderr)
        return 1
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
