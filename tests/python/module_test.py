#!/usr/bin/env python3
"""The quorven module against the translate command: the same output bytes, the same failures
(status name and words) and the same warnings for a table of inputs (icons, cursors, PNGs,
bitmap streams, Windows programs, animated cursors, damaged and foreign bytes) with each
request; what identification reports against the files' own directories; threads; the
atomic output file; one roster per process.

Run as: module_test.py --translate TRANSLATE --samples DIR --corpus DIR --support DIR
with the module on PYTHONPATH.
"""
import argparse
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import warnings

import quorven

ARGS = None


def read_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


def translate(arguments, **kwargs):
    return subprocess.run([ARGS.translate] + arguments, capture_output=True, text=True, **kwargs)


def request_arguments(request):
    """translate's options for a request of the module."""
    arguments = []
    if request.get("to") is not None:
        arguments += ["--to", request["to"]]
    if request.get("image") is not None:
        arguments += ["--image", str(request["image"])]
    if request.get("sizes") is not None:
        arguments += ["--sizes", ",".join(str(size) for size in request["sizes"])]
    if request.get("hotspot") is not None:
        arguments += ["--hotspot", "%d,%d" % tuple(request["hotspot"])]
    return arguments


def command_result(path, request, work):
    """What translate makes of path: ("ok", bytes, warnings) or ("failed", status, words)."""
    out_dir = tempfile.mkdtemp(dir=work)
    if "to" in request and request["to"] is None:
        done = translate(["-o", out_dir] + request_arguments(request) + [path])
    else:
        # The module's default type is a PNG; translate's comes from the output's name.
        name = "out" if "to" in request else "out.png"
        done = translate(request_arguments(request) + [path, os.path.join(out_dir, name)])
    lines = [line for line in done.stderr.splitlines() if line.startswith("translate: " + path)]
    told = [line[len("translate: " + path + ": warning: "):] for line in lines
            if line.startswith("translate: " + path + ": warning: ")]
    if done.returncode == 0:
        (written,) = os.listdir(out_dir)
        with open(os.path.join(out_dir, written), "rb") as output:
            return ("ok", output.read(), told)
    if done.returncode == 2:
        # A usage error of the command is the module's B_BAD_VALUE, its words those of the
        # option without its dashes.
        words = done.stderr.splitlines()[0][len("translate: "):]
        return ("failed", "B_BAD_VALUE", words[2:] if words.startswith("--") else words)
    if done.returncode != 1 or not lines:
        raise AssertionError("translate %s %s: exit %d: %s" % (request, path, done.returncode,
                                                               done.stderr))
    match = re.match(r"(.*) \((B_\w+|0x[0-9a-f]+)\)$", lines[-1][len("translate: " + path + ": "):])
    return ("failed", match.group(2), match.group(1))


def module_result(data, request):
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always", quorven.TranslationWarning)
        try:
            output = quorven.convert(data, **request)
        except quorven.Error as error:
            return ("failed", error.status, error.words)
    return ("ok", output, [str(warning.message) for warning in told])


def first_difference(ours, theirs):
    for at, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return "byte %d: 0x%02x, translate's 0x%02x" % (at, a, b)
    return "lengths %d and %d" % (len(ours), len(theirs))


# The requests made of each kind of input: the command's default, the run over many files'
# default (to None), each output type, an image of several, icons of given sizes, cursors
# with and without a hotspot.
DEFAULT_ONLY = [{}]
EVERY_TYPE = [{}, {"to": None}, {"to": "ico"}, {"to": "bits"}, {"to": "image/png"},
              {"image": 1}, {"to": "ico", "sizes": [16, 32]}, {"sizes": [48, 20, 1]},
              {"to": "cur"}, {"to": "cur", "hotspot": (3, 4), "sizes": [32, 16]}]
READERS = [{}, {"to": None}, {"to": "ico"}, {"image": 1}, {"image": 2, "to": "bits"}]

