#!/usr/bin/env python3
"""Writes the icon samples and the bitmap streams that encode to icons, byte for byte the
same on every run. Standard library only (with the byte writers of scripts/lib).

    python3 samples/make_icon_samples.py    # from the repository's top folder
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "scripts", "lib"))
from icon_bytes import bitmap_entry, icon_file  # noqa: E402
from image_bytes import bits_stream, write_files  # noqa: E402


def icon(width, height, depth, palette, values, transparent):
    """A one-image icon. values[y][x] is a palette index (depths 1-8) or a (red, green,
    blue, alpha) tuple (32); transparent[y][x] sets the AND mask bit, at every depth."""
    return icon_file([bitmap_entry(width, height, depth, values, palette=palette,
                                   mask=transparent)])


def bits(width, height, pixels):
    """A B_RGBA32 translator bitmap stream; pixels[y][x] is (blue, green, red, alpha)."""
    data = b"".join(bytes(p) for row in pixels for p in row)
    return bits_stream(width, height, 0x2008, 4 * width, data)


def face_16():
    """A 16 x 16 four-bit smiling face on a transparent ground."""
    palette = [(0, 0, 0), (255, 204, 0), (160, 82, 45)]  # the rest black
    values, transparent = [], []
    for y in range(16):
        value_row, mask_row = [], []
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            inside = dx * dx + dy * dy <= 7.5 * 7.5
            eye = (x in (5, 10)) and y in (5, 6)
            mouth = y == 11 and 5 <= x <= 10 or y == 10 and x in (4, 11)
            value_row.append(0 if not inside else 2 if eye or mouth else 1)
            mask_row.append(not inside)
        values.append(value_row)
        transparent.append(mask_row)
    return icon(16, 16, 4, palette, values, transparent)


def glow_32():
    """A 32 x 32 icon at 32 bits: a blue disc whose edge fades out."""
    values, transparent = [], []
    for y in range(32):
        value_row, mask_row = [], []
        for x in range(32):
            distance = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
            alpha = max(0, min(255, int((16 - distance) * 64)))
            value_row.append((30, 120, 230, alpha))
            mask_row.append(alpha == 0)
        values.append(value_row)
        transparent.append(mask_row)
    return icon(32, 32, 32, [], values, transparent)


def key_32():
    """A 32 x 32 one-bit key on a transparent ground."""
    palette = [(0, 0, 0), (255, 255, 255)]
    values, transparent = [], []
    for y in range(32):
        value_row, mask_row = [], []
        for x in range(32):
            ring = (x - 9) ** 2 + (y - 9) ** 2
            bow = 9 < ring <= 49
            shaft = abs(x - y) <= 1 and 13 <= x <= 29
            teeth = 2 <= x - y <= 5 and (x + y) // 2 in (21, 22, 26, 27)
            inside = bow or shaft or teeth
            value_row.append(0)
            mask_row.append(not inside)
        values.append(value_row)
        transparent.append(mask_row)
    return icon(32, 32, 1, palette, values, transparent)


def sunset_48():
    """A 48 x 48 eight-bit icon: bands of a sunset sky over a dark sea, opaque."""
    palette = [(255, 40 + i, 20 + i // 2) for i in range(0, 200, 2)]
    palette += [(10, 20, 40 + i) for i in range(0, 156)]
    values, transparent = [], []
    for y in range(48):
        value_row = []
        for x in range(48):
            if y < 30:
                value_row.append(min(99, (y * 100) // 30 + (x % 7 == 0)))
            else:
                value_row.append(100 + min(155, (y - 30) * 8 + (x * 3) % 11))
        values.append(value_row)
        transparent.append([False] * 48)
    return icon(48, 48, 8, palette, values, transparent)


def stripes_32():
    """A 32 x 32 bitmap of three coloured stripes with transparent corners: it encodes to
    a four-bit icon."""
    colours = [(40, 40, 200, 255), (40, 200, 40, 255), (200, 40, 40, 255)]
    pixels = []
    for y in range(32):
        row = []
        for x in range(32):
            corner = min(x, 31 - x) + min(y, 31 - y) < 4
            row.append((0, 0, 0, 0) if corner else colours[y * 3 // 32])
        pixels.append(row)
    return bits(32, 32, pixels)


def main():
    samples = {
        "face-16.ico": face_16(),
        "glow-32.ico": glow_32(),
        "key-32.ico": key_32(),
        "sunset-48.ico": sunset_48(),
        "stripes-32.bits": stripes_32(),
    }
    write_files(HERE, samples)


if __name__ == "__main__":
    main()
