#!/usr/bin/python3
"""Other PNG readers and writers as judges of the PNG translator.

Pillow and ImageMagick are independent implementations of PNG. In one direction they write
PNGs in every colour type, bit depth and interlace method, and the translator's decoding
of each must show the pixels Pillow reads from the same file (Pillow, like the translator,
keeps the high byte of a 16-bit sample). In the other direction the translator encodes
bitmaps of every colour space it takes, and Pillow and ImageMagick must read those PNGs
back to the bitmap's pixels. Last, icons that ImageMagick and icotool write at 1, 4, 8, 24
and 32 bits go to PNG and back to an icon through the bitmap stream, and every pixel and
its transparency must come back.

Usage: png_peer_oracles.py --translate PATH/TO/translate [--keep DIR]
"""

import os
import random
import struct
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "codec"))
import peer_oracles as icons  # noqa: E402  the icon peers' pictures and icon writers
import peers  # noqa: E402  what every peer-oracle script shares
from peers import (B_CMAP8, B_GRAY1, B_GRAY8, B_RGB16, B_RGB24, B_RGB32,  # noqa: E402
                   B_RGBA32, CONVERT, MAGIC, run)

COLOR_TYPES = {0: "grey", 2: "RGB", 3: "palette", 4: "grey and alpha", 6: "RGBA"}


def translate(tool, source, target):
    result = subprocess.run([tool, source, target], capture_output=True, text=True)
    return result.returncode, result.stderr.strip()


def png_header(path):
    """(bit depth, colour type, interlace) from the IHDR chunk."""
    with open(path, "rb") as png:
        data = png.read(33)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    return data[24], data[25], data[28]


def bits_rgba(path):
    """A B_RGBA32 bitmap stream's (size, pixels), pixels as (red, green, blue, alpha)."""
    width, height, pixels = peers.read_bits(path)
    return (width, height), [(r, g, b, a) for (b, g, r, a) in pixels]


def pillow_rgba(path):
    """Pillow's reading of a PNG as 8-bit RGBA, a 16-bit grey kept to its high byte."""
    with Image.open(path) as image:
        image.load()
        if image.mode in ("I", "I;16", "I;16B"):
            levels = [value >> 8 for value in image.getdata()]
            return image.size, [(v, v, v, 255) for v in levels]
        return image.size, list(image.convert("RGBA").getdata())


