#!/usr/bin/env python3
"""A slow link, for the terminal's tests and figures.

As a program: an ssh ProxyCommand that connects to a loopback port and
carries the bytes both ways no faster than RATE bytes a second, as a
throttled line would. Each way holds at most QUEUE bytes on their way
(and the socket's buffers are made as small), so a sender that writes
faster than the line is held back instead of being let run far ahead:
the line's own small buffer, not the memory of this machine. With
--log FILE every chunk passed on towards the client (standard output) is
noted there as "seconds bytes" (seconds since the start, which its first
line gives as "# start SECONDS-SINCE-1970"), for counting what a screen
costs and when it arrived. Ends when both ways have closed, or one end is gone.

    tests/support/paced_link.py [--log FILE] [--queue BYTES] RATE HOST PORT

As a module: Way, one direction of such a line, which slow_link.py
uses for its pseudo-terminal.
"""
import argparse, ipaddress, os, select, socket, sys, time


class Way:
    """Bytes on their way one direction, at most `queue` held and passed on
    at `rate` bytes a second. An idle line builds no credit beyond 50 ms."""

    def __init__(self, rate, queue, log=None):
        self.rate, self.queue, self.log = rate, queue, log
        self.start = time.monotonic()
        self.sent = 0.0  # bytes the line has carried, against the time it had
        self.pending = b""
        self.open = True  # the source may still send
        if log:
            log.write(f"# start {time.time():.3f}\n")

    def wants(self):
        return self.open and len(self.pending) < self.queue

    def room(self):
        return self.queue - len(self.pending)

    def take(self, data):
        if data:
            if not self.pending:
                self._idle(time.monotonic())
            self.pending += data
        else:
            self.open = False

    def done(self):
        return not self.open and not self.pending

    def _allowed(self, now):
        return int((now - self.start) * self.rate - self.sent)

    def timeout(self, now):
        """Seconds until the next bytes may go, None when nothing waits."""
        if not self.pending:
            return None
        if self._allowed(now) > 0:
            return 0
        return max((self.sent + min(len(self.pending), 256)) / self.rate - (now - self.start), 0)

    def pass_on(self, write):
        """Writes what the line allows now with write(bytes) -> count."""
        now = time.monotonic()
        allowed = self._allowed(now)
        if self.pending and allowed > 0:
            n = write(self.pending[: min(allowed, 4096)])
            self.pending = self.pending[n:]
            self.sent += n
            if self.log:
                self.log.write(f"{now - self.start:.3f} {n}\n")
                self.log.flush()
        if not self.pending:
            self._idle(now)

    def _idle(self, now):
        # The time the line stood idle gives no credit for a burst later.
        self.sent = max(self.sent, (now - self.start) * self.rate - self.rate * 0.05)


def write_fd(fd):
    return lambda data: os.write(fd, data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("--queue", type=int, default=16384)
    ap.add_argument("rate", type=float)
    ap.add_argument("host")
    ap.add_argument("port", type=int)
    a = ap.parse_args()
    host = socket.gethostbyname(a.host)
    if not ipaddress.ip_address(host).is_loopback:
        sys.exit(f"paced_link: {a.host} is not a loopback address")
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, a.queue)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, a.queue)
    s.connect((host, a.port))
    log = open(a.log, "w") if a.log else None
    up = Way(a.rate, a.queue)  # from the client (standard input) to the server
    down = Way(a.rate, a.queue, log)  # from the server to the client
    sock_out = s.send
    shut = False
    try:
        while True:
            now = time.monotonic()
            waits = [t for t in (up.timeout(now), down.timeout(now)) if t is not None]
            readers = ([0] if up.wants() else []) + ([s] if down.wants() else [])
            r, _, _ = select.select(readers, [], [], min(waits) if waits else None)
            if 0 in r:
                up.take(os.read(0, up.room()))
            if s in r:
                try:
                    down.take(s.recv(down.room()))
                except ConnectionError:
                    down.take(b"")
            up.pass_on(sock_out)
            down.pass_on(write_fd(1))
            # A way that has closed and carried all it had closes its end.
            if up.done() and not shut:
                s.shutdown(socket.SHUT_WR)
                shut = True
            if down.done():
                os.close(1)
                break
    except (BrokenPipeError, ConnectionError, OSError):
        pass  # one end is gone: so is the line
    s.close()


if __name__ == "__main__":
    main()
