#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal inside this terminal and answers its
device-attributes requests (ESC [ c) as a sixel terminal does, in place of
this one: a terminal that cannot show images (tmux) then plays one that
can, for the program's choice of view. Everything else passes both ways
unchanged; the images reach this terminal, which ignores them. Ends with
the command's exit status.

    tests/support/sixel_answers.py COMMAND [ARG...]
"""
import os, select, sys

import pty_run

ASK = b"\x1b[c"
ANSWER = b"\x1b[?62;4;22c"


def main():
    pid, fd, saved = pty_run.spawn(sys.argv[1:])
    held = b""  # a request's first bytes, at the end of a read
    try:
        while True:
            r, _, _ = select.select([0, fd], [], [])
            if 0 in r:
                pty_run.pass_keys(fd)
            if fd not in r:
                continue
            data = pty_run.read_output(fd)
            if not data:
                break
            data = held + data
            asked = data.count(ASK)
            data, held = data.replace(ASK, b""), b""
            for n in (2, 1):
                if data.endswith(ASK[:n]):
                    data, held = data[:-n], ASK[:n]
                    break
            os.write(1, data)
            if asked:
                os.write(fd, ANSWER * asked)
    finally:
        if held:
            os.write(1, held)
        pty_run.restore(saved)
    sys.exit(pty_run.exit_status(pid))


if __name__ == "__main__":
    main()
