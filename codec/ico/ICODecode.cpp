// Decoding of an icon's first image into a B_RGBA32 translator bitmap stream, top row first,
// with transparent pixels set to the magic transparent colour.
#include <stdio.h>

#include <ByteOrder.h>

#include "ICO.h"
#include "ICOPixels.h"
#include "ICOPrivate.h"

namespace ICO {

namespace {

// One write per output row, top row first; the routine for the depth was chosen once.
[[nodiscard]] status_t write_rows(const StoredImage& image, uint32* outputRow, BPositionIO& target)
{
    RowDecoder decoder(image);
    // color_row_routine gives NULL for a depth it has no case for, and DecodeRow calls the routine
    // unchecked, so this test has to come before the first row.
    if (!decoder.IsValid())
        return B_BAD_VALUE;
    for (int32 y = 0; y < image.height; y++) {
        // DecodeRow turns the image over: with a height of 32, y = 0 takes stored row 31.
        decoder.DecodeRow(y, outputRow);
        status_t status = write_bits_row(outputRow, (uint32)image.width, target);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// Expects source to stand just behind the palette. All stored rows are loaded before any is
// written, because the first output row is the last one stored; the output itself needs a single
// row buffer.
[[nodiscard]] status_t convert_data_to_bits(const ico_dir_entry& entry,
    const ico_bitmap_header& header, const uint32* palette, BPositionIO& source,
    BPositionIO& target)
{
    uint32 width = entry.ImageWidth();
    uint32 height = entry.ImageHeight();
    uint16 depth = header.bits_per_pixel;
    // At 32 bits the alpha channel decides transparency: maskData stays null, and the decoder then
    // picks the routine that replaces pixels of alpha 0 with the magic colour.
    bool hasMask = depth != 32;
    uint32 xorRowBytes = xor_row_bytes(depth, width);
    uint32 maskRowBytes = hasMask ? mask_row_bytes(width) : 0;
    uint64 xorSize, maskSize, outputRowSize;
    if (!checked_product(xorRowBytes, height, xorSize) ||
        !checked_product(maskRowBytes, height, maskSize) ||
        !checked_product(width, 4, outputRowSize))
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

    // The colour rows come first and the mask rows follow directly, so these two reads cannot
    // change places.
    if (!read_record(source, xorData.get(), (size_t)xorSize))
        return B_BAD_DATA;
    if (hasMask && !read_record(source, maskData.get(), (size_t)maskSize))
        return B_BAD_DATA;
    // The image only borrows the buffers and the palette, which must outlive write_rows.
    StoredImage image = {(int32)width, (int32)height, depth, xorData.get(), xorRowBytes,
        maskData.get(), maskRowBytes, palette};
    return write_rows(image, reinterpret_cast<uint32*>(outputRow.get()), target);
}

} // namespace

status_t write_bits_header(uint32 width, uint32 height, BPositionIO& target)
{
    TranslatorBitmap bits;
    bits.magic = B_TRANSLATOR_BITMAP;
    // The bounds are inclusive: a width of 32 gives a right edge of 31.
    bits.bounds.Set(0.0f, 0.0f, (float)width - 1.0f, (float)height - 1.0f);
    bits.rowBytes = width * 4u;
    bits.colorSpace = B_RGBA32;
    bits.dataSize = bits.rowBytes * height;
    // The header is stored big-endian. The swap comes last, since dataSize is computed from
    // rowBytes in host order.
    if (swap_data(B_UINT32_TYPE, &bits, sizeof(bits), B_SWAP_HOST_TO_BENDIAN) != B_OK)
        return B_ERROR;
    ssize_t written = target.Write(&bits, sizeof(bits));
    if (written < 0)
        return (status_t)written;
    return written == (ssize_t)sizeof(bits) ? B_OK : B_BAD_DATA;
}

// Writes width * 4 bytes without padding, matching the rowBytes that write_bits_header declares.
status_t write_bits_row(const uint32* pixels, uint32 width, BPositionIO& target)
{
    size_t bytes = (size_t)width * 4;
    ssize_t written = target.Write(pixels, bytes);
    if (written < 0)
        return (status_t)written;
    return (size_t)written == bytes ? B_OK : B_BAD_DATA;
}

// Reads strictly forward from the icon header at the current position, apart from one seek to the
// first image's data.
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
    (void)source.Seek((off_t)entry.data_offset, SEEK_SET);
    ico_bitmap_header bitmapHeader;
    if (!read_record(source, &bitmapHeader, sizeof(bitmapHeader)))
        return B_BAD_VALUE;
    bitmapHeader.SwapToHost();
    if (!bitmapHeader.IsValid())
        return B_BAD_VALUE;

    rgba32_color palette[256];
    uint32 paletteCount = palette_entry_count(bitmapHeader.bits_per_pixel);
    if (paletteCount > 0 && !read_record(source, palette, sizeof(rgba32_color) * paletteCount))
        return B_BAD_VALUE;

    // The header goes out before the pixel data is read, so a later failure leaves it in target.
    status_t status = write_bits_header(entry.ImageWidth(), entry.ImageHeight(), target);
    if (status != B_OK)
        return status;
    // The palette's reserved bytes play no part: the mask decides every pixel's alpha.
    uint32 paletteWords[256];
    opaque_palette(palette, paletteCount, paletteWords);
    // Depths without a palette pass NULL, which their row routines ignore.
    return convert_data_to_bits(entry, bitmapHeader, paletteCount > 0 ? paletteWords : NULL, source,
        target);
}

} // namespace ICO
