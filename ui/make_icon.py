#!/usr/bin/env python3
"""Draws the program's icon, a bell curve over coloured histogram bars.

With no argument, or a path, it writes the 32 x 32, 16-colour .ico file the
resource script takes (vorlex.ico beside this script by default). With
--theme DIR it writes the same drawing, smoothed, as the PNG files of a
desktop icon theme: DIR/NxN/apps/org.vorlex.Vorlex.png for each size in
THEME_SIZES. With --check DIR [SIZE...] it compares the PNG files in DIR
(of every size, or of those given) with the drawing pixel for pixel and exits
with 1 when any differs or is missing."""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
THEME_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
ICON_NAME = "org.vorlex.Vorlex"

# The sixteen colours of the classic display palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, WHITE = 0, 8, 15
TRANSPARENT = -1
# Bar colours from the left, in the program's own bright bar colours.
BAR_COLOURS = [12, 14, 10, 11, 9, 13, 12, 14]

FRAME = 1          # the outer ring stays transparent
PLOT_LEFT = 4      # first column of the first bar
BAR_WIDTH = 3
BASE = 27          # row of the base line under the bars
PEAK = 6           # row of the curve's top
CURVE_LEFT, CURVE_RIGHT = 3, SIZE - 4   # columns where the curve starts and ends


CENTRE = PLOT_LEFT + BAR_WIDTH * len(BAR_COLOURS) / 2 - 0.5   # the curve's middle column
SPREAD = 4.6                                                  # its standard deviation, in columns


def bell(x):
    """Height above the base line of the bell curve at column x."""
    return (BASE - PEAK) * math.exp(-((x - CENTRE) / SPREAD) ** 2 / 2)


def bell_slope(x):
    """How fast the curve's height changes at column x."""
    return -bell(x) * (x - CENTRE) / SPREAD ** 2


def bars():
    """(first column, height, colour) of each bar. Each bar is as tall as
    the curve over its middle, a little short of it, the way a histogram of
    averages fills out under the normal curve; its last column is black."""
    return [(PLOT_LEFT + b * BAR_WIDTH, int(bell(PLOT_LEFT + b * BAR_WIDTH + 1) * 0.85), colour)
            for b, colour in enumerate(BAR_COLOURS)]


def draw():
    """The 32 x 32 drawing in palette indices, with its transparency mask."""
    pixels = [[WHITE] * SIZE for _ in range(SIZE)]
    mask = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if min(x, y, SIZE - 1 - x, SIZE - 1 - y) < FRAME:
                mask[y][x] = 1
                pixels[y][x] = BLACK
            elif min(x, y, SIZE - 1 - x, SIZE - 1 - y) == FRAME:
                pixels[y][x] = GREY

    for left, height, colour in bars():
        for x in range(left, left + BAR_WIDTH):
            for y in range(BASE - height, BASE):
                pixels[y][x] = BLACK if x == left + BAR_WIDTH - 1 else colour

    for x in range(CURVE_LEFT, SIZE - CURVE_LEFT):
        pixels[BASE][x] = BLACK

    # The curve, two pixels thick, sampled finely so that steep flanks have no gaps.
    steps = 400
    for k in range(steps + 1):
        x = CURVE_LEFT + (CURVE_RIGHT - CURVE_LEFT) * k / steps
        y = BASE - bell(x)
        for dy in (0, 1):
            row, col = int(round(y)) - dy, int(round(x))
            if FRAME < row < BASE and FRAME < col < SIZE - 1 - FRAME:
                pixels[row][col] = BLACK
    return pixels, mask


def colour_at(u, v, bar_list):
    """Palette index (or TRANSPARENT) of the point (u, v) of the drawing,
    where the pixel of column x and row y covers [x, x+1) x [y, y+1)."""
    edge = min(u, v, SIZE - u, SIZE - v)
    if edge < FRAME:
        return TRANSPARENT
    if edge < FRAME + 1:
        return GREY
    # The pixel curve puts column x's two pixels at rows round(y) - 1 and
    # round(y): its middle runs half a column right of the function.
    x = u - 0.5
    if CURVE_LEFT <= x <= CURVE_RIGHT and v < BASE and FRAME + 1 <= u < SIZE - FRAME - 1:
        distance = abs(v - (BASE - bell(x))) / math.hypot(1, bell_slope(x))
        if distance <= 1:
            return BLACK
    if BASE <= v < BASE + 1 and CURVE_LEFT <= u < SIZE - CURVE_LEFT:
        return BLACK
    for left, height, colour in bar_list:
        if left <= u < left + BAR_WIDTH and BASE - height <= v < BASE:
            return BLACK if u >= left + BAR_WIDTH - 1 else colour
    return WHITE


