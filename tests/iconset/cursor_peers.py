#!/usr/bin/python3
"""icotool, ImageMagick and gdk-pixbuf as judges of the cursors translate writes, lists and
extracts, and icotool -x as the judge of extraction.

Cursors written: PNGs (opaque pictures, made with Pillow) become cursors with --hotspot, with
and without --sizes, of 1 to 300 pixels, one with a 256-pixel PNG image. icotool -l must list
each as a cursor (--cursor) of the sizes expected, largest first. Each image's hotspot must
lie on the source's hotspot pixel: the part of the image the picture covers is where
ImageMagick reads opaque pixels, and the image pixel that icotool gives as the hotspot must
overlap the source pixel once that part is stretched back over the source. ImageMagick must
read every image as translate does (--image N), and gdk-pixbuf, which shows one image of a
cursor, must give for it the hotspot icotool lists for an image of its size (its x_hot and
y_hot options).

Cursors read: icotool's cursors of several sizes, depths and hotspots. --identify --json must
list every entry as its own header and its directory give it, the hotspots icotool lists; a
cursor asked for as a cursor must be copied byte for byte; remade at a size, it must keep its
largest image's hotspot (on the same pixel, as above); --image all --to cur must write each
image as a cursor of its own, icotool listing its hotspot and ImageMagick reading its pixels
as it reads that entry of the original.

Extraction: --image all -o DIR must write one PNG for each image of icotool's icons and
cursors, named after the file, the index and the size, and each must hold the pixels of the
PNG that icotool -x writes of that image.

Usage: cursor_peers.py --translate PATH --addons DIR [--keep DIR]
"""

import json
import os
import shutil
import struct
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import iconset_peers as icons  # noqa: E402  the icon set's oracle: its readers and comparison
import peers  # noqa: E402  what every peer-oracle script shares
from peers import ICOTOOL, run  # noqa: E402


def opaque_picture(width, height, seed):
    """An opaque picture of gradients and blocks in many colours, so that every image of a
    cursor made of it is deep and every pixel of it shows where the picture lies."""
    image = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            image.putpixel((x, y), ((x * 7 + seed * 40) % 256, (y * 5 + seed) % 256,
                                    (x * y + seed * 3) % 256))
    return image


def icotool_list(path):
    """[{"cursor": bool, "width", "height", "hotspot": (x, y) or None}] as icotool -l lists."""
    listed = []
    for line in run([ICOTOOL, "-l", path]).stdout.decode().splitlines():
        fields = dict(part.lstrip("-").split("=", 1) for part in line.split() if "=" in part)
        cursor = "--cursor" in line.split()
        listed.append({"cursor": cursor, "width": int(fields["width"]),
                       "height": int(fields["height"]),
                       "hotspot": (int(fields["hotspot-x"]), int(fields["hotspot-y"]))
                       if cursor else None})
    return listed


