"""Icon (.ico) and cursor (.cur) files byte by byte: the one writer of them for the scripts
that write the samples and the fuzz seeds and for the tests' fixtures. Standard library only.

A file is a header, a directory of 16-byte entries and the entries' payloads behind it, in
the order of the entries:

    icon_file([bitmap_entry(16, 16, 4, indices, palette=colours, mask=transparent),
               png_entry(png_bytes)])

The entries:

- bitmap_entry: an image stored as a bitmap (bitmap()) at 1, 4, 8, 16, 24 or 32 bits, with
  its palette and AND mask; bitmap headers of 40, 108 or 124 bytes, bit-field masks;
- png_entry: a PNG stream, listed at the size its IHDR gives unless told another;
- bmp_entry: the image of a BMP file, as an icon stores it;
- raw_entry: any payload at all, with the directory's fields given.

A cursor is icon_file(..., kind=CURSOR) of entries with_hotspot(x, y). For hostile fixtures
every directory field can lie about its payload (entry.listed(width=0, offset=1 << 20, ...))
and the header about the number of entries (icon_file(..., count=0)); a file cut short is
its bytes sliced.

Colours are given as red, green, blue (and alpha) and stored as the format has them: blue,
green, red, then alpha or a zero byte.
"""

import dataclasses
import struct

ICON, CURSOR = 1, 2  # the header's kind
HEADER_SIZE = 6  # reserved, kind, count
DIRECTORY_ENTRY_SIZE = 16
BITMAP_HEADER_SIZE = 40  # the part that every bitmap header size begins with
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@dataclasses.dataclass(frozen=True)
class Entry:
    """One directory entry and its payload. The fields are the directory's own values: a
    width or height byte (0 for 256), the palette's colour count, a reserved byte, the
    planes and bit count (a cursor's hotspot x and y), and the payload's size and offset,
    None for those of the payload as stored."""

    payload: bytes
    width: int
    height: int
    colors: int = 0
    reserved: int = 0
    planes: int = 1
    bit_count: int = 32
    size: int = None
    offset: int = None

    def listed(self, **fields):
        """The entry with these directory fields, whatever its payload says."""
        return dataclasses.replace(self, **fields)

    def with_hotspot(self, x, y):
        """The entry as a cursor lists it: its hotspot where an icon has planes and bits."""
        return self.listed(planes=x, bit_count=y)


def listed_side(side):
    """A side as the directory's byte gives it: 256 and more are 0."""
    return side if side < 256 else 0


def icon_file(entries, kind=ICON, count=None):
    """The file: its header (the kind, and the number of entries unless count says
    another), the directory, then every entry's payload in order. An entry's offset is
    where its payload lies unless it lists another."""
    out = struct.pack("<HHH", 0,  # reserved
                      kind, len(entries) if count is None else count)
    offset = HEADER_SIZE + DIRECTORY_ENTRY_SIZE * len(entries)
    directory, payloads = b"", b""
    for entry in entries:
        directory += struct.pack(
            "<BBBBHHII", entry.width, entry.height, entry.colors, entry.reserved, entry.planes,
            entry.bit_count, len(entry.payload) if entry.size is None else entry.size,
            offset if entry.offset is None else entry.offset)
        payloads += entry.payload
        offset += len(entry.payload)
    return out + directory + payloads


# --- bitmap payloads ---------------------------------------------------------------------

