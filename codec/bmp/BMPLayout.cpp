// Bitmap images: the one validator of their headers, the layout that a 40-, 108- or 124-byte
// header gives, pixels read through bit-field masks at 16 and 32 bits, and the decoding of
// one image into a bitmap stream with the row routines.
#include "BMPLayout.h"

#include <string.h>

#include <algorithm>

#include "BMPRows.h"
#include "BitmapStream.h"
#include "CodecBuffers.h"

namespace BMP {

namespace {

using Codec::Failure;
using Codec::Result;

// A mask whose set bits are one run, or no bits at all.
bool is_contiguous(uint32 mask)
{
    if (mask == 0)
        return true;
    uint32 run = mask >> __builtin_ctz(mask);
    return (run & (run + 1)) == 0;
}

// Each mask one run within the pixel's bits, and no two sharing a bit.
bool masks_are_usable(const ICO::ico_bitmap_masks& masks, uint16 depth)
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
bool read_masks(const uint8* data, size_t available, const ICO::ico_bitmap_header& header,
    ICO::ico_bitmap_masks& masks)
{
    size_t count =
        header.compression == kCompressionBitFields && header.header_size == kHeaderSize ? 3 : 4;
    if (available < kHeaderSize + 4 * count)
        return false;
    memset(&masks, 0, sizeof(masks));
    memcpy(&masks, data + kHeaderSize, 4 * count);
    masks.SwapToHost();
    return true;
}

// A 32-bit image under compression 3 behind a 40-byte header stores three colour masks and
// no alpha mask; Windows and Pillow take its fourth byte as alpha when no colour mask uses
// it and some pixel's is not 0, and so does the reader (alpha 0 throughout leaves the image
// to the AND mask, opaque where it has none). True when it does.
bool take_fourth_byte_as_alpha(const ICO::ico_bitmap_header& header, ICO::ico_bitmap_masks& masks)
{
    const uint32 fourthByte = 0xFF000000;
    if (header.header_size != kHeaderSize || header.compression != kCompressionBitFields ||
        header.bits_per_pixel != 32 || ((masks.red | masks.green | masks.blue) & fourthByte) != 0)
        return false;
    masks.alpha = fourthByte;
    return true;
}

// The layout's compression and masks, of a header header_fault takes; false for masks that
// are not there or not usable.
bool read_compression(const uint8* data, size_t available, const ICO::ico_bitmap_header& header,
    Layout& layout)
{
    layout.bitFields = false;
    layout.impliedAlpha = false;
    memset(&layout.masks, 0, sizeof(layout.masks));
    layout.paletteOffset = header.header_size;
    if (header.compression == kCompressionNone)
        return true;
    if (!read_masks(data, available, header, layout.masks) ||
        !masks_are_usable(layout.masks, header.bits_per_pixel))
        return false;
    layout.impliedAlpha = take_fourth_byte_as_alpha(header, layout.masks);
    layout.bitFields = true;
    // Behind a 40-byte header the masks come before the pixels.
    if (header.header_size == kHeaderSize)
        layout.paletteOffset += header.compression == kCompressionBitFields ? 12 : 16;
    return true;
}

// Palette, XOR rows and mask rows within dataSize; false when the XOR rows end beyond it.
bool place_parts(const ICO::ico_bitmap_header& header, uint32 dataSize, Layout& layout)
{
    uint32 fullPalette = palette_entry_count(layout.depth);
    layout.paletteCount = header.colors_used > 0 && header.colors_used < fullPalette
        ? header.colors_used
        : fullPalette;
    layout.xorOffset = layout.paletteOffset + 4 * layout.paletteCount;
    layout.xorRowBytes = xor_row_bytes(layout.depth, layout.width);
    layout.maskRowBytes = mask_row_bytes(layout.width);
    uint64 xorSize, maskSize;
    if (!Codec::checked_product(layout.xorRowBytes, layout.height, xorSize) ||
        !Codec::checked_product(layout.maskRowBytes, layout.height, maskSize) ||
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
    explicit BitFieldRows(const Layout& layout)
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
bool alpha_all_zero(const uint8* xorData, const Layout& layout)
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
Codec::HeapBuffer full_mask(const uint8* data, const Layout& layout)
{
    Codec::HeapBuffer mask = Codec::allocate_buffer((uint64)layout.maskRowBytes * layout.height);
    if (mask) {
        memcpy(mask.get(), data + layout.maskOffset, layout.maskBytesStored);
        memset(mask.get() + layout.maskBytesStored, 0,
            (size_t)layout.maskRowBytes * layout.height - layout.maskBytesStored);
    }
    return mask;
}

// The palette as colour words with alpha 255; entries the data does not hold are black.
void read_palette(const uint8* data, const Layout& layout, uint32* words)
{
    ICO::rgba32_color stored[256];
    memcpy(stored, data + layout.paletteOffset, 4 * layout.paletteCount);
    opaque_palette(stored, layout.paletteCount, words);
    for (uint32 i = layout.paletteCount; i < 256; i++)
        words[i] = kOpaqueAlpha;
}

// The rows of a bit-field image: alpha 0 keyed, or opaque under the AND mask.
[[nodiscard]] Result<> write_bit_field_rows(const uint8* data, const Layout& layout,
    const uint8* mask, uint32* row, BPositionIO& target, status_t shortWrite)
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
        CODEC_TRY(Codec::write_bits_row(row, layout.width, y, target, shortWrite));
    }
    return Result<>();
}

[[nodiscard]] Result<> write_plain_rows(const uint8* data, const Layout& layout, const uint8* mask,
    uint32* row, BPositionIO& target, status_t shortWrite)
{
    uint32 palette[256];
    if (layout.paletteCount > 0)
        read_palette(data, layout, palette);
    StoredImage image = {(int32)layout.width, (int32)layout.height, layout.depth,
        data + layout.xorOffset, layout.xorRowBytes, mask, layout.maskRowBytes,
        layout.paletteCount > 0 ? palette : NULL};
    RowDecoder decoder(image);
    for (uint32 y = 0; y < layout.height; y++) {
        decoder.DecodeRow((int32)y, row);
        CODEC_TRY(Codec::write_bits_row(row, layout.width, y, target, shortWrite));
    }
    return Result<>();
}

// Words for a fault: what the header holds, and what a reader of the strictness takes.
Failure fault_failure(const ICO::ico_bitmap_header& header, HeaderFault fault,
    Strictness strictness)
{
    bool plain = strictness == kPlainHeader;
    switch (fault) {
    case kUnknownHeaderSize:
        return Failure(B_BAD_DATA, "the bitmap header is %lu bytes long, not %s",
            (unsigned long)header.header_size, plain ? "40" : "40, 108 or 124");
    case kUnknownDepth:
        return Failure(B_BAD_DATA,
            "the bitmap header says %u bits a pixel, not 1, 4, 8, 16, 24 or 32",
            (unsigned)header.bits_per_pixel);
    case kUnknownCompression:
        return Failure(B_BAD_DATA, "the bitmap header says compression %lu, not %s",
            (unsigned long)header.compression,
            plain ? "0 (none)" : "0 (none), 3 or 6 (bit fields)");
    case kBitFieldsAtDepth:
        return Failure(B_BAD_DATA, "the bitmap's pixels are bit fields of %u bits, not 16 or 32",
            (unsigned)header.bits_per_pixel);
    case kHeaderTaken:
        break;
    }
    return Failure(B_BAD_DATA);
}

// What a read of a bitmap header that moved got bytes gives.
Result<ICO::ico_bitmap_header> finish_header_read(ssize_t got, ICO::ico_bitmap_header& header)
{
    if (got < 0)
        return Failure((status_t)got);
    if ((size_t)got != sizeof(header))
        return Failure(B_BAD_DATA, "the file ends inside a bitmap header, after %s of its 40",
            Codec::byte_count((uint64)got).text);
    header.SwapToHost();
    return header;
}

} // namespace

} // namespace BMP

