/*
 * Runs the icon codec on memory streams and takes the results apart for the tests. An icon is
 * decoded into a bitmap stream, which is split into header fields and pixel words. A bitmap is
 * encoded into an icon, which is parsed into rows that give single pixels and mask bits. The
 * parsers accept short input and report it through flags, so a test checks those before the other
 * fields. A separate stream logs calls and passes them to a memory stream.
 */
#include "IconFixtures.h"

#include <stdio.h>
#include <string.h>

#include <ICO.h>

namespace test {

namespace {

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

// The header is eight big-endian words, while the pixel words after it are little-endian. Output
// under 32 bytes keeps its status and raw bytes, with hasHeader left false.
DecodedBits parse_bits(status_t status, const Bytes& raw)
{
    DecodedBits result;
    result.status = status;
    result.raw = raw;
    if (raw.size() < 32)
        return result;
    result.hasHeader = true;
    result.magic = read_u32be(raw, 0);
    result.left = read_floatbe(raw, 4);
    result.top = read_floatbe(raw, 8);
    result.right = read_floatbe(raw, 12);
    result.bottom = read_floatbe(raw, 16);
    result.rowBytes = read_u32be(raw, 20);
    result.colorSpace = read_u32be(raw, 24);
    result.dataSize = read_u32be(raw, 28);
    for (size_t offset = 32; offset + 4 <= raw.size(); offset += 4)
        result.pixels.push_back(read_u32le(raw, offset));
    return result;
}

DecodedBits decode_icon(const Bytes& icon)
{
    BMemoryIO source(icon.data(), icon.size());
    BMallocIO target;
    status_t status = ICO::convert_ico_to_bits(source, target);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    return parse_bits(status, Bytes(bytes, bytes + target.BufferLength()));
}

SourceBitmap bitmap32(int32 width, int32 height, color_space space,
    const std::vector<uint32>& colors)
{
    SourceBitmap bitmap;
    // Bounds are inclusive, so a width of 16 gives right = 15. Rows have no padding: 16 pixels
    // take 64 bytes.
    bitmap.right = (float)(width - 1);
    bitmap.bottom = (float)(height - 1);
    bitmap.rowBytes = 4 * width;
    bitmap.space = space;
    for (uint32 color : colors)
        append_u32le(bitmap.data, color);
    return bitmap;
}

Bytes bits_stream(const SourceBitmap& bitmap)
{
    Bytes out = bits_header(bitmap.left, bitmap.top, bitmap.right, bitmap.bottom, bitmap.rowBytes,
        bitmap.space, (uint32)bitmap.data.size());
    append(out, bitmap.data);
    return out;
}

ParsedIcon parse_icon(const Bytes& icon)
{
    ParsedIcon p;
    // The fixed part is 62 bytes: 6 of file header, 16 for one directory entry and 40 of bitmap
    // header.
    if (icon.size() < 62)
        return p;
    p.reserved = read_u16le(icon, 0);
    p.type = read_u16le(icon, 2);
    p.entryCount = read_u16le(icon, 4);
    p.width = icon[6];
    p.height = icon[7];
    p.colorCount = icon[8];
    p.entryReserved = icon[9];
    p.planes = read_u16le(icon, 10);
    p.entryDepth = read_u16le(icon, 12);
    p.dataSize = read_u32le(icon, 14);
    p.dataOffset = read_u32le(icon, 18);
    p.headerSize = read_u32le(icon, 22);
    p.headerWidth = (int32)read_u32le(icon, 26);
    p.headerHeight = (int32)read_u32le(icon, 30);
    p.headerPlanes = read_u16le(icon, 34);
    p.depth = read_u16le(icon, 36);
    p.compression = read_u32le(icon, 38);
    p.imageSize = read_u32le(icon, 42);
    p.xPixelsPerMeter = (int32)read_u32le(icon, 46);
    p.yPixelsPerMeter = (int32)read_u32le(icon, 50);
    p.colorsUsed = read_u32le(icon, 54);
    p.colorsImportant = read_u32le(icon, 58);
    size_t offset = 62;
    // Depth 4 gives 1 << 4 = 16 palette words, 64 bytes, so the rows start at 126. Depths above 8
    // have no palette.
    size_t paletteCount = p.depth <= 8 ? (size_t)1 << p.depth : 0;
    for (size_t i = 0; i < paletteCount && offset + 4 <= icon.size(); i++, offset += 4)
        p.palette.push_back(read_u32le(icon, offset));
    size_t xorSize = xor_row_size(p.depth, p.width);
    size_t maskSize = mask_row_size(p.width);
    // Each loop stops before a row that would pass the end. After a cut here the mask loop may
    // still take leftover bytes as its shorter rows, so use the rows only when complete is true.
    for (int32 y = 0; y < p.height && offset + xorSize <= icon.size(); y++, offset += xorSize)
        p.xorRows.push_back(Bytes(icon.begin() + offset, icon.begin() + offset + xorSize));
    for (int32 y = 0; y < p.height && offset + maskSize <= icon.size(); y++, offset += maskSize)
        p.maskRows.push_back(Bytes(icon.begin() + offset, icon.begin() + offset + maskSize));
    p.trailing = icon.size() - offset;
    p.complete = p.palette.size() == paletteCount && p.xorRows.size() == p.height &&
        p.maskRows.size() == p.height;
    return p;
}

// With a height of 16, y = 0 reads stored row 15. A row that was not parsed makes at() throw, but
// x is unchecked and must be below the width.
uint32 icon_value(const ParsedIcon& icon, int32 x, int32 y)
{
    const Bytes& row = icon.xorRows.at(icon.height - 1 - y);
    switch (icon.depth) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 takes byte 1 and shifts it right by 5.
        return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case 8:
        return row[x];
    case 16:
        return read_u16le(row, 2 * x);
    case 24:
        return (uint32)row[3 * x] | (uint32)row[3 * x + 1] << 8 | (uint32)row[3 * x + 2] << 16;
    default:
        return read_u32le(row, 4 * x);
    }
}

bool icon_mask_bit(const ParsedIcon& icon, int32 x, int32 y)
{
    const Bytes& row = icon.maskRows.at(icon.height - 1 - y);
    return (row[x / 8] >> (7 - x % 8) & 1) != 0;
}

EncodedIcon encode_bitmap(const SourceBitmap& bitmap)
{
    // The encoder gets the header as a struct in host byte order, and the source holds the pixel
    // data alone.
    TranslatorBitmap header;
    header.magic = 'bits';
    header.bounds.Set(bitmap.left, bitmap.top, bitmap.right, bitmap.bottom);
    header.rowBytes = bitmap.rowBytes;
    header.colorSpace = bitmap.space;
    header.dataSize = (uint32)bitmap.data.size();
    BMemoryIO source(bitmap.data.data(), bitmap.data.size());
    BMallocIO target;
    EncodedIcon result;
    result.status = ICO::convert_bits_to_ico(source, header, target);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    result.icon.assign(bytes, bytes + target.BufferLength());
    return result;
}

// Writing to memory directly keeps the contents out of the log, and WriteAt leaves the position at
// 0 for the first Read.
RecordingStream::RecordingStream(const Bytes& contents)
{
    // A heap stream takes every byte or fails for want of memory, which ends the test anyway.
    if (!contents.empty())
        (void)memory.WriteAt(0, contents.data(), contents.size());
}

// Logging comes first, so the entry holds the position before the call and the size asked for,
// even if fewer bytes are read. Calls that memory makes on itself do not come back here.
ssize_t RecordingStream::Read(void* buffer, size_t size)
{
    calls.push_back({'r', memory.Position(), size});
    return memory.Read(buffer, size);
}

ssize_t RecordingStream::Write(const void* buffer, size_t size)
{
    calls.push_back({'w', memory.Position(), size});
    return memory.Write(buffer, size);
}

ssize_t RecordingStream::ReadAt(off_t position, void* buffer, size_t size)
{
    calls.push_back({'R', position, size});
    return memory.ReadAt(position, buffer, size);
}

ssize_t RecordingStream::WriteAt(off_t position, const void* buffer, size_t size)
{
    calls.push_back({'W', position, size});
    return memory.WriteAt(position, buffer, size);
}

off_t RecordingStream::Seek(off_t position, uint32 seekMode)
{
    // The offset is logged as given, without the mode or the position reached.
    calls.push_back({'s', position, 0});
    return memory.Seek(position, seekMode);
}

off_t RecordingStream::Position() const
{
    return memory.Position();
}

// ReadAt of 16 bytes at 22 becomes "R16@22", a Write of 40 bytes "w40" and a Seek to 22 "s22".
std::string RecordingStream::Pattern() const
{
    std::string text;
    for (const Call& call : calls) {
        char item[64];
        if (call.kind == 's' || call.kind == 'R' || call.kind == 'W')
            snprintf(item, sizeof(item), "%c%zu@%lld", call.kind, call.size,
                (long long)call.position);
        else
            snprintf(item, sizeof(item), "%c%zu", call.kind, call.size);
        if (call.kind == 's')
            snprintf(item, sizeof(item), "s%lld", (long long)call.position);
        text += (text.empty() ? "" : " ") + std::string(item);
    }
    return text;
}

Bytes RecordingStream::Contents() const
{
    const uint8* bytes = static_cast<const uint8*>(memory.Buffer());
    return Bytes(bytes, bytes + memory.BufferLength());
}

} // namespace test
