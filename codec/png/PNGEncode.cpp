// Encoding of bitmaps as PNG: a first pass over the rows takes a census of their colours,
// which decides the most compact lossless colour type and bit depth; a second pass packs
// each row into that type. A bitmap of up to kMaxWholeImageBytes of rows is held whole and
// its PNG built in memory and written in one write (PNGWriter.h); a larger one has each row
// handed to libspng, which writes the PNG to the target as it goes, and costs two rows of
// memory.
#include "PNGPrivate.h"

#include <Errors.h>

#include <math.h>
#include <string.h>

#include "BitmapStream.h"
#include "CodecStreams.h"
#include "ColorSpaces.h"
#include "PNGWriter.h"

namespace PNG {

namespace {

const uint32 kTransparent = 0;

// A stored row of the colour space as colour words, by the bitmap stream's rules
// (ColorSpaces.h); the magic colour, and so B_CMAP8's transparent index, becomes fully
// transparent black.
void convert_row(color_space space, const uint8* row, uint32 width, uint32* colors)
{
    // Partial alpha is no concern of the PNG, which keeps every alpha.
    (void)Codec::row_colors(space, row, width, colors);
    for (uint32 x = 0; x < width; x++) {
        if (colors[x] == Codec::kMagicColor)
            colors[x] = kTransparent;
    }
}

// Where the rows come from; Read turns row y into width colour words.
class RowSource {
public:
    virtual ~RowSource() {}
    [[nodiscard]] virtual Result<> Read(uint32 y, uint32* colors) = 0;
};

class MemoryRows : public RowSource {
public:
    MemoryRows(const uint8* pixels, uint32 width, uint32 rowBytes)
        : pixels(pixels), width(width), rowBytes(rowBytes)
    {
    }
    [[nodiscard]] Result<> Read(uint32 y, uint32* colors) override
    {
        convert_row(B_RGBA32, pixels + (uint64)y * rowBytes, width, colors);
        return Result<>();
    }

private:
    const uint8* pixels;
    uint32 width;
    uint32 rowBytes;
};

// Rows of a bitmap stream's pixel data, each read where it lies and read on after a read
// that moves part; a row cut short is data that is not there, never zeros.
class StreamRows : public RowSource {
public:
    StreamRows(BPositionIO& stream, off_t start, const TranslatorBitmap& header, uint32 width,
        uint32 height, uint32 storedBytes, uint8* scratch)
        : stream(stream), start(start), header(header), width(width), height(height),
          storedBytes(storedBytes), scratch(scratch)
    {
    }
    [[nodiscard]] Result<> Read(uint32 y, uint32* colors) override
    {
        ssize_t got =
            Codec::read_at_fully(stream, start + (off_t)y * header.rowBytes, scratch, storedBytes);
        if (got < 0)
            return Failure((status_t)got);
        if ((size_t)got != storedBytes)
            return Missing(y, (size_t)got);
        convert_row(header.colorSpace, scratch, width, colors);
        return Result<>();
    }

private:
    // The data ends inside row y, of which got bytes arrived: the words say how many bytes
    // of those the header declares are missing, as the data's end tells them.
    Failure Missing(uint32 y, size_t got) const
    {
        uint64 present = (uint64)y * header.rowBytes + got;
        off_t end;
        if (stream.GetSize(&end) == B_OK && end >= start && (uint64)(end - start) > present)
            present = (uint64)(end - start);
        uint64 declared = (uint64)header.dataSize;
        if (present >= declared)
            return Failure(B_BAD_DATA, "the pixel data ends inside row %lu of %lu",
                (unsigned long)y, (unsigned long)height);
        return Failure(B_BAD_DATA,
            "the pixel data is %llu bytes short of the %llu bytes its header declares",
            (unsigned long long)(declared - present), (unsigned long long)declared);
    }

    BPositionIO& stream;
    off_t start;
    const TranslatorBitmap& header;
    uint32 width;
    uint32 height;
    uint32 storedBytes;
    uint8* scratch;
};

// Up to 256 distinct colour words in an open-addressed table of twice that many slots.
class ColorTable {
public:
    static const uint32 kCapacity = 256;

