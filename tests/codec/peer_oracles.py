#!/usr/bin/python3
"""Other icon readers and writers as judges of the translator.

ImageMagick's convert, icoutils' icotool and Pillow are independent implementations of the
icon format. In one direction they write icons at every depth they can write, and the
translator's decoding of each must show the pixels that the writer itself (and Pillow)
decodes from the same file. In the other direction the translator encodes bitmaps that
lead to each depth it can choose, and the readers must decode those icons to the source
pixels.

Pillow's own icon writer is no judge: it writes PNG entries by default, and unpadded mask
rows otherwise. So Pillow only draws the source pictures and reads icons here.

Usage: peer_oracles.py --translate PATH/TO/translate [--keep DIR]
"""

import os
import random
import shutil
import struct
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import peers  # noqa: E402  what every peer-oracle script shares
from peers import (B_CMAP8, B_GRAY1, B_GRAY8, B_RGB16, B_RGB32, B_RGBA32,  # noqa: E402
                   CONVERT, ICOTOOL, MAGIC, read_bits, run, write_bits)

SIZES = (16, 32, 48)


# Pictures -----------------------------------------------------------------------------

def picture(size, colors, seed, partial_alpha=False, transparent=True):
    """An RGBA picture of `colors` colours, some pixels fully transparent."""
    rng = random.Random(seed)
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
               for _ in range(colors)]
    image = Image.new("RGBA", (size, size))
    for y in range(size):
        for x in range(size):
            red, green, blue = palette[(y * size + x) * 7919 % colors]
            alpha = 255
            if transparent and (x + 2 * y) % 9 == 4:
                alpha = 0
            elif partial_alpha and (x * 3 + y) % 13 == 5:
                alpha = rng.randrange(1, 255)
            image.putpixel((x, y), (red, green, blue, alpha))
    return image


# Readers -----------------------------------------------------------------------------

def read_with_imagemagick(path, work):
    out = os.path.join(work, "im.png")
    run([CONVERT, path + "[0]", "-depth", "8", "PNG32:" + out])
    return rgba_pixels(out)


def read_with_pillow(path, work):
    with Image.open(path) as image:
        image.load()
        return image.size, list(image.convert("RGBA").getdata())


def read_with_icotool(path, work):
    out = os.path.join(work, "icotool-out")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    run([ICOTOOL, "-x", "-o", out, path])
    names = sorted(os.listdir(out))
    assert len(names) == 1, "icotool extracted %r" % names
    return rgba_pixels(os.path.join(out, names[0]))


def rgba_pixels(png):
    with Image.open(png) as image:
        return image.size, list(image.convert("RGBA").getdata())


READERS = {
    "ImageMagick": read_with_imagemagick,
    "icotool": read_with_icotool,
    "Pillow": read_with_pillow,
}


# Comparisons -------------------------------------------------------------------------

def compare_decoding(ours, peer, keep_alpha):
    """Our decoded pixels against a peer's reading of the same icon, both as blue, green,
    red, alpha (a pixel the peer shows fully transparent as the magic colour)."""
    (width, height, pixels), (peer_size, peer_pixels) = ours, peer
    expected = [MAGIC if pa == 0 else (pb, pg, pr, pa if keep_alpha else 255)
                for pr, pg, pb, pa in peer_pixels]
    return peers.differences((width, height), pixels, peer_size, expected,
                             names=("ours", "the peer's (blue, green, red, alpha)"))


def compare_encoding(source, peer, tolerance, keep_alpha):
    """A peer's reading of our icon against the source pixels (red, green, blue, alpha,
    alpha 0 marking transparent)."""
    (width, height, pixels), (peer_size, peer_pixels) = source, peer

    def same(want, got):
        if want[3] == 0:
            return got[3] == 0
        alpha = want[3] if keep_alpha else 255
        return got[3] == alpha and all(abs(a - b) <= tolerance for a, b in zip(want[:3], got[:3]))

    return peers.differences((width, height), pixels, peer_size, peer_pixels, same,
                             names=("the source's", "the peer's"))


# Peer-written icons decoded by the translator ---------------------------------------