def imagemagick_rgba(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    raw = run([CONVERT, path, "-depth", "8", "RGBA:-"]).stdout
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    return (int(size[0]), int(size[1])), pixels


def differences(ours, theirs):
    """What differs between our pixels and a peer's, each (size, red-green-blue-alpha)."""
    (size, pixels), (their_size, their_pixels) = ours, theirs
    return peers.differences(size, pixels, their_size, their_pixels)


# Peer-written PNGs decoded by the translator ----------------------------------------

def pillow_pngs(work):
    """(case, path) for PNGs that Pillow writes in every colour type it writes."""
    rng = random.Random(8)
    rgba = icons.picture(23, 300, 1, partial_alpha=True)
    cases = []

    def save(name, image, **options):
        path = os.path.join(work, "pillow-%s.png" % name)
        image.save(path, **options)
        cases.append(("Pillow " + name, path))

    save("RGBA", rgba)
    save("RGB", rgba.convert("RGB"))
    save("RGB with a transparent key", rgba.convert("RGB"),
         transparency=rgba.convert("RGB").getpixel((3, 3)))
    grey = Image.new("L", (19, 7))
    grey.putdata([rng.randrange(256) for _ in range(19 * 7)])
    save("grey", grey)
    save("grey with a transparent key", grey, transparency=grey.getpixel((0, 0)))
    save("grey 1 bit", grey.convert("1"))
    grey_alpha = Image.merge("LA", (grey, grey.transpose(Image.FLIP_LEFT_RIGHT)))
    save("grey and alpha", grey_alpha)
    for colors, bits in ((2, 1), (4, 2), (16, 4), (200, 8)):
        paletted = icons.picture(17, colors, colors).convert("RGB").quantize(colors)
        save("palette %d bit" % bits, paletted, bits=bits)
    paletted = icons.picture(17, 50, 3).convert("RGB").quantize(50)
    save("palette with alpha", paletted,
         transparency=bytes(rng.randrange(256) for _ in range(50)))
    wide = Image.new("I;16", (9, 4))
    wide.putdata([rng.randrange(65536) for _ in range(36)])
    save("grey 16 bit", wide)
    return cases


def imagemagick_pngs(work):
    """(case, path) for the depths and the interlacing that Pillow does not write."""
    source = os.path.join(work, "im-source.png")
    icons.picture(21, 500, 9, partial_alpha=True).save(source)
    grey_source = os.path.join(work, "im-grey.png")
    grey = Image.new("L", (13, 5))
    grey.putdata([(i * 37) % 256 for i in range(65)])
    grey.save(grey_source)
    variants = [
        ("RGBA interlaced", source, ["-interlace", "PNG"], "PNG32:"),
        ("RGB interlaced", source, ["-alpha", "off", "-interlace", "PNG"], "PNG24:"),
        ("palette interlaced", grey_source, ["-colors", "7", "-interlace", "PNG"], "PNG8:"),
        ("RGB 16 bit", source, ["-alpha", "off", "-depth", "16"], "PNG48:"),
        ("RGBA 16 bit", source, ["-depth", "16"], "PNG64:"),
        ("RGBA 16 bit interlaced", source, ["-depth", "16", "-interlace", "PNG"], "PNG64:"),
        ("grey 2 bit", grey_source, ["-depth", "2"], "PNG:"),
        ("grey 4 bit", grey_source, ["-depth", "4"], "PNG:"),
        ("grey and alpha 16 bit", source, ["-colorspace", "Gray", "-depth", "16",
                                           "-define", "png:color-type=4"], "PNG:"),
    ]
    cases = []
    for name, base, options, prefix in variants:
        path = os.path.join(work, "im-%s.png" % name.replace(" ", "-"))
        run([CONVERT, base] + options + [prefix + path])
        cases.append(("ImageMagick " + name, path))
    return cases


EXPECTED_HEADERS = {
    "Pillow grey 1 bit": (1, 0), "Pillow grey 16 bit": (16, 0),
    "Pillow palette 1 bit": (1, 3), "Pillow palette 2 bit": (2, 3),
    "Pillow palette 4 bit": (4, 3), "Pillow grey and alpha": (8, 4),
    "ImageMagick RGB 16 bit": (16, 2), "ImageMagick RGBA 16 bit": (16, 6),
    "ImageMagick grey 2 bit": (2, 0), "ImageMagick grey 4 bit": (4, 0),
    "ImageMagick grey and alpha 16 bit": (16, 4),
}


def check_peer_pngs(tool, work, failures):
    for case, path in pillow_pngs(work) + imagemagick_pngs(work):
        depth, color_type, interlace = png_header(path)
        wanted = EXPECTED_HEADERS.get(case)
        if wanted and wanted != (depth, color_type):
            failures.record("peer PNG", case, "writer",
                            ["written as %d-bit %s" % (depth, COLOR_TYPES[color_type])])
            continue
        if ("interlaced" in case) != (interlace == 1):
            failures.record("peer PNG", case, "writer", ["interlace method %d" % interlace])
            continue
        bits = os.path.join(work, "decoded.bits")
        status, error = translate(tool, path, bits)
        if status != 0:
            failures.record("peer PNG", case, "translate", [error])
            continue
        failures.record("peer PNG", case, "read by Pillow",
                        differences(bits_rgba(bits), pillow_rgba(path)))


# PNGs the translator writes, read by the peers -----------------------------------------

def cmap8_rgba(index):
    """B_CMAP8's colour of index in a PNG: its transparent 255 fully transparent black."""
    return (0, 0, 0, 0) if index == 255 else peers.cmap8_color(index)


def widen(value, bits):
    return value << (8 - bits) | value >> (2 * bits - 8)


def bitmap_cases():
    """(case, width, height, colour space, row bytes, data, expected RGBA pixels, the
    colour type the PNG must have)."""
    cases = []

    def rgba_case(name, image, color_type, space=B_RGBA32):
        pixels = list(image.getdata())
        data = bytearray()
        expected = []
        for red, green, blue, alpha in pixels:
            fourth = alpha if space == B_RGBA32 else (0x80 if alpha else 0x11)
            data += bytes((blue, green, red, fourth))
            if space == B_RGB32:
                expected.append((red, green, blue, 255 if fourth & 0x80 else 0))
            else:
                expected.append((red, green, blue, alpha))
        cases.append((name, image.size[0], image.size[1], space, 4 * image.size[0], data,
                      expected, color_type))

    rgba_case("RGBA32 partial alpha", icons.picture(40, 900, 4, partial_alpha=True), 6)
    rgba_case("RGBA32 12 colours", icons.picture(33, 12, 5), 3)
    rgba_case("RGBA32 opaque, many colours",
              icons.picture(40, 900, 6, transparent=False), 2)
    rgba_case("RGB32 opaque from a fourth byte of 0x80 up", icons.picture(40, 900, 7), 6,
              B_RGB32)

    magic = bytearray()
    expected = []
    for i in range(64):
        color = (255, 0, 255, 0) if i % 5 == 0 else (i * 4, 255 - i * 4, 7, 255)
        magic += bytes((color[2], color[1], color[0], color[3]))
        expected.append((0, 0, 0, 0) if color == MAGIC else color)
    cases.append(("RGBA32 magic colour", 8, 8, B_RGBA32, 32, magic, expected, 3))

    rng = random.Random(24)
    rgb24 = bytearray()
    expected = []
    for _ in range(30 * 20):
        red, green, blue = rng.randrange(256), rng.randrange(256), rng.randrange(256)
        rgb24 += bytes((blue, green, red))
        expected.append((red, green, blue, 255))
    cases.append(("RGB24", 30, 20, B_RGB24, 90, rgb24, expected, 2))

    rgb16 = bytearray()
    expected = []
    for _ in range(25 * 25):
        red, green, blue = rng.randrange(32), rng.randrange(64), rng.randrange(32)
        rgb16 += struct.pack("<H", red << 11 | green << 5 | blue)
        expected.append((widen(red, 5), widen(green, 6), widen(blue, 5), 255))
    cases.append(("RGB16", 25, 25, B_RGB16, 50, rgb16, expected, 2))

    gray8 = bytes((x * 16 + y * 5) % 256 for y in range(20) for x in range(20))
    cases.append(("GRAY8", 20, 20, B_GRAY8, 20, gray8,
                  [(v, v, v, 255) for v in gray8], 0))

    gray1 = bytearray()
    expected = []
    for y in range(10):
        bits = [(x * y + x + y) % 3 == 0 for x in range(21)]
        expected += [(0, 0, 0, 255) if bit else (255, 255, 255, 255) for bit in bits]
        for byte in range(4):
            gray1.append(sum(bits[8 * byte + i] << (7 - i)
                             for i in range(8) if 8 * byte + i < 21))
    cases.append(("GRAY1", 21, 10, B_GRAY1, 4, gray1, expected, 0))

    indices = bytes(range(256))
    cases.append(("CMAP8 every index", 16, 16, B_CMAP8, 16, indices,
                  [cmap8_rgba(i) for i in indices], 3))
    return cases


def check_our_pngs(tool, work, failures):
    for case, width, height, space, row_bytes, data, expected, color_type in bitmap_cases():
        bits = os.path.join(work, "source.bits")
        png = os.path.join(work, "ours-%s.png" % case.replace(" ", "-"))
        peers.write_bits(bits, width, height, space, row_bytes, data)
        status, error = translate(tool, bits, png)
        if status != 0:
            failures.record("our PNG", case, "translate", [error])
            continue
        depth, written_type, _ = png_header(png)
        if written_type != color_type:
            failures.record("our PNG", case, "translate", [
                "written as %s, not %s" % (COLOR_TYPES[written_type], COLOR_TYPES[color_type])])
        for reader, read in (("Pillow", pillow_rgba), ("ImageMagick", imagemagick_rgba)):
            try:
                theirs = read(png)
            except (subprocess.CalledProcessError, OSError) as error:
                failures.record("our PNG", case, "read by " + reader, [repr(error)])
                continue
            failures.record("our PNG", case, "read by " + reader,
                            differences(((width, height), expected), theirs))


# Icons to PNG and back ------------------------------------------------------------

def check_icon_round_trips(tool, work, failures):
    """Peer-written icons: ICO -> PNG keeps the icon's pixels (transparent ones fully
    transparent black), and PNG -> ICO gives the icon's pixels back."""
    folder = os.path.join(work, "icons")
    os.makedirs(folder, exist_ok=True)
    for case, writer, depth, path, transparent in icons.peer_written_icons(folder):
        direct = os.path.join(work, "direct.bits")
        png = os.path.join(work, "icon.png")
        again = os.path.join(work, "again.ico")
        again_bits = os.path.join(work, "again.bits")
        steps = [(path, direct), (path, png), (png, again), (again, again_bits)]
        problems = []
        for source, target in steps:
            status, error = translate(tool, source, target)
            if status != 0:
                problems.append("%s -> %s: %s" % (os.path.basename(source),
                                                  os.path.basename(target), error))
                break
        if problems:
            failures.record("round trip", case, "translate", problems)
            continue
        size, pixels = bits_rgba(direct)
        in_png = [(0, 0, 0, 0) if p[3] == 0 else p for p in pixels]
        failures.record("round trip", case, "ICO -> PNG, read by Pillow",
                        differences((size, in_png), pillow_rgba(png)))
        failures.record("round trip", case, "PNG -> ICO", differences((size, pixels),
                                                                      bits_rgba(again_bits)))
        if transparent and not any(p[3] == 0 for p in pixels):
            failures.record("round trip", case, "the icon", ["no transparent pixel"])


def main():
    return peers.run_checks(__doc__, "a folder to keep the PNGs, icons and bitmaps in",
                            ["identify", peers.ICOTOOL], "quorven-png-peers-",
                            [check_peer_pngs, check_our_pngs, check_icon_round_trips],
                            "%-10s %-40s %-28s %s")


if __name__ == "__main__":
    sys.exit(main())
