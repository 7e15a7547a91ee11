#!/usr/bin/python3
"""Other icon readers and writers as judges of the icon set translator.

ImageMagick's convert, icoutils' icotool and Pillow write icons as current programs do:
ImageMagick's icon:auto-resize with and without a list of sizes and its one image of a
PNG, Pillow's default (every image PNG) and its bitmap_format="bmp", icotool's -c and -r (a
PNG stored raw beside bitmap images), a favicon of 8-bit images followed by 32-bit ones of the
same sizes, cursors, and bitmap headers of 108 and 124 bytes with bit-field masks (from
ImageMagick's BMP writer). Which image is the largest is judged from each file's bytes: every
entry's own header (a PNG's IHDR, a bitmap header) gives its size and depth, and the largest
by area, then depth, the first of equals, is the one decoding must give — with the icon set
translator alone and with every add-on loaded, into a bitmap stream and into a PNG — equal
pixel for pixel, alpha included, to ImageMagick's reading of that entry, x.ico[N]. The
peers' own choices of "the largest" vary by version (ImageMagick's auto-resize now writes a
512-pixel PNG listed as 256) and judge nothing. --image N must equal ImageMagick's x.ico[N],
and so must each PNG that --image all -o DIR writes, one per entry, named after the icon, the
index and the entry's size. --identify --json must list every entry as its own header and
the directory give it (a cursor's hotspot from its entry) and name the largest as the image
a conversion gives.

In the other direction the translator writes icons of several sizes: icotool -l must list the
sizes expected, largest first; Pillow and ImageMagick must read each image as the translator
itself does, and each icon must decode to its largest image as ImageMagick reads it.

Pixels that a reader shows fully transparent are the magic transparent colour in the
translator's bitmap streams, and transparent in its PNGs whatever their colour.

The survey at the end tells, for every icon made here, whether the one-image translator
alone reads it and whether it is read with every add-on loaded.

Usage: iconset_peers.py --translate PATH --addons DIR [--keep DIR]
"""

import json
import os
import random
import shutil
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "lib"))
import icon_bytes  # noqa: E402  the one writer of icon files
import peers  # noqa: E402  what every peer-oracle script shares
from peers import CONVERT, ICOTOOL, MAGIC, read_bits, run  # noqa: E402


# Pictures -------------------------------------------------------------------------------

