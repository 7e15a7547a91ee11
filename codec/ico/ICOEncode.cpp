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
const uint64 kFirstReadBytes = 64 * 1024;

bool is_valid_size(int32 size)
{
    return size == 16 || size == 32 || size == 48;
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

uint32 color_value(const SourcePixels& pixels, int32 x, int32 y)
{
    return source_color_value(pixels.space, source_pixel(pixels, x, y));
}

bool has_true_alpha_channel(const SourcePixels& pixels, int32 width, int32 height)
{
    if (pixels.space != B_RGBA32)
        return false;
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            uint8 alpha = get_alpha_value(pixels.space, source_pixel(pixels, x, y));
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

int32 find_rgba32_color(const rgba32_color* palette, int32 count, const rgba32_color& color)
{
    for (int32 index = 0; index < count; index++) {
        if (palette[index].red == color.red && palette[index].green == color.green &&
            palette[index].blue == color.blue)
            return index;
    }
    return -1;
}

int32 fill_palette(const TranslatorBitmap& header, const SourcePixels& pixels,
    rgba32_color* palette)
{
    int32 width = bitmap_width(header);
    int32 height = bitmap_height(header);
    int32 count = 0;
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            rgba32_color color = to_rgba32(color_value(pixels, x, y));
            if (find_rgba32_color(palette, count, color) >= 0)
                continue;
            if (count == kMaxPaletteEntries)
                return -1;
            color.alpha = 0;
            palette[count++] = color;
        }
    }
    return count;
}

