"""What the peer-oracle scripts share: the peers' commands, the translator's bitmap stream,
the fixed colour map of B_CMAP8, a report of every check with the first problems of each
that failed, and the frame of a run (its arguments, the peers it needs, its work folder).

The scripts add this folder to sys.path and import it as peers.
"""

import argparse
import contextlib
import os
import shutil
import struct
import subprocess
import tempfile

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


# The report ------------------------------------------------------------------------------

class Report:
    """Every check's outcome, and the first problems of each that failed. A check is named by
    its labels (a direction, a case, a reader, say): record(label, ..., problems)."""

    def __init__(self):
        self.rows = []
        self.messages = []

    def record(self, *labels_and_problems):
        labels, problems = labels_and_problems[:-1], labels_and_problems[-1]
        self.rows.append(labels + ("ok" if not problems else "FAILED",))
        where = " ".join(labels[:-1]) + ", " + labels[-1]
        for problem in problems[:5]:
            self.messages.append("%s: %s" % (where, problem))
        if len(problems) > 5:
            self.messages.append("%s: ... %d more" % (where, len(problems) - 5))

    def print_rows(self, row_format):
        """One line a check in row_format (its labels, then the outcome), then the problems."""
        for row in self.rows:
            print(row_format % row)
        for message in self.messages:
            print(message)

    def summary(self):
        """Prints the count of passed and failed checks; the exit status of the run."""
        failed = sum(1 for row in self.rows if row[-1] != "ok")
        print("%d passed, %d failed" % (len(self.rows) - failed, failed))
        return 1 if failed else 0


# The run ---------------------------------------------------------------------------------

def argument_parser(doc, keep_help):
    """--translate and --keep, described from the script's docstring."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--translate", required=True)
    parser.add_argument("--keep", help=keep_help)
    return parser


def peers_missing(commands):
    """False when every command (ImageMagick's convert and others by name) can run; else
    says which cannot and gives True."""
    for tool in [CONVERT] + [shutil.which(command) for command in commands]:
        if tool is None or not os.access(tool, os.X_OK):
            print("missing %s: install imagemagick, icoutils and python3-pil" % tool)
            return True
    return False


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
    """A whole run: the arguments, the peers it needs, then each check(translate, work,
    report) in a work folder, and the report; gives the exit status."""
    options = argument_parser(doc, keep_help).parse_args()
    if peers_missing(commands):
        return 1
    report = Report()
    with work_folder(options.keep, prefix) as work:
        for check in checks:
            check(options.translate, work, report)
    report.print_rows(row_format)
    return report.summary()
