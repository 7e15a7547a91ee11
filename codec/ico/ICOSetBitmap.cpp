// Bitmap images of icon sets: the layout that a 40-, 108- or 124-byte header gives, pixels
// read through bit-field masks at 16 and 32 bits, and the decoding of one image into a
// bitmap stream with the codec's row routines.
#include <string.h>

#include <algorithm>

#include "ICOPixels.h"
#include "ICOPrivate.h"
#include "ICOSetPrivate.h"

namespace ICO {

namespace {

bool is_known_depth(uint16 depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

bool is_header_size(uint32 size)
{
    return size == kBitmapHeaderSize || size == kBitmapV4HeaderSize || size == kBitmapV5HeaderSize;
}

// A mask whose set bits are one run, or no bits at all.
bool is_contiguous(uint32 mask)
{
    if (mask == 0)
        return true;
    uint32 run = mask >> __builtin_ctz(mask);
    return (run & (run + 1)) == 0;
}

// Each mask one run within the pixel's bits, and no two sharing a bit.
bool masks_are_usable(const ico_bitmap_masks& masks, uint16 depth)
{
    uint32 all = masks.red | masks.green | masks.blue | masks.alpha;
    // Masks that share no bit add up to their union.
    uint64 sum = (uint64)masks.red + masks.green + masks.blue + masks.alpha;
    return (depth == 32 || all <= 0xFFFF) && sum == all && is_contiguous(masks.red) &&
        is_contiguous(masks.green) && is_contiguous(masks.blue) && is_contiguous(masks.alpha);
}

// The image's height: the bitmap header counts the mask rows as well, so it is twice the
// image's height, except from writers that leave the mask rows out of it; the directory
// entry's height tells the two apart. 0 for a height that is neither.
uint32 image_height(int32 headerHeight, uint32 entryHeight)
{
    if (headerHeight <= 0)
        return 0;
    uint32 height = (uint32)headerHeight;
    if (height % 2 == 0 && height / 2 == entryHeight)
        return entryHeight;
    if (height == entryHeight)
        return height;
    return height % 2 == 0 ? height / 2 : 0;
}

// Reads the masks of a bit-field image; false when they are not in the bytes there are.
bool read_masks(const uint8* data, size_t available, const ico_bitmap_header& header,
    ico_bitmap_masks& masks)
{
    size_t count =
        header.compression == kCompressionBitFields && header.header_size == kBitmapHeaderSize ? 3
                                                                                               : 4;
    if (available < kBitmapHeaderSize + 4 * count)
        return false;
    memset(&masks, 0, sizeof(masks));
    memcpy(&masks, data + kBitmapHeaderSize, 4 * count);
    masks.SwapToHost();
    return true;
}

// A 32-bit image under compression 3 behind a 40-byte header stores three colour masks and
// no alpha mask; Windows and Pillow take its fourth byte as alpha when no colour mask uses
// it and some pixel's is not 0, and so does the reader (alpha 0 throughout leaves the image
// to the AND mask, opaque where it has none). True when it does.
bool take_fourth_byte_as_alpha(const ico_bitmap_header& header, ico_bitmap_masks& masks)
{
    const uint32 fourthByte = 0xFF000000;
    if (header.header_size != kBitmapHeaderSize || header.compression != kCompressionBitFields ||
        header.bits_per_pixel != 32 || ((masks.red | masks.green | masks.blue) & fourthByte) != 0)
        return false;
    masks.alpha = fourthByte;
    return true;
}

// The layout's compression and masks; false for a compression the reader does not take.
bool read_compression(const uint8* data, size_t available, const ico_bitmap_header& header,
    BitmapLayout& layout)
{
    layout.bitFields = false;
    layout.impliedAlpha = false;
    memset(&layout.masks, 0, sizeof(layout.masks));
    layout.paletteOffset = header.header_size;
    if (header.compression == kCompressionNone)
        return true;
    if (header.compression != kCompressionBitFields &&
        header.compression != kCompressionAlphaBitFields)
        return false;
    if ((header.bits_per_pixel != 16 && header.bits_per_pixel != 32) ||
        !read_masks(data, available, header, layout.masks) ||
        !masks_are_usable(layout.masks, header.bits_per_pixel))
        return false;
    layout.impliedAlpha = take_fourth_byte_as_alpha(header, layout.masks);
    layout.bitFields = true;
    // Behind a 40-byte header the masks come before the pixels.
    if (header.header_size == kBitmapHeaderSize)
        layout.paletteOffset += header.compression == kCompressionBitFields ? 12 : 16;
    return true;
}

// Palette, XOR rows and mask rows within dataSize; false when the XOR rows end beyond it.
bool place_parts(const ico_bitmap_header& header, uint32 dataSize, BitmapLayout& layout)
{
    uint32 fullPalette = palette_entry_count(layout.depth);
    layout.paletteCount = header.colors_used > 0 && header.colors_used < fullPalette
        ? header.colors_used
        : fullPalette;
    layout.xorOffset = layout.paletteOffset + 4 * layout.paletteCount;
    layout.xorRowBytes = xor_row_bytes(layout.depth, layout.width);
    layout.maskRowBytes = mask_row_bytes(layout.width);
    uint64 xorSize, maskSize;
    if (!checked_product(layout.xorRowBytes, layout.height, xorSize) ||
        !checked_product(layout.maskRowBytes, layout.height, maskSize) ||
        (uint64)layout.xorOffset + xorSize > dataSize)
        return false;
    layout.maskOffset = layout.xorOffset + (uint32)xorSize;
    layout.maskBytesStored = (uint32)std::min<uint64>(maskSize, dataSize - layout.maskOffset);
    return true;
}

// Turns stored rows whose pixels are read through bit-field masks into colour words: each
// channel's top eight bits, a channel of fewer widened by repeating its bits (as the encoder
// widens 16-bit colour), so that a full channel is 255 and an empty one 0. Without an alpha
// mask the pixels are opaque.
class BitFieldRows {
public:
    explicit BitFieldRows(const BitmapLayout& layout)
        : depth(layout.depth), hasAlpha(layout.masks.alpha != 0)
    {
        SetChannel(channels[0], layout.masks.blue);
        SetChannel(channels[1], layout.masks.green);
        SetChannel(channels[2], layout.masks.red);
        SetChannel(channels[3], layout.masks.alpha);
    }

    void Row(const uint8* stored, uint32 width, uint32* out) const
    {
        if (depth == 16) {
            for (uint32 x = 0; x < width; x++) {
                uint16 word;
                memcpy(&word, stored + 2 * x, sizeof(word));
                out[x] = Color(word);
            }
        } else {
            for (uint32 x = 0; x < width; x++) {
                uint32 word;
                memcpy(&word, stored + 4 * x, sizeof(word));
                out[x] = Color(word);
            }
        }
    }

private:
    struct Channel {
        uint32 mask;
        uint32 shift; // to the run's lowest bit, then past all but its top eight bits
        uint8 widened[256];
    };

    // value's kept bits repeated from the top of a byte down.
    static uint8 widen(uint32 value, uint32 kept)
    {
        uint32 byte = 0;
        for (int32 shift = 8 - (int32)kept; shift > -(int32)kept; shift -= (int32)kept)
            byte |= shift >= 0 ? value << shift : value >> -shift;
        return (uint8)byte;
    }

    static void SetChannel(Channel& channel, uint32 mask)
    {
        channel.mask = mask;
        memset(channel.widened, 0, sizeof(channel.widened));
        if (mask == 0) {
            channel.shift = 0;
            return;
        }
        uint32 low = (uint32)__builtin_ctz(mask);
        uint32 bits = (uint32)__builtin_popcount(mask);
        uint32 kept = std::min<uint32>(bits, 8);
        channel.shift = low + bits - kept;
        for (uint32 value = 0; value < (1u << kept); value++)
            channel.widened[value] = widen(value, kept);
    }

    static uint32 Value(const Channel& channel, uint32 word)
    {
        return channel.widened[((word & channel.mask) >> channel.shift) & 0xFF];
    }

    uint32 Color(uint32 word) const
    {
        uint32 alpha = hasAlpha ? Value(channels[3], word) << 24 : kOpaqueAlpha;
        return alpha | Value(channels[2], word) << 16 | Value(channels[1], word) << 8 |
            Value(channels[0], word);
    }

    uint16 depth;
    bool hasAlpha;
    Channel channels[4]; // blue, green, red, alpha
};

// True when every pixel's alpha is 0: the AND mask then decides, the rule this project keeps
// for such icons (Debian's peers take the alpha and show them wholly transparent).
bool alpha_all_zero(const uint8* xorData, const BitmapLayout& layout)
{
    uint32 pixelBytes = layout.depth / 8;
    uint32 alphaMask = layout.bitFields ? layout.masks.alpha : 0xFF000000;
    for (uint32 y = 0; y < layout.height; y++) {
        const uint8* row = xorData + (size_t)y * layout.xorRowBytes;
        uint32 any = 0;
        for (uint32 x = 0; x < layout.width; x++) {
            uint32 word = 0;
            memcpy(&word, row + pixelBytes * x, pixelBytes);
            any |= word & alphaMask;
        }
        if (any != 0)
            return false;
    }
    return true;
}

// The AND mask as a whole, the rows the data does not hold clear.
HeapBuffer full_mask(const uint8* data, const BitmapLayout& layout)
{
    HeapBuffer mask = allocate_buffer((uint64)layout.maskRowBytes * layout.height);
    if (mask) {
        memcpy(mask.get(), data + layout.maskOffset, layout.maskBytesStored);
        memset(mask.get() + layout.maskBytesStored, 0,
            (size_t)layout.maskRowBytes * layout.height - layout.maskBytesStored);
    }
    return mask;
}

// The palette as colour words with alpha 255; entries the data does not hold are black.
void read_palette(const uint8* data, const BitmapLayout& layout, uint32* words)
{
    rgba32_color stored[256];
    memcpy(stored, data + layout.paletteOffset, 4 * layout.paletteCount);
    opaque_palette(stored, layout.paletteCount, words);
    for (uint32 i = layout.paletteCount; i < 256; i++)
        words[i] = kOpaqueAlpha;
}

// The rows of a bit-field image: alpha 0 keyed, or opaque under the AND mask.
[[nodiscard]] status_t write_bit_field_rows(const uint8* data, const BitmapLayout& layout,
    const uint8* mask, uint32* row, BPositionIO& target)
{
    BitFieldRows rows(layout);
    for (uint32 y = 0; y < layout.height; y++) {
        size_t stored = layout.height - 1 - y;
        rows.Row(data + layout.xorOffset + stored * layout.xorRowBytes, layout.width, row);
        if (mask == NULL) {
            key_alpha_zero(row, (int32)layout.width);
        } else {
            make_opaque(row, (int32)layout.width);
            apply_and_mask(mask + stored * layout.maskRowBytes, (int32)layout.width, row);
        }
        status_t status = write_bits_row(row, layout.width, target);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

[[nodiscard]] status_t write_plain_rows(const uint8* data, const BitmapLayout& layout,
    const uint8* mask, uint32* row, BPositionIO& target)
{
    uint32 palette[256];
    if (layout.paletteCount > 0)
        read_palette(data, layout, palette);
    StoredImage image = {(int32)layout.width, (int32)layout.height, layout.depth,
        data + layout.xorOffset, layout.xorRowBytes, mask, layout.maskRowBytes,
        layout.paletteCount > 0 ? palette : NULL};
    RowDecoder decoder(image);
    if (!decoder.IsValid())
        return B_BAD_DATA;
    for (uint32 y = 0; y < layout.height; y++) {
        decoder.DecodeRow((int32)y, row);
        status_t status = write_bits_row(row, layout.width, target);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

} // namespace

bool read_bitmap_layout(const uint8* data, size_t available, uint32 dataSize, uint32 entryHeight,
    BitmapLayout& layout)
{
    ico_bitmap_header header;
    if (available < sizeof(header))
        return false;
    memcpy(&header, data, sizeof(header));
    header.SwapToHost();
    if (!is_header_size(header.header_size) || header.header_size > dataSize ||
        !is_known_depth(header.bits_per_pixel) || header.width <= 0 ||
        (uint32)header.width > kMaxSetImageSide)
        return false;
    layout.width = (uint32)header.width;
    layout.height = image_height(header.height, entryHeight);
    layout.depth = header.bits_per_pixel;
    if (layout.height == 0 || layout.height > kMaxSetImageSide ||
        !read_compression(data, available, header, layout))
        return false;
    layout.hasAlpha = layout.bitFields ? layout.masks.alpha != 0 : layout.depth == 32;
    return place_parts(header, dataSize, layout);
}

[[nodiscard]] status_t write_bitmap_image(const uint8* data, const BitmapLayout& layout,
    BPositionIO& target)
{
    // A 32-bit image whose alpha is 0 throughout takes its transparency from the AND mask,
    // when it has one.
    bool maskDecides = !layout.hasAlpha ||
        ((layout.maskBytesStored > 0 || layout.impliedAlpha) &&
            alpha_all_zero(data + layout.xorOffset, layout));
    HeapBuffer mask;
    if (maskDecides && !(mask = full_mask(data, layout)))
        return B_NO_MEMORY;
    HeapBuffer row = allocate_buffer((uint64)layout.width * 4);
    if (!row)
        return B_NO_MEMORY;
    status_t status = write_bits_header(layout.width, layout.height, target);
    if (status != B_OK)
        return status;
    uint32* pixels = reinterpret_cast<uint32*>(row.get());
    if (layout.bitFields)
        return write_bit_field_rows(data, layout, mask.get(), pixels, target);
    return write_plain_rows(data, layout, mask.get(), pixels, target);
}

} // namespace ICO