    ColorTable() { Clear(); }

    void Clear()
    {
        memset(slotEntry, 0xFF, sizeof(slotEntry));
        count = 0;
    }
    // False, and nothing added, when color would be the 257th.
    bool Add(uint32 color)
    {
        uint32 slot = SlotOf(color);
        if (slotEntry[slot] >= 0)
            return true;
        if (count == kCapacity)
            return false;
        slotEntry[slot] = (int16)count;
        slotColor[slot] = color;
        colors[count++] = color;
        return true;
    }
    // The colour's entry, in the order of adding, or -1.
    int32 IndexOf(uint32 color) const { return slotEntry[SlotOf(color)]; }
    uint32 Count() const { return count; }
    uint32 ColorAt(uint32 index) const { return colors[index]; }

private:
    static const uint32 kSlots = 512;

    // The slot that holds color, or the empty one where it would go.
    uint32 SlotOf(uint32 color) const
    {
        uint32 slot = (color * 2654435761u) >> 23;
        while (slotEntry[slot] >= 0 && slotColor[slot] != color)
            slot = (slot + 1) % kSlots;
        return slot;
    }

    int16 slotEntry[kSlots];
    uint32 slotColor[kSlots];
    uint32 colors[kCapacity];
    uint32 count;
};

// What the pixels allow: whether all are opaque, all grey, and their colours while there
// are at most 256.
class ColorCensus {
public:
    void Count(const uint32* row, uint32 width)
    {
        uint32 alphas = 0xFFFFFFFFu;
        uint32 notGrey = 0;
        for (uint32 x = 0; x < width; x++) {
            alphas &= row[x];
            notGrey |= (row[x] ^ row[x] >> 8) & 0xFFFFu;
        }
        opaque = opaque && alphas >> 24 == 0xFF;
        grey = grey && notGrey == 0;
        if (grey) {
            for (uint32 x = 0; x < width; x++)
                levels[(row[x] & 0xFF) / 32] |= 1u << (row[x] & 31);
        }
        if (!overflow)
            AddColors(row, width);
    }
    // Nothing later can change the choice: 8-bit RGBA.
    bool Settled() const { return !opaque && !grey && overflow; }

    bool opaque = true;
    bool grey = true;
    bool overflow = false; // more than 256 colours
    ColorTable table;
    uint32 levels[8] = {}; // the grey levels seen, one bit each

private:
    void AddColors(const uint32* row, uint32 width)
    {
        uint32 last = row[0];
        overflow = !table.Add(last);
        for (uint32 x = 1; x < width && !overflow; x++) {
            if (row[x] != last) {
                last = row[x];
                overflow = !table.Add(last);
            }
        }
    }
};

// The bits a palette index needs for count colours.
uint8 palette_depth(uint32 count)
{
    return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
}

// The fewest bits a grey sample needs to hold every level exactly: 1 bit holds 0 and 255,
// 2 bits the multiples of 85, 4 bits the multiples of 17.
uint8 grey_depth(const uint32* levels)
{
    uint8 depth = 1;
    for (uint32 level = 0; level < 256; level++) {
        if ((levels[level / 32] >> (level % 32) & 1) == 0)
            continue;
        uint8 needed = level % 255 == 0 ? 1 : level % 85 == 0 ? 2 : level % 17 == 0 ? 4 : 8;
        if (needed > depth)
            depth = needed;
    }
    return depth;
}

struct Format {
    uint8 colorType;
    uint8 bitDepth;
};

Format choose_format(const ColorCensus& census)
{
    uint8 paletteDepth = census.overflow ? 8 : palette_depth(census.table.Count());
    if (census.opaque && census.grey) {
        uint8 greyDepth = grey_depth(census.levels);
        if (census.overflow || greyDepth <= paletteDepth)
            return Format{kColorGrey, greyDepth};
        return Format{kColorPalette, paletteDepth};
    }
    if (!census.overflow)
        return Format{kColorPalette, paletteDepth};
    if (census.opaque)
        return Format{kColorRGB, 8};
    if (census.grey)
        return Format{kColorGreyAlpha, 8};
    return Format{kColorRGBA, 8};
}

// Orders the palette with its partly transparent entries first, so that the tRNS chunk
// stops at the last of them; returns how many there are.
uint32 order_palette(ColorTable& table)
{
    uint32 colors[ColorTable::kCapacity];
    uint32 count = table.Count(), placed = 0;
    for (uint32 pass = 0; pass < 2; pass++) {
        for (uint32 i = 0; i < count; i++) {
            bool opaque = table.ColorAt(i) >> 24 == 0xFF;
            if (opaque == (pass == 1))
                colors[placed++] = table.ColorAt(i);
        }
    }
    uint32 transparent = 0;
    table.Clear();
    for (uint32 i = 0; i < count; i++) {
        (void)table.Add(colors[i]); // a reordering of at most 256 distinct colours
        transparent += colors[i] >> 24 != 0xFF;
    }
    return transparent;
}

uint64 packed_row_bytes(const Format& format, uint32 width)
{
    return ((uint64)width * channels_of(format.colorType) * format.bitDepth + 7) / 8;
}

void pack_rgba(const uint32* colors, uint32 width, uint8* out)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 c = colors[x];
        uint32 word = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
        memcpy(out + 4 * x, &word, 4);
    }
}

