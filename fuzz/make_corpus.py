#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/TARGET/, byte for byte the
same on every run: valid inputs at every depth and colour space, and edge cases that sit
right at a limit. Standard library only (with the byte writers of scripts/lib: icons and
cursors from icon_bytes.py, PNG and bitmap streams from image_bytes.py), except that the
settings program's resource container is taken from a built add-on with objcopy.

    python3 fuzz/make_corpus.py [--addon build/translators/Quorven.so]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
SAMPLES = os.path.join(TOP, "samples")
sys.path.insert(0, os.path.join(TOP, "scripts", "lib"))
from icon_bytes import (CURSOR, bitmap, bitmap_entry, icon_file, png_entry,  # noqa: E402
                        raw_entry)
from image_bytes import (adam7_rows, bits_header, bits_stream, png, png_chunk,  # noqa: E402
                         write_files)

B_GRAY1, B_GRAY8, B_RGB24, B_CMAP8, B_RGB16, B_RGB32 = 0x1, 0x2, 0x3, 0x4, 0x5, 0x8
B_RGB15, B_RGBA32, B_CMYA32 = 0x10, 0x2008, 0xE002
MAGIC_TRANSPARENT = (0xFF, 0x00, 0xFF, 0x00)  # blue, green, red, alpha


# --- icons -------------------------------------------------------------------------------

# Icon colours are red, green, blue (and alpha), as icon_bytes takes them; it stores them
# blue first.

def grid(width, height, value):
    return [[value(x, y) for x in range(width)] for y in range(height)]


def icon_corpus():
    files = {}
    for name in ("face-16.ico", "glow-32.ico"):
        with open(os.path.join(SAMPLES, name), "rb") as sample:
            files[name] = sample.read()
    corner = grid(3, 2, lambda x, y: x == 2 and y == 1)
    two = [(0, 0, 0), (255, 255, 255)]
    files["depth1-3x2.ico"] = icon_file([bitmap_entry(3, 2, 1, grid(3, 2, lambda x, y: (x + y) % 2),
                                                      mask=corner, palette=two)])
    sixteen = [(i, 255 - 16 * i, 16 * i) for i in range(16)]
    files["depth4-5x3.ico"] = icon_file([bitmap_entry(5, 3, 4, grid(5, 3, lambda x, y: x + 5 * y),
                                                      palette=sixteen)])
    grey = [(i, i, i) for i in range(256)]
    files["depth8-4x2.ico"] = icon_file([bitmap_entry(4, 2, 8, grid(4, 2, lambda x, y: 60 * x + y),
                                                      mask=grid(4, 2, lambda x, y: x == 0),
                                                      palette=grey)])
    files["depth16-3x2.ico"] = icon_file([bitmap_entry(3, 2, 16, [[0x7FFF, 0x7C00, 0xFFFF],
                                                                  [0x0200, 0x0001, 0x0000]],
                                                       mask=corner)])
    files["depth24-3x2.ico"] = icon_file([bitmap_entry(
        3, 2, 24, grid(3, 2, lambda x, y: (7, y * 200, x * 80)), mask=corner)])
    # The header's height is the image's own: no rows of a mask follow.
    files["depth32-2x2-no-mask.ico"] = icon_file([bitmap_entry(
        2, 2, 32, [[(30, 20, 10, 128), (3, 2, 1, 0)], [(0, 0, 0, 255), (9, 9, 9, 1)]],
        with_mask=False, header_height=2)])
    files["depth32-2x2-mask.ico"] = icon_file([bitmap_entry(
        2, 2, 32, [[(30, 20, 10, 255), (3, 2, 1, 0)], [(0, 0, 0, 255), (9, 9, 9, 64)]])])
    files["two-images.ico"] = icon_file([
        bitmap_entry(1, 1, 24, [[(3, 2, 1)]]),
        bitmap_entry(2, 2, 32, grid(2, 2, lambda x, y: (5, y, x, 255))),
    ])
    one = bitmap_entry(1, 1, 24, [[(6, 5, 4)]])
    files["zero-entries-then-image.ico"] = icon_file([one], count=0)
    files["zero-width.ico"] = icon_file([one.listed(width=0)])
    files["mask-cut-short.ico"] = icon_file([bitmap_entry(
        3, 2, 24, grid(3, 2, lambda x, y: (1, y, x)))])[:-3]
    # A PNG signature and nothing of a PNG after it.
    files["png-entry.ico"] = icon_file([png_entry(b"\x89PNG\r\n\x1a\n" + b"\x00" * 32, 16, 16)])
    files["header-only.ico"] = icon_file([])
    return files


# --- bitmap streams ----------------------------------------------------------------------

