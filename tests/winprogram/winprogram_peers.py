#!/usr/bin/python3
"""icoutils' wrestool as the judge of the Windows program translator, on real programs.

The programs: Debian's nsis-common installer stubs (PE32 and PE32+, one icon group each) and
its user-interface programs (PE32+, no icons), and libraries built here with the MinGW
resource compiler and linker (x86_64-w64-mingw32-windres and -ld, PE32+; the i686 ones, PE32,
when installed) from icons and cursors of several sizes and depths that icotool makes: a
named icon group, an icon group by id, and a cursor group.

For every program, the groups are read off wrestool -l (icon groups, then cursor groups, in
its order) and each group is extracted with wrestool -x. The program's first icon group
written by translate as an icon, and its first cursor group as a cursor, must be wrestool's
extraction byte for byte, except for what wrestool adds that no file of its own directory
holds: bytes past the end of the last image (as many as the group resource's size), and in a
cursor's directory each image's size with the four hotspot bytes that its data leaves out.
Every image, asked for with --image N (counted over the groups in that order) and written as
an icon or cursor of one image, must be that image's entry and bytes of wrestool's file; and
decoded, pixel for pixel (alpha included), ImageMagick's reading of that entry of wrestool's
file. Without --image a program decodes to the largest image of its first icon group, judged
from the bytes (every entry's own header: area, then depth, the first of equals).
--identify --json must list wrestool's groups in its order, each of its kind, name or id and
language, with the images of wrestool's file for it, and name that largest image. --image all
-o DIR must write a PNG of every image, each ImageMagick's reading of wrestool's entry, and
with --to ico every group as the file wrestool extracts. A program without icons is refused as "has no icons", nothing written,
and wrestool extracts nothing from it.

Usage: winprogram_peers.py --translate PATH --addons DIR [--keep DIR]
"""

import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import peers  # noqa: E402  what every peer-oracle script shares
from peers import CONVERT, ICOTOOL, MAGIC, read_bits, run  # noqa: E402

WRESTOOL = "wrestool"
STUBS = "/usr/share/nsis/Stubs"
UIS = "/usr/share/nsis/Contrib/UIs"
TOOLCHAINS = [("PE32+", "x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-ld"),
              ("PE32", "i686-w64-mingw32-windres", "i686-w64-mingw32-ld")]


def pe_files(folder):
    """The files of the folder that begin with an MS-DOS header pointing at a PE signature."""
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "*"))):
        with open(path, "rb") as source:
            head = source.read(4096)
        if head[:2] == b"MZ" and len(head) >= 64:
            at = struct.unpack("<I", head[60:64])[0]
            if head[at:at + 4] == b"PE\0\0":
                found.append(path)
    return found


def groups_of(program):
    """(type, name, language) of each group as wrestool lists them: icon groups first."""
    listing = run([WRESTOOL, "-l", program]).stdout.decode()
    groups = {12: [], 14: []}
    for line in listing.splitlines():
        match = re.match(r"--type=(\d+) --name=('?)(.*?)\2 --language=(\d+)", line)
        if match and int(match.group(1)) in groups:
            groups[int(match.group(1))].append((int(match.group(1)), match.group(3),
                                                int(match.group(4))))
    return groups[14] + groups[12]


def extracted(program, group):
    kind, name, language = group
    return run([WRESTOOL, "-x", "-t", str(kind), "-n", name, "-L", str(language),
                program]).stdout


def directory(data):
    """(type, [(entry bytes, data)]) of an icon or cursor file, each entry's own size."""
    _, kind, count = struct.unpack("<HHH", data[:6])
    entries = []
    for i in range(count):
        entry = data[6 + 16 * i:22 + 16 * i]
        size, offset = struct.unpack("<II", entry[8:16])
        entries.append((entry, offset, size))
    return kind, entries


def own_file(data):
    """What of wrestool's file its own directory holds: its images' data ends the file, and a
    cursor's sizes are those of the data that follows, which leaves the hotspot out. Also
    what that took: bytes cut off the end, and sizes made smaller."""
    kind, entries = directory(data)
    fixed = bytearray(data)
    end = 6 + 16 * len(entries)
    shrunk = 0
    for i, (entry, offset, size) in enumerate(entries):
        if kind == 2 and i + 1 < len(entries) and entries[i + 1][1] - offset == size - 4:
            size -= 4
            shrunk += 1
        elif kind == 2 and i + 1 == len(entries) and offset + size - 4 <= len(data):
            # The last one: wrestool's size runs 4 bytes past its data, into what it adds.
            size -= 4
            shrunk += 1
        struct.pack_into("<I", fixed, 6 + 16 * i + 8, size)
        end = max(end, offset + size)
    return bytes(fixed[:end]), len(data) - end, shrunk