void pack_rgb(const uint32* colors, uint32 width, uint8* out)
{
    for (uint32 x = 0; x < width; x++) {
        out[3 * x] = (uint8)(colors[x] >> 16);
        out[3 * x + 1] = (uint8)(colors[x] >> 8);
        out[3 * x + 2] = (uint8)colors[x];
    }
}

void pack_grey_alpha(const uint32* colors, uint32 width, uint8* out)
{
    for (uint32 x = 0; x < width; x++) {
        out[2 * x] = (uint8)colors[x];
        out[2 * x + 1] = (uint8)(colors[x] >> 24);
    }
}

// Samples of depth bits (1, 2 or 4), the leftmost in the top bits of each byte.
void pack_samples(const uint8* samples, uint32 width, uint8 depth, uint8* out)
{
    uint32 perByte = 8 / depth;
    memset(out, 0, (width + perByte - 1) / perByte);
    for (uint32 x = 0; x < width; x++)
        out[x / perByte] |= samples[x] << (8 - depth * (x % perByte + 1));
}

// The rows packed into the chosen format; grey and palette rows pass through samples.
class RowPacker {
public:
    RowPacker(const Format& format, const ColorTable& table, uint8* samples)
        : format(format), table(table), samples(samples)
    {
    }
    [[nodiscard]] Result<> Pack(const uint32* colors, uint32 width, uint8* out) const
    {
        switch (format.colorType) {
        case kColorRGBA:
            pack_rgba(colors, width, out);
            return Result<>();
        case kColorRGB:
            pack_rgb(colors, width, out);
            return Result<>();
        case kColorGreyAlpha:
            pack_grey_alpha(colors, width, out);
            return Result<>();
        case kColorGrey:
            PackGrey(colors, width, out);
            return Result<>();
        default:
            return PackIndices(colors, width, out);
        }
    }

private:
    void PackGrey(const uint32* colors, uint32 width, uint8* out) const
    {
        uint8* target = format.bitDepth == 8 ? out : samples;
        uint32 shift = 8 - format.bitDepth;
        for (uint32 x = 0; x < width; x++)
            target[x] = (uint8)(colors[x] & 0xFF) >> shift;
        if (format.bitDepth < 8)
            pack_samples(samples, width, format.bitDepth, out);
    }
    // A colour the census did not see means the rows changed between the passes.
    [[nodiscard]] Result<> PackIndices(const uint32* colors, uint32 width, uint8* out) const
    {
        uint8* target = format.bitDepth == 8 ? out : samples;
        for (uint32 x = 0; x < width; x++) {
            int32 index = table.IndexOf(colors[x]);
            if (index < 0)
                return Failure(B_ERROR, "the bitmap's pixels changed while it was read");
            target[x] = (uint8)index;
        }
        if (format.bitDepth < 8)
            pack_samples(samples, width, format.bitDepth, out);
        return Result<>();
    }

