#include "IconSetFixtures.h"

#include <IconSet.h>

#include <algorithm>

namespace test {

namespace {

uint32 row_size(uint32 depth, uint32 width)
{
    return (depth * width + 31) / 32 * 4;
}

bool is_bit_fields(const SetBitmap& bitmap)
{
    return bitmap.compression == 3 || bitmap.compression == 6;
}

bool masked(const SetBitmap& bitmap, size_t i)
{
    return !bitmap.transparent.empty() && bitmap.transparent[i];
}

// A channel of a bit-field pixel as eight bits: its top eight bits when it has more, else
// its bits repeated from the top down (5 bits abcde give abcdeabc).
uint32 channel(uint32 word, uint32 mask)
{
    if (mask == 0)
        return 0;
    uint32 low = 0;
    while ((mask >> low & 1) == 0)
        low++;
    uint32 bits = 0;
    while (low + bits < 32 && (mask >> (low + bits) & 1) != 0)
        bits++;
    uint32 value = (word & mask) >> low;
    if (bits > 8) {
        value >>= bits - 8;
        bits = 8;
    }
    uint32 byte = 0;
    for (int shift = 8 - (int)bits; shift > -(int)bits; shift -= (int)bits)
        byte |= shift >= 0 ? value << shift : value >> -shift;
    return byte & 0xFF;
}

// The alpha mask of a bit-field image: the one stored, or the fourth byte of a 32-bit image
// whose 40-byte header stores colour masks alone, when none of them uses that byte.
uint32 alpha_mask(const SetBitmap& bitmap)
{
    if (bitmap.headerSize == 40 && bitmap.compression == 3 && bitmap.depth == 32 &&
        ((bitmap.masks[0] | bitmap.masks[1] | bitmap.masks[2]) & 0xFF000000) == 0)
        return 0xFF000000;
    return bitmap.masks[3];
}

uint32 alpha_of(const SetBitmap& bitmap, uint32 pixel)
{
    if (is_bit_fields(bitmap))
        return channel(pixel, alpha_mask(bitmap));
    return pixel >> 24;
}

// Whether alpha decides transparency: an alpha channel that is not 0 throughout, or one
// without a mask to fall back on.
bool alpha_decides(const SetBitmap& bitmap)
{
    bool hasAlpha = is_bit_fields(bitmap) ? alpha_mask(bitmap) != 0 : bitmap.depth == 32;
    if (!hasAlpha)
        return false;
    // A fourth byte that no mask names counts only where some pixel's is not 0.
    bool implied = is_bit_fields(bitmap) && bitmap.masks[3] == 0;
    if (!bitmap.storeMask && !implied)
        return true;
    for (uint32 pixel : bitmap.pixels) {
        if (alpha_of(bitmap, pixel) != 0)
            return true;
    }
    return false;
}

uint32 color_of(const SetBitmap& bitmap, uint32 pixel)
{
    if (bitmap.depth <= 8) {
        uint32 color = pixel < bitmap.palette.size() ? bitmap.palette[pixel] : 0;
        return (color & 0x00FFFFFF) | 0xFF000000;
    }
    if (is_bit_fields(bitmap)) {
        uint32 alpha = alpha_mask(bitmap) != 0 ? channel(pixel, alpha_mask(bitmap)) : 255;
        return argb((uint8)alpha, (uint8)channel(pixel, bitmap.masks[0]),
            (uint8)channel(pixel, bitmap.masks[1]), (uint8)channel(pixel, bitmap.masks[2]));
    }
    if (bitmap.depth == 16)
        return argb(255, (uint8)((pixel >> 10 & 31) << 3), (uint8)((pixel >> 5 & 31) << 3),
            (uint8)((pixel & 31) << 3));
    if (bitmap.depth == 24)
        return pixel | 0xFF000000;
    return pixel;
}

} // namespace

Bytes set_bitmap_data(const SetBitmap& bitmap)
{
    Bytes out;
    append_u32le(out, bitmap.headerSize); // header_size
    append_u32le(out, bitmap.width);      // width
    append_u32le(out,
        (uint32)(bitmap.headerHeight != SetBitmap::kTwiceTheHeight
                ? bitmap.headerHeight
                : 2 * (int32)bitmap.height)); // height
    append_u16le(out, 1);                     // planes
    append_u16le(out, bitmap.depth);          // bits_per_pixel
    append_u32le(out, bitmap.compression);    // compression
    append_u32le(out, 0);                     // image_size
    append_u32le(out, 0);                     // x_pixels_per_meter
    append_u32le(out, 0);                     // y_pixels_per_meter
    append_u32le(out, bitmap.colorsUsed);     // colors_used
    append_u32le(out, 0);                     // colors_important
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
        append_u32le(out, color & 0x00FFFFFF); // blue, green, red, reserved 0
    uint32 xorBytes = row_size(bitmap.depth, bitmap.width);
    for (uint32 y = bitmap.height; y-- > 0;) {
        Bytes row(xorBytes, 0);
        for (uint32 x = 0; x < bitmap.width; x++)
            put_pixel(row, bitmap.depth, x, bitmap.pixels.at((size_t)y * bitmap.width + x));
        out.insert(out.end(), row.begin(), row.end());
    }
    if (bitmap.storeMask) {
        uint32 maskBytes = row_size(1, bitmap.width);
        for (uint32 y = bitmap.height; y-- > 0;) {
            Bytes row(maskBytes, 0);
            for (uint32 x = 0; x < bitmap.width; x++)
                put_pixel(row, 1, x, masked(bitmap, (size_t)y * bitmap.width + x) ? 1 : 0);
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

Bytes rgba_png(uint32 width, uint32 height, const std::vector<uint32>& colors)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = 8;
    layout.colorType = 6;
    for (uint32 y = 0; y < height; y++) {
        Bytes row;
        for (uint32 x = 0; x < width; x++) {
            uint32 color = colors.at((size_t)y * width + x);
            row.push_back((uint8)(color >> 16));
            row.push_back((uint8)(color >> 8));
            row.push_back((uint8)color);
            row.push_back((uint8)(color >> 24));
        }
        layout.rows.push_back(row);
    }
    return png_file(layout);
}

SetEntry bitmap_entry(const SetBitmap& bitmap)
{
    SetEntry entry;
    entry.data = set_bitmap_data(bitmap);
    entry.width = (uint8)bitmap.width;
    entry.height = (uint8)bitmap.height;
    entry.colorCount = (uint8)(bitmap.depth <= 8 ? 1u << bitmap.depth : 0);
    entry.bitsPerPixel = bitmap.depth;
    return entry;
}

SetEntry png_entry(uint32 width, uint32 height, const std::vector<uint32>& colors)
{
    SetEntry entry;
    entry.data = rgba_png(width, height, colors);
    entry.width = (uint8)width;
    entry.height = (uint8)height;
    return entry;
}

size_t entry_data_offset(const std::vector<SetEntry>& entries, size_t index)
{
    size_t offset = 6 + 16 * entries.size();
    for (size_t i = 0; i < index; i++)
        offset += entries[i].data.size();
    return offset;
}

std::vector<uint32> sides_of(const Bytes& icon)
{
    std::vector<uint32> sides;
    for (size_t i = 0; icon.size() >= 6 && i < (size_t)(icon[4] | icon[5] << 8); i++)
        sides.push_back(icon.at(6 + 16 * i) == 0 ? 256 : icon.at(6 + 16 * i));
    return sides;
}

Bytes set_file(const std::vector<SetEntry>& entries, uint16 type)
{
    Bytes out;
    append_u16le(out, 0);                      // reserved
    append_u16le(out, type);                   // type: 1 icon, 2 cursor
    append_u16le(out, (uint16)entries.size()); // entry_count
    for (size_t i = 0; i < entries.size(); i++) {
        const SetEntry& entry = entries[i];
        out.push_back(entry.width);            // width
        out.push_back(entry.height);           // height
        out.push_back(entry.colorCount);       // color_count
        out.push_back(0);                      // reserved
        append_u16le(out, entry.planes);       // planes (a cursor's hotspot x)
        append_u16le(out, entry.bitsPerPixel); // bits_per_pixel (a cursor's hotspot y)
        append_u32le(out, entry.overrideSize ? entry.dataSize : (uint32)entry.data.size());
        append_u32le(out,
            entry.overrideOffset ? entry.dataOffset : (uint32)entry_data_offset(entries, i));
    }
    for (const SetEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

std::vector<uint32> expected_colors(const SetBitmap& bitmap)
{
    bool alphaDecides = alpha_decides(bitmap);
    std::vector<uint32> colors;
    for (size_t i = 0; i < bitmap.pixels.size(); i++) {
        uint32 color = color_of(bitmap, bitmap.pixels[i]);
        if (alphaDecides)
            colors.push_back(color >> 24 == 0 ? kMagic : color);
        else
            colors.push_back(masked(bitmap, i) ? kMagic : color | 0xFF000000);
    }
    return colors;
}

std::vector<uint32> keyed(const std::vector<uint32>& colors)
{
    std::vector<uint32> out;
    for (uint32 color : colors)
        out.push_back(color >> 24 == 0 ? kMagic : color);
    return out;
}

SetBitmap patterned_bitmap(uint32 width, uint32 height, uint16 depth, uint32 seed)
{
    SetBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.depth = depth;
    bitmap.palette = palette_of(depth, [seed](uint32 i) {
        return argb(0, (uint8)(i * 7 + seed), (uint8)(255 - i), (uint8)(i * 3 + seed));
    });
    for (uint32 i = 0; i < width * height; i++) {
        uint32 value = i * 2654435761u + seed * 40503u;
        if (depth <= 8)
            value %= 1u << depth;
        else if (depth == 16)
            value &= 0x7FFF;
        else if (depth == 24)
            value &= 0x00FFFFFF;
        else
            value = (value & 0x00FFFFFF) | (uint32)(i % 5 == 0 ? 0 : (i * 37) % 256) << 24;
        bitmap.pixels.push_back(value);
        bitmap.transparent.push_back((i + seed) % 7 == 3);
    }
    return bitmap;
}

SetResult read_set(const Bytes& file, int32 index)
{
    SetResult result;
    BMemoryIO source(file.data(), file.size());
    ICO::IconSet set;
    result.readStatus = set.Read(source).Status();
    result.damaged = set.IsDamaged();
    result.problem = set.Problem().Reason();
    result.cut = set.CutImageCount();
    if (result.readStatus != B_OK)
        return result;
    result.count = set.CountImages();
    result.preferred = set.PreferredImage();
    result.fileType = set.FileType();
    for (int32 i = 0; i < set.CountImages(); i++)
        result.directoryIndices.push_back(set.ImageAt(i).directoryIndex);
    BMallocIO target;
    result.decodeStatus = set.DecodeImage(index < 0 ? result.preferred : index, target).Status();
    const uint8* written = static_cast<const uint8*>(target.Buffer());
    result.raw.assign(written, written + target.BufferLength());
    result.bitmap = read_bits(result.raw);
    return result;
}

} // namespace test
