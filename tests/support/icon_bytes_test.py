#!/usr/bin/python3
"""The icon and cursor writer of the scripts and tests (scripts/lib/icon_bytes.py), checked
on its own: a file laid out field by field, the directory's lies and a cursor's hotspot, and
Pillow's reading of what it writes at every depth Pillow reads.

Usage: icon_bytes_test.py
"""

import io
import os
import struct
import sys
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "lib"))
import icon_bytes  # noqa: E402
from image_bytes import png  # noqa: E402


class LayoutTest(unittest.TestCase):
    def test_a_bitmap_entry_is_laid_out_as_the_format_has_it(self):
        # 3 x 2 at 4 bits: indices 0 1 2 on the top row, 2 1 0 below; the top right pixel
        # transparent.
        data = icon_bytes.icon_file([icon_bytes.bitmap_entry(
            3, 2, 4, [[0, 1, 2], [2, 1, 0]], palette=[(255, 0, 0), (0, 128, 255)],
            mask=[[False, False, True], [False, False, False]])])
        expected = (
            b"\x00\x00"  # reserved
            b"\x01\x00"  # an icon
            b"\x01\x00"  # one entry
            b"\x03"  # width
            b"\x02"  # height
            b"\x10"  # 16 colours
            b"\x00"  # reserved
            b"\x01\x00"  # one plane
            b"\x04\x00"  # 4 bits
            b"\x78\x00\x00\x00"  # payload size: 40 + 64 + 2 * 4 + 2 * 4
            b"\x16\x00\x00\x00"  # offset 22, right behind the directory
            b"\x28\x00\x00\x00"  # bitmap header of 40 bytes
            b"\x03\x00\x00\x00"  # width
            b"\x04\x00\x00\x00"  # height, the mask's rows counted
            b"\x01\x00"  # planes
            b"\x04\x00"  # bits
            b"\x00\x00\x00\x00"  # uncompressed
            b"\x00\x00\x00\x00"  # image size, left out
            b"\x00\x00\x00\x00\x00\x00\x00\x00"  # resolution
            b"\x10\x00\x00\x00"  # 16 colours used
            b"\x00\x00\x00\x00"  # important colours
            b"\x00\x00\xff\x00"  # red as blue, green, red, zero
            b"\xff\x80\x00\x00"  # (0, 128, 255)
            + b"\x00\x00\x00\x00" * 14 +  # the rest of the palette black
            b"\x21\x00\x00\x00"  # the bottom row first: 2 1 0, padded to four bytes
            b"\x01\x20\x00\x00"  # then the top row: 0 1 2
            b"\x00\x00\x00\x00"  # the mask's bottom row: all opaque
            b"\x20\x00\x00\x00")  # its top row: the third pixel transparent
        self.assertEqual(data, expected)

    def test_directory_fields_may_lie_and_a_cursor_lists_its_hotspot(self):
        first = icon_bytes.raw_entry(b"abcd", 256, 16, 32)
        for entries, kind, count, directory in [
                # (payloads behind a directory of n entries start at 6 + 16 n)
                ([first], icon_bytes.ICON, None,
                 [(0, 16, 0, 0, 1, 32, 4, 22)]),  # 256 listed as 0
                ([first, first.listed(offset=1 << 20, size=99, colors=7)], icon_bytes.ICON, 0,
                 [(0, 16, 0, 0, 1, 32, 4, 38), (0, 16, 7, 0, 1, 32, 99, 1 << 20)]),
                ([first.with_hotspot(5, 9)], icon_bytes.CURSOR, None,
                 [(0, 16, 0, 0, 5, 9, 4, 22)]),
        ]:
            data = icon_bytes.icon_file(entries, kind=kind, count=count)
            self.assertEqual(struct.unpack("<HHH", data[:6]),
                             (0, kind, len(entries) if count is None else count))
            listed = [struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
                      for i in range(len(entries))]
            self.assertEqual(listed, directory)
            # Every payload is stored, in order, whatever the directory says.
            self.assertEqual(data[6 + 16 * len(entries):], b"abcd" * len(entries))

    def test_bit_field_masks_follow_a_short_header_and_sit_inside_a_long_one(self):
        for header_size, compression, masks, at, length in [
                (40, 3, (0xF800, 0x07E0, 0x001F), 40, 52),  # three masks behind the header
                (40, 6, (0x7C00, 0x03E0, 0x001F, 0x8000), 40, 56),
                (108, 3, (0x0F00, 0x00F0, 0x000F, 0xF000), 40, 108),  # inside, at 40
                (124, 0, (0xFF0000, 0xFF00, 0xFF), 40, 124),  # a missing alpha mask is 0
        ]:
            data = icon_bytes.bitmap(1, 1, 16, [[0x1234]], header_size=header_size,
                                     compression=compression, masks=masks)
            size, _, _, _, _, stored_compression = struct.unpack("<IiiHHI", data[:20])
            self.assertEqual((size, stored_compression), (header_size, compression))
            count = max(len(masks), 4 if header_size > 40 else 0)
            self.assertEqual(struct.unpack("<%dI" % count, data[at:at + 4 * count]),
                             tuple(masks) + (0,) * (count - len(masks)))
            # Then the one row (a word, padded) and the mask's row.
            self.assertEqual(data[length:], b"\x34\x12\x00\x00" + b"\x00" * 4)

    def test_a_png_entry_is_listed_at_its_own_size_unless_told(self):
        stream = png(300, 2, 8, 0, [bytes(300)] * 2)
        for entry, listed in [(icon_bytes.png_entry(stream), (0, 2, 32)),
                              (icon_bytes.png_entry(stream, 48, 48, 8), (48, 48, 8)),
                              (icon_bytes.png_entry(b"\x89PNG", 16, 16), (16, 16, 32))]:
            self.assertEqual((entry.width, entry.height, entry.bit_count), listed)
        self.assertRaises(ValueError, icon_bytes.png_entry, b"\x89PNG\r\n\x1a\n")