def rgba_pixels(width, height, color):
    return b"".join(bytes(color(x, y)) for y in range(height) for x in range(width))


# The fuzz target's selector byte: colour space = s % 7, width = SIDES[s / 7 % 3],
# height = SIDES[s / 21 % 3], in the order of its table of valid headers.
SELECTOR_SPACES = [B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1, B_RGB24]
SIDES = [16, 32, 48]


def selector(space, width, height):
    return bytes([SELECTOR_SPACES.index(space) + 7 * SIDES.index(width) +
                  21 * SIDES.index(height)])


def bitmap_corpus():
    files = {}
    two_colors = rgba_pixels(16, 16, lambda x, y: (200, 100, 0, 255) if x < 8 else MAGIC_TRANSPARENT)
    files["rgba32-16-two-colors"] = selector(B_RGBA32, 16, 16) + two_colors
    files["rgba32-16-partial-alpha"] = selector(B_RGBA32, 16, 16) + rgba_pixels(
        16, 16, lambda x, y: (x * 16, y * 16, 0, 17 * (x % 16)))
    files["rgb32-16-twelve-colors"] = selector(B_RGB32, 16, 16) + rgba_pixels(
        16, 16, lambda x, y: (x % 4 * 60, y % 3 * 90, 0, 0x80 if x else 0x7F))
    files["rgba32-32-many-colors"] = selector(B_RGBA32, 32, 32) + rgba_pixels(
        32, 32, lambda x, y: (x * 8, y * 8, (x + y) % 256, 255))
    files["rgb16-16x32"] = selector(B_RGB16, 16, 32) + b"".join(
        struct.pack("<H", (x * 2048 + y * 32) & 0xFFFF) for y in range(32) for x in range(16))
    files["cmap8-16"] = selector(B_CMAP8, 16, 16) + bytes((x * 16 + y) % 256 for y in range(16)
                                                          for x in range(16))
    files["gray8-16"] = selector(B_GRAY8, 16, 16) + bytes(x * 17 for y in range(16)
                                                          for x in range(16))
    files["gray1-48x16"] = selector(B_GRAY1, 48, 16) + bytes(0xA5 if y % 2 else 0x3C
                                                             for y in range(16) for x in range(6))
    files["rgb24-refused"] = selector(B_RGB24, 16, 16) + b"\x01\x02\x03" * 16
    files["rgba32-16-no-data"] = selector(B_RGBA32, 16, 16)
    with open(os.path.join(SAMPLES, "stripes-32.bits"), "rb") as sample:
        files["own-header-stripes-32"] = b"\xff" + sample.read()
    files["own-header-64x64"] = b"\xff" + bits_header(63, 63, 256, B_RGBA32, 256 * 64)
    files["own-header-row-too-small"] = b"\xff" + bits_header(15, 15, 32, B_RGBA32, 32 * 16) + \
        b"\x55" * 512
    files["own-header-fractional-edge"] = b"\xff" + bits_header(
        30.25, 15, 128, B_RGBA32, 128 * 16) + b"\x00" * 64
    files["own-header-wide-rows"] = b"\xff" + bits_header(15, 15, 4096, B_RGB32, 4096 * 16) + \
        b"\x11" * 300
    files["own-header-cmya32"] = b"\xff" + bits_header(0, 0, 4, B_CMYA32, 4) + b"\x01\x02\x03\x04"
    return with_fault_plans(files, ["rgba32-16-two-colors", "rgba32-16-partial-alpha",
                                    "own-header-stripes-32"])


# --- fault plans --------------------------------------------------------------------------

# The six bytes a driver takes off the end of an input as its fault plan (fuzz/drivers/
# FaultPlan.h): the kind, a parameter (a byte limit or a call number) and the mark "FLT".
LIMIT_READS, LIMIT_WRITES, FAIL_READ, FAIL_WRITE, SHORT_READ, SHORT_WRITE = range(1, 7)


def fault_plan(kind, parameter):
    return bytes([kind]) + struct.pack("<H", parameter) + b"FLT"


def with_fault_plans(files, names):
    """The named seeds once more with each kind of fault."""
    plans = {
        "limit-reads-7": fault_plan(LIMIT_READS, 7),
        "limit-writes-100": fault_plan(LIMIT_WRITES, 100),
        "fail-read-3": fault_plan(FAIL_READ, 3),
        "fail-write-2": fault_plan(FAIL_WRITE, 2),
        "short-read-2": fault_plan(SHORT_READ, 2),
        "short-write-1": fault_plan(SHORT_WRITE, 1),
    }
    for name in names:
        for suffix, plan in plans.items():
            files[f"{name}+{suffix}"] = files[name] + plan
    return files


