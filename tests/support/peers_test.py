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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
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
        self.assertEqual(quietly(report.summary), (1, "1 passed, 1 failed\n"))

    def test_rows_print_in_the_format_given_then_the_problems(self):
        report = peers.Report()
        report.record("case", "check", ["bad"])
        _, printed = quietly(report.print_rows, "%-6s|%-6s|%s")
        self.assertEqual(printed, "case  |check |FAILED\ncase, check: bad\n")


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

    def test_a_run_calls_every_check_in_one_folder_and_reports(self):
        calls = []

        def passing(translate, work, report):
            calls.append((translate, work))
            report.record("one", "passes", [])

        def failing(translate, work, report):
            calls.append((translate, work))
            report.record("two", "fails", ["no"])

        argv = ["oracle", "--translate", "TRANSLATE"]
        with mock.patch.object(sys, "argv", argv), \
                mock.patch.object(peers, "peers_missing", return_value=False):
            status, printed = quietly(peers.run_checks, "An oracle.\n", "keep", [],
                                      "peers-test-", [passing, failing], "%s %s %s")
        self.assertEqual(status, 1)
        self.assertEqual(printed, "one passes ok\ntwo fails FAILED\ntwo, fails: no\n"
                                  "1 passed, 1 failed\n")
        self.assertEqual([translate for translate, _ in calls], ["TRANSLATE", "TRANSLATE"])
        self.assertEqual(calls[0][1], calls[1][1])
        self.assertFalse(os.path.exists(calls[0][1]))


if __name__ == "__main__":
    unittest.main()
