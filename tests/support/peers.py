"""What the peer-oracle scripts share: the peers' commands and their versions, the
translator's bitmap stream, the fixed colour map of B_CMAP8, an icon's entries as their own
headers describe them, what differs between two images, a report of every check printed as
it is made, and the frame of a run (its arguments, the peers it needs, its work folder).

The scripts add this folder to sys.path and import it as peers.
"""

import argparse
import collections
import contextlib
import os
import platform
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback
import warnings

# The magic transparent colour: (255, 0, 255, 0) reads the same as blue, green, red, alpha
# and as red, green, blue, alpha.
MAGIC = (0xFF, 0x00, 0xFF, 0x00)
B_GRAY1, B_GRAY8, B_RGB24, B_CMAP8, B_RGB16 = 0x1, 0x2, 0x3, 0x4, 0x5
B_RGB32, B_RGBA32 = 0x8, 0x2008
BITS_MAGIC = 0x62697473  # 'bits'
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a stand-in earlier on the path
ICOTOOL = "icotool"


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


# The peers' versions ---------------------------------------------------------------------

# The Debian packages of the peers: their revisions tell builds apart that print the same
# version (ImageMagick's security updates change what it writes).
PEER_PACKAGES = ["imagemagick-6.q16", "icoutils", "python3-pil"]
GDK_PIXBUF_PACKAGES = ["libgdk-pixbuf-2.0-0", "gir1.2-gdkpixbuf-2.0", "python3-gi"]


def first_line(args):
    """The first line that a command prints, or why there is none."""
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "cannot run %s: %s" % (args[0], error)
    lines = (done.stdout.strip() or done.stderr.strip()).splitlines()
    return lines[0] if lines else "%s printed nothing (exit %d)" % (args[0], done.returncode)


def pillow_version():
    try:
        import PIL
    except ImportError as error:
        return "cannot import: %s" % error
    return PIL.__version__


def gdk_pixbuf_module():
    """Debian's gdk-pixbuf through python3-gi and gir1.2-gdkpixbuf-2.0, or None."""
    try:
        with warnings.catch_warnings():  # gi's importer warns of an old protocol
            warnings.simplefilter("ignore", ImportWarning)
            import gi
            gi.require_version("GdkPixbuf", "2.0")
            from gi.repository import GdkPixbuf
    except (ImportError, ValueError):
        return None
    return GdkPixbuf


def debian_versions(packages):
    """Each package's version as dpkg has it, "name version, ..."; a missing one says so."""
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n"] + packages,
                              capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "cannot run dpkg-query: %s" % error
    found = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
    return ", ".join("%s %s" % (name, found.get(name) or "not installed") for name in packages)


def peer_versions(gdk_pixbuf=False):
    """(peer, version) for each peer a run is judged by, and the Python that runs it."""
    versions = [("ImageMagick", first_line([CONVERT, "-version"])),
                ("icotool", first_line([ICOTOOL, "--version"])),
                ("Pillow", pillow_version())]
    packages = list(PEER_PACKAGES)
    if gdk_pixbuf:
        module = gdk_pixbuf_module()
        versions.append(("gdk-pixbuf", module.PIXBUF_VERSION if module else "cannot import"))
        packages += GDK_PIXBUF_PACKAGES
    versions.append(("Python", "%s (%s)" % (platform.python_version(), sys.executable)))
    versions.append(("Debian packages", debian_versions(packages)))
    return versions


def print_versions(gdk_pixbuf=False):
    for peer, version in peer_versions(gdk_pixbuf):
        print("%-17s %s" % (peer + ":", version))
    print()


# The bitmap stream -----------------------------------------------------------------------

def write_bits(path, width, height, space, row_bytes, data):
    header = struct.pack(">I4fIII", BITS_MAGIC, 0.0, 0.0, width - 1.0, height - 1.0,
                         row_bytes, space, len(data))
    with open(path, "wb") as out:
        out.write(header + bytes(data))


