#!/usr/bin/env python3
"""Writes a 32 x 32, 16-colour icon file from a text picture.

The picture file holds a `palette` line of sixteen RRGGBB colours, then 32
rows of 32 characters: a hexadecimal digit is a palette index, `.` a
transparent pixel. Lines starting with `#` are comments.

    make_icon.py picture.txt out.ico
"""
import struct
import sys

SIZE = 32


def read_picture(path):
    palette, rows = None, []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("palette"):
                palette = [int(c, 16) for c in line.split()[1:]]
            else:
                rows.append(line)
    if palette is None or len(palette) != 16:
        sys.exit(f"{path}: need a palette line of 16 colours")
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        sys.exit(f"{path}: need {SIZE} rows of {SIZE} pixels")
    return palette, rows


def encode(palette, rows):
    # Bitmaps are stored bottom row first; every row is a multiple of 4 bytes.
    colours, mask = b"", b""
    for row in reversed(rows):
        indices = [0 if c == "." else int(c, 16) for c in row]
        colours += bytes((indices[x] << 4) | indices[x + 1] for x in range(0, SIZE, 2))
        bits = 0
        for c in row:
            bits = (bits << 1) | (c == ".")
        mask += bits.to_bytes(SIZE // 8, "big")
    quads = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(colours) + len(mask),
                         0, 0, 16, 0)
    image = header + quads + colours + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py picture.txt out.ico")
    palette, rows = read_picture(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(encode(palette, rows))


if __name__ == "__main__":
    main()
