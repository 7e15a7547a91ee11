/*
 * Turns described bitmaps into the bytes of an icon or cursor file. A bitmap is written out as
 * header, palette, colour rows and mask rows, then wrapped in an entry with its directory fields;
 * the entries are joined behind a file header and a directory whose offsets come from the data
 * sizes. The layout figures are worked out by separate arithmetic, so they have to change along
 * with the writer.
 */
#include "IconBuilder.h"

namespace test {

namespace {

bool is_bit_fields(const IconBitmap& bitmap)
{
    return bitmap.compression == 3 || bitmap.compression == 6;
}

// A pixel beyond the end of transparent counts as opaque, so a short or empty vector will do.
bool masked(const IconBitmap& bitmap, size_t i)
{
    return i < bitmap.transparent.size() && bitmap.transparent[i];
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Stored XOR row y (0 the top row), padding included.
Bytes xor_row(const IconBitmap& bitmap, uint32 y)
{
    uint32 size = xor_row_size(bitmap.depth, bitmap.width);
    Bytes row(size, 0);
    // Padding starts at the first byte without pixel bits: 9 pixels at depth 1 take 2 bytes of a
    // 4-byte row, so bytes 2 and 3 get paddingByte.
    for (uint32 i = (bitmap.depth * bitmap.width + 7) / 8; i < size; i++)
        row[i] = bitmap.paddingByte;
    // at() throws when pixels holds fewer than width * height values.
    for (uint32 x = 0; x < bitmap.width; x++)
        put_pixel(row, bitmap.depth, x, bitmap.pixels.at((size_t)y * bitmap.width + x));
    return row;
}

Bytes mask_row(const IconBitmap& bitmap, uint32 y)
{
    Bytes row(mask_row_size(bitmap.width), 0);
    for (uint32 x = 0; x < bitmap.width; x++)
        put_pixel(row, 1, x, masked(bitmap, (size_t)y * bitmap.width + x) ? 1 : 0);
    return row;
}

} // namespace

uint32 xor_row_size(uint16 depth, uint32 width)
{
    // Three pixels at depth 24 are 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes.
    return (depth * width + 31) / 32 * 4;
}

uint32 mask_row_size(uint32 width)
{
    return xor_row_size(1, width);
}

Bytes image_data(const IconBitmap& bitmap)
{
    // Another headerWidth or headerHeight changes the header field alone; the rows below still
    // follow width and height.
    int32 width = bitmap.headerWidth != kImageWidth ? bitmap.headerWidth : (int32)bitmap.width;
    int32 height =
        bitmap.headerHeight != kTwiceTheHeight ? bitmap.headerHeight : 2 * (int32)bitmap.height;
    Bytes out;
    append_u32le(out, bitmap.headerSize);  // header_size
    append_u32le(out, (uint32)width);      // width
    append_u32le(out, (uint32)height);     // height: colour rows plus mask rows
    append_u16le(out, 1);                  // planes
    append_u16le(out, bitmap.depth);       // bits_per_pixel
    append_u32le(out, bitmap.compression); // compression
    append_u32le(out, 0);                  // image_size
    append_u32le(out, 0);                  // x_pixels_per_meter
    append_u32le(out, 0);                  // y_pixels_per_meter
    append_u32le(out, bitmap.colorsUsed);  // colors_used
    append_u32le(out, 0);                  // colors_important
    // The masks take bytes 40 to 55 and the resize fills up to headerSize, 52 zero bytes for a
    // 108-byte header. This has to precede the palette, since resize counts from the start of out.
    if (bitmap.headerSize > 40) {
        // The larger headers: red, green, blue and alpha masks, then colour space fields,
        // all zero here.
        for (uint32 mask : bitmap.masks)
            append_u32le(out, mask);
        out.resize(bitmap.headerSize, 0);
    } else if (is_bit_fields(bitmap)) {
        // Behind a 40-byte header: red, green, blue, and alpha under compression 6.
        for (int i = 0; i < (bitmap.compression == 6 ? 4 : 3); i++)
            append_u32le(out, bitmap.masks[i]);
    }
    for (uint32 color : bitmap.palette)
        append_u32le(out, color); // blue, green, red, reserved
    // The test comes before the decrement, so the unsigned y runs from height - 1 down to 0, and a
    // height of 0 writes no row.
    for (uint32 y = bitmap.height; y-- > 0;)
        append(out, xor_row(bitmap, y));
    if (bitmap.storeMask) {
        for (uint32 y = bitmap.height; y-- > 0;)
            append(out, mask_row(bitmap, y));
    }
    return out;
}

IconEntry bitmap_entry(const IconBitmap& bitmap)
{
    IconEntry entry;
    entry.data = image_data(bitmap);
    entry.width = (uint8)bitmap.width;
    entry.height = (uint8)bitmap.height;
    // Depth 4 gives 16; depth 8 gives 256, which the cast turns into 0, the value deeper images
    // get too.
    entry.colorCount = (uint8)(bitmap.depth <= 8 ? 1u << bitmap.depth : 0);
    entry.bitsPerPixel = bitmap.depth;
    return entry;
}

size_t entry_data_offset(const std::vector<IconEntry>& entries, size_t index)
{
    // With two entries the first data begins at 6 + 32 = 38. The entries given are counted here,
    // not the declaredCount of icon_file.
    size_t offset = 6 + 16 * entries.size();
    for (size_t i = 0; i < index; i++)
        offset += entries[i].data.size();
    return offset;
}

Bytes icon_file(const std::vector<IconEntry>& entries, uint16 type, int32 declaredCount)
{
    uint16 count =
        declaredCount == kCountOfEntries ? (uint16)entries.size() : (uint16)declaredCount;
    Bytes out;
    append_u16le(out, 0);     // reserved
    append_u16le(out, type);  // type: 1 icon, 2 cursor
    append_u16le(out, count); // entry_count
    for (size_t i = 0; i < entries.size(); i++) {
        const IconEntry& entry = entries[i];
        out.push_back(entry.width);            // width
        out.push_back(entry.height);           // height
        out.push_back(entry.colorCount);       // color_count
        out.push_back(entry.reserved);         // reserved
        append_u16le(out, entry.planes);       // planes (a cursor's hotspot x)
        append_u16le(out, entry.bitsPerPixel); // bits_per_pixel (a cursor's hotspot y)
        append_u32le(out, entry.overrideSize ? entry.dataSize : (uint32)entry.data.size());
        append_u32le(out,
            entry.overrideOffset ? entry.dataOffset : (uint32)entry_data_offset(entries, i));
    }
    for (const IconEntry& entry : entries)
        append(out, entry.data);
    return out;
}

Bytes icon_file(const std::vector<IconBitmap>& images)
{
    std::vector<IconEntry> entries;
    for (const IconBitmap& image : images)
        entries.push_back(bitmap_entry(image));
    return icon_file(entries);
}

IconLayout icon_layout(const IconBitmap& image)
{
    IconLayout layout;
    layout.headerEnd = 6;
    layout.directoryEnd = 22;
    layout.bitmapHeaderEnd = 62;
    // A 16x16 image at depth 8 with 256 colours and a mask: 62 + 1024 = 1086, plus 16 rows of 16
    // bytes = 1342, plus 16 mask rows of 4 bytes = 1406.
    layout.paletteEnd = layout.bitmapHeaderEnd + 4 * image.palette.size();
    layout.xorEnd =
        layout.paletteEnd + (size_t)xor_row_size(image.depth, image.width) * image.height;
    layout.maskEnd =
        layout.xorEnd + (image.storeMask ? (size_t)mask_row_size(image.width) * image.height : 0);
    return layout;
}

} // namespace test