def read_bits(path):
    """(width, height, pixels): pixels as (blue, green, red, alpha), top row first."""
    with open(path, "rb") as source:
        data = source.read()
    magic, left, top, right, bottom, row_bytes, space, size = struct.unpack(">I4fIII",
                                                                           data[:32])
    assert magic == BITS_MAGIC and space == B_RGBA32, "not a B_RGBA32 bitmap stream"
    width, height = int(right - left) + 1, int(bottom - top) + 1
    assert row_bytes == 4 * width and size == row_bytes * height == len(data) - 32
    pixels = [tuple(data[32 + 4 * i:36 + 4 * i]) for i in range(width * height)]
    return width, height, pixels


def cmap8_color(index):
    """The fixed map of B_CMAP8 as red, green, blue, alpha: a 6 x 6 x 6 cube, 39 greys, and
    255 the magic transparent colour."""
    if index == 255:
        return MAGIC
    if index < 216:
        return (index // 36 * 51, index // 6 % 6 * 51, index % 6 * 51, 255)
    level = ((index - 215) * 255 + 20) // 40
    return (level, level, level, 255)


# An icon's entries ----------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type
BITMAP_HEADER_SIZES = (40, 108, 124)

IconEntry = collections.namedtuple("IconEntry", [
    "index",  # from 0, in directory order
    "kind",  # "PNG", "bitmap", or "unknown" for data that begins with neither
    "width", "height", "depth",  # as the entry's own header gives them
    "color_type",  # a PNG's colour type, else None
    "listed_width", "listed_height",  # the directory's bytes, 0 read as 256
    "listed_bits",  # the directory's bit count (a cursor's hotspot y)
    "offset", "size"])


def icon_entries(data):
    """Every entry of an icon or cursor file's directory, sized by its own data's header: a
    PNG's IHDR (its depth the channels times their bits), or a bitmap header (its height
    half the header's, which counts the mask rows too, unless it equals the directory's).
    The directory's own bytes stop at 255 and are the writer's to fill, so they decide
    nothing."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind not in (1, 2):
        raise ValueError("no icon or cursor header")
    entries = []
    for index in range(count):
        fields = data[6 + 16 * index:22 + 16 * index]
        if len(fields) < 16:
            raise ValueError("the directory ends in entry %d" % index)
        width, height, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", fields)
        listed = (width or 256, height or 256, bits, offset, size)
        image = data[offset:offset + size]
        if image[:8] == PNG_SIGNATURE and len(image) >= 26 and image[12:16] == b"IHDR":
            own_width, own_height, bit_depth, color_type = struct.unpack(">IIBB", image[16:26])
            entries.append(IconEntry(index, "PNG", own_width, own_height,
                                     PNG_CHANNELS.get(color_type, 0) * bit_depth, color_type,
                                     *listed))
        elif len(image) >= 16 and struct.unpack("<I", image[:4])[0] in BITMAP_HEADER_SIZES:
            _, own_width, own_height, _, own_bits = struct.unpack("<IiiHH", image[:16])
            own_height = abs(own_height)
            if own_height != listed[1]:
                own_height //= 2
            entries.append(IconEntry(index, "bitmap", abs(own_width), own_height, own_bits, None,
                                     *listed))
        else:
            entries.append(IconEntry(index, "unknown", 0, 0, 0, None, *listed))
    return entries


def read_icon_entries(path):
    with open(path, "rb") as icon:
        return icon_entries(icon.read())


def largest_entry(entries):
    """The entry that decoding an icon must give: the largest by area, then by depth, the
    first in the directory of equals."""
    best = None
    for entry in entries:
        if best is None or (entry.width * entry.height, entry.depth) > (
                best.width * best.height, best.depth):
            best = entry
    return best


def describe_entry(entry):
    """"entry 0: 512 x 512 at 32 bits, PNG (listed as 256 x 256 at 32 bits)"."""
    return "entry %d: %d x %d at %d bits, %s (listed as %d x %d at %d bits)" % (
        entry.index, entry.width, entry.height, entry.depth, entry.kind, entry.listed_width,
        entry.listed_height, entry.listed_bits)


def listing_problems(entry):
    """Where an icon's directory bytes disagree with the entry's own header, as problems."""
    if (entry.listed_width, entry.listed_height, entry.listed_bits) == (
            entry.width, entry.height, entry.depth):
        return []
    return ["the directory lists entry %d as %d x %d at %d bits, its %s header says %d x %d at "
            "%d bits" % (entry.index, entry.listed_width, entry.listed_height, entry.listed_bits,
                         entry.kind, entry.width, entry.height, entry.depth)]


def listed_images(data):
    """What translate --identify --json must list of an icon or cursor file whose every entry
    is an image: each entry as its own header gives it (size, depth, "png" or "bitmap"), the
    bytes its directory gives it, a cursor's hotspot from the entry's planes and bit-count
    fields (None in an icon)."""
    cursor = struct.unpack("<H", data[2:4])[0] == 2
    images = []
    for entry in icon_entries(data):
        planes = struct.unpack("<H", data[6 + 16 * entry.index + 4:6 + 16 * entry.index + 6])[0]
        images.append({"index": entry.index, "width": entry.width, "height": entry.height,
                       "depth": entry.depth, "storage": "png" if entry.kind == "PNG" else "bitmap",
                       "bytes": entry.size,
                       "hotspot": {"x": planes, "y": entry.listed_bits} if cursor else None})
    return images


def listing_problems_of(listed, data):
    """Where one file's object of translate --identify --json differs from its bytes: the
    count, every image (listed_images) and the default image, the largest entry."""
    problems = []
    expected = listed_images(data)
    if listed.get("image_count") != len(expected):
        problems.append("lists %s images, the file holds %d" % (listed.get("image_count"),
                                                                  len(expected)))
    for ours, theirs in zip(listed.get("images", []), expected):
        if ours != theirs:
            problems.append("image %d is listed as %s, the bytes say %s" % (theirs["index"],
                                                                            ours, theirs))
    largest = largest_entry(icon_entries(data))
    if listed.get("default_image") != largest.index:
        problems.append("the default image is %s, the largest is %d" % (
            listed.get("default_image"), largest.index))
    return problems


# What differs between two images ---------------------------------------------------------

def differences(size, pixels, other_size, other_pixels, same=None, names=("ours", "the peer's")):
    """[] when two images agree; else one problem: their sizes when they differ, else the first
    pixel that differs with both values and how many differ. Pixels are tuples in rows, top
    row first; same(a, b) says when two pixels agree (by default when they are equal)."""
    if tuple(size) != tuple(other_size):
        return ["sizes differ: %s %dx%d, %s %dx%d" % (names[0], size[0], size[1], names[1],
                                                      other_size[0], other_size[1])]
    if same is None and list(pixels) == list(other_pixels):
        return []
    agree = same or (lambda a, b: a == b)
    first, count = None, 0
    for i, (a, b) in enumerate(zip(pixels, other_pixels)):
        if not agree(a, b):
            count += 1
            if first is None:
                first = (i, a, b)
    if count == 0:
        return []
    i, a, b = first
    return ["pixel %d,%d: %s %s, %s %s; %d of %d pixels differ" % (
        i % size[0], i // size[0], names[0], a, names[1], b, count, size[0] * size[1])]


# The report ------------------------------------------------------------------------------

class Report:
    """Every check's outcome. A check is named by its labels (a direction, a case, a reader,
    say): record(label, ..., problems). With a row format, each check is printed as it is
    recorded, its first problems under it, so a run that stops early or is stopped still
    shows what it found; the summary repeats each failure beside the counts."""

    SHOWN = 5  # problems printed of each failed check

    def __init__(self, row_format=None):
        self.rows = []
        self.messages = []
        self.failures = []
        self.row_format = row_format

    def record(self, *labels_and_problems):
        labels, problems = labels_and_problems[:-1], labels_and_problems[-1]
        row = labels + ("ok" if not problems else "FAILED",)
        self.rows.append(row)
        where = " ".join(labels[:-1]) + ", " + labels[-1]
        shown = ["%s: %s" % (where, problem) for problem in problems[:self.SHOWN]]
        if len(problems) > self.SHOWN:
            shown.append("%s: ... %d more" % (where, len(problems) - self.SHOWN))
        self.messages += shown
        if problems:
            self.failures.append(shown[0])
        if self.row_format:
            print(self.format_row(row))
            for problem in problems[:self.SHOWN]:
                print("    " + problem)
            if len(problems) > self.SHOWN:
                print("    ... %d more" % (len(problems) - self.SHOWN))

    def format_row(self, row):
        try:
            return self.row_format % row
        except TypeError:  # a row with more or fewer labels than the format has
            return " ".join(row)

    def record_error(self, labels, error):
        """A check that raised: what it raised and where, as its one problem."""
        frames = traceback.extract_tb(error.__traceback__)
        where = " at %s:%d" % (os.path.basename(frames[-1].filename),
                               frames[-1].lineno) if frames else ""
        self.record(*labels, ["raised %s: %s%s" % (type(error).__name__, error, where)])

    def summary(self):
        """Prints each failed check with its first problem and the count of passed and
        failed checks; gives the exit status of the run."""
        failed = sum(1 for row in self.rows if row[-1] != "ok")
        if self.failures:
            print()
            print("failed checks:")
            for failure in self.failures:
                print("  " + failure)
        print("%d passed, %d failed" % (len(self.rows) - failed, failed))
        return 1 if failed else 0


# The run ---------------------------------------------------------------------------------

def argument_parser(doc, keep_help):
    """--translate and --keep, described from the script's docstring."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--translate", required=True)
    parser.add_argument("--keep", help=keep_help)
    return parser