def translator_corpus():
    files = icon_corpus()
    with open(os.path.join(SAMPLES, "gradient-16.bits"), "rb") as sample:
        files["gradient-16.bits"] = sample.read()
    files["rgb32-2x2.bits"] = bits_stream(2, 2, B_RGB32, 8, rgba_pixels(2, 2, lambda x, y: (x, y, 3, 255)))
    files["no-rows.bits"] = bits_header(0, -1, 4, B_RGBA32, 0)
    files["half-row-edge.bits"] = bits_header(0, 0.5, 4, B_RGBA32, 6) + b"\x00" * 6
    return with_fault_plans(files, ["depth4-5x3.ico", "depth32-2x2-mask.ico", "gradient-16.bits"])


# --- PNG images --------------------------------------------------------------------------

def png_corpus():
    """PNG streams (mode byte 'p') of every colour type and depth, damaged ones, and
    bitmap pixels for the encoder (mode byte 'b': width, height, colour space, padding,
    short-row flag, three spare bytes, then pixels)."""
    def rows(width, height, row_bytes, value):
        return [bytes(value(x, y) % 256 for x in range(row_bytes)) for y in range(height)]

    files = {}
    files["grey1-5x3"] = png(5, 3, 1, 0, rows(5, 3, 1, lambda x, y: 0xA5 >> y))
    files["grey2-4x2"] = png(4, 2, 2, 0, rows(4, 2, 1, lambda x, y: 0x1B + y))
    files["grey4-3x3"] = png(3, 3, 4, 0, rows(3, 3, 2, lambda x, y: 0x1F * (x + y)))
    files["grey8-key"] = png(3, 2, 8, 0, rows(3, 2, 3, lambda x, y: 7 * x + y),
                             png_chunk(b"tRNS", b"\x00\x07"))
    files["grey16-2x2"] = png(2, 2, 16, 0, rows(2, 2, 4, lambda x, y: 0x51 * x + y))
    files["grey-alpha8"] = png(2, 2, 8, 4, rows(2, 2, 4, lambda x, y: 60 * x + y))
    files["grey-alpha16"] = png(2, 1, 16, 4, rows(2, 1, 8, lambda x, y: 31 * x))
    files["rgb8-key"] = png(2, 2, 8, 2, rows(2, 2, 6, lambda x, y: x + y),
                            png_chunk(b"tRNS", b"\x00\x00\x00\x01\x00\x02"))
    files["rgb16"] = png(2, 2, 16, 2, rows(2, 2, 12, lambda x, y: 17 * x + y))
    files["rgba8"] = png(3, 2, 8, 6, rows(3, 2, 12, lambda x, y: 21 * x + y))
    files["rgba16"] = png(1, 2, 16, 6, rows(1, 2, 8, lambda x, y: 33 * x + y))
    palette = png_chunk(b"PLTE", bytes(range(48)))
    files["palette1"] = png(9, 2, 1, 3, rows(9, 2, 2, lambda x, y: 0x55 << y), palette)
    files["palette2"] = png(4, 2, 2, 3, rows(4, 2, 1, lambda x, y: 0x1B), palette)
    files["palette4-alpha"] = png(3, 2, 4, 3, rows(3, 2, 2, lambda x, y: 0x12 + x), palette +
                                  png_chunk(b"tRNS", b"\x00\x80"))
    files["palette8"] = png(4, 1, 8, 3, [bytes((0, 5, 10, 15))], palette)
    files["rgba8-interlaced-9x9"] = png(9, 9, 8, 6, adam7_rows(
        9, 9, lambda x, y: bytes((x * 28, y * 28, x ^ y, 255 - x))), interlace=1)
    files["grey8-interlaced-3x5"] = png(3, 5, 8, 0, adam7_rows(
        3, 5, lambda x, y: bytes((x * 80 + y,))), interlace=1)
    text = png_chunk(b"tEXt", b"Comment\x00seed") + png_chunk(
        b"zTXt", b"Note\x00\x00" + zlib.compress(b"compressed text " * 20))
    files["with-text"] = png(2, 1, 8, 2, [bytes(6)], text)
    whole = png(4, 4, 8, 2, rows(4, 4, 12, lambda x, y: x * y))
    files["cut-inside-idat"] = whole[:60]
    damaged = bytearray(whole)
    damaged[-13] ^= 0xFF  # IDAT's CRC
    files["idat-crc-wrong"] = bytes(damaged)
    files["wider-than-the-limit"] = png(16385, 1, 8, 0, [])
    files = {name + ".png": data + b"p" for name, data in files.items()}
    with open(os.path.join(SAMPLES, "gradient-16.bits"), "rb") as sample:
        files["gradient-16.bits"] = sample.read() + b"p"

    spaces = {"rgba32": 0, "rgb32": 1, "rgb24": 2, "rgb16": 3, "gray8": 4, "gray1": 5,
              "cmap8": 6, "rgb15": 7}
    bytes_per_pixel = {"rgba32": 4, "rgb32": 4, "rgb24": 3, "rgb16": 2, "gray8": 1,
                       "gray1": 1, "cmap8": 1, "rgb15": 2}
    for name, index in spaces.items():
        width, height = 7, 3
        row = width * bytes_per_pixel[name] if name != "gray1" else 1
        pixels = bytes((x * 37 + 11) % 256 for x in range(row * height))
        files["bits-%s-7x3" % name] = bytes((width - 1, height - 1, index, 0, 0, 0, 0, 0)) + \
            pixels + b"b"
    files["bits-rgba32-padded-short"] = bytes((4, 2, 0, 3, 0, 0, 0, 0)) + bytes(20) + b"b"
    files["bits-rgba32-row-too-short"] = bytes((4, 2, 0, 0, 1, 0, 0, 0)) + bytes(60) + b"b"
    return with_fault_plans(files, ["rgba8-interlaced-9x9.png", "palette4-alpha.png",
                                    "bits-rgba32-7x3", "bits-cmap8-7x3"])