def one_image_file(data, index):
    """The icon or cursor file of entry index of a file alone, as its directory gives it."""
    kind, entries = directory(data)
    entry, offset, size = entries[index]
    return struct.pack("<HHH", 0, kind, 1) + entry[:12] + struct.pack("<I", 22) + \
        data[offset:offset + size]


def entry_headers(data):
    """(width, height, depth) of each entry by its own header, as peers.icon_entries reads."""
    return [(e.width, e.height, e.depth) for e in peers.icon_entries(data)]


def largest(data):
    best, best_key = 0, None
    for i, (width, height, depth) in enumerate(entry_headers(data)):
        if best_key is None or (width * height, depth) > best_key:
            best, best_key = i, (width * height, depth)
    return best


# Reading images --------------------------------------------------------------------------

def png_as_bits(path):
    with Image.open(path) as image:
        image = image.convert("RGBA")
        width, height = image.size
        return width, height, [MAGIC if a == 0 else (b, g, r, a)
                               for r, g, b, a in image.getdata()]


def imagemagick_entry(path, index, work):
    """ImageMagick's reading of entry index of an icon or cursor file, as blue, green, red,
    alpha with the magic colour for transparent pixels. A cursor is read as the icon it
    holds."""
    with open(path, "rb") as source:
        data = bytearray(source.read())
    data[2] = 1
    icon = os.path.join(work, "as-icon.ico")
    with open(icon, "wb") as out:
        out.write(data)
    out = os.path.join(work, "im-entry.png")
    run([CONVERT, "%s[%d]" % (icon, index), "-depth", "8", "PNG32:" + out])
    return png_as_bits(out)


def pixel_problems(ours, peer):
    return peers.differences((ours[0], ours[1]), ours[2], (peer[0], peer[1]), peer[2],
                             names=("ours", "ImageMagick's"))


# Programs built here ---------------------------------------------------------------------

def picture(side, seed, colours=None):
    image = Image.new("RGBA", (side, side))
    for y in range(side):
        for x in range(side):
            alpha = 0 if (x + seed) % 11 == 0 else 255 if (x * y) % 7 else 128
            image.putpixel((x, y), ((x * 37 + seed * 50) % 256, (y * 23 + seed) % 256,
                                    (x * y + seed * 9) % 256, alpha))
    if colours:
        rgb = image.convert("RGB").quantize(colours).convert("RGB")
        mask = image.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
        image = Image.merge("RGBA", rgb.split() + (mask,))
    return image


def build_icons(work):
    """An icon of 16 (4 bits), 24 (8 bits), 32 and 48 (32 bits) and a raw 256 PNG; an icon
    of 16 and 32 pixels; a cursor of a 32-pixel 1-bit and a 48-pixel 32-bit image."""
    paths = {}
    for side, seed, colours in [(16, 1, 16), (24, 2, 200), (32, 3, None), (48, 4, None),
                                (256, 5, None), (20, 6, None), (40, 7, 2), (48, 8, None)]:
        path = os.path.join(work, "p%d-%d.png" % (side, seed))
        picture(side, seed, colours).save(path)
        paths[(side, seed)] = path
    main = os.path.join(work, "main.ico")
    run([ICOTOOL, "-c", "-o", main, "-b", "4", paths[(16, 1)], "-b", "8", paths[(24, 2)],
         "-b", "32", paths[(32, 3)], paths[(48, 4)], "-r", paths[(256, 5)]])
    small = os.path.join(work, "small.ico")
    run([ICOTOOL, "-c", "-o", small, paths[(20, 6)], paths[(32, 3)]])
    cursor = os.path.join(work, "arrow.cur")
    run([ICOTOOL, "-c", "--cursor", "-o", cursor, "-X", "3", "-Y", "7", "-b", "1",
         paths[(40, 7)], "-X", "20", "-Y", "10", "-b", "32", paths[(48, 8)]])
    return main, small, cursor


def build_programs(work):
    """The libraries the MinGW tools make of the icons, one per tool set installed."""
    main, small, cursor = build_icons(work)
    script = os.path.join(work, "groups.rc")
    with open(script, "w") as rc:
        rc.write('APPICON ICON "%s"\n7 ICON "%s"\nPOINTER CURSOR "%s"\n' % (main, small, cursor))
    built = []
    for kind, windres, ld in TOOLCHAINS:
        if shutil.which(windres) is None or shutil.which(ld) is None:
            print("%s: %s or %s is not installed; no %s library is built" % (kind, windres, ld,
                                                                           kind))
            continue
        obj = os.path.join(work, "groups-%s.o" % kind)
        library = os.path.join(work, "groups-%s.dll" % kind.replace("+", "plus"))
        run([windres, "--preprocessor=cpp", "--preprocessor-arg=-xc-header", "-i", script,
             "-O", "coff", "-o", obj])
        run([ld, "--dll", "-e", "0", "-o", library, obj])
        built.append(library)
    return built


