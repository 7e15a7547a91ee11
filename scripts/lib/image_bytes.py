"""Image files byte by byte, for the scripts that write the samples and the fuzz seeds: PNG
chunks and streams of unfiltered scanlines (Adam7's passes too), translator bitmap streams,
and a folder of such files. Icons and cursors are icon_bytes.py's. Standard library only.
"""

import os
import struct
import zlib


# --- PNG ---------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, color_type, rows, extra=b"", interlace=0):
    """A PNG of unfiltered scanlines (for an interlaced one, the passes' scanlines in
    order); extra chunks go after IHDR."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def adam7_rows(width, height, pixel):
    """The scanlines of Adam7's seven passes; pixel(x, y) gives a pixel's bytes."""
    rows = []
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        xs = range(x0, width, dx)
        if len(xs) == 0:
            continue
        rows += [b"".join(pixel(x, y) for x in xs) for y in range(y0, height, dy)]
    return rows


# --- bitmap streams ----------------------------------------------------------------------

def bits_header(right, bottom, row, space, size, left=0.0, top=0.0):
    return b"bits" + struct.pack(">ffffIII", left, top, right, bottom, row, space, size)


def bits_stream(width, height, space, row, data):
    return bits_header(width - 1, height - 1, row, space, row * height) + data


# --- files -------------------------------------------------------------------------------

def write_files(folder, files):
    """Writes each name's bytes into folder, in the order of the names."""
    for name, data in sorted(files.items()):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
