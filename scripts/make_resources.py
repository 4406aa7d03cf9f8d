#!/usr/bin/env python3
"""Draws the program icon and the four legend pictures of the projection-coloured bands.

Writes into resources/ (or the folder given as the first argument):
  icon_band.ico     a small band-structure drawing, 16/32/48/64 pixels
  rgb_triangle.png  colour triangle for three species or orbital columns: red corner at the top,
                    blue at the lower left, green at the lower right (800 x 700 pixels)
  rg_line.png, rb_line.png, gb_line.png
                    bars from the first colour at the left end to the second at the right end,
                    filling every pixel column 0..500 and row 0..240 (501 x 241 pixels)
  icons/orvalis-N.png
                    the icon's drawing as PNG at N = 16, 32, 48, 64, 128 and 256 pixels, for the
                    desktop menus (the sizes the icon file holds are the same pixels)

The colours follow the rule the bands are drawn with: the projection weights of a k-point are
divided by their Euclidean norm and used as the red, green and blue channels. So the middle of
the red-green bar is (0.707, 0.707, 0), as a band with equal weight on both species.

Only the Python standard library is used, and the output is the same byte for byte each run.
"""
import math
import os
import struct
import sys
import zlib


def png_bytes(width, height, rows):
    """rows: list of bytes objects, each width*4 RGBA bytes."""
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def channel(v):
    return max(0, min(255, int(round(v * 255))))


def normalised(a, b, c):
    n = math.sqrt(a * a + b * b + c * c)
    return (a / n, b / n, c / n) if n > 0 else (0.0, 0.0, 0.0)


# ---------------------------------------------------------------- triangle
TRI_W, TRI_H = 800, 700
TOP = (400.0, 6.0)           # red
LEFT = (6.0, TRI_H - 7.0)    # blue
RIGHT = (TRI_W - 7.0, TRI_H - 7.0)  # green


def barycentric(x, y):
    (x1, y1), (x2, y2), (x3, y3) = TOP, RIGHT, LEFT
    det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3)
    a = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / det
    b = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / det
    return a, b, 1.0 - a - b  # weights of top (red), right (green), left (blue)


def triangle_png():
    rows = []
    sub = [(0.125, 0.125), (0.375, 0.625), (0.625, 0.375), (0.875, 0.875),
           (0.125, 0.625), (0.375, 0.125), (0.625, 0.875), (0.875, 0.375)]
    for py in range(TRI_H):
        row = bytearray()
        for px in range(TRI_W):
            a, b, c = barycentric(px + 0.5, py + 0.5)
            margin = 2.0 / TRI_H
            if min(a, b, c) > margin:
                cover = 1.0
            elif min(a, b, c) < -margin:
                cover = 0.0
            else:
                inside = sum(1 for sx, sy in sub if min(barycentric(px + sx, py + sy)) >= 0)
                cover = inside / len(sub)
            r, g, bl = normalised(max(a, 0.0), max(b, 0.0), max(c, 0.0))
            row += bytes((channel(r), channel(g), channel(bl), channel(cover)))
        rows.append(bytes(row))
    return png_bytes(TRI_W, TRI_H, rows)


# ---------------------------------------------------------------- bars
BAR_W, BAR_H = 501, 241


def bar_png(first, second):
    """first/second: channel index 0 red, 1 green, 2 blue."""
    row = bytearray()
    for px in range(BAR_W):
        theta = (px / (BAR_W - 1)) * math.pi / 2
        rgb = [0.0, 0.0, 0.0]
        rgb[first] = math.cos(theta)
        rgb[second] = math.sin(theta)
        row += bytes((channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255))
    return png_bytes(BAR_W, BAR_H, [bytes(row)] * BAR_H)


# ---------------------------------------------------------------- icon
def icon_pixels(size):
    """A band-structure drawing: white card, two valence and two conduction bands, a dashed
    red line at the band gap's lower edge, the frame of the axes. Returns rows of BGRA."""
    s = size / 64.0
    samples = 4

    def bands(x):
        # x from 0 to 1 along the k-axis
        c1 = 0.30 + 0.22 * (x - 0.5) ** 2 * 4
        c2 = 0.12 + 0.10 * math.cos(2 * math.pi * x)
        v1 = 0.62 + 0.16 * (1 - (2 * x - 1) ** 2)
        v2 = 0.80 + 0.06 * math.cos(2 * math.pi * x)
        return [c1, c2, v1, v2]

    out = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / s
                    y = (py + (sy + 0.5) / samples) / s
                    colour = None
                    if 2 <= x <= 62 and 2 <= y <= 62:
                        colour = (1.0, 1.0, 1.0, 1.0)
                        inner = 6 <= x <= 58 and 6 <= y <= 58
                        if not inner:
                            colour = (0.04, 0.44, 0.55, 1.0)  # frame, the input panel's colour
                        else:
                            u = (x - 6) / 52.0
                            v = (y - 6) / 52.0
                            ys = bands(u)
                            width = 2.2 / (52.0 * max(s, 0.5)) + 0.012
                            for k, yb in enumerate(ys):
                                if abs(v - yb) < width:
                                    colour = (0.05, 0.15, 0.55, 1.0) if k < 2 else (0.10, 0.10, 0.10, 1.0)
                            if abs(v - 0.53) < 0.012 and int(u * 10) % 2 == 0:
                                colour = (0.85, 0.10, 0.10, 1.0)
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i] * colour[3]
                        acc[3] += colour[3]
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                r, g, b = (acc[i] / acc[3] for i in range(3))
            else:
                r = g = b = 0.0
            row += bytes((channel(b), channel(g), channel(r), channel(alpha)))
        out.append(bytes(row))
    return out


def ico_bytes(sizes):
    images = []
    for size in sizes:
        rows = icon_pixels(size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                             size * size * 4, 0, 0, 0, 0)
        pixels = b"".join(reversed(rows))  # bottom-up
        mask_row = ((size + 31) // 32) * 4
        mask = b"\x00" * (mask_row * size)  # the alpha channel carries the shape
        images.append(header + pixels + mask)
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def icon_png(size):
    """The icon's drawing at `size` pixels as a PNG (its rows turned from BGRA to RGBA)."""
    rows = []
    for row in icon_pixels(size):
        rgba = bytearray(row)
        rgba[0::4], rgba[2::4] = row[2::4], row[0::4]
        rows.append(bytes(rgba))
    return png_bytes(size, size, rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources")
    os.makedirs(folder, exist_ok=True)
    files = {
        "icon_band.ico": ico_bytes([16, 32, 48, 64]),
        "rgb_triangle.png": triangle_png(),
        "rg_line.png": bar_png(0, 1),
        "rb_line.png": bar_png(0, 2),
        "gb_line.png": bar_png(1, 2),
    }
    for size in (16, 32, 48, 64, 128, 256):
        files[f"icons/orvalis-{size}.png"] = icon_png(size)
    os.makedirs(os.path.join(folder, "icons"), exist_ok=True)
    for name, data in files.items():
        path = os.path.join(folder, name)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
        print(f"wrote {path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
