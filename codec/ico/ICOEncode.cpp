// Encoding of a translator bitmap as a one-image icon: the depth is chosen from the colour
// space, the colour count and the alpha channel; every depth carries the AND mask.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "BMPWriting.h"
#include "BitmapStream.h"
#include "CodecBuffers.h"
#include "CodecStreams.h"
#include "ColorSpaces.h"
#include "ICO.h"

namespace ICO {

namespace {

using BMP::ColorTable;
using Codec::allocate_buffer;
using Codec::BitmapPixels;
using Codec::checked_product;
using Codec::Failure;
using Codec::HeapBuffer;
using Codec::Result;

const int32 kMaxPaletteEntries = 256;
const uint64 kFirstReadBytes = 64 * 1024;
// The largest side is_valid_size accepts: rows and index maps of that size live on the stack.
const int32 kMaxSide = 48;
// What fill_palette answers for a B_RGBA32 image with partial alpha.
const int32 kPartialAlpha = -2;
// The mask row bytes of the widest image.
const int32 kMaxMaskRowBytes = 8;

// What the encoder works out from the pixels on its way to writing them: each pixel's
// palette index when it counted colours, and every mask row whose colours it has had in
// hand, so that no row is read twice for its mask.
struct PixelWork {
    uint32 colors[kMaxSide * kMaxSide]; // the colour words where the source's are not
    // The palette indices as 8-bit XOR rows, bottom row first, where the icon stores them.
    uint8* indexRows = NULL;
    uint8 mask[kMaxSide][kMaxMaskRowBytes];
    uint64 maskKnown = 0; // bit y: mask row y is worked out

