#!/usr/bin/env python3
"""Asks an X window to close, as a window manager does when its close button
is clicked: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Speaks
the X protocol over the server's local socket (no authorisation: a virtual
server started without -auth).

  close_window.py DISPLAY WINDOW_ID      e.g. close_window.py :5 2097160
"""
import socket
import struct
import sys


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("X server closed the connection")
        data += chunk
    return data


def reply(sock):
    """The next reply; errors and events are skipped past, errors reported."""
    while True:
        head = recv_exact(sock, 32)
        if head[0] == 1:
            extra = struct.unpack("<I", head[4:8])[0]
            return head + recv_exact(sock, 4 * extra)
        if head[0] == 0:
            raise RuntimeError(f"X error {head[1]} for request {head[10]}")


def intern_atom(sock, name):
    n = name.encode()
    pad = (4 - len(n) % 4) % 4
    sock.sendall(struct.pack("<BBHHH", 16, 0, 2 + (len(n) + pad) // 4, len(n), 0) + n + b"\0" * pad)
    return struct.unpack("<I", reply(sock)[8:12])[0]


def main():
    display, window = sys.argv[1], int(sys.argv[2], 0)
    number = display.split(":")[1].split(".")[0]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(10)
    sock.connect(f"/tmp/.X11-unix/X{number}")
    sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
    head = recv_exact(sock, 8)
    recv_exact(sock, 4 * struct.unpack("<H", head[6:8])[0])
    if head[0] != 1:
        raise RuntimeError("X server refused the connection")
    protocols = intern_atom(sock, "WM_PROTOCOLS")
    delete = intern_atom(sock, "WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    # SendEvent with an empty mask: to the client that made the window.
    sock.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: wait until it is through
    reply(sock)
    return 0


if __name__ == "__main__":
    sys.exit(main())
