// Decoding of an icon's first image into a B_RGBA32 translator bitmap stream, top row first,
// with transparent pixels set to the magic transparent colour.
#include <stdio.h>

#include <ByteOrder.h>

#include "ICO.h"
#include "ICOColor.h"
#include "ICOPrivate.h"

namespace ICO {

namespace {

const uint8 kOpaque = 255;

// The stream header of a width x height B_RGBA32 bitmap, written big-endian. A target that
// takes fewer than its 32 bytes ends the conversion as a short row write does.
status_t write_stream_header(const ico_dir_entry& entry, BPositionIO& target)
{
    TranslatorBitmap bits;
    bits.magic = B_TRANSLATOR_BITMAP;
    bits.bounds.Set(0.0f, 0.0f, (float)entry.width - 1.0f, (float)entry.height - 1.0f);
    bits.rowBytes = entry.width * 4u;
    bits.colorSpace = B_RGBA32;
    bits.dataSize = bits.rowBytes * entry.height;
    if (swap_data(B_UINT32_TYPE, &bits, sizeof(bits), B_SWAP_HOST_TO_BENDIAN) != B_OK)
        return B_ERROR;
    ssize_t written = target.Write(&bits, sizeof(bits));
    if (written < 0)
        return (status_t)written;
    return written == (ssize_t)sizeof(bits) ? B_OK : B_BAD_DATA;
}

uint32 palette_index(const uint8* row, int32 x, uint16 depth)
{
    switch (depth) {
    case 1:
        return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    default:
        return row[x];
    }
}

// The standard 16-bit icon pixel: bit 15 unused, then five bits each of red, green, blue.
uint32 color_from_16_bits(const uint8* bytes)
{
    uint32 word = (uint32)bytes[0] | (uint32)bytes[1] << 8;
    return make_color((uint8)((word >> 10 & 0x1F) << 3), (uint8)((word >> 5 & 0x1F) << 3),
        (uint8)((word & 0x1F) << 3), 0);
}

// Pixel x of a stored XOR row, before its transparency is settled.
uint32 decode_pixel(const uint8* row, int32 x, uint16 depth, const rgba32_color* palette)
{
    switch (depth) {
    case 16:
        return color_from_16_bits(row + 2 * x);
    case 24:
        return make_color(row[3 * x + 2], row[3 * x + 1], row[3 * x], 0);
    case 32:
        return load_color(row + 4 * x);
    default:
        return from_rgba32(palette[palette_index(row, x, depth)]);
    }
}

// With a mask row its bit decides; at depth 32 (no mask row) alpha 0 does.
uint32 settle_transparency(uint32 color, const uint8* maskRow, int32 x)
{
    if (maskRow == NULL)
        return (color >> 24) == 0 ? kMagicTransparentColor : color;
    if ((maskRow[x / 8] >> (7 - x % 8) & 1) != 0)
        return kMagicTransparentColor;
    return (color & 0x00FFFFFF) | (uint32)kOpaque << 24;
}

status_t write_rows(const ico_dir_entry& entry, uint16 depth, const rgba32_color* palette,
    const uint8* xorData, uint32 xorRowBytes, const uint8* maskData, uint32 maskRowBytes,
    uint8* outputRow, BPositionIO& target)
{
    int32 width = entry.width;
    int32 height = entry.height;
    size_t outputRowBytes = (size_t)width * 4;
    for (int32 y = 0; y < height; y++) {
        // The last stored row is the top row.
        int32 stored = height - 1 - y;
        const uint8* xorRow = xorData + (size_t)stored * xorRowBytes;
        const uint8* maskRow = maskData != NULL ? maskData + (size_t)stored * maskRowBytes : NULL;
        for (int32 x = 0; x < width; x++) {
            uint32 color = decode_pixel(xorRow, x, depth, palette);
            store_color(outputRow + 4 * x, settle_transparency(color, maskRow, x));
        }
        ssize_t written = target.Write(outputRow, outputRowBytes);
        if (written < 0)
            return (status_t)written;
        if ((size_t)written != outputRowBytes)
            return B_BAD_DATA;
    }
    return B_OK;
}

status_t convert_data_to_bits(ico_dir_entry& entry, ico_bitmap_header& header,
    const rgba32_color* palette, BPositionIO& source, BPositionIO& target)
{
    // An image without pixels has nothing after the stream header.
    if (entry.width == 0 || entry.height == 0)
        return B_OK;

    uint16 depth = header.bits_per_pixel;
    bool hasMask = depth != 32;
    uint32 xorRowBytes = xor_row_bytes(depth, entry.width);
    uint32 maskRowBytes = hasMask ? mask_row_bytes(entry.width) : 0;
    uint64 xorSize, maskSize, outputRowSize;
    if (!checked_product(xorRowBytes, entry.height, xorSize) ||
        !checked_product(maskRowBytes, entry.height, maskSize) ||
        !checked_product(entry.width, 4, outputRowSize))
        return B_NO_MEMORY;

    HeapBuffer xorData = allocate_buffer(xorSize);
    if (!xorData)
        return B_NO_MEMORY;
    HeapBuffer maskData;
    if (hasMask && !(maskData = allocate_buffer(maskSize)))
        return B_NO_MEMORY;
    HeapBuffer outputRow = allocate_buffer(outputRowSize);
    if (!outputRow)
        return B_NO_MEMORY;

    if (!read_record(source, xorData.get(), (size_t)xorSize))
        return B_BAD_DATA;
    if (hasMask && !read_record(source, maskData.get(), (size_t)maskSize))
        return B_BAD_DATA;
    return write_rows(entry, depth, palette, xorData.get(), xorRowBytes, maskData.get(),
        maskRowBytes, outputRow.get(), target);
}

} // namespace

status_t convert_ico_to_bits(BPositionIO& source, BPositionIO& target)
{
    ico_header header;
    if (!read_record(source, &header, sizeof(header)))
        return B_BAD_VALUE;
    header.SwapToHost();
    if (!header.IsAcceptable())
        return B_BAD_VALUE;

    // The first entry is read even when the header declares none.
    ico_dir_entry entry;
    if (!read_record(source, &entry, sizeof(entry)))
        return B_BAD_VALUE;
    entry.SwapToHost();

    // Where a failed seek leaves the stream, the bitmap header is read from there.
    source.Seek((off_t)entry.data_offset, SEEK_SET);
    ico_bitmap_header bitmapHeader;
    if (!read_record(source, &bitmapHeader, sizeof(bitmapHeader)))
        return B_BAD_VALUE;
    bitmapHeader.SwapToHost();
    if (!bitmapHeader.IsValid())
        return B_BAD_VALUE;

    rgba32_color palette[256];
    uint32 paletteCount = palette_entry_count(bitmapHeader.bits_per_pixel);
    if (paletteCount > 0 &&
        !read_record(source, palette, sizeof(rgba32_color) * paletteCount))
        return B_BAD_VALUE;

    status_t status = write_stream_header(entry, target);
    if (status != B_OK)
        return status;
    return convert_data_to_bits(entry, bitmapHeader, paletteCount > 0 ? palette : NULL, source,
        target);
}

} // namespace ICO
