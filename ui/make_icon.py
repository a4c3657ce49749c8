#!/usr/bin/env python3
"""Draws the program's icon, a bell curve over coloured histogram bars, and
writes it as a 32 x 32, 16-colour .ico file (vorlex.ico beside this script,
or the path given as the only argument)."""

import math
import struct
import sys
from pathlib import Path

SIZE = 32

# The sixteen colours of the classic display palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, WHITE = 0, 8, 15
# Bar colours from the left, in the program's own bright bar colours.
BAR_COLOURS = [12, 14, 10, 11, 9, 13, 12, 14]

FRAME = 1          # the outer ring stays transparent
PLOT_LEFT = 4      # first column of the first bar
BAR_WIDTH = 3
BASE = 27          # row of the base line under the bars
PEAK = 6           # row of the curve's top


def bell(x):
    """Height above the base line of the bell curve at column x."""
    centre = PLOT_LEFT + BAR_WIDTH * len(BAR_COLOURS) / 2 - 0.5
    spread = 4.6
    return (BASE - PEAK) * math.exp(-((x - centre) / spread) ** 2 / 2)


def draw():
    pixels = [[WHITE] * SIZE for _ in range(SIZE)]
    mask = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if min(x, y, SIZE - 1 - x, SIZE - 1 - y) < FRAME:
                mask[y][x] = 1
                pixels[y][x] = BLACK
            elif min(x, y, SIZE - 1 - x, SIZE - 1 - y) == FRAME:
                pixels[y][x] = GREY

    # Each bar is as tall as the curve over its middle, a little short of it,
    # the way a histogram of averages fills out under the normal curve.
    for b, colour in enumerate(BAR_COLOURS):
        left = PLOT_LEFT + b * BAR_WIDTH
        height = int(bell(left + 1) * 0.85)
        for x in range(left, left + BAR_WIDTH):
            for y in range(BASE - height, BASE):
                pixels[y][x] = BLACK if x == left + BAR_WIDTH - 1 else colour

    for x in range(3, SIZE - 3):
        pixels[BASE][x] = BLACK

    # The curve, two pixels thick, sampled finely so that steep flanks have no gaps.
    steps = 400
    for k in range(steps + 1):
        x = 3 + (SIZE - 7) * k / steps
        y = BASE - bell(x)
        for dy in (0, 1):
            row, col = int(round(y)) - dy, int(round(x))
            if FRAME < row < BASE and FRAME < col < SIZE - 1 - FRAME:
                pixels[row][col] = BLACK
    return pixels, mask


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


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("vorlex.ico")
    target.write_bytes(ico_bytes(*draw()))


if __name__ == "__main__":
    main()