// The standard 16-bit icon pixel: bit 15 clear, then five bits each of red, green, blue.
uint16 rgba32_color_to_16_bit_color(const rgba32_color& color)
{
    return (uint16)((color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3);
}

// The depth to write, starting from the colour space's own; fills the palette for it.
int32 choose_depth(const TranslatorBitmap& header, const SourcePixels& pixels, int32 width,
    int32 height, rgba32_color* palette)
{
    int32 depth = starting_depth(header.colorSpace);
    if (depth <= 8) {
        fill_fixed_palette(header.colorSpace, palette);
        return depth;
    }
    if (header.colorSpace == B_RGBA32 && has_true_alpha_channel(pixels, width, height))
        return 32;
    memset(palette, 0, sizeof(rgba32_color) * kMaxPaletteEntries);
    int32 count = fill_palette(header, pixels, palette);
    if (count < 0)
        return depth;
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

// The palette index of a source pixel at a palette depth; a pixel of a fixed palette is its
// own index.
uint32 palette_index(const SourcePixels& pixels, int32 x, int32 y, const rgba32_color* palette,
    int32 depth)
{
    uint32 pixel = source_pixel(pixels, x, y);
    if (has_fixed_palette(pixels.space))
        return pixel;
    rgba32_color color = to_rgba32(source_color_value(pixels.space, pixel));
    int32 index = find_rgba32_color(palette, (int32)palette_entry_count((uint16)depth), color);
    return index < 0 ? 0 : (uint32)index;
}

void fill_xor_row(const SourcePixels& pixels, int32 y, int32 width, int32 depth,
    const rgba32_color* palette, uint8* out)
{
    for (int32 x = 0; x < width; x++) {
        if (depth <= 8) {
            uint32 index = palette_index(pixels, x, y, palette, depth);
            if (depth == 1)
                out[x / 8] |= (uint8)((index != 0 ? 1 : 0) << (7 - x % 8));
            else if (depth == 4)
                out[x / 2] |= (uint8)((index & 0xF) << (x % 2 == 0 ? 4 : 0));
            else
                out[x] = (uint8)index;
            continue;
        }
        uint32 color = color_value(pixels, x, y);
        if (depth == 16) {
            uint16 word = rgba32_color_to_16_bit_color(to_rgba32(color));
            out[2 * x] = (uint8)word;
            out[2 * x + 1] = (uint8)(word >> 8);
        } else if (depth == 24) {
            out[3 * x] = (uint8)color;
            out[3 * x + 1] = (uint8)(color >> 8);
            out[3 * x + 2] = (uint8)(color >> 16);
        } else {
            store_color(out + 4 * x, color);
        }
    }
}

bool is_transparent(uint32 color)
{
    return color == kMagicTransparentColor || (color >> 24) == 0;
}

void fill_mask_row(const SourcePixels& pixels, int32 y, int32 width, uint8* out)
{
    for (int32 x = 0; x < width; x++) {
        if (is_transparent(color_value(pixels, x, y)))
            out[x / 8] |= (uint8)(1 << (7 - x % 8));
    }
}

status_t convert_bits_to_data(const SourcePixels& pixels, const ico_dir_entry& entry,
    const ico_bitmap_header& bitmapHeader, const rgba32_color* palette, BPositionIO& target)
{
    int32 depth = bitmapHeader.bits_per_pixel;
    int32 width = entry.width;
    int32 height = entry.height;
    uint32 xorBytes = xor_row_bytes((uint16)depth, entry.width);
    uint32 maskBytes = mask_row_bytes(entry.width);
    HeapBuffer xorRow = allocate_buffer(xorBytes);
    HeapBuffer maskRow = allocate_buffer(maskBytes);
    if (!xorRow || !maskRow)
        return B_NO_MEMORY;

    // Both kinds of rows are stored bottom row first.
    for (int32 y = height - 1; y >= 0; y--) {
        memset(xorRow.get(), 0, xorBytes);
        fill_xor_row(pixels, y, width, depth, palette, xorRow.get());
        status_t status = write_all(target, xorRow.get(), xorBytes);
        if (status != B_OK)
            return status;
    }
    for (int32 y = height - 1; y >= 0; y--) {
        memset(maskRow.get(), 0, maskBytes);
        fill_mask_row(pixels, y, width, maskRow.get());
        status_t status = write_all(target, maskRow.get(), maskBytes);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// B_OK when the header describes an image the encoder can write.
status_t check_source(const TranslatorBitmap& header, int32 width, int32 height)
{
    if (!is_valid_size(width) || !is_valid_size(height))
        return B_BAD_VALUE;
    if (starting_depth(header.colorSpace) == 0) {
        fprintf(stderr, "unsupported color space.\n");
        return B_BAD_VALUE;
    }
    if (header.rowBytes < source_row_bytes(header.colorSpace, width))
        return B_BAD_VALUE;
    return B_OK;
}

// Reads the height x rowBytes bytes of pixel data: in one read when they fit in
// kFirstReadBytes, which every bitmap with rows of up to 1 KiB does, and otherwise in reads
// whose buffer grows only while the source keeps filling it, so that data a header declares
// but the stream lacks costs no memory. A read that delivers fewer bytes than asked ends the
// data; the bytes that never arrived count as zero.
status_t read_pixels(BPositionIO& source, const TranslatorBitmap& header, int32 height,
    HeapBuffer& buffer, SourcePixels& pixels)
{
    uint64 wanted;
    if (!checked_product((uint64)height, header.rowBytes, wanted))
        return B_NO_MEMORY;
    uint64 capacity = wanted < kFirstReadBytes ? wanted : kFirstReadBytes;
    buffer = allocate_buffer(capacity);
    if (!buffer)
        return B_NO_MEMORY;
    uint64 length = 0;
    for (;;) {
        ssize_t bytesRead = source.Read(buffer.get() + length, (size_t)(capacity - length));
        if (bytesRead < 0)
            return (status_t)bytesRead;
        length += (uint64)bytesRead;
        if (length < capacity || capacity == wanted)
            break;
        capacity = wanted - capacity < capacity ? wanted : 2 * capacity;
        if (!resize_buffer(buffer, capacity))
            return B_NO_MEMORY;
    }
    pixels.data = buffer.get();
    pixels.length = length;
    pixels.rowBytes = header.rowBytes;
    pixels.space = header.colorSpace;
    return B_OK;
}

} // namespace

status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header, BPositionIO& target)
{
    int32 width = bitmap_width(header);
    int32 height = bitmap_height(header);
    status_t status = check_source(header, width, height);
    if (status != B_OK)
        return status;

    HeapBuffer buffer;
    SourcePixels pixels;
    status = read_pixels(source, header, height, buffer, pixels);
    if (status != B_OK)
        return status;

    rgba32_color palette[kMaxPaletteEntries];
    int32 depth = choose_depth(header, pixels, width, height, palette);

    ico_header iconHeader = {0, 1, 1};
    ico_dir_entry entry;
    ico_bitmap_header bitmapHeader;
    fill_records(width, height, depth, entry, bitmapHeader);
    if ((status = write_record(target, iconHeader)) != B_OK ||
        (status = write_record(target, entry)) != B_OK ||
        (status = write_record(target, bitmapHeader)) != B_OK)
        return status;

    uint32 paletteCount = palette_entry_count((uint16)depth);
    if (paletteCount > 0) {
        status = write_all(target, palette, sizeof(rgba32_color) * paletteCount);
        if (status != B_OK)
            return status;
    }
    return convert_bits_to_data(pixels, entry, bitmapHeader,
        paletteCount > 0 ? palette : NULL, target);
}

} // namespace ICO
