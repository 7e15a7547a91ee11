#!/usr/bin/python3
"""The module the peer-oracle scripts share, checked on its own: a report that lost a
failure, or a bitmap stream read wrongly, would let those scripts pass when they should not.

Usage: peers_test.py
"""

import contextlib
import io
import os
import struct
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "lib"))
import icon_bytes  # noqa: E402  the one writer of icon files
import peers  # noqa: E402


def quietly(call, *args):
    """call(*args) with the standard output caught: (its result, what it printed)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = call(*args)
    return result, out.getvalue()


class ReportTest(unittest.TestCase):
    def test_every_check_is_a_row_and_a_failure_keeps_its_first_five_problems(self):
        report = peers.Report()
        report.record("peer icon", "1-bit 16px", "read by Pillow", [])
        report.record("peer icon", "4-bit 16px", "read by icotool",
                      ["p%d" % i for i in range(7)])
        report.record("an icon", "icotool -l", ["one"])
        self.assertEqual(report.rows, [
            ("peer icon", "1-bit 16px", "read by Pillow", "ok"),
            ("peer icon", "4-bit 16px", "read by icotool", "FAILED"),
            ("an icon", "icotool -l", "FAILED")])
        self.assertEqual(report.messages, [
            "peer icon 4-bit 16px, read by icotool: p0",
            "peer icon 4-bit 16px, read by icotool: p1",
            "peer icon 4-bit 16px, read by icotool: p2",
            "peer icon 4-bit 16px, read by icotool: p3",
            "peer icon 4-bit 16px, read by icotool: p4",
            "peer icon 4-bit 16px, read by icotool: ... 2 more",
            "an icon, icotool -l: one"])

    def test_the_summary_counts_and_fails_the_run_on_any_failure(self):
        report = peers.Report()
        report.record("a", "b", [])
        self.assertEqual(quietly(report.summary), (0, "1 passed, 0 failed\n"))
        report.record("a", "c", ["wrong"])
        self.assertEqual(quietly(report.summary),
                         (1, "\nfailed checks:\n  a, c: wrong\n1 passed, 1 failed\n"))

    def test_each_check_prints_as_it_is_recorded_with_its_problems_under_it(self):
        report = peers.Report("%-6s|%-6s|%s")
        _, printed = quietly(report.record, "case", "check", ["bad %d" % i for i in range(6)])
        self.assertEqual(printed, "case  |check |FAILED\n" + "".join(
            "    bad %d\n" % i for i in range(5)) + "    ... 1 more\n")
        _, printed = quietly(report.record, "case", "other", [])
        self.assertEqual(printed, "case  |other |ok\n")
        # A row of other labels than the format's is printed all the same.
        _, printed = quietly(report.record, "a", "b", "c", [])
        self.assertEqual(printed, "a b c ok\n")

    def test_the_summary_repeats_each_failure_with_its_first_problem(self):
        report = peers.Report()
        report.record("peer icon", "16px", "read by Pillow", ["pixel 0,0 wrong", "more"])
        report.record("ours", "icotool -l", [])
        report.record("ours", "sizes", ["lists 16"])
        _, printed = quietly(report.summary)
        self.assertEqual(printed, "\nfailed checks:\n"
                                  "  peer icon 16px, read by Pillow: pixel 0,0 wrong\n"
                                  "  ours, sizes: lists 16\n"
                                  "1 passed, 2 failed\n")

    def test_a_check_that_raised_says_what_and_where(self):
        report = peers.Report()
        try:
            raise RuntimeError("translate: x.ico: bad data")
        except RuntimeError as error:
            report.record_error(("case", "decoded"), error)
        self.assertEqual(report.rows, [("case", "decoded", "FAILED")])
        self.assertRegex(report.messages[0], r"^case, decoded: raised RuntimeError: translate: "
                                             r"x.ico: bad data at peers_test.py:\d+$")


class BitmapStreamTest(unittest.TestCase):
    def test_a_written_stream_reads_back(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "s.bits")
            pixels = [(1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16),
                      (17, 18, 19, 20), (21, 22, 23, 24)]
            peers.write_bits(path, 3, 2, peers.B_RGBA32, 12, b"".join(bytes(p) for p in pixels))
            with open(path, "rb") as stream:
                header = stream.read(32)
            self.assertEqual(struct.unpack(">I4fIII", header),
                             (0x62697473, 0.0, 0.0, 2.0, 1.0, 12, 0x2008, 24))
            self.assertEqual(peers.read_bits(path), (3, 2, pixels))

    def test_only_a_whole_rgba32_stream_is_read(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "s.bits")
            peers.write_bits(path, 1, 1, peers.B_RGB32, 4, b"\x00" * 4)
            self.assertRaises(AssertionError, peers.read_bits, path)
            peers.write_bits(path, 2, 1, peers.B_RGBA32, 8, b"\x00" * 4)
            self.assertRaises(AssertionError, peers.read_bits, path)


class ColorMapTest(unittest.TestCase):
    def test_the_cube_the_greys_and_the_transparent_entry(self):
        self.assertEqual(peers.cmap8_color(0), (0, 0, 0, 255))
        self.assertEqual(peers.cmap8_color(1), (0, 0, 51, 255))
        self.assertEqual(peers.cmap8_color(43), (51, 51, 51, 255))
        self.assertEqual(peers.cmap8_color(215), (255, 255, 255, 255))
        self.assertEqual(peers.cmap8_color(216), (6, 6, 6, 255))
        self.assertEqual(peers.cmap8_color(254), (249, 249, 249, 255))
        self.assertEqual(peers.cmap8_color(255), peers.MAGIC)


def icon_file(entries):
    """An icon file of (listed width, listed height (0 for 256), listed bits, data) entries,
    each entry's data behind the directory in order; colour count 0, one plane."""
    return icon_bytes.icon_file([icon_bytes.raw_entry(data, width, height, bits)
                                 for width, height, bits, data in entries])


