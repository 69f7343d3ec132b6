#!/usr/bin/env python3
"""Draws Vorlane's own artwork and writes it into src/app/res:

  vorlane.ico  32 x 32, 16 colours, a green note glyph on a transparent background
  vorlane.png  the same glyph for the desktop entry
  vorlane.svg  the same glyph drawn with shapes, for the scalable desktop icon
  blue.bmp     65 x 65, 8-bit palettised, uncompressed: a mottled blue tile,
               seamless: the window repeats it, and its joins change colour no
               more than neighbouring pixels inside it do

Run it again only to change the artwork; its output is committed.
With --check it writes nothing: it says whether the committed tile is the one
it draws, and measures the tile's joins against its inside (a test runs this).
Plain Python 3, no third-party modules, deterministic.
"""
import math
import random
import struct
import sys
import zlib
from pathlib import Path

RES = Path(__file__).resolve().parent.parent / "src" / "app" / "res"
SIZE = 32

# 16-colour palette as (R, G, B): black, then greens from dark to light, then greys.
PALETTE16 = [(0, 0, 0)] + [(0, 40 + i * 14, 0) for i in range(11)] + [
    (40, 200, 60), (90, 230, 110), (160, 250, 170), (255, 255, 255)]


# The glyph's shapes, shared by the pixel grid and the SVG. Pixel (x, y) is
# inside a shape when the point (x, y) is, so in the SVG, where pixel (x, y)
# covers the square from (x, y) to (x + 1, y + 1), every shape sits half a
# pixel further right and down.
HEAD_CENTRE = (11.5, 24.0)
HEAD_AXIS = (0.85, 0.5)  # the long axis, tilted down to the right
HEAD_RADII = (7.0, 4.6)  # in units of HEAD_AXIS, whose length is a little under 1


