#!/usr/bin/env python3
"""Draws the command glyphs of the add-on as BMP files from the pixel maps below.

Each map is 16 rows of 16 characters, top row first; each character names a palette entry.
Run from anywhere: the files are written into dll/glyphs beside this script's folder.
    python3 scripts/draw_glyphs.py
"""
import pathlib
import struct

# The button face of the toolbar shows through where a map has a dot.
BACKGROUND = (192, 192, 192)

# A four-headed arrow: move.
SHIFT = """
................
.......##.......
......####......
.....######.....
.......##.......
...#...##...#...
..##...##...##..
.##############.
.##############.
..##...##...##..
...#...##...#...
.......##.......
.....######.....
......####......
.......##.......
................
"""

# A circular arrow turning anticlockwise, its head at the right: rotate.
ROTATE = """
................
......###.......
....#####.......
...######.......
..####.......#..
..###.......###.
..##.......#####
.###........###.
.###........###.
..##........##..
..###......###..
..####....####..
...##########...
....########....
......####......
................
"""

# Character -> colour (red, green, blue).
SHIFT_COLOURS = {".": BACKGROUND, "#": (0, 0, 128)}
ROTATE_COLOURS = {".": BACKGROUND, "#": (0, 96, 0)}


def rows_of(pixel_map):
    rows = [line for line in pixel_map.strip("\n").split("\n")]
    if len(rows) != 16 or any(len(row) != 16 for row in rows):
        raise ValueError("a glyph is 16 rows of 16 pixels")
    return rows


def bmp(pixel_map, colours, bits_per_pixel):
    """The BMP file image: bottom-up rows, each padded to a multiple of 4 bytes."""
    rows = rows_of(pixel_map)
    names = list(colours)
    entries = 1 << bits_per_pixel
    if len(names) > entries:
        raise ValueError("more colours than the depth holds")
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours.values())
    palette += b"\0" * 4 * (entries - len(names))

    pixels = b""
    for row in reversed(rows):
        indices = [names.index(c) for c in row]
        if bits_per_pixel == 4:
            line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, 16, 2))
        else:
            line = bytes(indices)
        pixels += line + b"\0" * (-len(line) % 4)

    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, bits_per_pixel, 0, len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + palette + pixels


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "dll" / "glyphs"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "SHIFT.bmp").write_bytes(bmp(SHIFT, SHIFT_COLOURS, 4))
    (folder / "ROTATE.bmp").write_bytes(bmp(ROTATE, ROTATE_COLOURS, 8))


if __name__ == "__main__":
    main()