def render(size):
    """The drawing at size x size pixels as rows of (red, green, blue, alpha),
    each pixel the average of a grid of points over it."""
    samples = 8 if size < SIZE else 4
    scale = SIZE / size
    bar_list = bars()
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for j in range(samples):
                v = (py + (j + 0.5) / samples) * scale
                for i in range(samples):
                    u = (px + (i + 0.5) / samples) * scale
                    index = colour_at(u, v, bar_list)
                    if index == TRANSPARENT:
                        continue
                    red, green, blue = PALETTE[index]
                    r, g, b, a = r + red, g + green, b + blue, a + 1
            # Colours are averaged over the covered points only, so that the
            # edge keeps its grey and the coverage goes into alpha.
            n = samples * samples
            row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)) if a
                       else (0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    """An 8-bit RGBA PNG file of the rows."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_rows(data):
    """The RGBA rows of a PNG file png_bytes wrote (one IDAT chunk, no
    filtering), or None when it is not such a file."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, chunks = 8, {}
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks[kind] = data[pos + 8:pos + 8 + length]
        pos += 12 + length
    if b"IHDR" not in chunks or b"IDAT" not in chunks:
        return None
    width, height, depth, kind = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if width != height or depth != 8 or kind != 6:
        return None
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * width
    if len(raw) != stride * height or any(raw[y * stride] for y in range(height)):
        return None
    return [[tuple(raw[y * stride + 1 + 4 * x:y * stride + 5 + 4 * x]) for x in range(width)]
            for y in range(height)]


def ico_bytes(pixels, mask):
    """One 4-bit image: header, palette, colour plane and transparency mask,
    both planes stored bottom row first."""
    xor_plane = bytearray()
    for row in reversed(pixels):
        for x in range(0, SIZE, 2):
            xor_plane.append(row[x] << 4 | row[x + 1])
    and_plane = bytearray()
    for row in reversed(mask):
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | row[x]
        and_plane += struct.pack(">I", bits)  # 32 pixels: one padded row of 4 bytes

    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image_size = len(xor_plane) + len(and_plane)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, image_size, 0, 0, 16, 0)
    image = header + palette + xor_plane + and_plane
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def theme_path(folder, size):
    return Path(folder) / f"{size}x{size}" / "apps" / f"{ICON_NAME}.png"


def write_theme(folder):
    for size in THEME_SIZES:
        path = theme_path(folder, size)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(png_bytes(render(size)))


def check_theme(folder, sizes):
    """Names each PNG file of the theme that is not the drawing; True when none."""
    good = True
    for size in sizes:
        path = theme_path(folder, size)
        rows = png_rows(path.read_bytes()) if path.exists() else None
        if rows != render(size):
            print(f"{path}: not the drawing at {size} x {size} (run {Path(__file__).name} "
                  f"--theme {folder})", file=sys.stderr)
            good = False
    return good


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--theme":
        write_theme(args[1])
    elif len(args) >= 2 and args[0] == "--check" and all(a in map(str, THEME_SIZES)
                                                          for a in args[2:]):
        sizes = [int(a) for a in args[2:]] or THEME_SIZES
        sys.exit(0 if check_theme(args[1], sizes) else 1)
    elif len(args) <= 1 and not (args and args[0].startswith("-")):
        target = Path(args[0]) if args else Path(__file__).with_name("vorlex.ico")
        target.write_bytes(ico_bytes(*draw()))
    else:
        sys.exit(f"usage: {Path(__file__).name} [FILE.ico | --theme DIR | --check DIR [SIZE...]]")


if __name__ == "__main__":
    main()