def pillow_pixels(data):
    with Image.open(io.BytesIO(data)) as image:
        image.load()
        return image.size, list(image.convert("RGBA").getdata())


class PillowReadsTest(unittest.TestCase):
    """What the writer writes is an icon to another reader: Pillow shows each image's
    pixels, the AND mask's transparent ones with alpha 0."""

    WIDTH, HEIGHT = 5, 3
    PALETTE = [(10, 20, 30), (200, 100, 0), (0, 255, 64), (255, 255, 255)]

    def colour(self, depth, x, y):
        """The pixel written at (x, y), and what Pillow must show for it."""
        transparent = (x + y) % 4 == 0
        if depth <= 8:
            index = (x + 2 * y) % min(len(self.PALETTE), 1 << depth)
            value = index
            shown = self.PALETTE[index] + (255,)
        elif depth == 24:
            value = (x * 50, y * 90, 7)
            shown = value + (255,)
        else:
            value = (x * 50, y * 90, 7, 40 + 40 * x)
            shown = value
        return value, (0, 0, 0, 0) if transparent and depth != 32 else shown, transparent

    def test_every_depth_reads_back(self):
        for depth in (1, 4, 8, 24, 32):
            cells = [[self.colour(depth, x, y) for x in range(self.WIDTH)]
                     for y in range(self.HEIGHT)]
            palette = self.PALETTE[:1 << depth] if depth <= 8 else ()
            data = icon_bytes.icon_file([icon_bytes.bitmap_entry(
                self.WIDTH, self.HEIGHT, depth, [[cell[0] for cell in row] for row in cells],
                palette=palette, mask=[[cell[2] for cell in row] for row in cells])])
            size, pixels = pillow_pixels(data)
            expected = [cell[1] for row in cells for cell in row]
            shown = [(0, 0, 0, 0) if pixel[3] == 0 else pixel for pixel in pixels]
            self.assertEqual((size, shown), ((self.WIDTH, self.HEIGHT), expected), depth)

    def test_a_bmp_file_made_an_entry_reads_back(self):
        image = Image.new("RGB", (7, 4))
        image.putdata([(x * 30, y * 60, 200) for y in range(4) for x in range(7)])
        bmp = io.BytesIO()
        image.save(bmp, format="BMP")
        data = icon_bytes.icon_file([icon_bytes.bmp_entry(bmp.getvalue())])
        self.assertEqual(pillow_pixels(data), ((7, 4), list(image.convert("RGBA").getdata())))


if __name__ == "__main__":
    unittest.main()
