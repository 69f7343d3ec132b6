#!/usr/bin/env python3
"""Draws Vorlane's own artwork and writes it into src/app/res:

  vorlane.ico  32 x 32, 16 colours, a green note glyph on a transparent background
  vorlane.png  the same glyph for the desktop entry
  blue.bmp     65 x 65, 8-bit palettised, uncompressed: a mottled blue tile

Run it again only to change the artwork; its output is committed.
Plain Python 3, no third-party modules, deterministic.
"""
import random
import struct
import zlib
from pathlib import Path

RES = Path(__file__).resolve().parent.parent / "src" / "app" / "res"
SIZE = 32

# 16-colour palette as (R, G, B): black, then greens from dark to light, then greys.
PALETTE16 = [(0, 0, 0)] + [(0, 40 + i * 14, 0) for i in range(11)] + [
    (40, 200, 60), (90, 230, 110), (160, 250, 170), (255, 255, 255)]


def note_glyph():
    """Returns a 32x32 grid of palette indices, None where transparent: an eighth note."""
    grid = [[None] * SIZE for _ in range(SIZE)]

    def shade(x, y):
        # light from the top left, so the glyph has a little depth
        return max(1, min(14, 13 - (x + y) // 6))

    # the note head: a tilted ellipse centred low on the left
    cx, cy = 11.5, 24.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x - cx, y - cy
            u = dx * 0.85 + dy * 0.5
            v = -dx * 0.5 + dy * 0.85
            if (u / 7.0) ** 2 + (v / 4.6) ** 2 <= 1.0:
                grid[y][x] = shade(x, y)
    # the stem
    for y in range(4, 24):
        for x in range(16, 19):
            grid[y][x] = shade(x, y)
    # the flag, a thick curve falling to the right
    for y in range(4, 17):
        t = (y - 4) / 12.0
        x0 = 18 + int(7 * (1 - (1 - t) ** 2))
        for x in range(x0, min(SIZE - 2, x0 + 3)):
            grid[y][x] = shade(x, y)
    return grid


def write_ico(grid, path):
    # 4-bit colour plane, rows bottom-up, each row padded to 4 bytes (16 bytes here)
    xor = bytearray()
    for row in reversed(grid):
        for x in range(0, SIZE, 2):
            hi = row[x] or 0
            lo = row[x + 1] or 0
            xor.append((hi << 4) | lo)
    # 1-bit AND mask: 1 where transparent, rows bottom-up, padded to 4 bytes
    mask = bytearray()
    for row in reversed(grid):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE16)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    path.write_bytes(directory + entry + image)


def write_png(grid, path):
    raw = bytearray()
    for row in grid:
        raw.append(0)  # no filter
        for index in row:
            if index is None:
                raw += bytes(4)
            else:
                raw += bytes((*PALETTE16[index], 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                     chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_tile(path, side=65):
    rng = random.Random(1965)
    # value noise on a coarse lattice that wraps, smoothed, plus fine grain
    def lattice(step):
        n = side // step + 1
        return [[rng.random() for _ in range(n)] for _ in range(n)], n

    def sample(grid, n, step, x, y):
        gx, gy = x / step, y / step
        x0, y0 = int(gx) % n, int(gy) % n
        x1, y1 = (x0 + 1) % n, (y0 + 1) % n
        fx, fy = gx - int(gx), gy - int(gy)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        top = grid[y0][x0] * (1 - fx) + grid[y0][x1] * fx
        bottom = grid[y1][x0] * (1 - fx) + grid[y1][x1] * fx
        return top * (1 - fy) + bottom * fy

    coarse, nc = lattice(13)
    fine, nf = lattice(5)
    pixels = []
    for y in range(side):
        row = []
        for x in range(side):
            v = 0.6 * sample(coarse, nc, 13, x, y) + 0.3 * sample(fine, nf, 5, x, y)
            v += 0.1 * rng.random()
            row.append(max(0, min(255, int(v * 255))))
        pixels.append(row)
    # 256 blues from deep navy to a soft sky blue
    palette = b"".join(struct.pack("<BBBB", 90 + i * 150 // 255, 20 + i * 110 // 255,
                                   5 + i * 40 // 255, 0) for i in range(256))
    stride = (side + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        data += bytes(row) + bytes(stride - side)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    path.write_bytes(file_header + info + palette + bytes(data))


def main():
    RES.mkdir(parents=True, exist_ok=True)
    glyph = note_glyph()
    write_ico(glyph, RES / "vorlane.ico")
    write_png(glyph, RES / "vorlane.png")
    write_tile(RES / "blue.bmp")


if __name__ == "__main__":
    main()