def picture(width, height, seed, alpha=True):
    """Gradients, blocks of flat colour, fully transparent corners and partly transparent
    rings: what icons are made of."""
    rng = random.Random(seed)
    blocks = [(rng.randrange(width), rng.randrange(height), rng.randrange(4, 40),
               tuple(rng.randrange(256) for _ in range(3))) for _ in range(12)]
    image = Image.new("RGBA" if alpha else "RGB", (width, height))
    for y in range(height):
        for x in range(width):
            color = (x * 255 // width, y * 255 // height, (x * y) % 256)
            for bx, by, side, block in blocks:
                if bx <= x < bx + side and by <= y < by + side:
                    color = block
            a = 255
            distance = ((x - width / 2) ** 2 + (y - height / 2) ** 2) ** 0.5
            if distance > min(width, height) * 0.6:
                a = 0
            elif distance > min(width, height) * 0.45:
                a = int(255 * (min(width, height) * 0.6 - distance) / (min(width, height) * 0.15))
            image.putpixel((x, y), color + (a,) if alpha else color)
    return image


def few_colours(image, colors):
    """The picture in at most `colors` colours, each pixel opaque or fully transparent: what
    an 8-bit image holds."""
    rgb = image.convert("RGB").quantize(colors).convert("RGB")
    alpha = image.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    return Image.merge("RGBA", rgb.split() + (alpha,))


# Readers -------------------------------------------------------------------------------

def rgba_of(image):
    return image.size, list(image.convert("RGBA").getdata())


def pillow_at(path, size):
    with Image.open(path) as image:
        image.size = size
        image.load()
        return rgba_of(image)


def imagemagick_frame(path, index, work):
    out = os.path.join(work, "im-frame.png")
    run([CONVERT, "%s[%d]" % (path, index), "-depth", "8", "PNG32:" + out])
    with Image.open(out) as image:
        return rgba_of(image)


def png_as_bits(path):
    """A PNG the translator wrote, as its bitmap stream would hold it: (width, height,
    blue-green-red-alpha pixels), a fully transparent pixel the magic colour."""
    with Image.open(path) as image:
        (width, height), pixels = rgba_of(image)
    return width, height, [MAGIC if a == 0 else (b, g, r, a) for r, g, b, a in pixels]


def compare(ours, peer, bits=(8, 8, 8, 8)):
    """Our bitmap stream's pixels against a peer's reading (red, green, blue, alpha), both
    shown as blue, green, red, alpha. With bits, only each channel's top bits (red, green,
    blue, alpha) count: readers widen channels of fewer than eight bits each their own way."""
    (width, height, pixels), (peer_size, peer_pixels) = ours, peer
    keep = [0xFF & ~((1 << (8 - n)) - 1) for n in (bits[2], bits[1], bits[0], bits[3])]
    expected = [MAGIC if alpha == 0 else (blue, green, red, alpha)
                for red, green, blue, alpha in peer_pixels]

    def same(got, want):
        if want[3] == 0 or got == want:
            return got == want
        return all(g & k == w & k for g, w, k in zip(got, want, keep))

    return peers.differences((width, height), pixels, peer_size, expected, same,
                             names=("ours", "the peer's"))


class Translate:
    def __init__(self, command, addons):
        self.command = command
        self.all = addons
        self.one_image = os.path.join(addons, "Quorven.so")
        self.icon_set = os.path.join(addons, "IconSetTranslator.so")

    def __call__(self, args, addons=None):
        return subprocess.run([self.command, "--addons", addons or self.all] + args,
                              capture_output=True, text=True)

    def decode(self, path, out, addons=None, image=None):
        """The translator's decoding into out, a .bits or .png file, as a bitmap stream."""
        args = ([] if image is None else ["--image", str(image)]) + [path, out]
        done = self(args, addons)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip())
        return png_as_bits(out) if out.endswith(".png") else read_bits(out)


# Icons the peers write ------------------------------------------------------------------

def wrap_bmp(bmp_path, icon_path, header_size=None):
    """An icon of one image made of a BMP file (icon_bytes.bmp_entry): its file header
    dropped, the height doubled, a clear AND mask appended; with header_size, the header cut
    to that many bytes."""
    with open(bmp_path, "rb") as bmp:
        entry = icon_bytes.bmp_entry(bmp.read(), header_size)
    with open(icon_path, "wb") as icon:
        icon.write(icon_bytes.icon_file([entry]))