def png_start(width, height, bit_depth, color_type):
    """A PNG's signature and IHDR chunk, all that is read of it."""
    return (peers.PNG_SIGNATURE + struct.pack(">I", 13) + b"IHDR" +
            struct.pack(">IIBBBBB", width, height, bit_depth, color_type,
                        0,  # compression
                        0,  # filter
                        0)  # interlace
            + b"\0\0\0\0")  # CRC, not checked


def bitmap_header(width, height, bits, size=40):
    """A bitmap header of size bytes; height is its own field, which counts the mask rows in
    most icons."""
    return icon_bytes.bitmap_header(width, height, bits, header_size=size)


class IconEntriesTest(unittest.TestCase):
    def test_each_entry_is_sized_by_its_own_header(self):
        data = icon_file([
            (0, 0, 32, png_start(512, 512, 8, 6)),  # listed as 256, holds 512
            (48, 48, 8, bitmap_header(48, 96, 8)),  # the mask rows in the height
            (48, 48, 32, bitmap_header(48, 48, 32, 124)),  # a writer that leaves them out
            (0, 0, 32, bitmap_header(256, -512, 24)),  # top-down rows
            (16, 16, 4, png_start(16, 16, 16, 4)),  # grey and alpha at 16 bits
            (32, 32, 32, b"no image here, neither PNG nor bitmap"),
        ])
        self.assertEqual([tuple(e[:6]) for e in peers.icon_entries(data)], [
            (0, "PNG", 512, 512, 32, 6),
            (1, "bitmap", 48, 48, 8, None),
            (2, "bitmap", 48, 48, 32, None),
            (3, "bitmap", 256, 256, 24, None),
            (4, "PNG", 16, 16, 32, 4),
            (5, "unknown", 0, 0, 0, None)])
        entry = peers.icon_entries(data)[0]
        self.assertEqual((entry.listed_width, entry.listed_height, entry.listed_bits,
                          entry.offset, entry.size), (256, 256, 32, 102, 33))

    def test_a_file_that_is_no_icon_or_whose_directory_ends_early_is_refused(self):
        for data in (b"\0\0\3\0\0\0",  # type 3
                     icon_file([(16, 16, 32, bitmap_header(16, 32, 32))])[:15]):
            self.assertRaises(ValueError, peers.icon_entries, data)

    def test_the_largest_goes_by_area_then_depth_then_directory_order(self):
        for sizes, largest in [
                ([(16, 16, 32), (48, 48, 8), (48, 48, 32), (32, 32, 32)], 2),
                ([(48, 48, 32), (48, 48, 32), (16, 16, 32)], 0),
                ([(100, 50, 8), (70, 70, 32)], 0),  # area, not the longer side
                ([(16, 16, 32), (512, 512, 32), (256, 256, 32)], 1),
        ]:
            entries = [peers.IconEntry(i, "bitmap", w, h, d, None, w, h, d, 0, 0)
                       for i, (w, h, d) in enumerate(sizes)]
            self.assertEqual(peers.largest_entry(entries).index, largest, sizes)

    def test_the_directory_is_held_to_each_entry_header(self):
        data = icon_file([(0, 0, 32, png_start(256, 256, 8, 6)),
                          (0, 0, 32, png_start(512, 512, 8, 6)),
                          (48, 48, 32, bitmap_header(48, 96, 8))])
        self.assertEqual([peers.listing_problems(e) for e in peers.icon_entries(data)], [
            [],
            ["the directory lists entry 1 as 256 x 256 at 32 bits, its PNG header says 512 x "
             "512 at 32 bits"],
            ["the directory lists entry 2 as 48 x 48 at 32 bits, its bitmap header says 48 x 48 "
             "at 8 bits"]])
        self.assertEqual(peers.describe_entry(peers.icon_entries(data)[1]),
                         "entry 1: 512 x 512 at 32 bits, PNG (listed as 256 x 256 at 32 bits)")