def row_bytes(depth, width):
    """Bytes of one stored row: whole bytes, padded to a multiple of four."""
    return ((depth * width + 7) // 8 + 3) & ~3


def xor_row(depth, values):
    """One stored row of the image; values are palette indices (1 to 8 bits), 16-bit words,
    (red, green, blue) (24) or (red, green, blue, alpha) (32)."""
    row = bytearray(row_bytes(depth, len(values)))
    for x, value in enumerate(values):
        if depth == 1:
            row[x // 8] |= (value & 1) << (7 - x % 8)
        elif depth == 4:
            row[x // 2] |= (value & 0xF) << (4 if x % 2 == 0 else 0)
        elif depth == 8:
            row[x] = value
        elif depth == 16:
            row[2 * x:2 * x + 2] = struct.pack("<H", value)
        elif depth == 24:
            row[3 * x:3 * x + 3] = bytes((value[2], value[1], value[0]))
        else:
            row[4 * x:4 * x + 4] = bytes((value[2], value[1], value[0], value[3]))
    return bytes(row)


def mask_row(bits):
    """One stored row of the AND mask; a true bit marks a transparent pixel."""
    row = bytearray(row_bytes(1, len(bits)))
    for x, bit in enumerate(bits):
        row[x // 8] |= (1 if bit else 0) << (7 - x % 8)
    return bytes(row)


def bitmap_header(width, height, depth, header_size=BITMAP_HEADER_SIZE, compression=0,
                  colors_used=0, masks=()):
    """A bitmap header of header_size bytes: the 40 that every size begins with, then for a
    larger header (108, 124) its red, green, blue and alpha masks and zeros to its end.
    height is the header's own field, which in most icons counts the AND mask's rows too."""
    header = struct.pack("<IiiHHIIiiII", header_size, width, height,
                         1,  # planes
                         depth, compression,
                         0,  # image size, which uncompressed rows may leave out
                         0, 0,  # resolution
                         colors_used,
                         0)  # important colours
    if header_size > BITMAP_HEADER_SIZE:
        header += struct.pack("<4I", *(tuple(masks) + (0,) * (4 - len(masks))))
        header += bytes(header_size - len(header))
    return header


def bitmap(width, height, depth, pixels, palette=(), mask=None, with_mask=True,
           header_height=None, header_size=BITMAP_HEADER_SIZE, compression=0, masks=()):
    """An image as an icon stores it: the bitmap header, bit-field masks after a 40-byte
    header, the palette (at 1 to 8 bits: (red, green, blue) colours, filled up with black to
    1 << depth), the rows bottom first, then the AND mask's rows unless with_mask is false.
    pixels[y][x] (top row first) are what xor_row takes, mask[y][x] true for transparent
    (none by default); header_height defaults to twice the height, for the mask's rows."""
    colors = 1 << depth if depth <= 8 else 0
    if len(palette) > colors:
        raise ValueError("%d colours for a palette of %d" % (len(palette), colors))
    data = bitmap_header(width, 2 * height if header_height is None else header_height, depth,
                         header_size, compression, colors, masks)
    if header_size == BITMAP_HEADER_SIZE and masks:
        data += struct.pack("<%dI" % len(masks), *masks)
    palette = list(palette) + [(0, 0, 0)] * (colors - len(palette))
    data += b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    data += b"".join(xor_row(depth, pixels[y]) for y in reversed(range(height)))
    if with_mask:
        mask = mask or [[False] * width for _ in range(height)]
        data += b"".join(mask_row(mask[y]) for y in reversed(range(height)))
    return data


# --- entries -----------------------------------------------------------------------------

def bitmap_entry(width, height, depth, pixels, **options):
    """An entry of bitmap(width, height, depth, pixels, **options), listed at its size and
    depth, with its palette's colour count (0 for 256 and for no palette)."""
    return Entry(bitmap(width, height, depth, pixels, **options), listed_side(width),
                 listed_side(height), colors=(1 << depth) & 0xFF if depth <= 8 else 0,
                 bit_count=depth)


def png_entry(data, width=None, height=None, bit_count=32):
    """An entry of a PNG stream, listed at width x height, by default the size its IHDR
    gives."""
    if width is None or height is None:
        if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
            raise ValueError("no IHDR to size the PNG entry by: give its width and height")
        own_width, own_height = struct.unpack(">II", data[16:24])
        width = own_width if width is None else width
        height = own_height if height is None else height
    return Entry(data, listed_side(width), listed_side(height), bit_count=bit_count)


def raw_entry(payload, width, height, bit_count, colors=0, planes=1):
    """An entry of any payload, listed with the fields given."""
    return Entry(payload, listed_side(width), listed_side(height), colors=colors, planes=planes,
                 bit_count=bit_count)


def bmp_entry(bmp, header_size=None):
    """The image of a BMP file as an icon entry: the file header dropped, the height doubled,
    a clear AND mask after the rows. With header_size, the bitmap header is cut to that many
    bytes (the fields past it, such as the colour space, go); what follows it stays."""
    pixels_at = struct.unpack("<I", bmp[10:14])[0]
    dib = bytearray(bmp[14:pixels_at])
    size, width, height = struct.unpack("<Iii", dib[:12])
    if header_size is not None:
        dib = dib[:header_size] + dib[size:]
        struct.pack_into("<I", dib, 0, header_size)
    struct.pack_into("<i", dib, 8, 2 * height)
    depth = struct.unpack("<H", dib[14:16])[0]
    payload = bytes(dib) + bmp[pixels_at:] + mask_row([False] * width) * height
    return raw_entry(payload, width, height, depth)