# Bytes that no translator takes, or takes and refuses: (name, bytes).
BAD_BYTES = [
    ("empty", b""),
    ("text", b"just some words, no image\n"),
    ("icon-header-only", struct.pack("<HHH", 0, 1, 1)),  # reserved, type 1 (icon), 1 image
    ("icon-entry-beyond", struct.pack("<HHH", 0, 1, 1) +  # one icon image
     struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, 1128, 22)),  # 16x16 32-bit at 22: missing
    ("cursor-entry-beyond", struct.pack("<HHH", 0, 2, 1) +  # one cursor image
     struct.pack("<BBBBHHII", 32, 32, 0, 0, 5, 7, 4264, 22)),  # hotspot 5,7: data missing
    ("png-signature-only", b"\x89PNG\r\n\x1a\n"),
    ("png-cut-in-ihdr", b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00"),
    ("bits-header-cut", b"bits\x00\x00\x00\x00"),  # the stream's magic, then 4 of 32 bytes
    ("riff-not-acon", b"RIFF\x04\x00\x00\x00WAVE"),
    ("mz-only", b"MZ" + b"\x00" * 62),  # a DOS header whose PE offset is 0
]


class SameAsTranslate(unittest.TestCase):
    """Every row: the module's bytes (or failure) are translate's for the same input and
    options."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorven-module-")
        cls.bad = []
        for name, data in BAD_BYTES:
            path = os.path.join(cls.work, name)
            with open(path, "wb") as stream:
                stream.write(data)
            cls.bad.append(path)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def check_rows(self, paths, requests):
        self.assertTrue(paths, "no fixtures found")
        for path in paths:
            with open(path, "rb") as stream:
                data = stream.read()
            for request in requests:
                with self.subTest(path=os.path.basename(path), request=request):
                    theirs = command_result(path, request, self.work)
                    ours = module_result(data, request)
                    if theirs[0] == "ok" and ours[0] == "ok" and ours[1] != theirs[1]:
                        self.fail("bytes differ: " + first_difference(ours[1], theirs[1]))
                    self.assertEqual(ours, theirs)

    def test_samples(self):
        self.check_rows(sorted(glob.glob(os.path.join(ARGS.samples, "*.*[!dy]"))), EVERY_TYPE)

    def test_icons_and_bitmaps(self):
        self.check_rows(sorted(glob.glob(os.path.join(ARGS.corpus, "translator", "*"))),
                        READERS)

    def test_icon_sets_and_cursors(self):
        self.check_rows(sorted(glob.glob(os.path.join(ARGS.corpus, "iconset", "*"))), READERS)

    def test_pngs(self):
        paths = sorted(glob.glob(os.path.join(ARGS.corpus, "png", "*")))
        self.check_rows(paths, [{}, {"to": None}, {"to": "ico"}, {"to": "bits"}])

    def test_windows_programs(self):
        paths = sorted(glob.glob(os.path.join(ARGS.corpus, "winprogram", "*")))
        # Real programs with icons: the installer stubs that Debian ships.
        paths += sorted(glob.glob("/usr/share/nsis/Stubs/zlib-x86-*"))
        self.check_rows(paths, READERS + [{"to": "cur"}, {"image": 4, "to": "ico"}])

    def test_animated_cursors(self):
        paths = sorted(glob.glob(os.path.join(ARGS.corpus, "anicursor", "*")))
        self.check_rows(paths, READERS + [{"image": 9}])

    def test_bad_bytes(self):
        self.check_rows(self.bad, [{}, {"to": None}, {"to": "ico"}, {"image": 0}])

    def test_damaged_copies(self):
        # Each seed with bytes overwritten, cut short or grown, at places a fixed generator
        # picks: the module gives translate's bytes or failure, and the interpreter lives on.
        import random

        picker = random.Random(1)
        seeds = [os.path.join(ARGS.samples, "sunset-48.ico"), os.path.join(ARGS.samples,
                 "hills-32.png"), os.path.join(ARGS.corpus, "iconset", "mixed-four.ico"),
                 os.path.join(ARGS.corpus, "winprogram", "program-pe32.exe"),
                 os.path.join(ARGS.corpus, "anicursor", "three-frames.ani")]
        folder = tempfile.mkdtemp(dir=self.work)
        paths = []
        for seed in seeds:
            data = read_bytes(seed)
            for copy in range(40):
                damaged = bytearray(data)
                for _ in range(picker.randint(1, 8)):
                    damaged[picker.randrange(len(damaged))] = picker.randrange(256)
                if copy % 4 == 1:
                    damaged = damaged[:picker.randrange(len(damaged))]
                elif copy % 4 == 2:
                    damaged += bytes(picker.randrange(256) for _ in range(picker.randrange(64)))
                path = os.path.join(folder, "%s-%d" % (os.path.basename(seed), copy))
                with open(path, "wb") as stream:
                    stream.write(damaged)
                paths.append(path)
        self.check_rows(paths, [{}, {"to": "ico"}])


class Failures(unittest.TestCase):
    """Each failure is quorven.Error with its status name and words."""

    ROWS = [
        # (input, request, status, words)
        (b"no image here", {}, "B_NO_TRANSLATOR",
         "no loaded translator recognises this file"),
        ("sunset-48.ico", {"image": 9}, "B_BAD_INDEX",
         "there is no image 9: it holds 1 image, counted from 0"),
        ("sunset-48.ico", {"image": -1}, "B_BAD_VALUE", "image: images are counted from 0"),
        ("sunset-48.ico", {"to": "webp2"}, "B_BAD_VALUE", 'unknown output type "webp2"'),
        # A type code that no translator writes.
        ("sunset-48.ico", {"to": "tiff"}, "B_NO_TRANSLATOR",
         "no loaded translator converts 'ICO ' to 'tiff'"),
        ("hills-32.png", {"sizes": [16]}, "B_BAD_VALUE",
         "sizes: no translator writes 'PNG ' at several sizes"),
        ("hills-32.png", {"to": "ico", "sizes": [16, 300]}, "B_BAD_VALUE",
         "sizes: 300 is not a size from 1 to 256"),
        ("hills-32.png", {"to": "ico", "sizes": []}, "B_BAD_VALUE",
         "sizes: give at least one size"),
        ("hills-32.png", {"to": "ico", "hotspot": (70000, 1)}, "B_BAD_VALUE",
         "hotspot: give x and y from 0 to 65535"),
        (struct.pack("<HHH", 0, 1, 1), {}, "B_NO_TRANSLATOR",  # an icon of no directory
         "no loaded translator recognises this file"),
        (read_bytes(os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "corpus", "anicursor",
                           "cut-in-anih.ani")), {}, "B_BAD_DATA",
         "damaged animated cursor: the anih chunk holds 10 bytes, fewer than the 36 of its header"),
    ]

    def test_rows(self):
        for source, request, status, words in self.ROWS:
            with self.subTest(source=source, request=request):
                data = source if isinstance(source, bytes) else read_bytes(
                    os.path.join(ARGS.samples, source))
                with self.assertRaises(quorven.Error) as caught:
                    quorven.convert(data, **request)
                self.assertEqual(caught.exception.status, status)
                if words is not None:
                    self.assertEqual(caught.exception.words, words)
                self.assertTrue(caught.exception.words)
                self.assertEqual(str(caught.exception),
                                 "%s (%s)" % (caught.exception.words, status))

    def test_identify_refuses_foreign_bytes(self):
        with self.assertRaises(quorven.Error) as caught:
            quorven.identify(b"\x00" * 100)
        self.assertEqual((caught.exception.status, caught.exception.words),
                         ("B_NO_TRANSLATOR", "no loaded translator recognises this file"))


def identify_lines(path):
    """translate --identify's fields of a file: type, name, MIME, images, converted image."""
    done = translate(["--identify", path])
    fields = {}
    for line in done.stdout.splitlines():
        match = re.match(r"  type (\S+ ?\S*) group", line)
        if match:
            fields["type"] = match.group(1)
        for key, pattern in (("name", r'  name "(.*)"$'), ("mime", r'  MIME "(.*)"$'),
                             ("count", r"  images (\d+)$"), ("default", r"  converts image (\d+):")):
            match = re.match(pattern, line)
            if match:
                fields[key] = int(match.group(1)) if key in ("count", "default") else match.group(1)
    fields["translator"] = done.stdout.splitlines()[0].split(": ", 1)[1]
    return fields


