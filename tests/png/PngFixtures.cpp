/*
 * Assembles PNG files and bitmap streams in memory and parses them back into plain structs, so
 * tests can make input and inspect output without the codec. png_file builds a file by hand from
 * chunks, with zlib supplying the compression and the CRC, while libpng_rgba lets libpng write
 * one. On the reading side, read_png_header and scanline_filters both walk a file through
 * chunk_offsets, and read_bits takes apart the kind of stream that bits_stream and rgba32_data
 * produce. Results are returned by value and no state is kept between calls.
 */
#include "PngFixtures.h"

#include "ByteWords.h"

#include <png.h>
#include <zlib.h>

#include <string.h>

namespace test {

namespace {

const uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

Bytes png_chunk(const char type[4], const Bytes& data)
{
    Bytes chunk;
    append_u32be(chunk, (uint32)data.size());
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped. For IEND, with
    // no data, it runs over the 4 type bytes alone and the finished chunk is 12 bytes long.
    uLong crc = crc32(0, chunk.data() + 4, (uInt)(chunk.size() - 4));
    append_u32be(chunk, (uint32)crc);
    return chunk;
}

Bytes ihdr_data(uint32 width, uint32 height, uint8 bitDepth, uint8 colorType, uint8 interlace)
{
    Bytes data;
    append_u32be(data, width);
    append_u32be(data, height);
    data.push_back(bitDepth);
    data.push_back(colorType);
    data.push_back(0); // compression: deflate
    data.push_back(0); // filter method: adaptive
    data.push_back(interlace);
    return data;
}

Bytes zlib_compressed(const Bytes& bytes)
{
    // compressBound gives the worst-case length, so the buffer is large enough. compress2 then
    // replaces size with the length really produced, and the resize trims the rest.
    uLongf size = compressBound((uLong)bytes.size());
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), (uLong)bytes.size(), 6);
    out.resize(size);
    return out;
}