def peer_icons(work):
    """(case, path, the BMP whose reading by ImageMagick judges it and the bits of its
    channels, or None)."""
    sources = {}

    def source(name, width, height, seed, alpha=True):
        path = os.path.join(work, "src-%s.png" % name)
        picture(width, height, seed, alpha).save(path)
        sources[name] = path
        return path

    big = source("256", 256, 256, 1)
    # A favicon of 8-bit images (from pictures of their own) followed by 32-bit ones.
    eight_bit = {}
    for side in (16, 32, 48):
        eight_bit[side] = os.path.join(work, "src-%d-8bit.png" % side)
        few_colours(picture(side, side, 30 + side), 200).save(eight_bit[side])
    opaque = source("256-opaque", 256, 256, 2, alpha=False)
    wide = source("300x200", 300, 200, 3)
    small = {side: source(str(side), side, side, 10 + side) for side in (16, 32, 48, 64)}
    icons = []

    def add(case, name, make, bmp=None):
        path = os.path.join(work, name)
        make(path)
        icons.append((case, path, bmp))

    # ImageMagick 6.9.11-60+deb12u17 writes 11 images, the first a 512-pixel PNG that the
    # directory lists as 256 pixels.
    add("ImageMagick icon:auto-resize", "im-auto.ico",
        lambda p: run([CONVERT, big, "-define", "icon:auto-resize", p]))
    add("ImageMagick, one PNG made an icon", "im-one.ico", lambda p: run([CONVERT, big, p]))
    add("ImageMagick icon:auto-resize=256,48,32,16", "im-auto-4.ico",
        lambda p: run([CONVERT, big, "-define", "icon:auto-resize=256,48,32,16", p]))
    add("ImageMagick icon:auto-resize of a 300 x 200 picture", "im-auto-wide.ico",
        lambda p: run([CONVERT, wide, "-define", "icon:auto-resize=128,64,32", p]))
    add("ImageMagick icon:auto-resize=64,32,16 (bitmaps only)", "im-auto-bitmaps.ico",
        lambda p: run([CONVERT, big, "-define", "icon:auto-resize=64,32,16", p]))
    add("Pillow default", "pil-default.ico", lambda p: Image.open(big).save(p))
    add("Pillow default, opaque", "pil-default-rgb.ico", lambda p: Image.open(opaque).save(p))
    add("Pillow default of a 64-pixel picture", "pil-default-64.ico",
        lambda p: Image.open(small[64]).save(p))
    add("Pillow bitmap_format=bmp", "pil-bmp.ico",
        lambda p: Image.open(big).save(p, bitmap_format="bmp"))
    add("Pillow bitmap_format=bmp, opaque", "pil-bmp-rgb.ico",
        lambda p: Image.open(opaque).save(p, bitmap_format="bmp", sizes=[(16, 16), (256, 256)]))
    add("icotool -c of 16, 32 and 48 pixels", "it-3.ico",
        lambda p: run([ICOTOOL, "-c", "-o", p, small[16], small[32], small[48]]))
    add("favicon: 48, 32, 16 at 8 bits, then at 32", "favicon.ico",
        lambda p: run([ICOTOOL, "-c", "-o", p, "-b", "8", eight_bit[48], eight_bit[32],
                       eight_bit[16], "-b", "32", small[48], small[32], small[16]]))
    add("icotool -r", "it-raw.ico",
        lambda p: run([ICOTOOL, "-c", "-o", p, small[16], small[32], small[48], "-r", big]))
    add("icotool, one 256-pixel bitmap", "it-256.ico", lambda p: run([ICOTOOL, "-c", "-o", p, big]))
    add("icotool cursor", "it-cursor.cur",
        lambda p: run([ICOTOOL, "-c", "--cursor", "-X", "3", "-Y", "5", "-o", p, small[32],
                       small[48]]))
    # Bitmap headers of 124 and 108 bytes with bit-field masks, from ImageMagick's BMP writer.
    # ImageMagick widens 5- and 6-bit channels by repeating their bits, as the translator
    # does, but 4-bit channels and a 1-bit alpha by a shift alone (a 1-bit alpha of 1 reads
    # 128): there only the stored bits are compared.
    for case, name, options, header, bits in [
            ("124-byte header, 32-bit bit fields", "bf-argb32", [], None, (8, 8, 8, 8)),
            ("108-byte header, 32-bit bit fields", "bf-argb32-v4", [], 108, (8, 8, 8, 8)),
            ("124-byte header, 16-bit 5-6-5", "bf-565", ["-alpha", "off", "-define",
                                                         "bmp:subtype=RGB565"], None,
             (8, 8, 8, 8)),
            ("108-byte header, 16-bit 4-4-4-4", "bf-4444-v4", ["-define", "bmp:subtype=ARGB4444"],
             108, (4, 4, 4, 4)),
            ("124-byte header, 16-bit 1-5-5-5", "bf-1555", ["-define", "bmp:subtype=ARGB1555"],
             None, (8, 8, 8, 1))]:
        bmp = os.path.join(work, name + ".bmp")
        run([CONVERT, small[48]] + options + ["BMP:" + bmp])
        add(case, name + ".ico", lambda p, b=bmp, h=header: wrap_bmp(b, p, h), (bmp, bits))
    return icons