def directory_of(data):
    """An icon or cursor file's own directory: (width, height) and depth from each image's own
    header."""
    sys.path.insert(0, ARGS.support)
    import peers

    return [((entry.width, entry.height), entry.depth) for entry in peers.icon_entries(data)]


def directory_entries(data):
    """(size, depth, the directory's planes and bit count as a cursor's hotspot) per entry."""
    rows = []
    for (size, depth), index in zip(directory_of(data), range(len(data))):
        x, y = struct.unpack("<HH", data[6 + 16 * index + 4:6 + 16 * index + 8])
        rows.append((size, depth, (x, y)))
    return rows


class Identify(unittest.TestCase):
    """What identify reports: translate --identify's fields, and each image as the file's own
    directory gives it."""

    def test_fields_match_translate(self):
        paths = [os.path.join(ARGS.samples, name) for name in
                 ("sunset-48.ico", "hills-32.png", "gradient-16.bits")]
        paths += [os.path.join(ARGS.corpus, *name) for name in
                  (("iconset", "cursor.cur"), ("iconset", "mixed-four.ico"),
                   ("winprogram", "program-pe32.exe"), ("anicursor", "icon-frames.ani"))]
        for path in paths:
            with self.subTest(path=os.path.basename(path)):
                report = quorven.identify(read_bytes(path))
                expected = identify_lines(path)
                got = {key: report[key] for key in expected}
                self.assertEqual(got, expected)

    def test_images_match_the_directory(self):
        for name in (("iconset", "cursor.cur"), ("iconset", "mixed-four.ico"),
                     ("translator", "two-images.ico"), ("translator", "depth4-5x3.ico")):
            path = os.path.join(ARGS.corpus, *name)
            with self.subTest(path=name[1]):
                data = read_bytes(path)
                report = quorven.identify(data)
                got = [(image["size"], image["depth"]) for image in report["images"]]
                self.assertEqual(got, directory_of(data))
                self.assertEqual([image["index"] for image in report["images"]],
                                 list(range(len(got))))
                kind = "cursor" if name[1].endswith(".cur") else "icon"
                self.assertEqual({image["kind"] for image in report["images"]}, {kind})

    def test_animation_matches_the_chunks(self):
        sys.path.insert(0, os.path.join(ARGS.support, "..", "anicursor"))
        import anicursor_peers

        for name in ("icon-frames.ani", "three-frames.ani", "odd-chunk.ani", "with-info.ani"):
            path = os.path.join(ARGS.corpus, "anicursor", name)
            with self.subTest(path=name):
                data = read_bytes(path)
                report = quorven.identify(data)
                frames = []
                for icon in anicursor_peers.frames_of(data):
                    kind = struct.unpack("<H", icon[2:4])[0]
                    images = []
                    for entry in directory_entries(icon):
                        images.append((entry[0], entry[1], entry[2] if kind == 2 else None))
                    frames.append(images)
                got = [[(image["size"], image["depth"], image["hotspot"]) for image in frame]
                       for frame in report["frames"]]
                self.assertEqual(got, frames)
                steps, rates = anicursor_peers.sequence_of(data)
                self.assertEqual(report["steps"], list(zip(steps, rates)))
                self.assertEqual(report["count"], len(frames))

    def test_program_groups(self):
        # program-pe32.exe: two icon groups then a cursor group, as translate --identify names.
        report = quorven.identify(
            read_bytes(os.path.join(ARGS.corpus, "winprogram", "program-pe32.exe")))
        self.assertEqual(len(report["images"]), report["count"])
        kinds = [(image["group"], image["kind"], image["hotspot"] is not None)
                 for image in report["images"]]
        groups = sorted({group for group, _, _ in kinds})
        self.assertEqual(groups, [0, 1, 2])
        for group, kind, has_hotspot in kinds:
            self.assertEqual(kind, "cursor" if group == 2 else "icon")
            self.assertEqual(has_hotspot, kind == "cursor")