    Format format;
    const ColorTable& table;
    uint8* samples;
};

// A palette's PLTE and tRNS data: its colours ordered with the partly transparent ones
// first (the table is reordered so), their red, green and blue into rgb and the alphas of
// those first ones into alphas; answers how many of them there are.
uint32 palette_chunks(ColorTable& table, uint8* rgb, uint8* alphas)
{
    uint32 transparent = order_palette(table);
    for (uint32 i = 0; i < table.Count(); i++) {
        uint32 color = table.ColorAt(i);
        rgb[3 * i] = (uint8)(color >> 16);
        rgb[3 * i + 1] = (uint8)(color >> 8);
        rgb[3 * i + 2] = (uint8)color;
        if (i < transparent)
            alphas[i] = (uint8)(color >> 24);
    }
    return transparent;
}

// The PNG's header chunks: IHDR, and PLTE with tRNS for a palette.
int set_header(spng_ctx* context, const Format& format, uint32 width, uint32 height,
    ColorTable& table)
{
    struct spng_ihdr ihdr = {width, height, format.bitDepth, format.colorType, 0, 0, 0};
    int error = spng().set_ihdr(context, &ihdr);
    if (error != SPNG_OK || format.colorType != kColorPalette)
        return error;
    uint8 rgb[3 * ColorTable::kCapacity];
    struct spng_trns trns;
    memset(&trns, 0, sizeof(trns));
    uint32 transparent = palette_chunks(table, rgb, trns.type3_alpha);
    struct spng_plte plte;
    memset(&plte, 0, sizeof(plte));
    plte.n_entries = table.Count();
    for (uint32 i = 0; i < table.Count(); i++) {
        plte.entries[i].red = rgb[3 * i];
        plte.entries[i].green = rgb[3 * i + 1];
        plte.entries[i].blue = rgb[3 * i + 2];
    }
    error = spng().set_plte(context, &plte);
    if (error != SPNG_OK || transparent == 0)
        return error;
    trns.n_type3_entries = transparent;
    return spng().set_trns(context, &trns);
}

// Filters pay only on whole-byte samples of continuous tone, never on indices.
bool takes_filters(const Format& format)
{
    return format.colorType != kColorPalette && format.bitDepth == 8;
}

// The PNG of height rows of width colours (all of them in memory) in the format, built
// whole (PNGWriter.h).
[[nodiscard]] Result<> build_in_format(const uint32* colors, uint32 width, uint32 height,
    const Format& format, ColorTable& table, WholePng& png)
{
    size_t rowBytes = (size_t)packed_row_bytes(format, width);
    HeapBuffer lines = allocate_buffer((uint64)(rowBytes + 1) * height);
    HeapBuffer samples = allocate_buffer(width);
    if (!lines || !samples)
        return Failure(B_NO_MEMORY);
    uint8 rgb[3 * ColorTable::kCapacity];
    uint8 alphas[ColorTable::kCapacity];
    ChunkHead head = {width, height, format.bitDepth, format.colorType, NULL, 0, NULL, 0};
    if (format.colorType == kColorPalette) {
        head.alphaEntries = palette_chunks(table, rgb, alphas);
        head.palette = rgb;
        head.paletteEntries = table.Count();
        head.alphas = head.alphaEntries > 0 ? alphas : NULL;
    }
    RowPacker packer(format, table, samples.get());
    for (uint32 y = 0; y < height; y++) {
        CODEC_TRY(packer.Pack(colors + (size_t)y * width, width,
            lines.get() + (size_t)y * (rowBytes + 1) + 1));
    }
    size_t bpp = (size_t)channels_of(format.colorType) * format.bitDepth / 8;
    return build_whole_png(head, lines.get(), rowBytes, bpp > 0 ? bpp : 1, takes_filters(format),
        png);
}

// The direct colour type the census allows, for an image that also fits a palette.
Format direct_format(const ColorCensus& census)
{
    if (census.opaque)
        return Format{(uint8)(census.grey ? kColorGrey : kColorRGB), 8};
    return Format{(uint8)(census.grey ? kColorGreyAlpha : kColorRGBA), 8};
}