# --- icon sets ---------------------------------------------------------------------------

def rgba_png(width, height, rgba):
    """An 8-bit RGBA PNG; rgba(x, y) gives (red, green, blue, alpha)."""
    rows = [b"".join(bytes(rgba(x, y)) for x in range(width)) for y in range(height)]
    return png(width, height, 8, 6, rows)


def listed_at_32_bits(payload, width, height):
    """An entry listed at 32 bits whatever its payload's depth, which the payload's own
    header gives."""
    return raw_entry(payload, width, height, 32)


def bitmap_seed(width, height, space, pixels):
    """A seed for the bitmap mode: 0xFD, width - 1, height - 1 (sides up to 256), the colour
    space selector (0 B_RGBA32, 1 B_RGB32, 2 B_RGB16, 3 B_CMAP8, 4 B_GRAY8, 5 B_GRAY1), then
    pixels."""
    return bytes([0xFD, width - 1, height - 1, space]) + pixels


def iconset_corpus():
    files = {}
    small8 = bitmap(16, 16, 8, grid(16, 16, lambda x, y: (x * 16 + y) % 256),
                    mask=grid(16, 16, lambda x, y: x == y),
                    palette=[(i // 2, 255 - i, i) for i in range(256)])
    rgba32_pixels = grid(32, 32, lambda x, y: (77, y * 8, x * 8, 0 if x < 4 else 255))
    rgba32 = bitmap(32, 32, 32, rgba32_pixels)
    shades = rgba_png(48, 48, lambda x, y: (x * 5, y * 5, 200, 0 if (x + y) % 9 == 0 else 255))
    big = rgba_png(256, 1, lambda x, y: (x, 255 - x, 7, 255))
    files["mixed-four.ico"] = icon_file([listed_at_32_bits(small8, 16, 16),
                                         listed_at_32_bits(rgba32, 32, 32), png_entry(shades),
                                         png_entry(big, 256, 256)])  # one pixel tall
    files["png-only.ico"] = icon_file([png_entry(shades)])
    # An icon's planes and bit count, which a cursor reads as its hotspot.
    files["cursor.cur"] = icon_file([listed_at_32_bits(rgba32, 32, 32).with_hotspot(1, 32)],
                                    kind=CURSOR)
    argb = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    files["header-108.ico"] = icon_file([listed_at_32_bits(
        bitmap(32, 32, 32, rgba32_pixels, header_size=108, masks=argb), 32, 32)])
    files["header-124.ico"] = icon_file([listed_at_32_bits(
        bitmap(32, 32, 32, rgba32_pixels, header_size=124, masks=argb), 32, 32)])
    words = grid(4, 2, lambda x, y: (x * 0x0821 + y * 0xF800) & 0xFFFF)
    files["fields-565.ico"] = icon_file([listed_at_32_bits(
        bitmap(4, 2, 16, words, compression=3, masks=(0xF800, 0x07E0, 0x001F)), 4, 2)])
    files["fields-4444-v4.ico"] = icon_file([listed_at_32_bits(
        bitmap(4, 2, 16, words, header_size=108, compression=3,
               masks=(0x0F00, 0x00F0, 0x000F, 0xF000)), 4, 2)])
    files["alpha-fields.ico"] = icon_file([listed_at_32_bits(
        bitmap(4, 2, 16, words, compression=6, masks=(0x7C00, 0x03E0, 0x001F, 0x8000)), 4, 2)])
    zero_alpha = bitmap(2, 2, 32, grid(2, 2, lambda x, y: (3, y * 90, x * 90, 0)),
                        mask=grid(2, 2, lambda x, y: x == 1))
    files["zero-alpha-with-mask.ico"] = icon_file([listed_at_32_bits(zero_alpha, 2, 2)])
    one = listed_at_32_bits(bitmap(2, 2, 24, grid(2, 2, lambda x, y: (9, y, x))), 2, 2)
    # The second entry begins four bytes into the first one's payload.
    files["overlapping.ico"] = icon_file([one, one.listed(offset=6 + 32 + 4)])
    files["offset-beyond.ico"] = icon_file([one, one.listed(offset=1 << 20)])
    whole = files["mixed-four.ico"]
    files["mixed-four-cut-in-png.ico"] = whole[:len(whole) - len(big) - 20]
    files["mixed-four-cut-in-directory.ico"] = whole[:40]
    # 300 entries that all point at the first of their 300 payloads, and one more payload.
    files["many-entries.ico"] = icon_file([one.listed(offset=6 + 16 * 300)] * 300) + one.payload
    files["bitmap-rgba-40"] = bitmap_seed(40, 40, 0, bytes((i * 7) % 256 for i in range(6400)))
    files["bitmap-cmap8-90x20"] = bitmap_seed(90, 20, 3, bytes(i % 256 for i in range(1800)))
    files["bitmap-rgb16-64"] = bitmap_seed(64, 64, 2, bytes((i * 13) % 256 for i in range(8192)))
    files["bitmap-gray1-9x3"] = bitmap_seed(9, 3, 5, b"\xa5\x80" * 3)
    return with_fault_plans(files, ["mixed-four.ico", "header-124.ico", "bitmap-rgba-40"])


# --- flattened messages ------------------------------------------------------------------

FIXED = {b"BOOL": 1, b"LONG": 4, b"LLNG": 8, b"DBLE": 8, b"FLOT": 4, b"RECT": 16, b"BPNT": 8}


def type_code(chars):
    return struct.unpack(">I", chars)[0]


def message(what, fields, version=1):
    """A flattened message; fields are (name, four-character type, [values as bytes])."""
    body = b""
    for name, kind, values in fields:
        fixed = 1 if kind in FIXED else 0
        body += bytes([len(name)]) + name + struct.pack("<IBI", type_code(kind), fixed, len(values))
        for value in values:
            body += struct.pack("<I", len(value)) + value
    return b"BMSG" + struct.pack("<IIII", version, what, len(fields), len(body)) + body


def settings_corpus():
    header, data, number = b"/header-only", b"/data-only", b"fuzz/number"
    files = {
        # What the translator's settings store writes with its default values.
        "Quorven_Settings": message(0, [(header, b"BOOL", [b"\x00"]), (data, b"BOOL", [b"\x00"])]),
        "all-rows": message(0, [(header, b"BOOL", [b"\x01"]), (data, b"BOOL", [b"\x01"]),
                                (number, b"LONG", [struct.pack("<i", -7)])]),
        "wrong-types": message(0, [(header, b"LONG", [struct.pack("<i", 1)]),
                                   (number, b"BOOL", [b"\x01"])]),
        "many-types": message(0x12345678, [
            (b"a", b"CSTR", [b"text\x00", b"\x00"]),
            (b"rect", b"RECT", [struct.pack("<ffff", 0, 0, 15, 15)]),
            (b"double", b"DBLE", [struct.pack("<d", 0.5)]),
            (b"longs", b"LONG", [struct.pack("<i", i) for i in range(3)]),
            (b"unknown", b"zzzz", [b"", b"\x01\x02\x03"]),
            (b"mime", b"MIMS", [b"image/x-icon\x00"]),
        ]),
        "empty": message(0, []),
        "version-2": message(0, [], version=2),
        "body-size-too-large": message(0, [])[:16] + struct.pack("<I", 0x7FFFFFEB),
    }
    return with_fault_plans(files, ["all-rows", "many-types"])


# --- resources ---------------------------------------------------------------------------

def container(resources):
    """A resource container; resources are (type, id, name, data) tuples."""
    table_end = 16 + 24 * len(resources)
    table, tail = b"", b""
    offset = table_end
    for kind, number, name, data in resources:
        table += struct.pack("<IiIIII", type_code(kind), number, offset, len(name),
                             offset + len(name), len(data))
        tail += name + data
        offset += len(name) + len(data)
    return b"RSRC" + struct.pack("<III", 1, len(resources), table_end + len(tail)) + table + tail


def elf(is64, big_endian, section):
    """A relocatable ELF file whose .resources section holds the given bytes."""
    order = ">" if big_endian else "<"
    word = "Q" if is64 else "I"
    names = b"\x00.shstrtab\x00.resources\x00"
    header_size = 64 if is64 else 52
    names_offset = header_size
    data_offset = names_offset + len(names)
    table_offset = data_offset + len(section)
    ident = b"\x7fELF" + bytes([2 if is64 else 1, 2 if big_endian else 1, 1]) + b"\x00" * 9
    head = ident + struct.pack(order + "HHI" + word * 3 + "IHHHHHH", 1, 62 if is64 else 3, 1,
                               0, 0, table_offset, 0, header_size, 0, 0, 64 if is64 else 40,
                               3, 1)

    def section_header(name, kind, offset, size):
        return struct.pack(order + "II" + word * 4 + "II" + word * 2, name, kind, 0, 0, offset,
                           size, 0, 0, 1, 0)

    return head + names + section + section_header(0, 0, 0, 0) + \
        section_header(1, 3, names_offset, len(names)) + \
        section_header(11, 1, data_offset, len(section))


def addon_container(addon):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "resources")
        subprocess.run(["objcopy", "--dump-section", ".resources=" + out, addon, os.devnull],
                       check=True)
        with open(out, "rb") as section:
            return section.read()


def resources_corpus(addon):
    small = container([
        (b"MIMS", 1, b"BEOS:APP_SIG", b"application/x-vnd.example\x00"),
        (b"LONG", -5, b"number", struct.pack("<i", 42)),
        (b"CSTR", 7, b"", b""),
    ])
    files = {
        "Quorven.resources": addon_container(addon),
        "empty.rsrc": container([]),
        "small.rsrc": small,
        "padded-section.rsrc": small + b"\x00" * 13,
        "elf64-little.so": elf(True, False, small),
        "elf32-big.so": elf(False, True, small),
        "elf64-without-resources.so": elf(True, False, b"")[:-64],
    }
    # A section table that claims one section fewer, so .resources is not listed.
    broken = bytearray(files["elf64-without-resources.so"])
    broken[60:62] = struct.pack("<H", 2)
    files["elf64-without-resources.so"] = bytes(broken)
    return files


# --- Windows programs ----------------------------------------------------------------------

RT_CURSOR, RT_ICON, RT_GROUP_CURSOR, RT_GROUP_ICON = 1, 3, 12, 14


def align(value, to):
    return (value + to - 1) // to * to


def resource_tree(resources, address):
    """The .rsrc section of resources, (type, name or id, language, data) each: the root,
    each type's directory, each name's, the data entries, the names, the data."""
    types = []
    for index, (rtype, name, language, data) in enumerate(resources):
        node = next((t for t in types if t[0] == rtype), None)
        if node is None:
            node = (rtype, [])
            types.append(node)
        entry = next((n for n in node[1] if n[0] == name), None)
        if entry is None:
            entry = (name, [])
            # Named entries before ids, as the format sorts them.
            named = [n for n in node[1] if isinstance(n[0], str)]
            at = len(named) if isinstance(name, str) else len(node[1])
            node[1].insert(at, entry)
        entry[1].append(index)
    at = 16 + 8 * len(types)
    type_at = []
    for _, names in types:
        type_at.append(at)
        at += 16 + 8 * len(names)
    name_at = []
    for _, names in types:
        for _, languages in names:
            name_at.append(at)
            at += 16 + 8 * len(languages)
    entries_at = at
    at += 16 * len(resources)
    string_at = {}
    for _, names in types:
        for name, _ in names:
            if isinstance(name, str):
                string_at[name] = at
                at += 2 + 2 * len(name)
    at = align(at, 8)
    data_at = []
    for resource in resources:
        data_at.append(at)
        at = align(at + len(resource[3]), 8)
    tree = bytearray(at)
    struct.pack_into("<HH", tree, 12, 0, len(types))
    index = 0
    for t, (rtype, names) in enumerate(types):
        struct.pack_into("<II", tree, 16 + 8 * t, rtype, 0x80000000 | type_at[t])
        named = sum(1 for n in names if isinstance(n[0], str))
        struct.pack_into("<HH", tree, type_at[t] + 12, named, len(names) - named)
        for n, (name, languages) in enumerate(names):
            entry = type_at[t] + 16 + 8 * n
            if isinstance(name, str):
                struct.pack_into("<I", tree, entry, 0x80000000 | string_at[name])
                tree[string_at[name]:string_at[name] + 2 + 2 * len(name)] = (
                    struct.pack("<H", len(name)) + name.encode("utf-16-le"))
            else:
                struct.pack_into("<I", tree, entry, name)
            struct.pack_into("<I", tree, entry + 4, 0x80000000 | name_at[index])
            struct.pack_into("<HH", tree, name_at[index] + 12, 0, len(languages))
            for l, resource in enumerate(languages):
                struct.pack_into("<II", tree, name_at[index] + 16 + 8 * l,
                                 resources[resource][2], entries_at + 16 * resource)
            index += 1
    for r, resource in enumerate(resources):
        struct.pack_into("<II", tree, entries_at + 16 * r, address + data_at[r], len(resource[3]))
        tree[data_at[r]:data_at[r] + len(resource[3])] = resource[3]
    return bytes(tree)


def pe_program(resources, wide=True, library=True):
    """A PE32 or PE32+ file of one section, .rsrc, holding the resources."""
    optional_size = 240 if wide else 224
    sections_at = 64 + 4 + 20 + optional_size
    data_at = align(sections_at + 40, 0x200)
    address = 0x1000
    tree = resource_tree(resources, address)
    raw_size = align(len(tree), 0x200)
    out = bytearray(data_at + raw_size)
    out[0:2] = b"MZ"
    struct.pack_into("<I", out, 0x3C, 64)
    out[64:68] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", out, 68, 0x8664 if wide else 0x14C, 1, 0, 0, 0, optional_size,
                     0x2022 if library else 0x0022)
    optional = 88
    struct.pack_into("<H", out, optional, 0x20B if wide else 0x10B)
    count_at = optional + (108 if wide else 92)
    struct.pack_into("<I", out, count_at, 16)
    struct.pack_into("<II", out, count_at + 4 + 16, address, len(tree))
    struct.pack_into("<8sIIIIIIHHI", out, sections_at, b".rsrc", len(tree), address, raw_size,
                     data_at, 0, 0, 0, 0, 0x40000040)
    out[data_at:data_at + len(tree)] = tree
    return bytes(out)


def icon_group_resources(icon_file, name, first_id, kind=1, language=1033):
    """The group resource of an icon or cursor file and its image resources, as a resource
    compiler makes them: a cursor image begins with its hotspot."""
    count = struct.unpack("<H", icon_file[4:6])[0]
    group = struct.pack("<HHH", 0, kind, count)
    images = []
    for i in range(count):
        entry = icon_file[6 + 16 * i:22 + 16 * i]
        width, height, colors, reserved, planes, bits, size, offset = struct.unpack(
            "<BBBBHHII", entry)
        data = icon_file[offset:offset + size]
        if kind == 1:
            group += entry[:12] + struct.pack("<H", first_id + i)
            images.append((RT_ICON, first_id + i, language, data))
        else:
            group += struct.pack("<HHHHIH", width or 256, 2 * (height or 256), 1, 32, size + 4,
                                 first_id + i)
            images.append((RT_CURSOR, first_id + i, language, struct.pack("<HH", planes, bits)
                           + data))
    group_type = RT_GROUP_ICON if kind == 1 else RT_GROUP_CURSOR
    return [(group_type, name, language, group)] + images


def icon_set(entries, kind=1):
    """An icon file of (width byte, height byte, data) entries, each listed at 32 bits."""
    return icon_file([raw_entry(data, width, height, 32) for width, height, data in entries],
                     kind)


def winprogram_corpus():
    files = {}
    small = bitmap(16, 16, 4, grid(16, 16, lambda x, y: (x + y) % 16),
                   mask=grid(16, 16, lambda x, y: x < 2),
                   palette=[(i, 255 - i * 16, i * 16) for i in range(16)])
    rgba = bitmap(32, 32, 32, grid(32, 32, lambda x, y: (99, y * 8, x * 8, 0 if y < 3 else 255)))
    shades = rgba_png(48, 48, lambda x, y: (x * 5, y * 5, 120, 255))
    icon = icon_set([(16, 16, small), (32, 32, rgba), (48, 48, shades)])
    cursor = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 4, 7,
                                                        len(rgba), 22) + rgba
    resources = (icon_group_resources(icon, "MAINICON", 1) +
                 icon_group_resources(icon_set([(16, 16, small)]), 7, 10, language=1031) +
                 icon_group_resources(cursor, "ARROW", 1, kind=2) +
                 [(5, 102, 1033, bytes(40))])
    files["library-pe32plus.dll"] = pe_program(resources)
    files["program-pe32.exe"] = pe_program(resources, wide=False, library=False)
    files["no-icons.exe"] = pe_program([(5, 102, 1033, bytes(40))])
    bare = bytearray(pe_program([]))
    struct.pack_into("<II", bare, 88 + 112 + 16, 0, 0)  # no resource directory
    files["no-resources.exe"] = bytes(bare)
    files["section-data-missing.exe"] = pe_program([])[:0x200]
    whole = files["library-pe32plus.dll"]
    files["cut-in-section-table.dll"] = whole[:64 + 24 + 240 + 20]
    files["cut-in-tree.dll"] = whole[:0x200 + 40]
    files["cut-in-an-image.dll"] = whole[:len(whole) - 600]
    # The first name of the first type leads back to the root: a loop.
    looping = bytearray(whole)
    first_type_dir = 0x200 + struct.unpack("<I", looping[0x200 + 20:0x200 + 24])[0] & 0x7FFFFFFF
    struct.pack_into("<I", looping, first_type_dir + 16 + 4, 0x80000000)
    files["tree-loops.dll"] = bytes(looping)
    # A group that claims 65,535 images in a few bytes.
    huge = bytearray(pe_program(icon_group_resources(icon, 1, 1)))
    group_at = huge.find(struct.pack("<HHH", 0, 1, 3) + bytes([16, 16]))
    struct.pack_into("<H", huge, group_at + 4, 0xFFFF)
    files["group-count-huge.dll"] = bytes(huge)
    return with_fault_plans(files, ["library-pe32plus.dll"])


