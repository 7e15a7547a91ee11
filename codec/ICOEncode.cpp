// Encoding of a translator bitmap as a one-image icon: the depth is chosen from the colour
// space, the colour count and the alpha channel; every depth carries the AND mask.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ICO.h"
#include "ICOColor.h"
#include "ICOPrivate.h"

namespace ICO {

namespace {

const int32 kMaxPaletteEntries = 256;

bool is_valid_size(int32 size)
{
    return size == 16 || size == 32 || size == 48;
}

// ceil(high - low) + 1, or 0 (which no caller accepts) when that is no int32.
int32 edge_length(float low, float high)
{
    // Bounds are inclusive, so 0 to 47 gives 48. The test is written negated so that NaN fails it
    // too, since converting NaN or an out-of-range float to int32 is undefined. The largest float
    // below 2147483648 is 2147483520, so adding 1 cannot overflow.
    float span = ceilf(high - low);
    if (!(span > -2147483648.0f && span < 2147483648.0f))
        return 0;
    return (int32)span + 1;
}

int32 bitmap_width(const TranslatorBitmap& header)
{
    return edge_length(header.bounds.left, header.bounds.right);
}

int32 bitmap_height(const TranslatorBitmap& header)
{
    return edge_length(header.bounds.top, header.bounds.bottom);
}

uint8 get_alpha_value(color_space space, uint32 color)
{
    return space == B_RGBA32 ? (uint8)(color >> 24) : 0;
}

const uint8* source_row(const TranslatorBitmap& header, const uint8* pixels, int32 y)
{
    // The product is taken in 64 bits, because y * rowBytes can exceed 32 bits when the header
    // gives very long rows.
    return pixels + (uint64)y * header.rowBytes;
}

bool has_true_alpha_channel(color_space space, const uint8* pixels, int32 width, int32 height,
    int32 bytesPerRow)
{
    if (space != B_RGBA32)
        return false;
    for (int32 y = 0; y < height; y++) {
        const uint8* row = pixels + (uint64)y * (uint32)bytesPerRow;
        for (int32 x = 0; x < width; x++) {
            uint8 alpha = get_alpha_value(space, load_color(row + 4 * x));
            // Alpha values of 0 and 255 alone can be expressed by the AND mask, so they do not
            // force a 32-bit icon. One pixel with, say, 128 does.
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

// Alpha is left out of the comparison, so a transparent and an opaque pixel of the same colour
// share one palette entry; the mask keeps them apart.
int32 find_rgba32_color(const rgba32_color* palette, int32 count, const rgba32_color& color)
{
    for (int32 index = 0; index < count; index++) {
        if (palette[index].red == color.red && palette[index].green == color.green
            && palette[index].blue == color.blue)
            return index;
    }
    return -1;
}

// Collects the distinct colours in the order they are met, top row first, and returns their count,
// or -1 as soon as a 257th turns up. The palette must have room for kMaxPaletteEntries.
int32 fill_palette(const TranslatorBitmap& header, const uint8* pixels, rgba32_color* palette)
{
    int32 width = bitmap_width(header);
    int32 height = bitmap_height(header);
    int32 count = 0;
    for (int32 y = 0; y < height; y++) {
        const uint8* row = source_row(header, pixels, y);
        for (int32 x = 0; x < width; x++) {
            rgba32_color color = to_rgba32(source_color_value(header.colorSpace, row, x));
            if (find_rgba32_color(palette, count, color) >= 0)
                continue;
            if (count == kMaxPaletteEntries)
                return -1;
            // The fourth byte of a palette entry is written to the icon as zero, whatever alpha
            // the first pixel of that colour had.
            color.alpha = 0;
            palette[count++] = color;
        }
    }
    return count;
}

// The standard 16-bit icon pixel: bit 15 clear, then five bits each of red, green, blue.
uint16 rgba32_color_to_16_bit_color(const rgba32_color& color)
{
    // Keeps the top five bits of each channel: red 255, green 128, blue 8 become 31, 16 and 1,
    // which pack to 0x7E01.
    return (uint16)((color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3);
}

// The depth to write, starting from the colour space's own; fills the palette for it.
int32 choose_depth(const TranslatorBitmap& header, const uint8* pixels, int32 width,
    int32 height, rgba32_color* palette)
{
    int32 depth = starting_depth(header.colorSpace);
    if (depth <= 8) {
        fill_fixed_palette(header.colorSpace, palette);
        return depth;
    }
    // Tested before colours are counted, because a picture with few colours but partial alpha
    // would otherwise get a palette and lose its alpha.
    if (header.colorSpace == B_RGBA32
        && has_true_alpha_channel(header.colorSpace, pixels, width, height,
            (int32)header.rowBytes))
        return 32;
    // The palette is written at the full size of its depth, so unused entries must be zero: five
    // colours at depth 4 leave eleven of the 16 entries blank.
    memset(palette, 0, sizeof(rgba32_color) * kMaxPaletteEntries);
    int32 count = fill_palette(header, pixels, palette);
    if (count < 0)
        return depth;
    // 17 to 256 colours take 8 bits, 3 to 16 take 4, and one or two take 1.
    if (count > 16)
        return 8;
    return count <= 2 ? 1 : 4;
}

// A write of exactly size bytes; a short one is an I/O error.
status_t write_all(BPositionIO& target, const void* data, size_t size)
{
    ssize_t written = target.Write(data, size);
    if (written < 0)
        return (status_t)written;
    return written == (ssize_t)size ? B_OK : B_IO_ERROR;
}

template<typename Record>
status_t write_record(BPositionIO& target, Record& record)
{
    // The record is swapped in place for writing and swapped back even when the write fails,
    // because the caller goes on using entry and bitmapHeader in host order.
    record.SwapFromHost();
    status_t status = write_all(target, &record, sizeof(record));
    record.SwapToHost();
    return status;
}

void fill_records(int32 width, int32 height, int32 depth, ico_dir_entry& entry,
    ico_bitmap_header& bitmapHeader)
{
    uint32 paletteCount = palette_entry_count((uint16)depth);
    uint32 rowBytes = xor_row_bytes((uint16)depth, (uint8)width) + mask_row_bytes((uint8)width);

    memset(&entry, 0, sizeof(entry));
    entry.width = (uint8)width;
    entry.height = (uint8)height;
    // A 256-colour palette does not fit this byte and wraps to 0, which the icon format reads as
    // 256. colors_used below holds the full count.
    entry.color_count = (uint8)paletteCount;
    entry.planes = 1;
    entry.bits_per_pixel = (uint16)depth;
    // For 48 x 48 at 32 bits there is no palette, a colour row takes 192 bytes and a mask row 8
    // (6, padded to a multiple of four), so the size is 40 + 200 * 48 = 9640.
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

// The palette index of a source pixel at a palette depth.
uint32 palette_index(color_space space, const uint8* row, int32 x, const rgba32_color* palette,
    int32 depth)
{
    if (has_fixed_palette(space))
        return source_palette_index(space, row, x);
    rgba32_color color = to_rgba32(source_color_value(space, row, x));
    int32 index = find_rgba32_color(palette, (int32)palette_entry_count((uint16)depth), color);
    return index < 0 ? 0 : (uint32)index;
}

// Pixels below 8 bits are ORed into place, so out must be zeroed by the caller. The leftmost pixel
// takes the highest bits: at depth 4, x = 5 lands in the low half of byte 2; at depth 1, x = 10 is
// bit 5 of byte 1.
void fill_xor_row(color_space space, const uint8* row, int32 width, int32 depth,
    const rgba32_color* palette, uint8* out)
{
    for (int32 x = 0; x < width; x++) {
        if (depth <= 8) {
            uint32 index = palette_index(space, row, x, palette, depth);
            if (depth == 1)
                out[x / 8] |= (uint8)((index != 0 ? 1 : 0) << (7 - x % 8));
            else if (depth == 4)
                out[x / 2] |= (uint8)((index & 0xF) << (x % 2 == 0 ? 4 : 0));
            else
                out[x] = (uint8)index;
            continue;
        }
        uint32 color = source_color_value(space, row, x);
        if (depth == 16) {
            uint16 word = rgba32_color_to_16_bit_color(to_rgba32(color));
            out[2 * x] = (uint8)word;
            out[2 * x + 1] = (uint8)(word >> 8);
        } else if (depth == 24) {
            // Stored as blue, green, red, the little-endian order of the low three bytes of the
            // colour value.
            out[3 * x] = (uint8)color;
            out[3 * x + 1] = (uint8)(color >> 8);
            out[3 * x + 2] = (uint8)(color >> 16);
        } else {
            store_color(out + 4 * x, color);
        }
    }
}

// Since palette lookups ignore alpha, the mask built from this test is what preserves transparency
// at depths with a palette.
bool is_transparent(uint32 color)
{
    return color == kMagicTransparentColor || (color >> 24) == 0;
}

void fill_mask_row(color_space space, const uint8* row, int32 width, uint8* out)
{
    for (int32 x = 0; x < width; x++) {
        // A set bit means transparent. Bits run from the highest down, so x = 10 sets 0x20 in byte
        // 1, and out has to start zeroed here too.
        if (is_transparent(source_color_value(space, row, x)))
            out[x / 8] |= (uint8)(1 << (7 - x % 8));
    }
}

status_t convert_bits_to_data(const TranslatorBitmap& header, const uint8* pixels,
    const ico_dir_entry& entry, const ico_bitmap_header& bitmapHeader,
    const rgba32_color* palette, BPositionIO& target)
{
    int32 depth = bitmapHeader.bits_per_pixel;
    int32 width = entry.width;
    int32 height = entry.height;
    uint32 xorBytes = xor_row_bytes((uint16)depth, entry.width);
    uint32 maskBytes = mask_row_bytes(entry.width);
    // One buffer of each kind serves all rows, so each is cleared again before every row; both
    // fill functions only set bits at some depths, and padding bytes must not carry old data.
    HeapBuffer xorRow = allocate_buffer(xorBytes, false);
    HeapBuffer maskRow = allocate_buffer(maskBytes, false);
    if (!xorRow || !maskRow)
        return B_NO_MEMORY;

    // Both kinds of rows are stored bottom row first.
    for (int32 y = height - 1; y >= 0; y--) {
        memset(xorRow.get(), 0, xorBytes);
        fill_xor_row(header.colorSpace, source_row(header, pixels, y), width, depth, palette,
            xorRow.get());
        status_t status = write_all(target, xorRow.get(), xorBytes);
        if (status != B_OK)
            return status;
    }
    for (int32 y = height - 1; y >= 0; y--) {
        memset(maskRow.get(), 0, maskBytes);
        fill_mask_row(header.colorSpace, source_row(header, pixels, y), width, maskRow.get());
        status_t status = write_all(target, maskRow.get(), maskBytes);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// B_OK when the header describes an image the encoder can write.
status_t check_source(const TranslatorBitmap& header, int32 width, int32 height)
{
    // Width and height are checked separately, so 16 x 48 is accepted. This is also where the 0
    // that edge_length returns for unusable bounds is turned away.
    if (!is_valid_size(width) || !is_valid_size(height))
        return B_BAD_VALUE;
    if (starting_depth(header.colorSpace) == 0) {
        fprintf(stderr, "unsupported color space.\n");
        return B_BAD_VALUE;
    }
    // Rows shorter than the width needs are refused, because the row functions read width pixels
    // from each row without checking again. Longer, padded rows are fine.
    if (header.rowBytes < source_row_bytes(header.colorSpace, width))
        return B_BAD_VALUE;
    return B_OK;
}

// The height x rowBytes bytes of pixel data in one read. The buffer starts zeroed, so bytes
// the source does not deliver count as zero, and pages never written cost no memory.
status_t read_pixels(BPositionIO& source, const TranslatorBitmap& header, int32 height,
    HeapBuffer& pixels)
{
    uint64 size;
    // The row length comes from the input header, so a product that does not fit 64 bits is
    // reported as lack of memory before anything is allocated.
    if (!checked_product((uint64)height, header.rowBytes, size))
        return B_NO_MEMORY;
    pixels = allocate_buffer(size, true);
    if (!pixels)
        return B_NO_MEMORY;
    ssize_t bytesRead = source.Read(pixels.get(), (size_t)size);
    return bytesRead < 0 ? (status_t)bytesRead : B_OK;
}

} // namespace

// The header is checked before any pixels are read, and nothing is written until they are read and
// the depth is chosen, so a rejected bitmap leaves the target untouched. A write error later on
// leaves a partial icon behind.
status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header, BPositionIO& target)
{
    int32 width = bitmap_width(header);
    int32 height = bitmap_height(header);
    status_t status = check_source(header, width, height);
    if (status != B_OK)
        return status;

    HeapBuffer pixels;
    status = read_pixels(source, header, height, pixels);
    if (status != B_OK)
        return status;

    rgba32_color palette[kMaxPaletteEntries];
    int32 depth = choose_depth(header, pixels.get(), width, height, palette);

    ico_header iconHeader = {0, 1, 1};
    ico_dir_entry entry;
    ico_bitmap_header bitmapHeader;
    // The directory entry states the size of all the data that follows, so both records are
    // completed before the first write. The target is then written strictly front to back, without
    // seeking.
    fill_records(width, height, depth, entry, bitmapHeader);
    if ((status = write_record(target, iconHeader)) != B_OK
        || (status = write_record(target, entry)) != B_OK
        || (status = write_record(target, bitmapHeader)) != B_OK)
        return status;

    uint32 paletteCount = palette_entry_count((uint16)depth);
    if (paletteCount > 0) {
        status = write_all(target, palette, sizeof(rgba32_color) * paletteCount);
        if (status != B_OK)
            return status;
    }
    // Depths above 8 have no palette, and fill_xor_row does not touch the pointer there, so NULL
    // is acceptable.
    return convert_bits_to_data(header, pixels.get(), entry, bitmapHeader,
        paletteCount > 0 ? palette : NULL, target);
}

} // namespace ICO