def shade(x, y):
    """Palette index at pixel (x, y): light from the top left, so the glyph has a little depth."""
    return max(1, min(14, 13 - (x + y) // 6))


def note_glyph():
    """Returns a 32x32 grid of palette indices, None where transparent: an eighth note."""
    grid = [[None] * SIZE for _ in range(SIZE)]

    # the note head: a tilted ellipse centred low on the left
    cx, cy = HEAD_CENTRE
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x - cx, y - cy
            u = dx * HEAD_AXIS[0] + dy * HEAD_AXIS[1]
            v = -dx * HEAD_AXIS[1] + dy * HEAD_AXIS[0]
            if (u / HEAD_RADII[0]) ** 2 + (v / HEAD_RADII[1]) ** 2 <= 1.0:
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


def write_svg(path):
    """The glyph of note_glyph() as an ellipse, a stem and a flag, shaded as the pixels are."""
    def hex_colour(index):
        return "#%02x%02x%02x" % PALETTE16[index]

    # The shade steps every 6 along x + y; a gradient along the diagonal keeps
    # each step's colour at its middle and blends between them.
    stops = []
    for step in range(2 * SIZE // 6 + 1):
        middle = step * 6 + 2.5  # x + y of pixels in the middle of the step
        # the pixel's centre is at (x + 0.5, y + 0.5) in the SVG
        offset = (middle + 1) / (2 * SIZE)
        stops.append('    <stop offset="%.4f" stop-color="%s"/>' % (offset, hex_colour(shade(step * 6, 0))))

    length = (HEAD_AXIS[0] ** 2 + HEAD_AXIS[1] ** 2) ** 0.5
    angle = math.degrees(math.atan2(HEAD_AXIS[1], HEAD_AXIS[0]))
    hx, hy = HEAD_CENTRE[0] + 0.5, HEAD_CENTRE[1] + 0.5
    # The flag's pixels start at x = 18 + 7 (1 - (1 - t)^2), rounded down, for
    # t from 0 to 1 down rows 4 to 16, and are 3 wide. Unrounded, each edge is
    # a parabola, so one quadratic Bezier draws it exactly; rounding down puts
    # the pixels half a pixel left of it on average, so the shape goes there too.
    flag = "M 17.5 4 Q 24.5 10 24.5 16 L 24.5 17 L 27.5 17 L 27.5 16 Q 27.5 10 20.5 4 Z"
    svg = "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (SIZE, SIZE, SIZE, SIZE),
        '  <title>Vorlane</title>',
        '  <defs>',
        '    <linearGradient id="light" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="%d" y2="%d">'
        % (SIZE, SIZE),
        *["  " + stop for stop in stops],
        '    </linearGradient>',
        '  </defs>',
        '  <g fill="url(#light)">',
        '    <ellipse cx="%.2f" cy="%.2f" rx="%.3f" ry="%.3f" transform="rotate(%.3f %.2f %.2f)"/>'
        % (hx, hy, HEAD_RADII[0] / length, HEAD_RADII[1] / length, angle, hx, hy),
        '    <rect x="16" y="4" width="3" height="20"/>',
        '    <path d="%s"/>' % flag,
        '  </g>',
        '</svg>',
        '',
    ])
    path.write_text(svg, encoding="utf-8")


TILE_SIDE = 65
# Blues from deep navy to a soft sky blue, as (R, G, B), one for each of 256 levels.
TILE_PALETTE = [(5 + i * 40 // 255, 20 + i * 110 // 255, 90 + i * 150 // 255) for i in range(256)]


def tile_levels(side=TILE_SIDE):
    """A side x side grid of levels (0 to 255): value noise on two lattices, plus fine grain.

    Each lattice has a whole number of cells across the tile and wraps, so the
    noise at the right edge runs on into the left edge of the next tile, and
    the bottom edge into the top: the repeated tile shows no join.
    """
    rng = random.Random(1965)

    def lattice(step):
        if side % step:
            raise ValueError("a lattice step of %d does not divide the tile's side %d" % (step, side))
        n = side // step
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
    levels = []
    for y in range(side):
        row = []
        for x in range(side):
            v = 0.6 * sample(coarse, nc, 13, x, y) + 0.3 * sample(fine, nf, 5, x, y)
            v += 0.1 * rng.random()
            row.append(max(0, min(255, int(v * 255))))
        levels.append(row)
    return levels


def tile_bmp(levels):
    """The bytes of an uncompressed 8-bit palettised BMP of the grid of levels."""
    side = len(levels)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in TILE_PALETTE)
    stride = (side + 3) & ~3
    data = bytearray()
    for row in reversed(levels):  # bottom-up
        data += bytes(row) + bytes(stride - side)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return file_header + info + palette + bytes(data)


def bmp_colours(data):
    """The rows of (R, G, B) colours, top row first, of an 8-bit palettised BMP such as tile_bmp makes."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    colours_used, = struct.unpack_from("<I", data, 46)
    if bits != 8 or compression != 0 or height <= 0:
        raise ValueError("not an uncompressed bottom-up 8-bit BMP: %d bits, compression %d" % (bits, compression))
    palette_at = 14 + header_size
    palette = [tuple(data[palette_at + 4 * i + 2 - c] for c in range(3)) for i in range(colours_used or 256)]
    stride = (width + 3) & ~3
    rows = [[palette[index] for index in data[offset + r * stride:offset + r * stride + width]]
            for r in range(height)]
    return rows[::-1]


def change(a, b):
    """How far apart two colours are: the sum of their channels' differences."""
    return sum(abs(p - q) for p, q in zip(a, b))


def seam_report(rows):
    """For each direction, the mean colour change across the join where the tile
    meets its next copy, and the largest mean change between neighbouring
    columns (or rows) inside it."""
    height, width = len(rows), len(rows[0])
    columns = [[row[x] for row in rows] for x in range(width)]

    def between(lines, a, b):
        return sum(change(p, q) for p, q in zip(lines[a], lines[b])) / len(lines[a])

    report = {}
    for direction, lines in (("left to right", columns), ("top to bottom", rows)):
        inside = [between(lines, i, i + 1) for i in range(len(lines) - 1)]
        report[direction] = (between(lines, -1, 0), max(inside), sum(inside) / len(inside))
    return report


def write_tile(path):
    path.write_bytes(tile_bmp(tile_levels()))


def check_tile(path):
    """0 when the committed tile is the one drawn here and its joins are no seams; else 1, saying why."""
    committed = path.read_bytes()
    failures = []
    if committed != tile_bmp(tile_levels()):
        failures.append("%s is not the tile this script draws: run it to draw the tile again" % path.name)
    for direction, (join, roughest, mean) in seam_report(bmp_colours(committed)).items():
        print("%s: the join changes colour by %.1f, neighbours inside by %.1f on average and %.1f at most"
              % (direction, join, mean, roughest))
        if join > roughest:
            failures.append("the %s join is a seam: %.1f, more than anywhere inside (%.1f)"
                            % (direction, join, roughest))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


def main():
    RES.mkdir(parents=True, exist_ok=True)
    glyph = note_glyph()
    write_ico(glyph, RES / "vorlane.ico")
    write_png(glyph, RES / "vorlane.png")
    write_svg(RES / "vorlane.svg")
    write_tile(RES / "blue.bmp")


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check_tile(RES / "blue.bmp"))
    if sys.argv[1:]:
        sys.exit("usage: make-artwork.py [--check]")
    main()