// Reads every row into memory and writes the PNG whole, in one write. A palette of 8 bits
// carries up to 1 KiB of PLTE and tRNS and indices that filters do not help: where its
// indices compress well (a picture rather than noise, at most kRecompressedShare of their
// bytes) the direct colour type is built too, and the smaller of the two written.
[[nodiscard]] Result<> write_png_whole(RowSource& rows, uint32 width, uint32 height,
    const Format& format, ColorCensus& census, BPositionIO& target)
{
    HeapBuffer buffer = allocate_buffer((uint64)width * height * 4);
    if (!buffer)
        return Failure(B_NO_MEMORY);
    uint32* colors = reinterpret_cast<uint32*>(buffer.get());
    for (uint32 y = 0; y < height; y++)
        CODEC_TRY(rows.Read(y, colors + (size_t)y * width));
    WholePng png;
    CODEC_TRY(build_in_format(colors, width, height, format, census.table, png));
    if (format.colorType == kColorPalette && format.bitDepth == 8 &&
        (double)png.size <= kRecompressedShare * (double)((uint64)(width + 1) * height)) {
        WholePng direct;
        CODEC_TRY(
            build_in_format(colors, width, height, direct_format(census), census.table, direct));
        if (direct.size < png.size)
            png = std::move(direct);
    }
    return Codec::write_all(target, png.bytes.get(), png.size, B_IO_ERROR, "PNG data offered");
}

