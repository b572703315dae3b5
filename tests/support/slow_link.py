#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal of its own and passes what it writes
on to this terminal no faster than RATE bytes a second, as a slow link
(a throttled SSH connection) would; keys and the terminal's replies go the
other way at once. With --log FILE every chunk passed on is noted there
as "seconds bytes" (seconds since the start), for counting what a screen
costs. Ends with the command's exit status once all it wrote is through.

    tests/support/slow_link.py [--log FILE] RATE -- COMMAND [ARG...]
"""
import argparse, fcntl, os, pty, select, signal, struct, sys, termios, time, tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("rate", type=float)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    command = a.command[1:] if a.command[:1] == ["--"] else a.command
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, size)
    os.kill(pid, signal.SIGWINCH)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    log = open(a.log, "w") if a.log else None
    start = time.monotonic()
    sent = 0.0  # bytes the link has carried, against the time it had
    pending = b""
    child_open = True
    try:
        while child_open or pending:
            now = time.monotonic()
            allowed = int((now - start) * a.rate - sent)
            timeout = None
            if pending and allowed <= 0:
                timeout = (sent + min(len(pending), 256)) / a.rate - (now - start)
            readers = [0] + ([fd] if child_open and len(pending) < 65536 else [])
            r, _, _ = select.select(readers, [], [], max(timeout, 0) if timeout is not None else (0.05 if pending else None))
            if 0 in r:
                data = os.read(0, 4096)
                if data:
                    os.write(fd, data)
            if fd in r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if data:
                    pending += data
                else:
                    child_open = False
            now = time.monotonic()
            allowed = int((now - start) * a.rate - sent)
            if pending and allowed > 0:
                chunk = pending[: min(allowed, 4096)]
                os.write(1, chunk)
                pending = pending[len(chunk):]
                sent += len(chunk)
                if log:
                    log.write(f"{now - start:.3f} {len(chunk)}\n")
                    log.flush()
            if not pending:
                sent = max(sent, (now - start) * a.rate - a.rate * 0.05)  # an idle link builds no credit
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
