#!/usr/bin/python3
"""PNG to icon and back, with Pillow, ImageMagick, icotool and gdk-pixbuf as judges.

A table of sources from 1 to 4096 pixels, each once with partial alpha and once in few
colours (at most 16, alpha only 0 or 255), goes PNG -> ICO with every add-on loaded. The
icon's bytes are checked: its images are the source's own size (a source over 256 pixels
fitted to 256, its shape kept), then those of 128, 64, 48, 32, 24 and 16 pixels below it,
square, largest first, one image for a source of 16, 32 or 48 pixels; images below 256
pixels are bitmaps (32 bits for partial alpha, a palette for few colours), 256 pixels an
8-bit RGBA PNG; and the directory's bytes agree with every image's own header. Then ICO ->
PNG must give the source back pixel for pixel (fully transparent pixels compare as
transparent whatever their colour), or for a larger source its 256-pixel fit, which is held
to Pillow's box-filter resize of the source: every premultiplied channel within 3 levels of
that resize's values around the pixel (its 3 x 3 neighbourhood, since box filters of other
widths place hard edges a pixel apart), and the largest and mean difference at the pixel
itself are printed. Pillow (its largest image), ImageMagick (x.ico[0], the largest since it
comes first) and icotool -x (the first image) must show the same.

gdk-pixbuf picks an image of its own: the script finds out which entry it shows and holds
it to the entry the bytes name: the largest, or, for a gdk-pixbuf that reads no PNG images,
the largest bitmap image, equal to ImageMagick's reading of it. Two test icons at the start
tell what this gdk-pixbuf does: whether it reads an icon of one PNG image, and whether it
keeps a 1-bit image's palette (Debian 12's draws 1-bit images in black and white; then only
their transparency is compared).

Usage: roundtrip_peers.py --translate PATH --addons DIR [--keep DIR]
"""

import collections
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import peers  # noqa: E402  what every peer-oracle script shares
from peers import CONVERT, ICOTOOL, run  # noqa: E402