Bytes png_file(const PngLayout& layout)
{
    Bytes png(kSignature, kSignature + 8);
    auto append = [&png](const Bytes& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
    append(png_chunk("IHDR",
        ihdr_data(layout.width, layout.height, layout.bitDepth, layout.colorType)));
    // Extra chunks land ahead of PLTE, and PLTE ahead of tRNS; PNG requires both of the latter
    // before IDAT, with the palette first.
    for (const Bytes& chunk : layout.extraChunks)
        append(chunk);
    if (!layout.palette.empty())
        append(png_chunk("PLTE", layout.palette));
    if (!layout.trns.empty())
        append(png_chunk("tRNS", layout.trns));
    Bytes scanlines;
    // Rows go in as given, unchecked against width, height or bit depth, so a test can also
    // describe an image whose data does not match its IHDR.
    for (const Bytes& row : layout.rows) {
        scanlines.push_back(0); // filter type None
        scanlines.insert(scanlines.end(), row.begin(), row.end());
    }
    append(png_chunk("IDAT", zlib_compressed(scanlines)));
    append(png_chunk("IEND", {}));
    return png;
}

namespace {

void append_written(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Appending to a vector leaves nothing to flush, but a callback is still needed: given NULL,
// libpng installs its default flush, which treats the I/O pointer as a FILE.
void flush_nothing(png_structp) {}

} // namespace

Bytes libpng_rgba(uint32 width, uint32 height, const uint8* rgba, bool interlace)
{
    Bytes out;
    std::vector<png_bytep> rows(height);
    // libpng takes one pointer per row. The cast to size_t comes before the multiplication so that
    // the offset is not computed in 32 bits.
    for (uint32 y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(rgba + (size_t)y * width * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    // libpng reports errors by longjmp, which returns here with a nonzero value and falls into the
    // else branch, where partly written output is dropped. A failed allocation of png or info
    // takes the same branch.
    if (info != NULL && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, append_written, flush_nothing);
        png_set_compression_level(png, 6);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
            interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, NULL);
    } else {
        out.clear();
    }
    // Reached on success and failure alike; libpng ignores a null png here.
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes libpng_interlaced(uint32 width, uint32 height, const std::vector<uint32>& colors)
{
    Bytes rgba;
    for (uint32 i = 0; i < width * height; i++) {
        // Reorders 0xAARRGGBB into the bytes libpng expects: 0x04010203 becomes 1, 2, 3, 4.
        uint32 color = colors[i];
        rgba.push_back((uint8)(color >> 16));
        rgba.push_back((uint8)(color >> 8));
        rgba.push_back((uint8)color);
        rgba.push_back((uint8)(color >> 24));
    }
    return libpng_rgba(width, height, rgba.data(), true);
}

std::vector<size_t> chunk_offsets(const Bytes& png)
{
    std::vector<size_t> offsets;
    // Starts past the 8-byte signature. Each step adds the data length plus 12 for length, type
    // and CRC: an IHDR at 8 with 13 data bytes puts the next chunk at 33.
    size_t offset = 8;
    while (offset + 12 <= png.size()) {
        offsets.push_back(offset);
        offset += 12 + read_u32be(png, offset);
    }
    return offsets;
}

Bytes bits_stream(uint32 width, uint32 height, uint32 rowBytes, color_space space,
    const Bytes& data)
{
    // Bounds are inclusive, so a 2 by 1 image has right 1 and bottom 0.
    Bytes stream =
        bits_header(0, 0, (float)width - 1, (float)height - 1, rowBytes, space, rowBytes * height);
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

Bytes rgba32_data(const std::vector<uint32>& colors)
{
    Bytes data;
    for (uint32 color : colors)
        append_u32le(data, color);
    return data;
}

Bitmap read_bits(const Bytes& stream)
{
    Bitmap bitmap;
    // The size test comes first because the header reads that follow need all 32 bytes.
    if (stream.size() < 32 || read_u32be(stream, 0) != 0x62697473 ||
        read_u32be(stream, 24) != B_RGBA32)
        return bitmap;
    float right = read_floatbe(stream, 12), bottom = read_floatbe(stream, 16);
    bitmap.width = (uint32)right + 1;
    bitmap.height = (uint32)bottom + 1;
    uint32 rowBytes = read_u32be(stream, 20), dataSize = read_u32be(stream, 28);
    // Rows must be free of padding, so pixel x of row y is colors[y * width + x]. A mismatch
    // returns with width and height filled in but valid still false.
    if (rowBytes != bitmap.width * 4 || dataSize != rowBytes * bitmap.height ||
        stream.size() != 32 + (size_t)dataSize)
        return bitmap;
    for (size_t offset = 32; offset < stream.size(); offset += 4) {
        bitmap.colors.push_back((uint32)stream[offset] | (uint32)stream[offset + 1] << 8 |
            (uint32)stream[offset + 2] << 16 | (uint32)stream[offset + 3] << 24);
    }
    bitmap.valid = true;
    return bitmap;
}

PngHeader read_png_header(const Bytes& png)
{
    PngHeader header;
    // Fields whose chunk is absent keep their zero defaults; if a chunk type repeats, the last one
    // wins.
    for (size_t offset : chunk_offsets(png)) {
        uint32 length = read_u32be(png, offset);
        std::string type(png.begin() + offset + 4, png.begin() + offset + 8);
        header.chunkTypes.push_back(type);
        if (type == "IHDR" && length == 13) {
            header.width = read_u32be(png, offset + 8);
            header.height = read_u32be(png, offset + 12);
            header.bitDepth = png[offset + 16];
            header.colorType = png[offset + 17];
            header.interlace = png[offset + 20];
        } else if (type == "PLTE") {
            header.paletteEntries = length / 3;
        } else if (type == "tRNS") {
            header.transparencyEntries = length;
        }
    }
    return header;
}

std::vector<uint8> scanline_filters(const Bytes& png)
{
    PngHeader header = read_png_header(png);
    Bytes compressed;
    for (size_t offset : chunk_offsets(png)) {
        uint32 length = read_u32be(png, offset);
        // The IDAT chunks together hold one zlib stream, cut at arbitrary points, so their data is
        // joined in file order before inflating.
        if (memcmp(png.data() + offset + 4, "IDAT", 4) == 0)
            compressed.insert(compressed.end(), png.begin() + offset + 8,
                png.begin() + offset + 8 + length);
    }
    uint32 channels = header.colorType == 2 ? 3
        : header.colorType == 4             ? 2
        : header.colorType == 6             ? 4
                                            : 1;
    // Bits are rounded up to whole bytes, plus one for the filter byte. Two 8-bit RGBA pixels give
    // (64 + 7) / 8 + 1 = 9; five 1-bit grey pixels give 12 / 8 + 1 = 2.
    size_t rowBytes = ((size_t)header.width * channels * header.bitDepth + 7) / 8 + 1;
    Bytes raw(rowBytes * header.height);
    uLongf size = raw.size();
    // size goes in as the buffer's capacity and comes out as the bytes produced. Data too long for
    // the buffer makes uncompress fail; data too short is caught by the size comparison.
    if (uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
        size != raw.size())
        return {};
    std::vector<uint8> filters;
    for (size_t row = 0; row < header.height; row++)
        filters.push_back(raw[row * rowBytes]);
    return filters;
}

} // namespace test