# --- animated cursors ---------------------------------------------------------------------

def riff_chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def animated_cursor(frames, rates=None, sequence=None, rate=10, flags=1, extra=b""):
    steps = len(sequence) if sequence else len(frames)
    body = b"ACON" + riff_chunk(b"anih", struct.pack("<9I", 36, len(frames), steps, 0, 0, 0, 0,
                                                     rate, flags | (2 if sequence else 0)))
    if rates:
        body += riff_chunk(b"rate", struct.pack("<%dI" % len(rates), *rates))
    if sequence:
        body += riff_chunk(b"seq ", struct.pack("<%dI" % len(sequence), *sequence))
    body += extra
    body += riff_chunk(b"LIST", b"fram" + b"".join(riff_chunk(b"icon", f) for f in frames))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def anicursor_corpus():
    files = {}
    frames = []
    for i in range(3):
        pixels = bitmap(32, 32, 32, grid(32, 32, lambda x, y: (40 * i, y * 8, (x + 10 * i) * 7 % 256,
                                                               0 if x < 2 else 255)))
        frames.append(struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 3, 5,
                                                                 len(pixels), 22) + pixels)
    icon = icon_set([(16, 16, bitmap(16, 16, 8, grid(16, 16, lambda x, y: (x * y) % 256),
                                     palette=[(255 - i, i, i) for i in range(256)])),
                     (24, 24, rgba_png(24, 24, lambda x, y: (x * 9, 50, y * 9, 255)))])
    files["three-frames.ani"] = animated_cursor(frames, rates=[6, 12, 24],
                                                sequence=[0, 1, 2, 1])
    files["icon-frames.ani"] = animated_cursor([icon, frames[0]])
    files["odd-chunk.ani"] = animated_cursor([frames[0] + b"\x01"], extra=riff_chunk(b"junk",
                                                                                    b"\x05" * 5))
    info = riff_chunk(b"LIST", b"INFO" + riff_chunk(b"INAM", b"Busy\0") +
                      riff_chunk(b"IART", b"Someone\0"))
    files["with-info.ani"] = animated_cursor(frames[:1], extra=info)
    whole = files["three-frames.ani"]
    files["cut-in-last-frame.ani"] = whole[:len(whole) - 300]
    files["cut-in-anih.ani"] = whole[:30]
    files["raw-frames.ani"] = animated_cursor(frames[:1], flags=0)
    files["step-beyond.ani"] = animated_cursor(frames[:2], sequence=[0, 9])
    lying = bytearray(whole)
    struct.pack_into("<I", lying, 4, 0x7FFFFFF0)
    files["riff-size-lies.ani"] = bytes(lying)
    return with_fault_plans(files, ["three-frames.ani"])


def write_corpus(target, files):
    folder = os.path.join(HERE, "corpus", target)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    write_files(folder, files)
    print(f"{target}: {len(files)} files, {sum(len(d) for d in files.values())} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--addon", default=os.path.join(TOP, "build", "translators", "Quorven.so"),
                        help="the built add-on whose resource section seeds the resources target")
    args = parser.parse_args()
    if not os.path.exists(args.addon):
        sys.exit(f"{args.addon} is missing: build the project first")
    write_corpus("translator", translator_corpus())
    write_corpus("bits_to_ico", bitmap_corpus())
    write_corpus("settings", settings_corpus())
    write_corpus("resources", resources_corpus(args.addon))
    write_corpus("png", png_corpus())
    write_corpus("iconset", iconset_corpus())
    write_corpus("winprogram", winprogram_corpus())
    write_corpus("anicursor", anicursor_corpus())


if __name__ == "__main__":
    main()