SIDES = [(1, 1), (16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (100, 100), (128, 128),
         (200, 120), (256, 256), (300, 300), (512, 512), (4096, 4096)]
BELOW = (128, 64, 48, 32, 24, 16)  # the sizes below the largest image, when smaller
ONE_IMAGE_SIDES = (16, 32, 48)  # the sides of the one-image translator's icons
FIT_TOLERANCE = 3  # levels beyond the range of Pillow's box fit around a pixel, premultiplied


# Sources --------------------------------------------------------------------------------

FEW_COLOURS = [(230, 25, 75), (60, 180, 75), (255, 225, 25), (0, 130, 200), (245, 130, 48),
               (145, 30, 180), (70, 240, 240), (240, 50, 230), (210, 245, 60), (250, 190, 212),
               (0, 128, 128), (220, 190, 255), (170, 110, 40), (20, 20, 20)]


def partial_alpha(width, height):
    """Gradients in every channel, an opaque middle in a ring of partial alpha, a fully
    transparent outside whose pixels keep their colours, a flat block and a half-transparent
    disc: drawn by Pillow, so that 4096 pixels cost little."""
    red = Image.linear_gradient("L").resize((width, height), Image.BILINEAR)
    green = Image.linear_gradient("L").transpose(Image.ROTATE_90).resize((width, height),
                                                                          Image.BILINEAR)
    radial = Image.radial_gradient("L").resize((width, height), Image.BILINEAR)
    alpha = radial.point(lambda v: 255 if v < 90 else 0 if v > 160 else (160 - v) * 255 // 70)
    image = Image.merge("RGBA", (red, green, ImageChops.invert(radial), alpha))
    draw = ImageDraw.Draw(image)
    draw.rectangle((width // 8, height // 8, width * 3 // 8, height * 3 // 8),
                   fill=(250, 20, 30, 255))
    draw.ellipse((width // 2, height // 2, width * 7 // 8, height * 7 // 8),
                 fill=(10, 40, 200, 128))
    if width * height == 1:
        image.putpixel((0, 0), (200, 100, 50, 100))
    return image


def few_colours(width, height):
    """Blocks of 14 opaque colours and a disc on a fully transparent grey: 15 colours and
    transparency."""
    image = Image.new("RGBA", (width, height), (90, 90, 90, 0))
    draw = ImageDraw.Draw(image)
    for i, colour in enumerate(FEW_COLOURS[:-1]):
        left, top = (i * 37 % 11) * width // 12, (i * 53 % 13) * height // 14
        draw.rectangle((left, top, left + width // 3, top + height // 4), fill=colour + (255,))
    draw.ellipse((width // 4, height // 4, width * 3 // 4, height * 3 // 4),
                 fill=FEW_COLOURS[-1] + (255,))
    return image


SOURCES = [("partial alpha", partial_alpha), ("few colours", few_colours)]


def expected_sizes(width, height):
    """The icon's images, largest first: the source's size, or its fit to 256 pixels; then
    the smaller of BELOW, square; one image for the one-image translator's sides."""
    if width in ONE_IMAGE_SIDES and height in ONE_IMAGE_SIDES:
        return [(width, height)]
    longer = max(width, height)
    if longer > 256:
        width, height = max(1, round(width * 256 / longer)), max(1, round(height * 256 / longer))
        longer = 256
    return [(width, height)] + [(side, side) for side in BELOW if side < longer]


# Readers: each gives (size, red-green-blue-alpha pixels) -----------------------------------

def rgba_of(image):
    image = image.convert("RGBA")
    return image.size, list(image.getdata())


def read_png(path):
    with Image.open(path) as image:
        return rgba_of(image)


def read_pillow(icon, work):
    with Image.open(icon) as image:
        image.load()
        return rgba_of(image)


def read_imagemagick(icon, work, index=0):
    out = os.path.join(work, "im.png")
    run([CONVERT, "%s[%d]" % (icon, index), "-depth", "8", "PNG32:" + out])
    return read_png(out)


def read_icotool(icon, work):
    out = os.path.join(work, "icotool-out")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    run([ICOTOOL, "-x", "-i", "1", "-o", out, icon])
    names = os.listdir(out)
    if len(names) != 1:
        raise RuntimeError("icotool -x -i 1 extracted %r" % names)
    return read_png(os.path.join(out, names[0]))


def read_gdk_pixbuf(icon, work=None):
    """gdk-pixbuf's reading of a file, the image it picks."""
    pixbuf = peers.gdk_pixbuf_module().Pixbuf.new_from_file(icon)
    width, height, channels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()
    stride, data = pixbuf.get_rowstride(), pixbuf.get_pixels()
    pixels = []
    for y in range(height):
        row = data[y * stride:y * stride + width * channels]
        for x in range(0, width * channels, channels):
            pixels.append(tuple(row[x:x + 4]) if channels == 4 else tuple(row[x:x + 3]) + (255,))
    return (width, height), pixels


def gdk_pixbuf_reads_png_images(work):
    """Whether gdk-pixbuf shows an icon whose one image is a PNG, and what it said."""
    path = os.path.join(work, "one-png-image.ico")
    Image.new("RGBA", (16, 16), (1, 2, 3, 255)).save(path, sizes=[(16, 16)])
    try:
        read_gdk_pixbuf(path)
    except Exception as error:  # noqa: BLE001  GLib's error: its message says why
        return False, str(error)
    return True, "read"


def gdk_pixbuf_keeps_1bit_palettes(work):
    """Whether gdk-pixbuf shows a 1-bit image (ImageMagick's) in its palette's colour."""
    colour = (170, 110, 40, 255)
    png, icon = os.path.join(work, "one-colour.png"), os.path.join(work, "one-colour.ico")
    Image.new("RGBA", (16, 16), colour).save(png)
    run([CONVERT, png, "-colors", "2", icon])
    depth = peers.read_icon_entries(icon)[0].depth
    shown = read_gdk_pixbuf(icon)[1][0]
    return depth == 1 and shown == colour, "ImageMagick's %d-bit icon of %s shows %s" % (
        depth, colour, shown)


# Comparisons ---------------------------------------------------------------------------

def visible(pixels):
    """Pixels with every fully transparent one the same, whatever its colour."""
    return [(0, 0, 0, 0) if pixel[3] == 0 else pixel for pixel in pixels]


def exact(expected, seen, reader, expected_name="the source's"):
    return peers.differences(expected[0], visible(expected[1]), seen[0], visible(seen[1]),
                             names=(expected_name, reader + "'s"))


def transparency(expected, seen, reader, expected_name):
    """Only which pixels are transparent, partly or wholly, and how much."""
    return peers.differences(expected[0], [p[3] for p in expected[1]], seen[0],
                             [p[3] for p in seen[1]],
                             names=(expected_name + " alpha", reader + "'s alpha"))


def premultiplied(size, pixels):
    """Pixels with their colour multiplied by their alpha, as Pillow's resize works."""
    image = Image.new("RGBA", size)
    image.putdata(pixels)
    return list(image.convert("RGBa").getdata())


class Range(collections.namedtuple("Range", "low high")):
    """A channel's range over a pixel's neighbourhood, shown as low..high."""

    def __repr__(self):
        return "%d..%d" % self

    def holds(self, value):
        return self.low - FIT_TOLERANCE <= value <= self.high + FIT_TOLERANCE


class Fit:
    """Pillow's box-filter resize of a source, and the range of its premultiplied channels
    over each pixel's 3 x 3 neighbourhood."""

    def __init__(self, source, size):
        image = source.resize(size, Image.BOX)
        self.size = size
        bands = image.convert("RGBa").split()
        self.at = list(zip(*[band.getdata() for band in bands]))
        lows = zip(*[band.filter(ImageFilter.MinFilter(3)).getdata() for band in bands])
        highs = zip(*[band.filter(ImageFilter.MaxFilter(3)).getdata() for band in bands])
        self.ranges = [tuple(map(Range, low, high)) for low, high in zip(lows, highs)]

    def problems(self, seen, reader):
        """The problems of a reading, and its note: the largest and mean difference from the
        fit at each pixel."""
        if seen[0] != self.size:
            return peers.differences(self.size, [], seen[0], [],
                                     names=("the fit's", reader + "'s")), ""
        theirs = premultiplied(*seen)
        differences = [abs(a - b) for ours, other in zip(self.at, theirs)
                       for a, b in zip(ours, other)]
        note = " (largest difference %d, mean %.2f)" % (max(differences),
                                                       sum(differences) / len(differences))
        return peers.differences(
            self.size, self.ranges, seen[0], theirs,
            lambda ranges, value: all(r.holds(v) for r, v in zip(ranges, value)),
            names=("Pillow's box fit around it, premultiplied,", reader + "'s")), note


# The checks ----------------------------------------------------------------------------

class Expected:
    """What a source's icon must show: the source itself, or its fit (fit not None)."""

    def __init__(self, source, size):
        self.fit = Fit(source, size) if size != source.size else None
        self.source = None if self.fit else rgba_of(source)

    def problems(self, seen, reader):
        """The problems of a reading, and a note for its label."""
        if self.fit is None:
            return exact(self.source, seen, reader), ""
        return self.fit.problems(seen, reader)


def check_icon_bytes(case, entries, sizes, kind, own_size, checks):
    listed = [(entry.width, entry.height) for entry in entries]
    checks.record(case, "images, largest first", [] if listed == sizes else
                  ["the icon holds %s, not %s" % (listed, sizes)])
    problems = []
    for entry in entries:
        if max(entry.width, entry.height) < 256 and entry.kind != "bitmap":
            problems.append("entry %d of %d x %d is a %s, not a bitmap" % (
                entry.index, entry.width, entry.height, entry.kind))
        if max(entry.width, entry.height) >= 256 and (entry.kind, entry.color_type,
                                                      entry.depth) != ("PNG", 6, 32):
            problems.append("entry %d of %d x %d is a %s at %d bits (colour type %s), not an "
                            "8-bit RGBA PNG" % (entry.index, entry.width, entry.height,
                                                entry.kind, entry.depth, entry.color_type))
    # The source's own pixels, unscaled, decide the depth of a bitmap of its size.
    first = entries[0] if entries else None
    if first is not None and first.kind == "bitmap" and (first.width, first.height) == own_size:
        depths = (32,) if kind == "partial alpha" else (1, 4, 8)
        if first.depth not in depths:
            problems.append("entry 0, of the source's own size, is at %d bits, not %s" % (
                first.depth, " or ".join(map(str, depths))))
    checks.record(case, "bitmaps below 256, RGBA PNGs at 256", problems)
    checks.record(case, "the directory agrees with each header",
                  [problem for entry in entries for problem in peers.listing_problems(entry)])


class GdkPixbuf:
    """What this gdk-pixbuf does, found out on two test icons."""

    def __init__(self, work):
        self.reads_png, said_png = gdk_pixbuf_reads_png_images(work)
        self.keeps_1bit, said_1bit = gdk_pixbuf_keeps_1bit_palettes(work)
        print("gdk-pixbuf and an icon of one PNG image: %s" % said_png)
        print("gdk-pixbuf and a 1-bit icon: %s" % said_1bit)
        print()

    def named_entry(self, entries):
        """The entry the bytes name for gdk-pixbuf: the largest it reads."""
        return peers.largest_entry(
            entries if self.reads_png else [e for e in entries if e.kind != "PNG"])

    def check(self, case, icon, entries, expected, work, checks):
        """Which entry gdk-pixbuf shows, against the one the bytes name for it."""
        named = self.named_entry(entries)
        if named is None:
            checks.record(case, "gdk-pixbuf", ["no entry that gdk-pixbuf reads"])
            return
        try:
            seen = read_gdk_pixbuf(icon)
        except Exception as error:  # noqa: BLE001  a reader that failed is a failed check
            checks.record_error((case, "gdk-pixbuf"), error)
            return
        # Which entry it shows: the one of its size whose pixels ImageMagick reads the same.
        shown = [e.index for e in entries if (e.width, e.height) == seen[0] and
                 visible(read_imagemagick(icon, work, e.index)[1]) == visible(seen[1])]
        largest = peers.largest_entry(entries)
        print("%s: gdk-pixbuf shows %s; the bytes name entry %d (%dx%d %d-bit %s)%s" % (
            case, "entry %s" % " and ".join(map(str, shown)) if shown else
            "a %dx%d image that is no entry's" % seen[0], named.index, named.width,
            named.height, named.depth, named.kind,
            "" if named is largest else ", the largest it reads"))
        note, problems = "", []
        if named.depth == 1 and not self.keeps_1bit:
            reference = expected.source if named is largest and expected.source else \
                read_imagemagick(icon, work, named.index)
            problems = transparency(reference, seen, "gdk-pixbuf", "the entry's")
            note = ", 1 bit: only its transparency"
        else:
            if named.index not in shown:
                problems.append("shows %s, not entry %d" % (
                    "entry %s" % shown[0] if shown else "no entry's pixels", named.index))
            if named is largest:
                more, note = expected.problems(seen, "gdk-pixbuf")
            else:
                more = exact(read_imagemagick(icon, work, named.index), seen, "gdk-pixbuf",
                             "ImageMagick's [%d]'s" % named.index)
            problems += more
        checks.record(case, "gdk-pixbuf: entry %d%s" % (named.index, note), problems)


def translate_file(translate, addons, source, target):
    done = subprocess.run([translate, "--addons", addons, source, target], capture_output=True,
                          text=True)
    return [] if done.returncode == 0 else [done.stderr.strip()]


def check_source(translate, addons, side, kind, make, gdk_pixbuf, work, checks):
    width, height = side
    case = "%dx%d %s" % (width, height, kind)
    name = "%dx%d-%s" % (width, height, kind.replace(" ", "-"))
    source = make(width, height)
    png = os.path.join(work, name + ".png")
    icon = os.path.join(work, name + ".ico")
    back = os.path.join(work, name + "-back.png")
    source.save(png)
    sizes = expected_sizes(width, height)
    expected = Expected(source, sizes[0])

    failed = translate_file(translate, addons, png, icon)
    if failed:
        checks.record(case, "PNG -> ICO", failed)
        return
    entries = peers.read_icon_entries(icon)
    check_icon_bytes(case, entries, sizes, kind, (width, height), checks)

    failed = translate_file(translate, addons, icon, back)
    if failed:
        checks.record(case, "ICO -> PNG", failed)
    else:
        problems, note = expected.problems(read_png(back), "translate's PNG")
        checks.record(case, "ICO -> PNG" + note, problems)
    for reader, read in [("Pillow", read_pillow), ("ImageMagick [0]", read_imagemagick),
                         ("icotool -x", read_icotool)]:
        try:
            seen = read(icon, work)
        except Exception as error:  # noqa: BLE001  a reader that failed is a failed check
            checks.record_error((case, reader), error)
            continue
        problems, note = expected.problems(seen, reader)
        checks.record(case, reader + note, problems)
    gdk_pixbuf.check(case, icon, entries, expected, work, checks)


def main():
    parser = peers.argument_parser(__doc__, "a folder to keep the sources and icons in")
    parser.add_argument("--addons", required=True, help="the folder of the built add-ons")
    options = parser.parse_args()
    if peers.peers_missing([ICOTOOL], gdk_pixbuf=True):
        return 1
    peers.start(gdk_pixbuf=True)

    checks = peers.Report("%-24s %-60s %s")
    with peers.work_folder(options.keep, "roundtrip-peers-") as work:
        gdk_pixbuf = GdkPixbuf(work)
        for side in SIDES:
            for kind, make in SOURCES:
                try:
                    check_source(options.translate, options.addons, side, kind, make,
                                 gdk_pixbuf, work, checks)
                except Exception as error:  # noqa: BLE001  the next source still runs
                    checks.record_error(("%dx%d %s" % (side + (kind,)), "stopped"), error)
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
