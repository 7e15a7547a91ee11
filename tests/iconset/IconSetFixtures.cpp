/*
 * Builds icon test data and works out, apart from the codec, which colours a decoded bitmap must
 * show. expected_colors first asks alpha_decides whether alpha or the AND mask governs the whole
 * image, then takes each pixel through color_of and turns transparent ones into kMagic. read_set
 * is the other side of the comparison: it runs the codec's IconSet over bytes in memory and
 * collects statuses, directory indices and decoded pixels in one result.
 */
#include "IconSetFixtures.h"

#include <IconSet.h>

#include <algorithm>

namespace test {

namespace {

bool is_bit_fields(const IconBitmap& bitmap)
{
    return bitmap.compression == 3 || bitmap.compression == 6;
}

// An image without mask data counts as unmasked throughout; otherwise the vector must cover every
// pixel index.
bool masked(const IconBitmap& bitmap, size_t i)
{
    return !bitmap.transparent.empty() && bitmap.transparent[i];
}

// A channel of a bit-field pixel as eight bits: its top eight bits when it has more, else
// its bits repeated from the top down (5 bits abcde give abcdeabc).
uint32 channel(uint32 word, uint32 mask)
{
    // Without this, the search for the lowest set bit would never find one and would shift past
    // the word's 32 bits.
    if (mask == 0)
        return 0;
    uint32 low = 0;
    while ((mask >> low & 1) == 0)
        low++;
    uint32 bits = 0;
    while (low + bits < 32 && (mask >> (low + bits) & 1) != 0)
        bits++;
    uint32 value = (word & mask) >> low;
    // Wide channels keep their top eight bits: the 10-bit value 0x200 becomes 128.
    if (bits > 8) {
        value >>= bits - 8;
        bits = 8;
    }
    // Copies of the value are laid from the top down until the byte is full. Five bits of value 3
    // give 3 << 3 | 3 >> 2 = 24; two bits of value 1 give 64 + 16 + 4 + 1 = 85.
    uint32 byte = 0;
    for (int shift = 8 - (int)bits; shift > -(int)bits; shift -= (int)bits)
        byte |= shift >= 0 ? value << shift : value >> -shift;
    return byte & 0xFF;
}

// The alpha mask of a bit-field image: the one stored, or the fourth byte of a 32-bit image
// whose 40-byte header stores colour masks alone, when none of them uses that byte.
uint32 alpha_mask(const IconBitmap& bitmap)
{
    if (bitmap.headerSize == 40 && bitmap.compression == 3 && bitmap.depth == 32 &&
        ((bitmap.masks[0] | bitmap.masks[1] | bitmap.masks[2]) & 0xFF000000) == 0)
        return 0xFF000000;
    return bitmap.masks[3];
}

uint32 alpha_of(const IconBitmap& bitmap, uint32 pixel)
{
    if (is_bit_fields(bitmap))
        return channel(pixel, alpha_mask(bitmap));
    return pixel >> 24;
}

// Whether alpha decides transparency: an alpha channel that is not 0 throughout, or one
// without a mask to fall back on.
bool alpha_decides(const IconBitmap& bitmap)
{
    bool hasAlpha = is_bit_fields(bitmap) ? alpha_mask(bitmap) != 0 : bitmap.depth == 32;
    if (!hasAlpha)
        return false;
    // A fourth byte that no mask names counts only where some pixel's is not 0.
    bool implied = is_bit_fields(bitmap) && bitmap.masks[3] == 0;
    // With a stored alpha channel and no AND mask, alpha decides even when it is 0 throughout,
    // which makes the whole image transparent.
    if (!bitmap.storeMask && !implied)
        return true;
    for (uint32 pixel : bitmap.pixels) {
        if (alpha_of(bitmap, pixel) != 0)
            return true;
    }
    // Alpha is 0 throughout, so expected_colors falls back on the mask, and pixels it does not
    // cover become opaque.
    return false;
}

uint32 color_of(const IconBitmap& bitmap, uint32 pixel)
{
    // An index past the stored palette shows as black, such as index 9 with three entries. The
    // palette's fourth byte is no alpha and is replaced by 255.
    if (bitmap.depth <= 8) {
        uint32 color = pixel < bitmap.palette.size() ? bitmap.palette[pixel] : 0;
        return (color & 0x00FFFFFF) | 0xFF000000;
    }
    if (is_bit_fields(bitmap)) {
        uint32 alpha = alpha_mask(bitmap) != 0 ? channel(pixel, alpha_mask(bitmap)) : 255;
        return argb((uint8)alpha, (uint8)channel(pixel, bitmap.masks[0]),
            (uint8)channel(pixel, bitmap.masks[1]), (uint8)channel(pixel, bitmap.masks[2]));
    }
    // Uncompressed 16-bit pixels are 5-5-5 and widen by a plain shift, so 31 gives 248, where the
    // same bits read through bit-field masks give 255.
    if (bitmap.depth == 16)
        return argb(255, (uint8)((pixel >> 10 & 31) << 3), (uint8)((pixel >> 5 & 31) << 3),
            (uint8)((pixel & 31) << 3));
    if (bitmap.depth == 24)
        return pixel | 0xFF000000;
    return pixel;
}

} // namespace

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
            // Fails with an exception when fewer colours than width x height are given.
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

IconEntry png_entry(uint32 width, uint32 height, const std::vector<uint32>& colors)
{
    IconEntry entry;
    entry.data = rgba_png(width, height, colors);
    // A side of 256 wraps to 0, which is how a directory entry writes 256.
    entry.width = (uint8)width;
    entry.height = (uint8)height;
    return entry;
}

std::vector<uint32> sides_of(const Bytes& icon)
{
    std::vector<uint32> sides;
    // The count is the little-endian word at byte 4, and entries of 16 bytes follow from byte 6. A
    // file shorter than the header gives an empty list.
    for (size_t i = 0; icon.size() >= 6 && i < (size_t)(icon[4] | icon[5] << 8); i++)
        sides.push_back(icon.at(6 + 16 * i) == 0 ? 256 : icon.at(6 + 16 * i));
    return sides;
}

std::vector<uint32> expected_colors(const IconBitmap& bitmap)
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

IconBitmap patterned_bitmap(uint32 width, uint32 height, uint16 depth, uint32 seed)
{
    IconBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.depth = depth;
    bitmap.palette = palette_of(depth, [seed](uint32 i) {
        return argb(0, (uint8)(i * 7 + seed), (uint8)(255 - i), (uint8)(i * 3 + seed));
    });
    for (uint32 i = 0; i < width * height; i++) {
        // The product wraps at 32 bits by design. As the multiplier is odd, each run of 2^depth
        // pixels uses every palette index once at depths up to 8.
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
        // Masks one pixel in seven: with seed 1, pixels 2, 9, 16 and so on.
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
    // Taken before the early return, so a file that fails to read still reports what was wrong
    // with it.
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
    // The index counts the images kept, not the directory entries. Any negative index picks the
    // preferred image, so a test of how DecodeImage treats -1 has to call it directly.
    result.decodeStatus = set.DecodeImage(index < 0 ? result.preferred : index, target).Status();
    const uint8* written = static_cast<const uint8*>(target.Buffer());
    result.raw.assign(written, written + target.BufferLength());
    result.bitmap = read_bits(result.raw);
    return result;
}

} // namespace test
