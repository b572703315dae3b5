#!/usr/bin/env python3
"""Does the window on the virtual X server show a screenshot, pixel for pixel?

  window_shows.py FRAMEBUFFER PNG X Y SCALE

FRAMEBUFFER is the XWD file Xvfb keeps its screen in (-fbdir); PNG a 640x480
RGB screenshot from --screens; (X, Y) the window's top-left corner on the X
screen; SCALE the whole factor the window shows the screen at. Exit status 0
when every pixel matches, 1 (and the first difference) otherwise.
"""
import struct
import sys
import zlib


def read_png_rgb(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA PNGs without interlace")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Xwd:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        h = struct.unpack(">25I", self.data[:100])
        header_size, self.width, self.height = h[0], h[4], h[5]
        self.lsb_first = h[7] == 0
        self.bpp, self.stride = h[11], h[12]
        self.masks = h[14:17]
        ncolours = h[19]
        self.offset = header_size + ncolours * 12
        if self.bpp != 32:
            raise ValueError(f"{path}: {self.bpp} bits a pixel; run Xvfb at depth 24")

    def rgb(self, x, y):
        at = self.offset + y * self.stride + x * 4
        v = int.from_bytes(self.data[at:at + 4], "little" if self.lsb_first else "big")
        out = []
        for m in self.masks:
            shift = (m & -m).bit_length() - 1
            out.append((v & m) >> shift)
        return tuple(out)


def main():
    fb_path, png_path, x0, y0, scale = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    width, height, rows = read_png_rgb(png_path)
    fb = Xwd(fb_path)
    if x0 < 0 or y0 < 0 or x0 + width * scale > fb.width or y0 + height * scale > fb.height:
        print(f"window at {x0},{y0} scale {scale} does not fit the {fb.width}x{fb.height} X screen")
        return 1
    for y in range(height * scale):
        for x in range(width * scale):
            want = rows[y // scale][x // scale]
            got = fb.rgb(x0 + x, y0 + y)
            if got != want:
                print(f"window pixel {x},{y} shows {got}, the screenshot has {want}")
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
