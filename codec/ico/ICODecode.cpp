// Decoding of an icon's first image into a B_RGBA32 translator bitmap stream, top row first,
// with transparent pixels set to the magic transparent colour. A policy on the container's
// records read in order and on the BMP room's rows: the first directory entry's width and
// height, its bitmap header's depth, 2^depth palette entries, and the AND mask below 32 bits.
#include "ICO.h"

#include <stdio.h>
#include <string.h>

#include "BMPLayout.h"
#include "BMPRows.h"
#include "BitmapStream.h"
#include "CodecBuffers.h"
#include "CodecStreams.h"
#include "ColorSpaces.h"
#include "IconContainer.h"
#include "PNGHeader.h"

namespace ICO {

const uint32 kMagicTransparentColor = Codec::kMagicColor;

namespace {

using Codec::allocate_buffer;
using Codec::byte_count;
using Codec::checked_product;
using Codec::Failure;
using Codec::HeapBuffer;
using Codec::Result;

// What this codec answers for a target that takes part of a write while decoding.
const status_t kShortWrite = B_BAD_DATA;

// A read of the image's data that did not move size bytes (got of them, or a failure):
// B_BAD_DATA, saying which part is cut.
Failure cut_data(const char* part, ssize_t got, size_t size)
{
    if (got < 0)
        return Failure(B_BAD_DATA, "the icon's %s cannot be read", part);
    return Failure(B_BAD_DATA, "the icon ends inside its first image's %s, after %s of %s", part,
        byte_count((uint64)got).text, Codec::grouped(size).text);
}

// A header the one-image codec does not take, in words.
Failure header_refusal(const ico_header& header)
{
    if (header.reserved != 0)
        return Failure(B_BAD_VALUE, "the icon's header holds %u where 0 belongs",
            (unsigned)header.reserved);
    if (header.type == kCursorFile)
        return Failure(B_BAD_VALUE, "the file is a cursor; this codec reads icons");
    if (header.type != kIconFile)
        return Failure(B_BAD_VALUE, "the file's header says type %u, not 1 (an icon)",
            (unsigned)header.type);
    return Failure(B_BAD_VALUE, "the icon lists %u images; this codec reads icons of up to 31",
        (unsigned)header.entry_count);
}

// A record the one-image codec could not read: B_BAD_VALUE with the record's words.
Failure unread_record(const Failure& failure, const char* what)
{
    if (failure.HasReason())
        return Failure(B_BAD_VALUE, "%s", failure.Reason());
    return Failure(B_BAD_VALUE, "the icon's %s cannot be read", what);
}

// Whether what was read as a bitmap header begins with a PNG's signature.
bool is_png(const ico_bitmap_header& header)
{
    ico_bitmap_header stored = header;
    stored.SwapFromHost();
    return memcmp(&stored, PNG::kSignature, sizeof(PNG::kSignature)) == 0;
}

// size bytes of the image's data: where they lie in a memory stream (inPlace), else read
// into buffer. A cut gives the failure of the read that found it, in the same words.
Result<const uint8*> take_data(BPositionIO& source, Codec::InPlaceReader* inPlace, uint8* buffer,
    size_t size, const char* part)
{
    ssize_t got;
    const uint8* data = buffer;
    if (inPlace != NULL) {
        size_t taken;
        data = inPlace->Take(size, taken);
        got = (ssize_t)taken;
    } else {
        got = source.Read(buffer, size);
    }
    if (got != (ssize_t)size)
        return cut_data(part, got, size);
    return data;
}

// Every row decoded where it belongs in room appended to a heap target at its end; false
// (nothing written) where the room cannot be had.
bool decode_in_place(const BMP::RowDecoder& decoder, const BMP::StoredImage& image,
    Codec::InPlaceAppender& appender)
{
    size_t rowWords = (size_t)image.width;
    uint8* room = appender.Append(rowWords * 4 * (size_t)image.height);
    if (room == NULL)
        return false;
    // Word-aligned: the caller asked for a target whose length is a multiple of 4.
    decoder.DecodeImage(reinterpret_cast<uint32*>(room));
    return true;
}

// One write per output row, top row first, from outputRow.
[[nodiscard]] Result<> write_rows(const BMP::RowDecoder& decoder, const BMP::StoredImage& image,
    uint32* outputRow, BPositionIO& target)
{
    for (int32 y = 0; y < image.height; y++) {
        decoder.DecodeRow(y, outputRow);
        CODEC_TRY(
            Codec::write_bits_row(outputRow, (uint32)image.width, (uint32)y, target, kShortWrite));
    }
    return Result<>();
}

// The stored rows are taken where they lie in a memory source and the output rows decoded
// where they belong in a heap target at its end; any other stream is read into buffers and
// written a row at a time. The buffers are had before the reads, as the statuses ask.
[[nodiscard]] Result<> convert_data_to_bits(const ico_dir_entry& entry,
    const ico_bitmap_header& header, const uint32* palette, BPositionIO& source,
    Codec::InPlaceReader* inPlace, Codec::InPlaceAppender& appender, BPositionIO& target)
{
    uint32 width = entry.ImageWidth();
    uint32 height = entry.ImageHeight();
    uint16 depth = header.bits_per_pixel;
    bool hasMask = depth != 32;
    uint32 xorRowBytes = BMP::xor_row_bytes(depth, width);
    uint32 maskRowBytes = hasMask ? BMP::mask_row_bytes(width) : 0;
    uint64 xorSize, maskSize, outputRowSize;
    if (!checked_product(xorRowBytes, height, xorSize) ||
        !checked_product(maskRowBytes, height, maskSize) ||
        !checked_product(width, 4, outputRowSize))
        return Failure(B_NO_MEMORY);

    HeapBuffer xorData, maskData, outputRow;
    if (inPlace == NULL) {
        if (!(xorData = allocate_buffer(xorSize)))
            return Failure(B_NO_MEMORY);
        if (hasMask && !(maskData = allocate_buffer(maskSize)))
            return Failure(B_NO_MEMORY);
    }
    // The target must not be the source, whose bytes appending could move.
    bool rowsInPlace = appender.Behind() != &source && appender.CanAppend(4);
    if (!rowsInPlace && !(outputRow = allocate_buffer(outputRowSize)))
        return Failure(B_NO_MEMORY);

    Result<const uint8*> xorRows =
        take_data(source, inPlace, xorData.get(), (size_t)xorSize, "colour rows");
    if (!xorRows.IsOk())
        return xorRows.Error();
    const uint8* maskRows = NULL;
    if (hasMask) {
        Result<const uint8*> taken =
            take_data(source, inPlace, maskData.get(), (size_t)maskSize, "mask rows");
        if (!taken.IsOk())
            return taken.Error();
        maskRows = taken.Value();
    }
    BMP::StoredImage image = {(int32)width, (int32)height, depth, xorRows.Value(), xorRowBytes,
        maskRows, maskRowBytes, palette};
    BMP::RowDecoder decoder(image);
    if (!decoder.IsValid())
        return Failure(B_BAD_VALUE, "the icon's image has %u bits a pixel", (unsigned)image.depth);
    if (rowsInPlace && decode_in_place(decoder, image, appender))
        return Result<>();
    if (!outputRow && !(outputRow = allocate_buffer(outputRowSize)))
        return Failure(B_NO_MEMORY);
    return write_rows(decoder, image, reinterpret_cast<uint32*>(outputRow.get()), target);
}

} // namespace

status_t convert_ico_to_bits(BPositionIO& source, BPositionIO& target)
{
    return decode_icon(source, target).Status();
}

Result<> decode_icon(BPositionIO& source, BPositionIO& target)
{
    Result<ico_header> header = read_icon_header(source);
    if (!header.IsOk())
        return unread_record(header.Error(), "header");
    if (!header.Value().IsAcceptable())
        return header_refusal(header.Value());

    // The first entry is read even when the header declares none.
    Result<ico_dir_entry> entry = read_dir_entry(source, 0);
    if (!entry.IsOk())
        return unread_record(entry.Error(), "first directory entry");

    // Where a failed seek leaves the stream, the bitmap header is read from there.
    (void)source.Seek((off_t)entry.Value().data_offset, SEEK_SET);
    Result<ico_bitmap_header> bitmapHeader = BMP::read_header(source);
    if (!bitmapHeader.IsOk())
        return unread_record(bitmapHeader.Error(), "first image's bitmap header");
    Result<> taken = BMP::check_header(bitmapHeader.Value(), BMP::kPlainHeader);
    if (!taken.IsOk() && is_png(bitmapHeader.Value()))
        return Failure(B_BAD_VALUE, "the icon's first image is a PNG; this codec reads bitmaps");
    if (!taken.IsOk())
        return Failure(B_BAD_VALUE, "the icon's first image is not one this codec reads: %s",
            taken.Reason());

    uint16 depth = bitmapHeader.Value().bits_per_pixel;
    // A source that is the target, or shares its bytes, is read as usual: its bytes could
    // move or change under the writes.
    Codec::InPlaceAppender appender(target);
    Codec::InPlaceReader reader(source, appender);
    Codec::InPlaceReader* inPlace = reader.IsInPlace() ? &reader : NULL;
    rgba32_color paletteBuffer[256];
    uint32 paletteCount = BMP::palette_entry_count(depth);
    size_t paletteBytes = sizeof(rgba32_color) * paletteCount;
    Result<const uint8*> palette = reinterpret_cast<const uint8*>(paletteBuffer);
    if (paletteCount > 0)
        palette = take_data(source, inPlace, reinterpret_cast<uint8*>(paletteBuffer), paletteBytes,
            "palette");
    if (!palette.IsOk())
        return Failure(B_BAD_VALUE, "%s", palette.Reason());

    CODEC_TRY(Codec::write_bits_header(entry.Value().ImageWidth(), entry.Value().ImageHeight(),
        target, kShortWrite));
    // The palette's reserved bytes play no part: the mask decides every pixel's alpha.
    uint32 paletteWords[256];
    BMP::opaque_palette(reinterpret_cast<const rgba32_color*>(palette.Value()), paletteCount,
        paletteWords);
    return convert_data_to_bits(entry.Value(), bitmapHeader.Value(),
        paletteCount > 0 ? paletteWords : NULL, source, inPlace, appender, target);
}

} // namespace ICO