def peers_missing(commands, gdk_pixbuf=False):
    """False when every command (ImageMagick's convert and others by name) can run, and
    gdk-pixbuf imports when asked for; else says what cannot and gives True."""
    for tool in [CONVERT] + [shutil.which(command) for command in commands]:
        if tool is None or not os.access(tool, os.X_OK):
            print("missing %s: install imagemagick, icoutils and python3-pil" % tool)
            return True
    if gdk_pixbuf and gdk_pixbuf_module() is None:
        print("missing gdk-pixbuf: install python3-gi and gir1.2-gdkpixbuf-2.0")
        return True
    return False


def start(gdk_pixbuf=False):
    """What every run does first: its output goes out line by line (a run that the test
    driver stops at its time limit keeps what it printed), then the peers' versions."""
    if hasattr(sys.stdout, "reconfigure"):
        sys.stdout.reconfigure(line_buffering=True)
    print_versions(gdk_pixbuf)


@contextlib.contextmanager
def work_folder(keep, prefix):
    """The folder keep, or a fresh temporary one removed at the end."""
    work = keep or tempfile.mkdtemp(prefix=prefix)
    os.makedirs(work, exist_ok=True)
    try:
        yield work
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def run_checks(doc, keep_help, commands, prefix, checks, row_format):
    """A whole run: the arguments, the peers it needs and their versions, then each
    check(translate, work, report) in a work folder (one that raises is a failed check, and
    the others still run), and the summary; gives the exit status."""
    options = argument_parser(doc, keep_help).parse_args()
    if peers_missing(commands):
        return 1
    start()
    report = Report(row_format)
    with work_folder(options.keep, prefix) as work:
        for check in checks:
            try:
                check(options.translate, work, report)
            except Exception as error:  # noqa: BLE001  reported, and the next check runs
                report.record_error((check.__name__, "stopped"), error)
    return report.summary()