def judged(checks, labels, problems_of):
    """Records the check named by labels with the problems that problems_of() gives; one that
    raises (a translation that failed, a peer that could not read) fails with what it said."""
    try:
        problems = problems_of()
    except Exception as error:  # noqa: BLE001  a failed check, and the next one runs
        checks.record_error(labels, error)
        return
    checks.record(*labels, problems)


def check_largest(translate, case, path, reference, work, checks):
    """The decoding of an icon with the icon set translator alone and with every add-on,
    into a bitmap stream and into a PNG, against reference(N), the peer's reading of entry
    N, the largest by the entries' own headers."""
    entries = peers.read_icon_entries(path)
    largest = peers.largest_entry(entries)
    print("%s: %d %s; by their own headers the largest is %s" % (
        case, len(entries), "entry" if len(entries) == 1 else "entries",
        peers.describe_entry(largest)))
    name = "entry %d (%dx%d %s)" % (largest.index, largest.width, largest.height, largest.kind)
    bits, png = os.path.join(work, "largest.bits"), os.path.join(work, "largest.png")
    for what, decode in [
            ("icon set translator: ", lambda: translate.decode(path, bits, translate.icon_set)),
            ("every add-on: ", lambda: translate.decode(path, bits)),
            ("every add-on, to PNG: ", lambda: translate.decode(path, png))]:
        judged(checks, (case, what + name),
               lambda: compare(decode(), *reference(largest.index)))


def check_peer_icon(translate, case, path, bmp, work, checks, survey):
    out = os.path.join(work, "decoded.bits")
    entries = peers.read_icon_entries(path)
    identified = translate(["--identify", "--json", path])
    if identified.returncode != 0:
        problems = [identified.stderr.strip()]
    else:
        with open(path, "rb") as icon:
            problems = peers.listing_problems_of(json.loads(identified.stdout)[0], icon.read())
    checks.record(case, "translate --identify --json", problems)

    alone = translate([path, out], translate.one_image)
    read_alone = alone.returncode == 0 and os.path.getsize(out) > 32
    read_now = translate([path, out]).returncode == 0
    survey.append((case, read_alone, read_now))

    if bmp is not None:
        # ImageMagick reads no 16-bit icons: its reading of the BMP the icon was made of
        # judges the icon's one image.
        check_largest(translate, case, path, lambda index: (imagemagick_frame(bmp[0], 0, work),
                                                            bmp[1]), work, checks)
        return
    check_largest(translate, case, path, lambda index: (imagemagick_frame(path, index, work),),
                  work, checks)
    for index in range(len(entries)):
        judged(checks, (case, "--image %d against ImageMagick's [%d]" % (index, index)),
               lambda: compare(translate.decode(path, out, image=index),
                               imagemagick_frame(path, index, work)))
    judged(checks, (case, "--image all against ImageMagick's"),
           lambda: extraction_problems(translate, path, entries, work))


def extraction_problems(translate, path, entries, work):
    """--image all -o DIR: one PNG per entry, named after the icon, the index and the size
    its own header gives, each ImageMagick's reading of that entry."""
    folder = os.path.join(work, "every-image")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    done = translate(["--image", "all", "-o", folder, path])
    if done.returncode != 0:
        return [done.stderr.strip()]
    stem = os.path.splitext(os.path.basename(path))[0]
    expected = ["%s-%d-%dx%d.png" % (stem, e.index, e.width, e.height) for e in entries]
    if sorted(os.listdir(folder)) != sorted(expected):
        return ["wrote %s, not %s" % (sorted(os.listdir(folder)), sorted(expected))]
    problems = []
    for entry, name in zip(entries, expected):
        problems += ["%s: %s" % (name, problem) for problem in compare(
            png_as_bits(os.path.join(folder, name)), imagemagick_frame(path, entry.index, work))]
    return problems


# Icons the translator writes -----------------------------------------------------------

def icotool_sizes(path):
    listed = run([ICOTOOL, "-l", path]).stdout.decode()
    sizes = []
    for line in listed.splitlines():
        fields = dict(part.lstrip("-").split("=", 1) for part in line.split() if "=" in part)
        sizes.append((int(fields["width"]), int(fields["height"])))
    return sizes


