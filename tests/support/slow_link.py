#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal of its own and passes what it writes
on to this terminal no faster than RATE bytes a second, as a slow link
(a throttled SSH connection) would; keys and the terminal's replies go the
other way at once. With --log FILE every chunk passed on is noted there
as "seconds bytes" (seconds since the start, after a first line
"# start SECONDS-SINCE-1970"), for counting what a screen costs. Ends with the command's exit status once all it wrote is through.

    tests/support/slow_link.py [--log FILE] RATE -- COMMAND [ARG...]
"""
import argparse, os, select, sys, time

# The line's pacing, shared with the tests over SSH.
from paced_link import Way, write_fd
import pty_run


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("rate", type=float)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    command = a.command[1:] if a.command[:1] == ["--"] else a.command
    pid, fd, saved = pty_run.spawn(command)
    down = Way(a.rate, 65536, open(a.log, "w") if a.log else None)
    try:
        while not down.done():
            wait = down.timeout(time.monotonic())
            readers = [0] + ([fd] if down.wants() else [])
            r, _, _ = select.select(readers, [], [], wait if wait is not None else (0.05 if down.pending else None))
            if 0 in r:
                pty_run.pass_keys(fd)
            if fd in r:
                down.take(pty_run.read_output(fd))
            down.pass_on(write_fd(1))
    finally:
        pty_run.restore(saved)
    sys.exit(pty_run.exit_status(pid))


if __name__ == "__main__":
    main()