// Here rather than with the records' byte order, so that the validator is inlined into it.
bool ICO::ico_bitmap_header::IsValid() const
{
    return BMP::header_fault(*this, BMP::kPlainHeader) == BMP::kHeaderTaken;
}

namespace BMP {

Result<ICO::ico_bitmap_header> read_header(BPositionIO& stream)
{
    ICO::ico_bitmap_header header;
    return finish_header_read(stream.Read(&header, sizeof(header)), header);
}

Result<ICO::ico_bitmap_header> read_header_at(BPositionIO& stream, off_t position)
{
    ICO::ico_bitmap_header header;
    return finish_header_read(stream.ReadAt(position, &header, sizeof(header)), header);
}

Result<> check_header(const ICO::ico_bitmap_header& header, Strictness strictness)
{
    HeaderFault fault = header_fault(header, strictness);
    if (fault == kHeaderTaken)
        return Result<>();
    return fault_failure(header, fault, strictness);
}

Result<Layout> read_layout(const uint8* data, size_t available, uint32 dataSize, uint32 entryHeight)
{
    ICO::ico_bitmap_header header;
    if (available < sizeof(header))
        return Failure(B_BAD_DATA, "the bitmap header is cut short at %s",
            Codec::byte_count(available).text);
    memcpy(&header, data, sizeof(header));
    header.SwapToHost();
    CODEC_TRY(check_header(header, kAnyHeader));
    if (header.header_size > dataSize)
        return Failure(B_BAD_DATA, "the bitmap header of %lu bytes is longer than the image's %s",
            (unsigned long)header.header_size, Codec::byte_count(dataSize).text);
    Layout layout;
    layout.width = header.width > 0 ? (uint32)header.width : 0;
    layout.height = image_height(header.height, entryHeight);
    layout.depth = header.bits_per_pixel;
    if (header.width <= 0 || layout.width > kMaxSide || layout.height == 0 ||
        layout.height > kMaxSide)
        return Failure(B_BAD_DATA,
            "the bitmap is %ld pixels wide and %ld high, not 1 to %lu a side", (long)header.width,
            (long)header.height, (unsigned long)kMaxSide);
    if (!read_compression(data, available, header, layout))
        return Failure(B_BAD_DATA,
            "the bitmap's bit-field masks are not one run of bits each, "
            "apart from each other");
    layout.hasAlpha = layout.bitFields ? layout.masks.alpha != 0 : layout.depth == 32;
    if (!place_parts(header, dataSize, layout))
        return Failure(B_BAD_DATA, "the bitmap's palette and rows do not fit in the image's %s",
            Codec::byte_count(dataSize).text);
    return layout;
}

Result<> decode_image(const uint8* data, const Layout& layout, BPositionIO& target,
    status_t shortWrite)
{
    // A 32-bit image whose alpha is 0 throughout takes its transparency from the AND mask,
    // when it has one.
    bool maskDecides = !layout.hasAlpha ||
        ((layout.maskBytesStored > 0 || layout.impliedAlpha) &&
            alpha_all_zero(data + layout.xorOffset, layout));
    Codec::HeapBuffer mask;
    if (maskDecides && !(mask = full_mask(data, layout)))
        return Failure(B_NO_MEMORY);
    Codec::HeapBuffer row = Codec::allocate_buffer((uint64)layout.width * 4);
    if (!row)
        return Failure(B_NO_MEMORY);
    CODEC_TRY(Codec::write_bits_header(layout.width, layout.height, target, shortWrite));
    uint32* pixels = reinterpret_cast<uint32*>(row.get());
    if (layout.bitFields)
        return write_bit_field_rows(data, layout, mask.get(), pixels, target, shortWrite);
    return write_plain_rows(data, layout, mask.get(), pixels, target, shortWrite);
}

} // namespace BMP
