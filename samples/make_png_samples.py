#!/usr/bin/env python3
"""Writes the PNG samples, byte for byte the same on every run: one of each kind a person
meets (RGBA with soft edges, RGB, a palette with a transparent entry, grey, grey and alpha
interlaced), at the sizes an icon takes, and one large picture that becomes an icon of
several sizes. Standard library only (with the byte writers of scripts/lib).

    python3 samples/make_png_samples.py    # from the repository's top folder
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "scripts", "lib"))
from image_bytes import adam7_rows, png, png_chunk, write_files  # noqa: E402


def sun_48():
    """48 x 48 RGBA: an orange sun whose rim fades into transparency."""
    lines = []
    for y in range(48):
        line = bytearray()
        for x in range(48):
            distance = math.hypot(x - 23.5, y - 23.5)
            alpha = max(0, min(255, int((20 - distance) * 60)))
            line += bytes((255, min(255, 150 + int(distance * 4)), 20, alpha))
        lines.append(bytes(line))
    return png(48, 48, 8, 6, lines)


def hills_32():
    """32 x 32 RGB: green hills under a blue sky, many colours."""
    lines = []
    for y in range(32):
        line = bytearray()
        for x in range(32):
            ground = y > 20 + 4 * math.sin(x / 5.0)
            line += bytes((40 + x, 120 + y * 3, 40)) if ground else \
                bytes((90 + y * 4, 150 + y * 2, 255 - x))
        lines.append(bytes(line))
    return png(32, 32, 8, 2, lines)


def flag_32():
    """32 x 32, a 2-bit palette of three colours and a transparent entry: a pennant."""
    palette = png_chunk(b"PLTE", bytes((0, 0, 0, 200, 30, 30, 250, 250, 250, 40, 40, 40)))
    transparency = png_chunk(b"tRNS", b"\x00")
    lines = []
    for y in range(32):
        line = bytearray(8)
        for x in range(32):
            if x < 3:
                index = 3  # the pole
            elif x < 30 and abs(y - 10) < (30 - x) / 3:
                index = 1 if (x // 4) % 2 == 0 else 2
            else:
                index = 0
            line[x // 4] |= index << (6 - 2 * (x % 4))
        lines.append(bytes(line))
    return png(32, 32, 2, 3, lines, palette + transparency)


def moon_16():
    """16 x 16 grey: a crescent moon, 8-bit levels."""
    lines = []
    for y in range(16):
        line = bytearray()
        for x in range(16):
            lit = math.hypot(x - 7.5, y - 7.5) < 7 and math.hypot(x - 10.5, y - 5.5) > 5
            line.append(230 - y * 3 if lit else 20 + x)
        lines.append(bytes(line))
    return png(16, 16, 8, 0, lines)


def ring_16():
    """16 x 16 grey and alpha, interlaced: a soft ring."""
    def pixel(x, y):
        distance = math.hypot(x - 7.5, y - 7.5)
        alpha = max(0, 255 - int(abs(distance - 5) * 120))
        return bytes((200 - int(distance * 8), alpha))
    return png(16, 16, 8, 4, adam7_rows(16, 16, pixel), interlace=1)


def planet_256():
    """256 x 256 RGBA: a banded planet in a tilted ring, soft at every edge; no single-image
    icon takes this size, so it becomes an icon of 16, 32, 48 and 256 pixels."""
    lines = []
    for y in range(256):
        line = bytearray()
        for x in range(256):
            dx, dy = x - 127.5, y - 127.5
            body = max(0.0, min(1.0, 84.5 - math.hypot(dx, dy)))
            # The ring: an ellipse tilted by a quarter of a right angle, in front below the
            # planet's middle and behind it above.
            u = dx * 0.92 + dy * 0.38
            v = (dy * 0.92 - dx * 0.38) * 3.2
            radius = math.hypot(u, v)
            ring = max(0.0, min(1.0, 9.5 - abs(radius - 112)))
            if v < 0:
                ring *= 1.0 - body
            band = 40 * ((y // 24) % 2)
            r, g, b = 230 - band, 150 - band // 2, 60 + band
            colour = [c * body for c in (r, g, b)]
            alpha = body
            if ring > 0:
                colour = [c * (1 - ring) + 200 * ring for c in colour]
                alpha = alpha * (1 - ring) + ring
            if alpha > 0:
                colour = [c / alpha if body < 1 else c for c in colour]
            line += bytes([min(255, int(c + 0.5)) for c in colour] + [int(alpha * 255 + 0.5)])
        lines.append(bytes(line))
    return png(256, 256, 8, 6, lines)


def main():
    samples = {
        "sun-48.png": sun_48(),
        "hills-32.png": hills_32(),
        "flag-32.png": flag_32(),
        "moon-16.png": moon_16(),
        "ring-16.png": ring_16(),
        "planet-256.png": planet_256(),
    }
    write_files(HERE, samples)


if __name__ == "__main__":
    main()