class ListingTest(unittest.TestCase):
    def cursor(self):
        data = bytearray(icon_file([(16, 16, 4, bitmap_header(16, 32, 4) + bytes(40)),
                                    (0, 0, 32, png_start(256, 256, 8, 6))]))
        data[2] = 2  # a cursor
        struct.pack_into("<HH", data, 6 + 4, 3, 9)  # entry 0: hotspot 3,9
        struct.pack_into("<HH", data, 6 + 16 + 4, 200, 100)  # entry 1: hotspot 200,100
        return bytes(data)

    def test_each_entry_as_its_header_gives_it_with_a_cursors_hotspot(self):
        self.assertEqual(peers.listed_images(self.cursor()), [
            {"index": 0, "width": 16, "height": 16, "depth": 4, "storage": "bitmap",
             "bytes": 80, "hotspot": {"x": 3, "y": 9}},
            {"index": 1, "width": 256, "height": 256, "depth": 32, "storage": "png",
             "bytes": 33, "hotspot": {"x": 200, "y": 100}}])
        icon = icon_file([(16, 16, 4, bitmap_header(16, 32, 4))])
        self.assertIsNone(peers.listed_images(icon)[0]["hotspot"])

    def test_a_listing_is_held_to_the_count_each_image_and_the_largest(self):
        data = self.cursor()
        listed = {"image_count": 2, "default_image": 1, "images": peers.listed_images(data)}
        self.assertEqual(peers.listing_problems_of(listed, data), [])
        wrong = dict(listed, image_count=3, default_image=0,
                     images=[dict(listed["images"][0], hotspot=None), listed["images"][1]])
        self.assertEqual(peers.listing_problems_of(wrong, data), [
            "lists 3 images, the file holds 2",
            "image 0 is listed as {'index': 0, 'width': 16, 'height': 16, 'depth': 4, "
            "'storage': 'bitmap', 'bytes': 80, 'hotspot': None}, the bytes say {'index': 0, "
            "'width': 16, 'height': 16, 'depth': 4, 'storage': 'bitmap', 'bytes': 80, "
            "'hotspot': {'x': 3, 'y': 9}}",
            "the default image is 0, the largest is 1"])


class DifferencesTest(unittest.TestCase):
    def test_sizes_then_the_first_pixel_and_the_count(self):
        near = lambda a, b: abs(a[0] - b[0]) <= 1  # noqa: E731
        for ours, theirs, same, problems in [
                (((2, 2), [(1,), (2,), (3,), (4,)]), ((2, 2), [(1,), (2,), (3,), (4,)]), None,
                 []),
                (((2, 2), [(1,)] * 4), ((4, 1), [(1,)] * 4), None,
                 ["sizes differ: ours 2x2, the peer's 4x1"]),
                (((2, 2), [(1,), (2,), (3,), (4,)]), ((2, 2), [(1,), (5,), (3,), (0,)]), None,
                 ["pixel 1,0: ours (2,), the peer's (5,); 2 of 4 pixels differ"]),
                (((2, 2), [(1,), (2,), (3,), (4,)]), ((2, 2), [(2,), (5,), (3,), (3,)]), near,
                 ["pixel 1,0: ours (2,), the peer's (5,); 1 of 4 pixels differ"]),
        ]:
            self.assertEqual(peers.differences(ours[0], ours[1], theirs[0], theirs[1], same),
                             problems)
        self.assertEqual(peers.differences((1, 1), [(0,)], (1, 1), [(9,)],
                                           names=("the source's", "Pillow's")),
                         ["pixel 0,0: the source's (0,), Pillow's (9,); 1 of 1 pixels differ"])