def peer_written_icons(work):
    """(case name, writer, depth, path, whether it has transparent pixels) for every depth
    each writer can write."""
    icons = []
    for size in SIZES:
        base = "%d" % size
        sources = {
            1: picture(size, 1, size),
            2: picture(size, 2, size + 1),
            16: picture(size, 15, size + 2),
            200: picture(size, 200, size + 3),
            "many": picture(size, 900, size + 4),
            "partial": picture(size, 900, size + 5, partial_alpha=True),
            "opaque2": picture(size, 2, size + 6, transparent=False),
        }
        pngs = {}
        for key, image in sources.items():
            pngs[key] = os.path.join(work, "src-%s-%s.png" % (base, key))
            image.save(pngs[key])

        def make(name, writer, depth, args, transparent=True):
            path = os.path.join(work, "%s-%s-%d-%d.ico" % (name, writer, depth, size))
            run(args + [path] if writer == "ImageMagick" else args[:1] + ["-o", path] + args[1:])
            icons.append(("%s %d-bit %dpx" % (writer, depth, size), writer, depth, path,
                          transparent))

        # ImageMagick keeps transparency at 1 bit only beside a single colour.
        make("im", "ImageMagick", 1, [CONVERT, pngs[1], "-colors", "2"])
        make("im", "ImageMagick", 4, [CONVERT, pngs[16], "-colors", "16"])
        make("im", "ImageMagick", 8, [CONVERT, pngs[200], "-colors", "200"])
        make("im", "ImageMagick", 32, [CONVERT, pngs["partial"]])
        # icotool counts transparency as a colour of its own, so its 1-bit icons are opaque.
        make("it", "icotool", 1, [ICOTOOL, "-c", "-b", "1", pngs["opaque2"]], False)
        make("it", "icotool", 4, [ICOTOOL, "-c", "-b", "4", pngs[2]])
        make("it", "icotool", 8, [ICOTOOL, "-c", "-b", "8", pngs[200]])
        make("it", "icotool", 24, [ICOTOOL, "-c", "-b", "24", pngs["many"]])
        make("it", "icotool", 32, [ICOTOOL, "-c", "-b", "32", pngs["partial"]])
    return icons


def icon_depth(path):
    with open(path, "rb") as icon:
        data = icon.read(62)
    offset = struct.unpack("<I", data[18:22])[0]
    assert offset == 22
    return struct.unpack("<H", data[36:38])[0]


def check_peer_icons(translate, work, failures):
    for case, writer, depth, path, transparent in peer_written_icons(work):
        actual = icon_depth(path)
        if actual != depth:
            failures.record("peer icon", case, writer, ["written at %d bits" % actual])
            continue
        identified = subprocess.run([translate, "--identify", path], capture_output=True,
                                    text=True)
        name = '"Windows Icon %d bit image"' % depth
        if identified.returncode != 0 or name not in identified.stdout:
            failures.record("peer icon", case, "translate --identify",
                            [identified.stdout + identified.stderr])
        bits = os.path.join(work, "decoded.bits")
        result = subprocess.run([translate, path, bits], capture_output=True, text=True)
        if result.returncode != 0:
            failures.record("peer icon", case, "translate", [result.stderr.strip()])
            continue
        ours = read_bits(bits)
        for reader in (writer, "Pillow"):
            peer = READERS[reader](path, work)
            problems = compare_decoding(ours, peer, keep_alpha=depth == 32)
            alphas = set(pixel[3] for pixel in peer[1])
            if transparent and 0 not in alphas:
                problems.append("the peer shows no transparent pixel")
            if depth == 32 and not alphas - {0, 255}:
                problems.append("the peer shows no partly transparent pixel")
            failures.record("peer icon", case, "read by " + reader, problems)


# Icons the translator writes, read by the peers --------------------------------------

def rgba_source(size, colors, seed, partial_alpha=False):
    image = picture(size, colors, seed, partial_alpha=partial_alpha)
    pixels = list(image.getdata())
    data = bytearray()
    for red, green, blue, alpha in pixels:
        data += bytes((blue, green, red, alpha))
    return pixels, B_RGBA32, 4 * size, data


def rgb32_source(size, colors, seed):
    """B_RGB32: the fourth byte counts only by its top bit, clear meaning transparent."""
    pixels, _, row_bytes, data = rgba_source(size, colors, seed)
    for i, (red, green, blue, alpha) in enumerate(pixels):
        data[4 * i + 3] = 0x80 | (i % 128) if alpha else i % 128
    return pixels, B_RGB32, row_bytes, data