    void KeepMask(int32 y, const uint32* colors, int32 width)
    {
        BMP::pack_mask(colors, width, mask[y], BMP::mask_row_bytes((uint32)width));
        maskKnown |= (uint64)1 << y;
    }
    bool KnowsMask(int32 y) const { return (maskKnown >> y & 1) != 0; }
};

bool is_valid_size(int32 size)
{
    return size == 16 || size == 32 || size == 48;
}

int32 bitmap_width(const TranslatorBitmap& header)
{
    return Codec::edge_length(header.bounds.left, header.bounds.right);
}

int32 bitmap_height(const TranslatorBitmap& header)
{
    return Codec::edge_length(header.bounds.top, header.bounds.bottom);
}

// The colour words of the whole image, rows end to end, as little-endian bytes: a B_RGBA32
// image that arrived in full with rows of no padding as it lies, any other made in colors.
const uint8* image_words(const BitmapPixels& pixels, int32 width, int32 height, uint32* colors)
{
    if (pixels.space == B_RGBA32 && pixels.rowBytes == 4 * (uint32)width &&
        pixels.length == (uint64)pixels.rowBytes * (uint32)height)
        return pixels.data;
    for (int32 y = 0; y < height; y++)
        (void)Codec::bitmap_row_colors(pixels, y, width, colors + (size_t)y * width);
    return reinterpret_cast<const uint8*>(colors);
}

// The colour table of the calling thread, kept from image to image so that starting one
// clears no slots (null when the heap refuses it): for a 48 x 48 image, clearing them cost
// a twentieth of the encoding.
ColorTable* kept_table(int32 pixels)
{
    thread_local std::unique_ptr<ColorTable> kept;
    if (!kept) {
        kept.reset(new (std::nothrow) ColorTable(pixels));
        return kept.get();
    }
    kept->Restart(pixels);
    return kept.get();
}

// The colours of the image in table, which is empty: their number, or -1 above 256.
int32 count_colors(ColorTable& table, const uint8* words, int32 width, int32 height,
    rgba32_color* palette, PixelWork& work)
{
    if (!table.AddRows(words, width, height, work.indexRows + (size_t)(height - 1) * width,
            -(ptrdiff_t)width))
        return -1;
    table.CopyPalette(palette);
    return table.Count();
}

// Counts the colours of a B_RGB16, B_RGB32 or B_RGBA32 image in order of first appearance,
// filling palette (alpha 0, the rest zero), each pixel's index and every mask row: the
// number of colours, or -1 above 256. A B_RGBA32 image with partial alpha (which the
// encoder writes at 32 bits, whatever its colours) gives kPartialAlpha before any colour is
// counted.
[[nodiscard]] int32 fill_palette(const BitmapPixels& pixels, int32 width, int32 height,
    rgba32_color* palette, PixelWork& work)
{
    const uint8* words = image_words(pixels, width, height, work.colors);
    int32 count = width * height;
    if (pixels.space == B_RGBA32 && BMP::has_partial_alpha_words(words, count))
        return kPartialAlpha;
    BMP::pack_mask_image(words, width, height, work.mask[0], sizeof(work.mask[0]),
        BMP::mask_row_bytes((uint32)width));
    work.maskKnown = ~(uint64)0;
    ColorTable* table = kept_table(count);
    if (table != NULL)
        return count_colors(*table, words, width, height, palette, work);
    ColorTable own(count);
    return count_colors(own, words, width, height, palette, work);
}

// The depth to write, starting from the colour space's own; fills the palette for it and,
// when it counted colours, each pixel's palette index.
[[nodiscard]] int32 choose_depth(const TranslatorBitmap& header, const BitmapPixels& pixels,
    int32 width, int32 height, rgba32_color* palette, PixelWork& work)
{
    int32 depth = BMP::starting_depth(header.colorSpace);
    if (depth <= 8) {
        BMP::fill_fixed_palette(header.colorSpace, palette);
        return depth;
    }
    int32 count = fill_palette(pixels, width, height, palette, work);
    if (count == kPartialAlpha)
        return 32;
    if (count < 0)
        return depth;
    if (count > 16)
        return 8;
    return count <= 2 ? 1 : 4;
}

// What this codec answers for a target that takes part of a write while encoding.
const status_t kShortWrite = B_IO_ERROR;

// The largest icon: 48 x 48 at 32 bits, behind the records, with its mask rows.
const size_t kRecordBytes = sizeof(ico_header) + sizeof(ico_dir_entry) + sizeof(ico_bitmap_header);
const size_t kMaxIconBytes =
    kRecordBytes + 4 * kMaxSide * kMaxSide + (size_t)kMaxMaskRowBytes * kMaxSide;

// The whole icon as it is written, in one piece. The records take 62 bytes, so the icon
// starts 2 bytes into storage of words and its palette and rows start on word boundaries: a
// row of colour words can be made where it is stored.
class IconBytes {
public:
    uint8* Start() { return reinterpret_cast<uint8*>(words) + 2; }
    // The word at a byte offset of the icon that lies on a word boundary.
    uint32* WordAt(size_t offset) { return words + (2 + offset) / 4; }

private:
    uint32 words[(2 + kMaxIconBytes + 3) / 4];
};
static_assert((2 + kRecordBytes) % 4 == 0, "the palette and the rows start on a word");
static_assert(kRecordBytes + 4 * kMaxPaletteEntries + kMaxSide * kMaxSide <= kMaxIconBytes,
    "the 8-bit rows of the widest image fit");

template<typename Record>
uint8* put_record(uint8* out, Record record)
{
    record.SwapFromHost();
    memcpy(out, &record, sizeof(record));
    return out + sizeof(record);
}

void fill_records(int32 width, int32 height, int32 depth, ico_dir_entry& entry,
    ico_bitmap_header& bitmapHeader)
{
    uint32 paletteCount = BMP::palette_entry_count((uint16)depth);
    uint32 rowBytes =
        BMP::xor_row_bytes((uint16)depth, (uint8)width) + BMP::mask_row_bytes((uint8)width);

    memset(&entry, 0, sizeof(entry));
    entry.width = (uint8)width;
    entry.height = (uint8)height;
    entry.color_count = (uint8)paletteCount;
    entry.planes = 1;
    entry.bits_per_pixel = (uint16)depth;
    entry.data_size = sizeof(ico_bitmap_header) + 4 * paletteCount + rowBytes * (uint32)height;
    entry.data_offset = sizeof(ico_header) + sizeof(ico_dir_entry);

    memset(&bitmapHeader, 0, sizeof(bitmapHeader));
    bitmapHeader.header_size = sizeof(ico_bitmap_header);
    bitmapHeader.width = width;
    // Colour rows plus mask rows, at every depth.
    bitmapHeader.height = 2 * height;
    bitmapHeader.planes = 1;
    bitmapHeader.bits_per_pixel = (uint16)depth;
    bitmapHeader.colors_used = paletteCount;
}

// The XOR rows at a palette depth, bottom row first, from rowBytes apart at out. Counted
// colours' indices lie where the 8-bit rows are stored already (a side of 16, 32 or 48 needs
// no padding there): at 8 bits they are the rows, and at 1 and 4 bits each row is packed to
// a place before its own.
void put_index_rows(const BitmapPixels& pixels, int32 width, int32 height, int32 depth,
    const PixelWork& work, uint8* out, size_t rowBytes)
{
    if (!BMP::has_fixed_palette(pixels.space)) {
        if (depth == 8)
            return;
        const uint8* indices = work.indexRows;
        for (int32 row = 0; row < height; row++, out += rowBytes, indices += width)
            BMP::pack_indices(indices, width, depth, out, rowBytes);
        return;
    }
    uint8 scratch[kMaxSide];
    for (int32 y = height - 1; y >= 0; y--, out += rowBytes) {
        Codec::bitmap_row_values(pixels, y, width, scratch);
        BMP::pack_indices(scratch, width, depth, out, rowBytes);
    }
}

// The XOR rows at 16, 24 or 32 bits, bottom row first. At 32 bits a row's colour words are
// made where the row is stored (words); else they pass through a row of them and are packed
// at out.
void put_color_rows(const BitmapPixels& pixels, int32 width, int32 height, int32 depth,
    PixelWork& work, uint8* out, uint32* words, size_t rowBytes)
{
    uint32 row[kMaxSide];
    for (int32 y = height - 1; y >= 0; y--, out += rowBytes, words += rowBytes / 4) {
        uint32* colors = depth == 32 ? words : row;
        // Partial alpha has been judged already.
        (void)Codec::bitmap_row_colors(pixels, y, width, colors);
        if (depth != 32)
            BMP::pack_colors(colors, width, depth, out, rowBytes);
        if (!work.KnowsMask(y))
            work.KeepMask(y, colors, width);
    }
}

// The mask rows, bottom row first, from what the earlier passes worked out where they did.
void put_mask_rows(const BitmapPixels& pixels, int32 width, int32 height, PixelWork& work,
    uint8* out, size_t rowBytes)
{
    for (int32 y = height - 1; y >= 0; y--, out += rowBytes) {
        if (!work.KnowsMask(y)) {
            uint32 colors[kMaxSide];
            (void)Codec::bitmap_row_colors(pixels, y, width, colors);
            work.KeepMask(y, colors, width);
        }
        // Mask rows of 4 or 8 bytes, copied whole rather than by a call.
        if (rowBytes == 4)
            memcpy(out, work.mask[y], 4);
        else
            memcpy(out, work.mask[y], kMaxMaskRowBytes);
    }
}

// Lays the whole icon out around the palette, which is in place already: header,
// directory entry, bitmap header, XOR rows and mask rows, both bottom row first. Answers
// its size.
size_t put_icon(const BitmapPixels& pixels, int32 width, int32 height, int32 depth, PixelWork& work,
    IconBytes& icon)
{
    uint8* out = icon.Start();
    ico_header iconHeader = {0, kIconFile, 1};
    ico_dir_entry entry;
    ico_bitmap_header bitmapHeader;
    fill_records(width, height, depth, entry, bitmapHeader);
    uint8* at = put_record(out, iconHeader);
    at = put_record(at, entry);
    at = put_record(at, bitmapHeader);

    at += sizeof(rgba32_color) * BMP::palette_entry_count((uint16)depth);

    size_t xorBytes = BMP::xor_row_bytes((uint16)depth, (uint32)width);
    if (depth <= 8)
        put_index_rows(pixels, width, height, depth, work, at, xorBytes);
    else
        put_color_rows(pixels, width, height, depth, work, at, icon.WordAt((size_t)(at - out)),
            xorBytes);
    at += xorBytes * (size_t)height;

    size_t maskBytes = BMP::mask_row_bytes((uint32)width);
    put_mask_rows(pixels, width, height, work, at, maskBytes);
    return (size_t)(at - out) + maskBytes * (size_t)height;
}

// Success when the header describes an image the encoder can write.
[[nodiscard]] Result<> check_source(const TranslatorBitmap& header, int32 width, int32 height)
{
    if (!is_valid_size(width) || !is_valid_size(height))
        return Failure(B_BAD_VALUE,
            "icons are 16, 32 or 48 pixels a side, this bitmap is %ld x %ld", (long)width,
            (long)height);
    if (BMP::starting_depth(header.colorSpace) == 0) {
        fprintf(stderr, "unsupported color space.\n");
        return Failure(B_BAD_VALUE, "icons are not made from bitmaps of colour space 0x%lx",
            (unsigned long)header.colorSpace);
    }
    if (header.rowBytes < Codec::row_bytes(header.colorSpace, (uint64)width))
        return Failure(B_BAD_VALUE, "the bitmap's rows of %lu bytes cannot hold %ld pixels",
            (unsigned long)header.rowBytes, (long)width);
    return Result<>();
}

// Reads the height x rowBytes bytes of pixel data: in one read when they fit in
// kFirstReadBytes, which every bitmap with rows of up to 1 KiB does, and otherwise in reads
// whose buffer grows only while the source keeps filling it, so that data a header declares
// but the stream lacks costs no memory. A read that delivers fewer bytes than asked ends the
// data; the bytes that never arrived count as zero.
[[nodiscard]] Result<> read_pixels(BPositionIO& source, const TranslatorBitmap& header,
    int32 height, HeapBuffer& buffer, BitmapPixels& pixels)
{
    uint64 wanted;
    if (!checked_product((uint64)height, header.rowBytes, wanted))
        return Failure(B_NO_MEMORY);
    pixels.rowBytes = header.rowBytes;
    pixels.space = header.colorSpace;
    // A memory stream's bytes are taken where they lie, as one Read would give them: the
    // icon is laid out apart and written only once the pixels have been used.
    Codec::InPlaceReader reader(source);
    if (reader.IsInPlace() && wanted <= SIZE_MAX) {
        size_t got;
        pixels.data = reader.Take((size_t)wanted, got);
        pixels.length = got;
        return Result<>();
    }
    uint64 capacity = wanted < kFirstReadBytes ? wanted : kFirstReadBytes;
    buffer = allocate_buffer(capacity);
    if (!buffer)
        return Failure(B_NO_MEMORY);
    uint64 length = 0;
    for (;;) {
        ssize_t bytesRead = source.Read(buffer.get() + length, (size_t)(capacity - length));
        if (bytesRead < 0)
            return Failure((status_t)bytesRead);
        length += (uint64)bytesRead;
        if (length < capacity || capacity == wanted)
            break;
        capacity = wanted - capacity < capacity ? wanted : 2 * capacity;
        if (!Codec::resize_buffer(buffer, capacity))
            return Failure(B_NO_MEMORY);
    }
    pixels.data = buffer.get();
    pixels.length = length;
    return Result<>();
}

} // namespace

status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header, BPositionIO& target)
{
    return encode_icon(source, header, target).Status();
}

Result<> encode_icon(BPositionIO& source, const TranslatorBitmap& header, BPositionIO& target,
    uint64* missingBytes)
{
    int32 width = bitmap_width(header);
    int32 height = bitmap_height(header);
    CODEC_TRY(check_source(header, width, height));

    HeapBuffer buffer;
    BitmapPixels pixels;
    CODEC_TRY(read_pixels(source, header, height, buffer, pixels));
    if (missingBytes != NULL)
        *missingBytes = (uint64)height * header.rowBytes - pixels.length;

    // The palette (all 256 entries, of which the depth keeps the first) where the icon holds
    // it, before any row is made behind it.
    IconBytes icon;
    rgba32_color* palette = reinterpret_cast<rgba32_color*>(icon.Start() + kRecordBytes);
    PixelWork work;
    work.indexRows = icon.Start() + kRecordBytes + sizeof(rgba32_color) * kMaxPaletteEntries;
    int32 depth = choose_depth(header, pixels, width, height, palette, work);

    size_t size = put_icon(pixels, width, height, depth, work, icon);
    return Codec::write_all(target, icon.Start(), size, kShortWrite, "the icon");
}

} // namespace ICO