# The checks ------------------------------------------------------------------------------

def check_program(translate, addons, program, work, report):
    name = os.path.basename(program)
    groups = groups_of(program)
    ours = os.path.join(work, "ours")

    def command(args):
        return subprocess.run([translate, "--addons", addons] + args, capture_output=True,
                              text=True)

    if not groups:
        for out in ("x.png", "x.ico"):
            path = os.path.join(work, out)
            done = command([program, path])
            problems = []
            if done.returncode != 1 or "has no icons (B_NO_TRANSLATOR)" not in done.stderr:
                problems.append("exit %d, %r" % (done.returncode, done.stderr.strip()))
            if os.path.exists(path):
                problems.append("%s was written" % out)
            extracted_bytes = subprocess.run([WRESTOOL, "-x", "-t", "14", program],
                                             capture_output=True).stdout
            if extracted_bytes:
                problems.append("wrestool extracts %d bytes" % len(extracted_bytes))
            report.record(name, "no icons to " + out, problems)
        return

    files = [extracted(program, group) for group in groups]
    kinds = [group[0] for group in groups]
    for kind, suffix in ((14, ".ico"), (12, ".cur")):
        if kind not in kinds:
            continue
        index = kinds.index(kind)
        path = ours + suffix
        done = command([program, path])
        problems = [done.stderr.strip()] if done.returncode else []
        if not problems:
            with open(path, "rb") as source:
                got = source.read()
            own, extra, shrunk = own_file(files[index])
            if got != own:
                problems.append("%d bytes, wrestool's own file %d; first difference at byte %s"
                                % (len(got), len(own), next((i for i, (a, b) in enumerate(
                                    zip(got, own)) if a != b), min(len(got), len(own)))))
            else:
                print("    %s %s: wrestool adds %d bytes past the last image%s" % (
                    name, groups[index][1], extra,
                    "" if not shrunk else " and counts the hotspot in %d sizes" % shrunk))
        report.record(name, "first %s group %s" % ("icon" if kind == 14 else "cursor",
                                                   groups[index][1]), problems)

    # Every image, over the groups in order.
    image = 0
    default = None
    for group, data in zip(groups, files):
        path = os.path.join(work, "group.ico")
        with open(path, "wb") as out:
            out.write(data)
        count = len(directory(data)[1])
        if default is None and group[0] == 14:
            default = image + largest(data)
        for entry in range(count):
            problems = []
            suffix = ".ico" if group[0] == 14 else ".cur"
            done = command(["--image", str(image), program, ours + suffix])
            if done.returncode:
                problems.append(done.stderr.strip())
            else:
                with open(ours + suffix, "rb") as source:
                    got = source.read()
                own = one_image_file(own_file(data)[0], entry)
                if got != own:
                    problems.append("its one-image file differs from wrestool's entry %d" % entry)
                decoded = command(["--image", str(image), program, ours + ".png"])
                if decoded.returncode:
                    problems.append(decoded.stderr.strip())
                else:
                    problems += pixel_problems(png_as_bits(ours + ".png"),
                                               imagemagick_entry(path, entry, work))
            report.record(name, "image %d (%s %s entry %d)" % (image, group[1], group[2], entry),
                          problems)
            image += 1

    done = command(["--identify", "--json", program])
    problems = [done.stderr.strip()] if done.returncode else listing_problems(
        json.loads(done.stdout)[0], groups, files, image, default)
    report.record(name, "--identify --json against wrestool -l", problems)
    report.record(name, "--image all against ImageMagick's reading of wrestool's entries",
                  extraction_problems(command, program, files, work))
    report.record(name, "--image all --to ico against wrestool -x",
                  group_extraction_problems(command, program, groups, files, work))

    problems = []
    if default is not None:
        decoded = command([program, ours + ".png"])
        again = command(["--image", str(default), program, ours + "-named.png"])
        if decoded.returncode or again.returncode:
            problems.append((decoded.stderr + again.stderr).strip())
        elif png_as_bits(ours + ".png") != png_as_bits(ours + "-named.png"):
            problems.append("the program does not decode to image %d" % default)
    report.record(name, "identify and the default image %s" % default, problems)


def group_identity(group):
    """A group's name, or its id as wrestool writes it."""
    return str(group["id"]) if group["id"] is not None else group["name"]