class VersionsTest(unittest.TestCase):
    def test_a_command_gives_its_first_line_or_why_it_gave_none(self):
        self.assertEqual(peers.first_line(["sh", "-c", "echo one; echo two"]), "one")
        self.assertEqual(peers.first_line(["sh", "-c", "echo only-stderr >&2"]), "only-stderr")
        self.assertEqual(peers.first_line(["sh", "-c", "exit 3"]), "sh printed nothing (exit 3)")
        self.assertRegex(peers.first_line(["/no/such/peer"]), r"^cannot run /no/such/peer: ")

    def test_each_package_has_its_version_or_is_said_missing(self):
        self.assertRegex(peers.debian_versions(["dpkg", "no-such-package-here"]),
                         r"^dpkg \d[^ ,]*, no-such-package-here not installed$")

    def test_every_peer_is_listed_gdk_pixbuf_when_asked(self):
        names = [peer for peer, _ in peers.peer_versions()]
        self.assertEqual(names, ["ImageMagick", "icotool", "Pillow", "Python", "Debian packages"])
        names = [peer for peer, _ in peers.peer_versions(gdk_pixbuf=True)]
        self.assertEqual(names, ["ImageMagick", "icotool", "Pillow", "gdk-pixbuf", "Python",
                                 "Debian packages"])


class RunTest(unittest.TestCase):
    def test_a_missing_peer_is_named(self):
        with mock.patch.object(peers, "CONVERT", "/bin/sh"):
            missing, printed = quietly(peers.peers_missing, ["no-such-peer-command"])
            self.assertTrue(missing)
            self.assertIn("missing None", printed)
            self.assertEqual(quietly(peers.peers_missing, ["sh"]), (False, ""))

    def test_a_work_folder_of_its_own_goes_and_a_kept_one_stays(self):
        with peers.work_folder(None, "peers-test-") as work:
            self.assertTrue(os.path.isdir(work))
        self.assertFalse(os.path.exists(work))
        with tempfile.TemporaryDirectory() as parent:
            kept = os.path.join(parent, "kept")
            with peers.work_folder(kept, "peers-test-") as work:
                self.assertEqual(work, kept)
            self.assertTrue(os.path.isdir(kept))

    def test_a_run_prints_the_versions_then_every_check_even_past_one_that_raised(self):
        calls = []

        def passing(translate, work, report):
            calls.append((translate, work))
            report.record("one", "passes", [])

        def raising(translate, work, report):
            calls.append((translate, work))
            raise OSError("no such file")

        def failing(translate, work, report):
            calls.append((translate, work))
            report.record("two", "fails", ["no"])

        argv = ["oracle", "--translate", "TRANSLATE"]
        with mock.patch.object(sys, "argv", argv), \
                mock.patch.object(peers, "peers_missing", return_value=False), \
                mock.patch.object(peers, "peer_versions", return_value=[("Pillow", "9.4.0")]):
            status, printed = quietly(peers.run_checks, "An oracle.\n", "keep", [],
                                      "peers-test-", [passing, raising, failing], "%s %s %s")
        self.assertEqual(status, 1)
        self.assertRegex(printed, r"^Pillow:           9.4.0\n\n"
                                  r"one passes ok\n"
                                  r"raising stopped FAILED\n"
                                  r"    raised OSError: no such file at peers_test.py:\d+\n"
                                  r"two fails FAILED\n    no\n\n"
                                  r"failed checks:\n"
                                  r"  raising, stopped: raised OSError: .*\n"
                                  r"  two, fails: no\n"
                                  r"1 passed, 2 failed\n$")
        self.assertEqual([translate for translate, _ in calls], ["TRANSLATE"] * 3)
        self.assertEqual(len(set(work for _, work in calls)), 1)
        self.assertFalse(os.path.exists(calls[0][1]))


if __name__ == "__main__":
    unittest.main()