// The PNG of the rows, built whole when they fit kMaxWholeImageBytes; else every row packed
// and handed to libspng, which writes the PNG to target as it goes.
[[nodiscard]] Result<> write_png(RowSource& rows, uint32 width, uint32 height, const Format& format,
    ColorCensus& census, uint32* colors, BPositionIO& target)
{
    if ((uint64)width * height * 4 + height <= kMaxWholeImageBytes)
        return write_png_whole(rows, width, height, format, census, target);
    ColorTable& table = census.table;
    uint64 packedBytes = packed_row_bytes(format, width);
    HeapBuffer packed = allocate_buffer(packedBytes);
    HeapBuffer samples = allocate_buffer(width);
    if (!packed || !samples)
        return Failure(B_NO_MEMORY);
    Context context;
    CODEC_TRY(new_context(SPNG_CTX_ENCODER, context));
    StreamBridge bridge(&target);
    int error = spng().set_png_stream(context.get(), write_to_stream, &bridge);
    if (error == SPNG_OK)
        error = set_header(context.get(), format, width, height, table);
    if (error == SPNG_OK)
        error = spng().set_option(context.get(), SPNG_FILTER_CHOICE,
            takes_filters(format) ? SPNG_FILTER_CHOICE_ALL : SPNG_DISABLE_FILTERING);
    if (error == SPNG_OK)
        error = spng().encode_image(context.get(), NULL, 0, SPNG_FMT_PNG,
            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (error != SPNG_OK)
        return encoding_failure(error, bridge);

    RowPacker packer(format, table, samples.get());
    for (uint32 y = 0; y < height; y++) {
        CODEC_TRY(rows.Read(y, colors));
        CODEC_TRY(packer.Pack(colors, width, packed.get()));
        error = spng().encode_row(context.get(), packed.get(), (size_t)packedBytes);
        // The last row ends the image; libspng then writes the IEND chunk.
        if (error == SPNG_EOI && y == height - 1)
            error = SPNG_OK;
        if (error != SPNG_OK)
            return encoding_failure(error, bridge);
    }
    return Result<>();
}

[[nodiscard]] Result<> encode_rows(RowSource& rows, uint32 width, uint32 height,
    EncodeChoice choice, BPositionIO& target)
{
    HeapBuffer colorBuffer = allocate_buffer((uint64)width * 4);
    if (!colorBuffer)
        return Failure(B_NO_MEMORY);
    uint32* colors = reinterpret_cast<uint32*>(colorBuffer.get());
    ColorCensus census;
    Format format = {kColorRGBA, 8};
    if (choice == kEncodeCompact) {
        uint32 y = 0;
        for (; y < height && !census.Settled(); y++) {
            CODEC_TRY(rows.Read(y, colors));
            census.Count(colors, width);
        }
        // A census settled early has not seen the last row: that the rows are all there is
        // still known before the first byte is written.
        if (y < height)
            CODEC_TRY(rows.Read(height - 1, colors));
        format = choose_format(census);
    }
    return write_png(rows, width, height, format, census, colors, target);
}

// One side of a bitmap stream's bounds in pixels: ceil(high - low) + 1, or 0 when that is
// not a size the codec takes.
uint32 side_of(float low, float high)
{
    double side = ceil((double)high - (double)low) + 1;
    return side >= 1 && side <= kMaxSide ? (uint32)side : 0;
}

// The bitmap's size, colour space and rows, in words when they are refused.
[[nodiscard]] Result<> check_bitmap(const TranslatorBitmap& header, uint32 width, uint32 height)
{
    int32 w = Codec::edge_length(header.bounds.left, header.bounds.right);
    int32 h = Codec::edge_length(header.bounds.top, header.bounds.bottom);
    if (width == 0 || height == 0)
        return Failure(B_BAD_VALUE,
            "PNG images are written from bitmaps of 1 to %s pixels a side, "
            "this bitmap is %ld x %ld",
            Codec::grouped(kMaxSide).text, (long)w, (long)h);
    if (!within_limits(width, height))
        return Failure(B_BAD_VALUE,
            "PNG images are written from bitmaps of at most %llu MiB of pixels, this %lu x %lu "
            "bitmap takes more",
            (unsigned long long)(kMaxPixelBytes >> 20), (unsigned long)width,
            (unsigned long)height);
    if (!Codec::is_known_space(header.colorSpace))
        return Failure(B_BAD_VALUE, "PNG images are not written from bitmaps of colour space 0x%lx",
            (unsigned long)header.colorSpace);
    uint64 storedBytes = Codec::row_bytes(header.colorSpace, width);
    if (header.rowBytes < storedBytes)
        return Failure(B_BAD_VALUE, "the bitmap's rows of %lu bytes cannot hold %lu pixels",
            (unsigned long)header.rowBytes, (unsigned long)width);
    uint64 dataBytes;
    if (!checked_product(header.rowBytes, height, dataBytes) || dataBytes > header.dataSize)
        return Failure(B_BAD_VALUE,
            "the bitmap's %lu rows of %lu bytes do not fit in the %lu bytes its header declares",
            (unsigned long)height, (unsigned long)header.rowBytes, (unsigned long)header.dataSize);
    return Result<>();
}

} // namespace

Result<> encode_rgba32_pixels(const uint8* pixels, uint32 width, uint32 height, uint32 rowBytes,
    BPositionIO& target, EncodeChoice choice)
{
    if (pixels == NULL || !within_limits(width, height) || rowBytes < (uint64)width * 4)
        return Failure(B_BAD_VALUE,
            "PNG images are written from 1 to %s pixels a side, not %lu x %lu",
            Codec::grouped(kMaxSide).text, (unsigned long)width, (unsigned long)height);
    MemoryRows rows(pixels, width, rowBytes);
    return encode_rows(rows, width, height, choice, target);
}

Result<> convert_bits_to_png(BPositionIO& source, const TranslatorBitmap& header,
    BPositionIO& target)
{
    uint32 width = side_of(header.bounds.left, header.bounds.right);
    uint32 height = side_of(header.bounds.top, header.bounds.bottom);
    CODEC_TRY(check_bitmap(header, width, height));
    off_t start = source.Position();
    if (start < 0)
        return Failure((status_t)start);
    uint64 storedBytes = Codec::row_bytes(header.colorSpace, width);
    HeapBuffer scratch = allocate_buffer(storedBytes);
    if (!scratch)
        return Failure(B_NO_MEMORY);
    StreamRows rows(source, start, header, width, height, (uint32)storedBytes, scratch.get());
    return encode_rows(rows, width, height, kEncodeCompact, target);
}

} // namespace PNG