def our_icons(translate, work):
    """(case, path or the error of its translation, the sizes icotool must list): the
    source's own size first (a source over 256 pixels fitted to 256), then the smaller of
    128, 64, 48, 32, 24 and 16 square, or of the sizes asked for."""
    cases = []
    below = [(128, 128), (64, 64), (48, 48), (32, 32), (24, 24), (16, 16)]

    def add(case, name, source, sizes, option=None):
        png = os.path.join(work, "ours-src-%s.png" % name)
        source.save(png)
        icon = os.path.join(work, "ours-%s.ico" % name)
        args = ([] if option is None else ["--sizes", option]) + [png, icon]
        done = translate(args)
        cases.append((case, icon if done.returncode == 0 else
                      RuntimeError("translate %s: %s" % (" ".join(args), done.stderr.strip())),
                      sizes))

    add("256-pixel picture, default sizes", "256", picture(256, 256, 21), [(256, 256)] + below)
    add("1000-pixel picture, default sizes", "1000", picture(1000, 1000, 22),
        [(256, 256)] + below)
    add("opaque 100-pixel picture, default sizes", "100-opaque", picture(100, 100, 23, False),
        [(100, 100)] + below[1:])
    add("300-pixel picture, --sizes 16,24,64,128", "300", picture(300, 300, 24),
        [(128, 128), (64, 64), (24, 24), (16, 16)], "16,24,64,128")
    add("200 x 100 picture, --sizes 32,200", "200x100", picture(200, 100, 25),
        [(200, 100), (32, 32)], "32,200")
    add("32-pixel picture, --sizes 16,32", "32", picture(32, 32, 26), [(32, 32), (16, 16)],
        "16,32")
    add("10-pixel picture, default sizes", "10", picture(10, 10, 27), [(10, 10)])
    return cases


def check_our_icon(translate, case, path, sizes, work, checks):
    if isinstance(path, Exception):
        checks.record_error((case, "translate"), path)
        return
    judged(checks, (case, "icotool -l"), lambda: [] if icotool_sizes(path) == sizes else
           ["icotool lists %s, not %s" % (icotool_sizes(path), sizes)])
    out = os.path.join(work, "ours.bits")
    for entry in peers.read_icon_entries(path):
        size = (entry.width, entry.height)
        judged(checks, (case, "[%d] %dx%d read by Pillow" % (entry.index, *size)),
               lambda: compare(translate.decode(path, out, image=entry.index),
                               pillow_at(path, size)))
        judged(checks, (case, "[%d] %dx%d read by ImageMagick" % (entry.index, *size)),
               lambda: compare(translate.decode(path, out, image=entry.index),
                               imagemagick_frame(path, entry.index, work)))
    check_largest(translate, case, path, lambda index: (imagemagick_frame(path, index, work),),
                  work, checks)


def main():
    parser = peers.argument_parser(__doc__, "a folder to keep the icons and bitmaps in")
    parser.add_argument("--addons", required=True, help="the folder of the built add-ons")
    options = parser.parse_args()
    if peers.peers_missing([ICOTOOL]):
        return 1
    peers.start()

    translate = Translate(options.translate, options.addons)
    checks = peers.Report("%-52s %-52s %s")
    survey = []
    with peers.work_folder(options.keep, "iconset-peers-") as work:
        for case, path, bmp in peer_icons(work):
            check_peer_icon(translate, case, path, bmp, work, checks, survey)
        for case, path, sizes in our_icons(translate, work):
            check_our_icon(translate, case, path, sizes, work, checks)

    print()
    for case, alone, now in survey:
        print("%-52s one-image translator: %-8s all add-ons: %s" % (
            case, "read" if alone else "refused", "read" if now else "refused"))
    print("the one-image translator alone reads %d of %d; all add-ons read %d of %d" % (
        sum(1 for row in survey if row[1]), len(survey), sum(1 for row in survey if row[2]),
        len(survey)))
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
