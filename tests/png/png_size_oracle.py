#!/usr/bin/python3
"""Pillow as the judge of size: the PNGs the project writes are no larger than Pillow's.

Icon-like pictures (drawn here with Pillow at four times the size and scaled down, so that
their edges are soft as an icon's are, and the project's own samples) at 64, 128 and 256
pixels go as B_RGBA32 bitmap streams through `translate` to PNG, the PNG translator's most
compact lossless form, and at 256 pixels to an icon, whose one image is an 8-bit RGBA PNG
entry. Each PNG must read back to the bitmap's pixels and be no larger than Pillow's
`Image.save(format="PNG")` of the same image; beside it the script prints the size of
Pillow's `optimize=True` form, which spends far longer for a few per cent less.

Usage: png_size_oracle.py --translate PATH/TO/translate [--keep DIR]
"""

import io
import math
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import peers  # noqa: E402  what every peer-oracle script shares
from peers import B_RGBA32  # noqa: E402

SAMPLES = os.path.join(HERE, "..", "..", "samples")
SIDES = (64, 128, 256)
DRAWN = 1024  # the side pictures are drawn at before they are scaled down


def vertical_gradient(size, top, bottom):
    """An RGBA image of size whose colour runs from top to bottom."""
    image = Image.new("RGBA", size)
    draw = ImageDraw.Draw(image)
    for y in range(size[1]):
        t = y / max(1, size[1] - 1)
        draw.line([(0, y), (size[0], y)],
                  fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return image


def folder():
    """A folder: a tab and a body with a vertical gradient, a darker rim, a soft shadow."""
    image = Image.new("RGBA", (DRAWN, DRAWN), (0, 0, 0, 0))
    shadow = Image.new("L", (DRAWN, DRAWN), 0)
    ImageDraw.Draw(shadow).rounded_rectangle((110, 250, 930, 900), 60, fill=110)
    image.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(24)))
    mask = Image.new("L", (DRAWN, DRAWN), 0)
    outline = ImageDraw.Draw(mask)
    outline.rounded_rectangle((90, 150, 460, 320), 40, fill=255)
    outline.rounded_rectangle((90, 220, 910, 860), 60, fill=255)
    body = vertical_gradient((DRAWN, DRAWN), (250, 200, 90, 255), (220, 140, 30, 255))
    image.paste(body, (0, 0), mask)
    ImageDraw.Draw(image).rounded_rectangle((90, 220, 910, 860), 60,
                                            outline=(150, 90, 20, 255), width=14)
    return image


def document():
    """A page with a folded corner and lines of text, on a transparent ground."""
    image = Image.new("RGBA", (DRAWN, DRAWN), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(220, 80), (660, 80), (820, 240), (820, 950), (220, 950)],
                 fill=(250, 250, 250, 255), outline=(120, 120, 130, 255))
    draw.polygon([(660, 80), (660, 240), (820, 240)], fill=(210, 210, 220, 255))
    for row, y in enumerate(range(320, 880, 60)):
        draw.rectangle((290, y, 750 - (row * 53) % 200, y + 22), fill=(90, 110, 160, 255))
    return image


def disc():
    """A glossy disc: a radial gradient, a highlight, an edge that fades out."""
    image = Image.new("RGBA", (DRAWN, DRAWN), (0, 0, 0, 0))
    pixels = image.load()
    centre, radius = DRAWN / 2, DRAWN * 0.42
    for y in range(0, DRAWN, 2):
        for x in range(0, DRAWN, 2):
            distance = math.hypot(x - centre, y - centre) / radius
            if distance > 1.03:
                continue
            alpha = 255 if distance < 1 else int(255 * (1.03 - distance) / 0.03)
            light = max(0.0, 1 - math.hypot(x - centre * 0.7, y - centre * 0.7) / radius)
            color = (int(40 + 180 * light), int(90 + 120 * light), 200, alpha)
            for dy in (0, 1):
                for dx in (0, 1):
                    pixels[x + dx, y + dy] = color
    return image


def badge():
    """A star of flat colours with an outline: few colours, hard edges softened."""
    image = Image.new("RGBA", (DRAWN, DRAWN), (0, 0, 0, 0))
    points = []
    for k in range(10):
        angle = math.pi / 2 + k * math.pi / 5
        radius = 460 if k % 2 == 0 else 200
        points.append((512 + radius * math.cos(angle), 540 - radius * math.sin(angle)))
    draw = ImageDraw.Draw(image)
    draw.polygon(points, fill=(240, 190, 20, 255), outline=(170, 110, 0, 255), width=18)
    draw.ellipse((412, 440, 612, 640), fill=(200, 40, 40, 255))
    return image