def listing_problems(listed, groups, files, count, default):
    """The listing against wrestool: its groups in its order (icon groups first), each of its
    kind, name or id and language, with the images of wrestool's file for it as their own
    headers give them; the images counted over the groups, the largest of the first icon
    group the one a conversion gives."""
    problems = []
    if listed["image_count"] != count:
        problems.append("lists %s images, wrestool's groups hold %d" % (listed["image_count"],
                                                                         count))
    if listed["default_image"] != default:
        problems.append("a conversion gives image %s, not %s" % (listed["default_image"],
                                                                 default))
    ours = [("icon" if g["kind"] == "icon" else "cursor", group_identity(g), g["language"])
            for g in listed["groups"]]
    theirs = [("icon" if kind == 14 else "cursor", name, language)
              for kind, name, language in groups]
    if ours != theirs:
        problems.append("groups %s, wrestool lists %s" % (ours, theirs))
    first = 0
    for index, data in enumerate(files):
        expected = peers.listed_images(own_file(data)[0])
        for image in expected:
            image["index"] += first
            image["group"] = index
        got = [image for image in listed["images"] if image["group"] == index]
        if got != expected:
            problems.append("group %d lists %s, wrestool's file holds %s" % (index, got, expected))
        first += len(expected)
    return problems


def extraction_problems(command, program, files, work):
    """--image all -o DIR: a PNG per image counted over the groups, named after the program,
    the index and the size, each ImageMagick's reading of that entry of wrestool's file."""
    folder = os.path.join(work, "every-image")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    done = command(["--image", "all", "-o", folder, program])
    if done.returncode:
        return [done.stderr.strip()]
    stem = os.path.splitext(os.path.basename(program))[0]
    expected, problems, index = [], [], 0
    for data in files:
        group = os.path.join(work, "group.ico")
        with open(group, "wb") as out:
            out.write(data)
        for entry in peers.icon_entries(own_file(data)[0]):
            name = "%s-%d-%dx%d.png" % (stem, index, entry.width, entry.height)
            expected.append(name)
            if os.path.exists(os.path.join(folder, name)):
                problems += ["%s: %s" % (name, problem) for problem in pixel_problems(
                    png_as_bits(os.path.join(folder, name)),
                    imagemagick_entry(group, entry.index, work))]
            index += 1
    if sorted(os.listdir(folder)) != sorted(expected):
        problems.insert(0, "wrote %s, not %s" % (sorted(os.listdir(folder)), sorted(expected)))
    return problems


def group_extraction_problems(command, program, groups, files, work):
    """--image all --to ico -o DIR: each group as the file wrestool extracts of it (within the
    bytes its directory holds), an icon group as .ico and a cursor group as .cur, named after
    the program, the group's index and its name or id."""
    folder = os.path.join(work, "every-group")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    done = command(["--image", "all", "--to", "ico", "-o", folder, program])
    if done.returncode:
        return [done.stderr.strip()]
    stem = os.path.splitext(os.path.basename(program))[0]
    expected, problems = [], []
    for index, ((kind, name, _), data) in enumerate(zip(groups, files)):
        safe = re.sub(r"[^A-Za-z0-9._-]", "_", name[:64])
        written = "%s-%d-%s.%s" % (stem, index, safe, "ico" if kind == 14 else "cur")
        expected.append(written)
        path = os.path.join(folder, written)
        if os.path.exists(path):
            with open(path, "rb") as source:
                if source.read() != own_file(data)[0]:
                    problems.append("%s is not wrestool's file" % written)
    if sorted(os.listdir(folder)) != sorted(expected):
        problems.insert(0, "wrote %s, not %s" % (sorted(os.listdir(folder)), sorted(expected)))
    return problems


def main():
    parser = peers.argument_parser(__doc__, "keep the programs and outputs in this folder")
    parser.add_argument("--addons", required=True)
    options = parser.parse_args()
    if peers.peers_missing([WRESTOOL, ICOTOOL]):
        return 1
    peers.start()
    print("wrestool:         %s" % peers.first_line([WRESTOOL, "--version"]))
    print("MinGW:            %s" % peers.debian_versions(["binutils-mingw-w64-x86-64",
                                                          "binutils-mingw-w64-i686",
                                                          "nsis-common"]))
    report = peers.Report("  %-34s %-44s %s")
    with peers.work_folder(options.keep, "quorven-winprogram-") as work:
        programs = pe_files(STUBS) + pe_files(UIS)[:2]
        if not programs:
            print("missing the nsis-common programs in %s: install nsis-common" % STUBS)
            return 1
        try:
            programs += build_programs(work)
        except Exception as error:  # noqa: BLE001  reported, and the real programs still run
            report.record_error(("building", "the libraries"), error)
        for program in programs:
            try:
                check_program(options.translate, options.addons, program, work, report)
            except Exception as error:  # noqa: BLE001  reported, and the next program runs
                report.record_error((os.path.basename(program), "stopped"), error)
    return report.summary()


if __name__ == "__main__":
    sys.exit(main())