def rgb16_source(size, seed):
    """B_RGB16, 5-6-5, opaque: far more than 256 colours."""
    rng = random.Random(seed)
    pixels, data = [], bytearray()
    for _ in range(size * size):
        red, green, blue = rng.randrange(32), rng.randrange(64), rng.randrange(32)
        data += struct.pack("<H", red << 11 | green << 5 | blue)
        pixels.append((red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2, 255))
    return pixels, B_RGB16, 2 * size, data


def gray8_source(size):
    pixels = [((x * 16 + y * 5) % 256,) * 3 + (255,) for y in range(size) for x in range(size)]
    return pixels, B_GRAY8, size, bytearray(p[0] for p in pixels)


def gray1_source(size):
    """B_GRAY1: a set bit is black, a clear bit white, leftmost pixel in the top bit."""
    pixels, data = [], bytearray()
    for y in range(size):
        bits = [(x * y + x + y) % 3 == 0 for x in range(size)]
        pixels += [(0, 0, 0, 255) if bit else (255, 255, 255, 255) for bit in bits]
        for byte in range(size // 8):
            data.append(sum(bits[8 * byte + i] << (7 - i) for i in range(8)))
    return pixels, B_GRAY1, size // 8, data


def cmap8_source(size):
    indices = [(x * 7 + y * 13) % 256 for y in range(size) for x in range(size)]
    return [peers.cmap8_color(i) for i in indices], B_CMAP8, size, bytearray(indices)


def encoder_cases():
    """(case name, depth the encoder must choose, source) for each depth and size."""
    for size in SIZES:
        yield "RGBA32 2 colours %dpx" % size, 1, rgba_source(size, 2, size)
        yield "RGBA32 12 colours %dpx" % size, 4, rgba_source(size, 12, size)
        yield "RGB32 150 colours %dpx" % size, 8, rgb32_source(size, 150, size)
        if size > 16:  # 16 x 16 pixels cannot hold more than 256 colours
            yield "RGB16 %dpx" % size, 16, rgb16_source(size, size)
            yield "RGB32 900 colours %dpx" % size, 24, rgb32_source(size, 900, size)
            yield "RGBA32 900 colours %dpx" % size, 32, rgba_source(size, 900, size)
        yield "RGBA32 partial alpha %dpx" % size, 32, rgba_source(size, 5, size, True)
        yield "GRAY1 %dpx" % size, 1, gray1_source(size)
        yield "GRAY8 %dpx" % size, 8, gray8_source(size)
        yield "CMAP8 %dpx" % size, 8, cmap8_source(size)


def check_encoder(translate, work, failures):
    for case, depth, (pixels, space, row_bytes, data) in encoder_cases():
        size = int(len(pixels) ** 0.5)
        bits = os.path.join(work, "source.bits")
        icon = os.path.join(work, "encoded-%s.ico" % case.replace(" ", "-"))
        write_bits(bits, size, size, space, row_bytes, data)
        result = subprocess.run([translate, bits, icon], capture_output=True, text=True)
        if result.returncode != 0:
            failures.record("our icon", case, "translate", [result.stderr.strip()])
            continue
        if icon_depth(icon) != depth:
            failures.record("our icon", case, "translate",
                            ["written at %d bits, not %d" % (icon_depth(icon), depth)])
            continue
        # ImageMagick does not read 16-bit icons; Pillow reads them at 5-bit precision.
        readers = ["Pillow"] if depth == 16 else ["ImageMagick", "Pillow", "icotool"]
        for reader in readers:
            try:
                peer = READERS[reader](icon, work)
            except (subprocess.CalledProcessError, OSError, AssertionError) as error:
                failures.record("our icon", case, "read by " + reader, [repr(error)])
                continue
            failures.record("our icon", case, "read by " + reader,
                            compare_encoding((size, size, pixels), peer,
                                             tolerance=7 if depth == 16 else 0,
                                             keep_alpha=depth == 32))


def main():
    return peers.run_checks(__doc__, "a folder to keep the icons and bitmaps in", [ICOTOOL],
                            "quorven-peers-", [check_peer_icons, check_encoder],
                            "%-9s %-28s %-22s %s")


if __name__ == "__main__":
    sys.exit(main())