class Threads(unittest.TestCase):
    """Conversions from several threads at once give the bytes of one thread's."""

    def test_concurrent_conversions(self):
        inputs = [read_bytes(path) for path in sorted(
            glob.glob(os.path.join(ARGS.samples, "*.ico")) +
            glob.glob(os.path.join(ARGS.samples, "*.png")))]
        inputs.append(b"bad bytes")
        def outcome(data):
            try:
                return quorven.convert(data, to="ico" if data[:4] == b"\x89PNG" else "png")
            except quorven.Error as error:
                return error.status
        expected = [outcome(data) for data in inputs]
        failures = []

        def work():
            for _ in range(20):
                got = [outcome(data) for data in inputs]
                if got != expected:
                    failures.append("a thread's outputs differ")

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


class OutputFile(unittest.TestCase):
    """write_file puts a whole file in place or nothing, as translate's output."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quorven-write-")
        self.logs = tempfile.mkdtemp(prefix="quorven-calls-")

    def tearDown(self):
        shutil.rmtree(self.work)
        shutil.rmtree(self.logs)

    def test_readers_see_old_or_new_whole(self):
        path = os.path.join(self.work, "out.png")
        old, new = b"a" * (4 << 20), b"b" * (3 << 20)
        quorven.write_file(path, old)
        seen, stop = set(), threading.Event()

        def read():
            while not stop.is_set():
                with open(path, "rb") as stream:
                    data = stream.read()
                seen.add((data[:1], len(data)))

        reader = threading.Thread(target=read)
        reader.start()
        for round in range(20):
            quorven.write_file(path, new if round % 2 == 0 else old)
        stop.set()
        reader.join()
        self.assertTrue(seen <= {(b"a", len(old)), (b"b", len(new))}, seen)
        self.assertEqual(os.listdir(self.work), ["out.png"])

    def test_keeps_permission_bits_and_refuses_read_only(self):
        path = os.path.join(self.work, "out.ico")
        quorven.write_file(path, b"first")
        os.chmod(path, 0o640)
        quorven.write_file(path, b"second")
        self.assertEqual((os.stat(path).st_mode & 0o777, read_bytes(path)),
                         (0o640, b"second"))
        os.chmod(path, 0o444)
        with self.assertRaises(quorven.Error) as caught:
            quorven.write_file(path, b"third")
        self.assertEqual((caught.exception.status, caught.exception.words),
                         ("B_PERMISSION_DENIED", "is read-only; give force=True to replace it"))
        quorven.write_file(path, b"third", force=True)
        self.assertEqual(read_bytes(path), b"third")
        self.assertEqual(os.listdir(self.work), ["out.ico"])

    def run_writer(self, path, data, **environment):
        """write_file in a process of its own, with the call log preloaded
        (tests/support/call_log.c): environment tells it what to log or where to kill."""
        code = "import sys, quorven\nquorven.write_file(sys.argv[1], sys.argv[2].encode())\n"
        return subprocess.run([sys.executable, "-c", code, path, data], capture_output=True,
                              text=True, env=dict(os.environ, LD_PRELOAD=ARGS.call_log,
                                                  **environment))

    def test_flushed_before_it_takes_its_place_and_the_folder_after(self):
        path = os.path.join(self.work, "out.png")
        log = os.path.join(self.logs, "calls.log")
        for case in ("a new file", "over an old file"):
            with self.subTest(case=case):
                if os.path.exists(log):
                    os.unlink(log)
                done = self.run_writer(path, case, QUORVEN_CALL_LOG=log)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(log) as stream:
                    calls = stream.read().splitlines()
                os.unlink(log)
                placed = [i for i, call in enumerate(calls)
                          if re.fullmatch(r"renameat \.translate-[A-Za-z0-9]{8} out.png = 0", call)]
                self.assertEqual(len(placed), 1, calls)
                self.assertIn("fsync file = 0", calls[:placed[0]])
                folder = os.stat(self.work)
                self.assertIn("fsync folder %d:%d = 0" % (folder.st_dev, folder.st_ino),
                              calls[placed[0]:])
                self.assertEqual(read_bytes(path), case.encode())

    def test_a_killed_writer_leaves_the_old_file_whole(self):
        path = os.path.join(self.work, "out.png")
        quorven.write_file(path, b"old")
        killed = self.run_writer(path, "new", QUORVEN_CALL_KILL="renameat")
        self.assertEqual(killed.returncode, -9, killed.stderr)
        self.assertEqual(read_bytes(path), b"old")
        (temporary,) = [name for name in os.listdir(self.work) if name != "out.png"]
        self.assertRegex(temporary, r"^\.translate-[A-Za-z0-9]{8}$")
        # The next output made in the folder, by the module or the command, removes it.
        done = self.run_writer(os.path.join(self.work, "next.png"), "next")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(self.work)), ["next.png", "out.png"])

    def test_failures_leave_nothing(self):
        rows = [
            # (path, status, words)
            (os.path.join(self.work, "missing", "out.png"), "B_ENTRY_NOT_FOUND",
             "cannot create: No such file or directory"),
            (self.work, None, None),  # a folder is not replaced
        ]
        for path, status, words in rows:
            with self.subTest(path=path):
                with self.assertRaises(quorven.Error) as caught:
                    quorven.write_file(path, b"data")
                if status:
                    self.assertEqual((caught.exception.status, caught.exception.words),
                                     (status, words))
                self.assertEqual(os.listdir(self.work), [])


class Roster(unittest.TestCase):
    """The add-ons are loaded once per process, from the default folders or the first
    load()'s."""

    def run_python(self, code, env=None):
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              env=dict(os.environ, **(env or {})))

    def test_loaded_once(self):
        done = self.run_python(
            "import quorven\n"
            "n = quorven.load()\n"
            "assert quorven.load() == n\n"
            "try:\n"
            "    quorven.load('/nowhere')\n"
            "except quorven.Error as e:\n"
            "    print(e.status)\n")
        self.assertEqual((done.returncode, done.stdout.strip(), done.stderr), (0, "B_NOT_ALLOWED", ""))

    def test_no_translators(self):
        empty = tempfile.mkdtemp(prefix="quorven-empty-")
        try:
            done = self.run_python(
                "import quorven\n"
                "try:\n"
                "    quorven.convert(b'x')\n"
                "except quorven.Error as e:\n"
                "    print(e.status, e.words)\n", {"TRANSLATOR_PATH": empty})
        finally:
            os.rmdir(empty)
        self.assertEqual(done.stdout.strip(), "B_NO_TRANSLATOR %s: no translators found" % empty)

    def test_default_folders_are_the_commands(self):
        names = sorted(os.path.basename(t["path"]) for t in quorven.translators())
        done = translate(["--list"])
        listed = sorted(os.path.basename(line.split(": ", 1)[1])
                        for line in done.stdout.splitlines() if line.startswith("  add-on: "))
        self.assertEqual(names, listed)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--translate", "--samples", "--corpus", "--support", "--call-log"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