def covered_part(pixels):
    """(left, top, width, height) of the pixels that are not fully transparent."""
    (width, height), colors = pixels
    xs = [i % width for i, color in enumerate(colors) if color[3] > 0]
    ys = [i // width for i, color in enumerate(colors) if color[3] > 0]
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def hotspot_problems(hotspot, part, source_size, source_hotspot):
    """Where an image's hotspot misses the source's hotspot pixel: the image pixel, counted
    inside the part of the image the picture covers and stretched over the source, must
    overlap the source pixel, on either axis."""
    problems = []
    for axis, name in ((0, "x"), (1, "y")):
        offset, length = part[axis], part[2 + axis]
        at = hotspot[axis] - offset
        source, side = source_hotspot[axis], source_size[axis]
        # Image pixel [at, at + 1) covers source [at * side / length, (at + 1) * side / length).
        if not (0 <= at < length and at * side < (source + 1) * length and
                (at + 1) * side > source * length):
            problems.append("hotspot %s %d (at %d of the picture's %d pixels there) does not "
                            "cover pixel %d of the source's %d" % (name, hotspot[axis], at,
                                                                     length, source, side))
    return problems


def check_written(translate, work, checks, gdk):
    below = [128, 64, 48, 32, 24, 16]
    cases = [
        ("32 px, --hotspot 5,9", (32, 32), ["--hotspot", "5,9"], [32, 24, 16], (5, 9)),
        ("48 px, --sizes 48,32,16 --hotspot 47,0", (48, 48),
         ["--sizes", "48,32,16", "--hotspot", "47,0"], [48, 32, 16], (47, 0)),
        ("300 x 200, --hotspot 150,100", (300, 200), ["--hotspot", "150,100"],
         [(256, 171)] + below, (150, 100)),
        ("256 px, --sizes 256,32 --hotspot 255,255", (256, 256),
         ["--sizes", "256,32", "--hotspot", "255,255"], [256, 32], (255, 255)),
        ("20 px, --to cur, no hotspot", (20, 20), ["--to", "cur"], [20, 16], (0, 0)),
        ("1 px, --hotspot 0,0", (1, 1), ["--hotspot", "0,0"], [1], (0, 0)),
    ]
    for seed, (case, size, options, sizes, hotspot) in enumerate(cases):
        source = os.path.join(work, "cursor-source-%d.png" % seed)
        opaque_picture(*size, seed).save(source)
        cursor = os.path.join(work, "written-%d.cur" % seed)
        done = translate(options + [source, cursor])
        if done.returncode != 0:
            checks.record(case, "translate", [done.stderr.strip()])
            continue
        expected = [s if isinstance(s, tuple) else (s, s) for s in sizes]
        listed = icotool_list(cursor)
        icons.judged(checks, (case, "icotool -l: a cursor of %d sizes" % len(expected)),
                     lambda: [] if [(e["cursor"], e["width"], e["height"]) for e in listed] ==
                     [(True, w, h) for w, h in expected] else ["icotool lists %s" % listed])
        out = os.path.join(work, "ours.bits")
        for index, entry in enumerate(listed):
            labels = (case, "[%d] %dx%d hotspot %s" % (index, entry["width"], entry["height"],
                                                      entry["hotspot"]))

            def problems(index=index, entry=entry):
                theirs = icons.imagemagick_frame(cursor, index, work)
                found = icons.compare(translate.decode(cursor, out, image=index), theirs)
                part = covered_part(theirs)
                if part is None:
                    return found + ["ImageMagick reads no opaque pixel"]
                return found + hotspot_problems(entry["hotspot"], part, size, hotspot)
            icons.judged(checks, labels, problems)
        if gdk is not None:
            icons.judged(checks, (case, "gdk-pixbuf's hotspot"),
                         lambda: gdk_problems(gdk, cursor, listed))


def gdk_problems(gdk, cursor, listed):
    """gdk-pixbuf shows one image of the cursor; its hotspot must be the one icotool lists
    for the image of that size."""
    pixbuf = gdk.Pixbuf.new_from_file(cursor)
    size = (pixbuf.get_width(), pixbuf.get_height())
    hotspot = (int(pixbuf.get_option("x_hot")), int(pixbuf.get_option("y_hot")))
    spots = [e["hotspot"] for e in listed if (e["width"], e["height"]) == size]
    print("    gdk-pixbuf shows the %dx%d image, hotspot %s" % (size + (hotspot,)))
    if not spots:
        return ["gdk-pixbuf shows a %dx%d image, which the cursor lacks" % size]
    return [] if hotspot in spots else ["gdk-pixbuf's hotspot is %s, icotool's %s" % (
        hotspot, spots)]


def icotool_cursors(work):
    """(name, path, the hotspot of each image) of cursors icotool makes."""
    made = []
    sources = {}
    for side, seed in ((16, 1), (32, 2), (48, 3), (24, 4)):
        path = os.path.join(work, "icotool-source-%d.png" % side)
        icons.picture(side, side, seed).save(path)
        sources[side] = path
    for name, images in [
            ("one 32-pixel image", [(32, 32, 7, 3)]),
            ("48, 32 and 16 at 32 bits", [(48, 32, 40, 2), (32, 32, 0, 31), (16, 32, 8, 8)]),
            ("24 at 8 bits and 16 at 4", [(24, 8, 12, 12), (16, 4, 1, 15)]),
    ]:
        path = os.path.join(work, "icotool-%d.cur" % len(made))
        args = [ICOTOOL, "-c", "--cursor", "-o", path]
        for side, bits, x, y in images:
            args += ["-X", str(x), "-Y", str(y), "-b", str(bits), sources[side]]
        run(args)
        made.append((name, path, [(x, y) for _, _, x, y in images]))
    return made


def check_read(translate, work, checks):
    for name, path, hotspots in icotool_cursors(work):
        with open(path, "rb") as source:
            data = source.read()
        listed = icotool_list(path)
        icons.judged(checks, (name, "icotool lists the hotspots given"),
                     lambda: [] if [e["hotspot"] for e in listed] == hotspots else
                     ["icotool lists %s" % listed])

        def listing():
            done = translate(["--identify", "--json", path])
            if done.returncode != 0:
                return [done.stderr.strip()]
            return peers.listing_problems_of(json.loads(done.stdout)[0], data)
        icons.judged(checks, (name, "--identify --json against the bytes"), listing)

        copy = os.path.join(work, "copy.cur")
        icons.judged(checks, (name, "a cursor as a cursor: copied"),
                     lambda: copied_problems(translate, path, copy, data))
        icons.judged(checks, (name, "remade at 16: the largest image's hotspot"),
                     lambda: remade_problems(translate, path, data, work))
        icons.judged(checks, (name, "--image all --to cur against ImageMagick"),
                     lambda: one_by_one_problems(translate, path, listed, work))
        icons.judged(checks, (name, "--image all against icotool -x"),
                     lambda: extraction_problems(translate, path, work))


def copied_problems(translate, path, copy, data):
    done = translate([path, copy])
    if done.returncode != 0:
        return [done.stderr.strip()]
    with open(copy, "rb") as written:
        return [] if written.read() == data else ["the copy differs"]


def remade_problems(translate, path, data, work):
    """Remade at 16, the cursor is its largest image (square) downscaled to fill the square,
    and its hotspot must lie on that image's hotspot pixel."""
    largest = peers.largest_entry(peers.icon_entries(data))
    at = 6 + 16 * largest.index + 4
    hotspot = struct.unpack("<HH", data[at:at + 4])
    out = os.path.join(work, "remade.cur")
    done = translate(["--sizes", "16", path, out])
    if done.returncode != 0:
        return [done.stderr.strip()]
    listed = icotool_list(out)
    if [(e["cursor"], e["width"], e["height"]) for e in listed] != [(True, 16, 16)]:
        return ["icotool lists %s" % listed]
    return hotspot_problems(listed[0]["hotspot"], (0, 0, 16, 16),
                            (largest.width, largest.height), hotspot)


def one_by_one_problems(translate, path, listed, work):
    folder = os.path.join(work, "one-by-one")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    done = translate(["--image", "all", "--to", "cur", "-o", folder, path])
    if done.returncode != 0:
        return [done.stderr.strip()]
    stem = os.path.splitext(os.path.basename(path))[0]
    problems = []
    names = []
    for index, entry in enumerate(listed):
        name = "%s-%d-%dx%d.cur" % (stem, index, entry["width"], entry["height"])
        names.append(name)
        written = os.path.join(folder, name)
        if not os.path.exists(written):
            continue
        alone = icotool_list(written)
        if alone != [entry]:
            problems.append("%s: icotool lists %s, not %s" % (name, alone, [entry]))
        problems += ["%s: %s" % (name, p) for p in icons.compare(
            icons.png_as_bits(to_png(translate, written, work)),
            icons.imagemagick_frame(path, index, work))]
    if sorted(os.listdir(folder)) != sorted(names):
        problems.insert(0, "wrote %s, not %s" % (sorted(os.listdir(folder)), sorted(names)))
    return problems


def to_png(translate, path, work):
    out = os.path.join(work, "as.png")
    done = translate([path, out])
    if done.returncode != 0:
        raise RuntimeError(done.stderr.strip())
    return out


def extraction_problems(translate, path, work):
    """Our --image all against icotool -x: the same images, by index and size, each of the
    same pixels (fully transparent ones alike whatever their colour)."""
    ours, theirs = os.path.join(work, "ours-x"), os.path.join(work, "icotool-x")
    for folder in (ours, theirs):
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
    done = translate(["--image", "all", "-o", ours, path])
    if done.returncode != 0:
        return [done.stderr.strip()]
    run([ICOTOOL, "-x", "-o", theirs, path])
    stem = os.path.splitext(os.path.basename(path))[0]
    # icotool names them STEM_INDEX_WxHxDEPTH.png, counting from 1.
    expected = {}
    for name in os.listdir(theirs):
        index, size = name[len(stem) + 1:-len(".png")].split("_")
        width, height, _ = size.split("x")
        expected["%s-%d-%sx%s.png" % (stem, int(index) - 1, width, height)] = name
    problems = []
    if sorted(os.listdir(ours)) != sorted(expected):
        return ["wrote %s, icotool -x %s" % (sorted(os.listdir(ours)), sorted(expected))]
    for name, peer in sorted(expected.items()):
        with Image.open(os.path.join(theirs, peer)) as image:
            peer_pixels = icons.rgba_of(image)
        problems += ["%s: %s" % (name, p) for p in icons.compare(
            icons.png_as_bits(os.path.join(ours, name)), peer_pixels)]
    return problems


def check_icon_extraction(translate, work, checks):
    """icotool's icons of several sizes and depths, and one with a raw PNG image."""
    sources = []
    for side, seed in ((16, 5), (32, 6), (48, 7), (256, 8)):
        path = os.path.join(work, "x-source-%d.png" % side)
        icons.picture(side, side, seed).save(path)
        sources.append(path)
    for name, args in [("icotool -c of 16, 32 and 48", sources[:3]),
                       ("icotool -c with -r 256", sources[:2] + ["-r", sources[3]])]:
        path = os.path.join(work, "x-%d.ico" % len(args))
        run([ICOTOOL, "-c", "-o", path] + args)
        icons.judged(checks, (name, "--image all against icotool -x"),
                     lambda: extraction_problems(translate, path, work))


def main():
    parser = peers.argument_parser(__doc__, "a folder to keep the cursors and images in")
    parser.add_argument("--addons", required=True, help="the folder of the built add-ons")
    options = parser.parse_args()
    if peers.peers_missing([ICOTOOL], gdk_pixbuf=True):
        return 1
    peers.start(gdk_pixbuf=True)
    translate = icons.Translate(options.translate, options.addons)
    checks = peers.Report("%-44s %-52s %s")
    with peers.work_folder(options.keep, "cursor-peers-") as work:
        for check in (lambda: check_written(translate, work, checks, peers.gdk_pixbuf_module()),
                      lambda: check_read(translate, work, checks),
                      lambda: check_icon_extraction(translate, work, checks)):
            try:
                check()
            except Exception as error:  # noqa: BLE001  reported, and the next check runs
                checks.record_error(("a check", "stopped"), error)
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