def terminal():
    """A terminal: a dark rounded screen with a lit rim, a prompt and lines of text-like
    strokes, a soft drop shadow."""
    image = Image.new("RGBA", (DRAWN, DRAWN), (0, 0, 0, 0))
    shadow = Image.new("L", (DRAWN, DRAWN), 0)
    ImageDraw.Draw(shadow).rounded_rectangle((100, 140, 940, 900), 70, fill=120)
    image.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(20)))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((80, 110, 920, 870), 70, fill=(40, 44, 52, 255),
                           outline=(160, 170, 185, 255), width=20)
    draw.line([(170, 230), (250, 290), (170, 350)], fill=(120, 220, 120, 255), width=26)
    for row, y in enumerate(range(420, 800, 70)):
        x = 170
        for word in range(2 + row % 3):
            length = 60 + (row * 37 + word * 53) % 130
            draw.line([(x, y), (x + length, y)], fill=(220, 225, 230, 255), width=24)
            x += length + 50
    return image


def sample(name):
    with Image.open(os.path.join(SAMPLES, name)) as image:
        return image.convert("RGBA")


def pictures():
    """(name, RGBA picture) of every picture of the table, at any size."""
    return [("folder", folder()), ("document", document()), ("disc", disc()),
            ("badge", badge()), ("terminal", terminal()),
            ("planet sample", sample("planet-256.png")),
            ("sun sample", sample("sun-48.png"))]


def pillow_png(image, **options):
    out = io.BytesIO()
    image.save(out, format="PNG", **options)
    return out.getvalue()


def write_stream(image, path):
    """The image as a B_RGBA32 bitmap stream (blue, green, red, alpha)."""
    data = image.tobytes("raw", "BGRA")
    peers.write_bits(path, image.size[0], image.size[1], B_RGBA32, image.size[0] * 4, data)


def png_entry(icon):
    """The data of an icon's only image."""
    count = struct.unpack_from("<H", icon, 4)[0]
    assert count == 1, "the icon holds %d images" % count
    size, offset = struct.unpack_from("<II", icon, 6 + 8)
    return icon[offset:offset + size]


def size_problems(form, ours, image, default, optimized):
    """What is wrong with our PNG of the image: pixels that read back otherwise, or more
    bytes than Pillow's."""
    problems = []
    with Image.open(io.BytesIO(ours)) as read:
        back = read.convert("RGBA")
    wanted = [(0, 0, 0, 0) if p[3] == 0 else p for p in image.getdata()]
    got = [(0, 0, 0, 0) if p[3] == 0 else p for p in back.getdata()]
    if back.size != image.size or got != wanted:
        problems.append("%s: the pixels read back differ" % form)
    if len(ours) > len(default):
        problems.append("%s: %d bytes, more than Pillow's %d" % (form, len(ours), len(default)))
    print("    %-12s %7d bytes; Pillow %7d, optimize=True %7d (%+.1f%%)"
          % (form, len(ours), len(default), len(optimized),
             100.0 * (len(ours) - len(optimized)) / len(optimized)))
    return problems


def check_sizes(tool, work, report):
    """Every picture at every side: the PNG translator's PNG, and at 256 the icon's PNG
    entry, against Pillow's PNG of the same pixels."""
    for name, picture in pictures():
        for side in SIDES:
            image = picture.resize((side, side), Image.LANCZOS)
            stream = os.path.join(work, "in.bits")
            write_stream(image, stream)
            default = pillow_png(image)
            optimized = pillow_png(image, optimize=True)
            forms = [("PNG", os.path.join(work, "out.png"), [])]
            if side == 256:
                forms.append(("icon entry", os.path.join(work, "out.ico"), ["--sizes", "256"]))
            problems = []
            for form, out, options in forms:
                done = subprocess.run([tool] + options + [stream, out], capture_output=True,
                                      text=True)
                if done.returncode != 0:
                    problems.append("%s: translate failed: %s" % (form, done.stderr.strip()))
                    continue
                with open(out, "rb") as f:
                    data = f.read()
                if form == "icon entry":
                    data = png_entry(data)
                problems += size_problems(form, data, image, default, optimized)
            report.record("size", "%s at %d" % (name, side), problems)


def main():
    return peers.run_checks(__doc__, "a folder to keep the bitmaps and PNGs in", [],
                            "quorven-png-sizes-", [check_sizes], "%-6s %-24s %s")


if __name__ == "__main__":
    sys.exit(main())
