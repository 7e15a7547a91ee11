// The PNG codec's writing side: the colour type and depth chosen for each kind of bitmap,
// the pixels that come back, the refusals (all before a byte is written), stream faults,
// and the memory-level encoder.
#include <ByteOrder.h>
#include <DataIO.h>
#include <Errors.h>

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <set>

#include "FaultStream.h"
#include "PNG.h"
#include "PNGWriter.h"
#include "PngFixtures.h"

using namespace test;

namespace {

const uint32 kMagic = B_TRANSPARENT_MAGIC_RGBA32;

// What one encoding gave. encode_stream() leaves png empty, as its callers hold the target
// themselves; encode() fills it from its own.
struct Encoded {
    status_t status;
    std::string words; // of a failure
    Bytes png;
};

// Reads the bitmap stream's header as the translator does, then encodes the rest.
Encoded encode_stream(BPositionIO& source, BPositionIO& target)
{
    TranslatorBitmap header;
    Encoded encoded;
    // The header is stored big-endian and made of 4-byte fields, floats included, so it can be
    // swapped as one run of 32-bit words. Reading it leaves the source at the first pixel byte,
    // where convert_bits_to_png() takes over. A header that cannot be read ends here, before the
    // codec is called.
    if (source.Read(&header, sizeof(header)) != (ssize_t)sizeof(header) ||
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) != B_OK) {
        encoded.status = B_ERROR;
        return encoded;
    }
    Codec::Result<> result = PNG::convert_bits_to_png(source, header, target);
    encoded.status = result.Status();
    encoded.words = result.Reason();
    return encoded;
}

Encoded encode(const Bytes& stream)
{
    BMemoryIO source(stream.data(), stream.size());
    BMallocIO target;
    Encoded encoded = encode_stream(source, target);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    // Copied whatever the status was, so that a refusal which still wrote something is visible.
    // With nothing written the length is 0 and png is empty.
    encoded.png.assign(bytes, bytes + target.BufferLength());
    return encoded;
}

// Reads a PNG back through the codec's own decoder. A failure gives an empty vector and leaves
// *width untouched, so comparing the result with the expected colours fails as well.
std::vector<uint32> decode(const Bytes& png, uint32* width = NULL)
{
    PNG::Image image;
    if (PNG::decode_png_buffer(png.data(), png.size(), image).Status() != B_OK)
        return {};
    if (width != NULL)
        *width = image.width;
    std::vector<uint32> colors;
    for (uint32 y = 0; y < image.height; y++) {
        for (uint32 x = 0; x < image.width; x++) {
            uint32 color;
            // Steps by rowBytes and not by width, then takes the pixel's four bytes as one
            // host-order word, the form in which argb() gives the expected colours.
            memcpy(&color, image.pixels.get() + y * image.rowBytes + 4 * x, 4);
            colors.push_back(color);
        }
    }
    return colors;
}

uint32 grey(uint8 level)
{
    return argb(255, level, level, level);
}

// Distinct opaque colours, count of them.
std::vector<uint32> distinct(uint32 count, uint8 alpha = 255)
{
    // Red is i * 37 modulo 256, and as 37 is odd it repeats only after 256 steps. By then green, i
    // >> 3, has moved on by 32: colours 0 and 256 both have red 0 but greens 0 and 32. This keeps
    // the 257 and 300 colours asked for below distinct.
    std::vector<uint32> colors;
    for (uint32 i = 0; i < count; i++)
        colors.push_back(argb(alpha, (uint8)(i * 37), (uint8)(i >> 3), (uint8)(i * 5 + 1)));
    return colors;
}

// The PNG colour of a bitmap colour word: the magic colour is fully transparent black.
std::vector<uint32> as_written(std::vector<uint32> colors)
{
    for (uint32& color : colors) {
        // Only the magic word itself is replaced. Other words with alpha 0 keep their red, green
        // and blue, because the writer keeps them too.
        if (color == kMagic)
            color = 0;
    }
    return colors;
}

struct ChoiceCase {
    const char* name;
    uint32 width, height;
    color_space space;
    uint32 rowBytes;
    Bytes data;
    std::vector<uint32> expected; // the colours read back, top row first
    uint8 colorType, bitDepth;
    // Entries expected in PLTE and tRNS. 0 means that the chunk must be absent, not that it is
    // empty.
    uint32 paletteEntries, transparencyEntries;
};

ChoiceCase rgba_case(const char* name, uint32 width, std::vector<uint32> colors, uint8 type,
    uint8 depth, uint32 palette = 0, uint32 trns = 0)
{
    // The height follows from the number of colours, which therefore has to be a multiple of the
    // width. The rows have no padding.
    uint32 height = (uint32)colors.size() / width;
    return ChoiceCase{name, width, height, B_RGBA32, width * 4, rgba32_data(colors),
        as_written(colors), type, depth, palette, trns};
}

std::vector<ChoiceCase> choice_cases()
{
    std::vector<ChoiceCase> cases;
    cases.push_back(rgba_case("one opaque colour: 1-bit palette", 4,
        std::vector<uint32>(8, argb(255, 10, 20, 30)), PNG::kColorPalette, 1, 1));
    // A 1-bit palette would hold these two colours as well, but grey of the same depth needs no
    // PLTE chunk.
    cases.push_back(rgba_case("black and white: 1-bit grey", 4,
        {grey(0), grey(255), grey(0), grey(255)}, PNG::kColorGrey, 1));
    // Three colours need 2-bit indices. tRNS lists alphas from entry 0 on, so a length of 1 means
    // that the transparent colour, second in the picture, was moved to the front of the palette.
    cases.push_back(rgba_case("transparent among three: tRNS of one", 4,
        {argb(255, 1, 2, 3), 0, argb(255, 4, 5, 6), argb(255, 1, 2, 3)}, PNG::kColorPalette, 2, 3,
        1));
    cases.push_back(rgba_case("partly transparent: tRNS of two", 3,
        {argb(128, 1, 2, 3), argb(255, 4, 5, 6), argb(7, 1, 2, 3)}, PNG::kColorPalette, 2, 3, 2));
    // 16 colours are the most that 4-bit indices reach, so the 17th takes the palette to 8 bits.
    // In the same way, the 257th colour below is one more than a palette can hold.
    cases.push_back(
        rgba_case("17 colours: 8-bit palette", 17, distinct(17), PNG::kColorPalette, 8, 17));
    cases.push_back(rgba_case("257 opaque colours: RGB", 257, distinct(257), PNG::kColorRGB, 8));
    std::vector<uint32> withHole = distinct(257);
    // Replaces one colour by another, so there are still 257 and a palette stays out of reach. A
    // single transparent pixel is then enough to need the alpha channel.
    withHole[100] = argb(0, 1, 1, 1);
    cases.push_back(
        rgba_case("257 colours, one transparent: RGBA", 257, withHole, PNG::kColorRGBA, 8));
    // Grey repeats after 256 steps, but alpha, i % 150, differs by then: i = 0 and i = 256 are
    // both grey 0, with alpha 0 and 106. So there are 300 different pairs, too many for a palette.
    std::vector<uint32> greyAlpha;
    for (uint32 i = 0; i < 300; i++)
        greyAlpha.push_back(argb((uint8)(i % 150), (uint8)i, (uint8)i, (uint8)i));
    cases.push_back(
        rgba_case("300 greys and alphas: grey and alpha", 30, greyAlpha, PNG::kColorGreyAlpha, 8));
    // Alpha from 128 to 254 is partial alpha, never opaque, whatever its top bit.
    cases.push_back(rgba_case("black and white at alpha 200: a palette, all in tRNS", 2,
        {argb(200, 0, 0, 0), argb(200, 255, 255, 255)}, PNG::kColorPalette, 1, 2, 2));
    std::vector<uint32> highAlphas = distinct(257);
    // i % 127 runs from 0 to 126, so alpha runs from 128 to 254 and misses 255. A test of the top
    // bit alone would call all of these opaque and drop the alpha.
    for (uint32 i = 0; i < highAlphas.size(); i++)
        highAlphas[i] = (highAlphas[i] & 0x00FFFFFF) | (128 + i % 127) << 24;
    cases.push_back(
        rgba_case("257 colours at alpha 128 to 254: RGBA", 257, highAlphas, PNG::kColorRGBA, 8));
    std::vector<uint32> greyHighAlphas;
    for (uint32 i = 0; i < 300; i++)
        greyHighAlphas.push_back(argb((uint8)(128 + i % 127), (uint8)i, (uint8)i, (uint8)i));
    cases.push_back(rgba_case("300 greys at alpha 128 to 254: grey and alpha", 30, greyHighAlphas,
        PNG::kColorGreyAlpha, 8));
    cases.push_back(rgba_case("the magic colour: fully transparent black", 2,
        {kMagic, argb(255, 255, 0, 255)}, PNG::kColorPalette, 1, 2, 1));
    cases.push_back(rgba_case("one odd grey: a 1-bit palette beats 8-bit grey", 1,
        {argb(255, 9, 9, 9)}, PNG::kColorPalette, 1, 1));

    // Multiples of 85 are the levels 2-bit grey can state, 0 to 3 times 85, so nothing is lost.
    // Multiples of 17 are the same for 4 bits.
    Bytes greys85 = {0, 85, 170, 255};
    cases.push_back({"greys in steps of 85: 2-bit grey", 4, 1, B_GRAY8, 4, greys85,
        {grey(0), grey(85), grey(170), grey(255)}, PNG::kColorGrey, 2, 0, 0});
    Bytes greys17;
    std::vector<uint32> greys17Colors;
    for (uint32 i = 0; i < 16; i++) {
        greys17.push_back((uint8)(i * 17));
        greys17Colors.push_back(grey((uint8)(i * 17)));
    }
    cases.push_back({"greys in steps of 17: 4-bit grey", 16, 1, B_GRAY8, 16, greys17, greys17Colors,
        PNG::kColorGrey, 4, 0, 0});
    // The fourth byte is row padding. Read as a pixel, it would show as a fourth palette entry.
    cases.push_back({"three odd greys: a 2-bit palette beats 8-bit grey", 3, 1, B_GRAY8, 4,
        {10, 20, 30, 0xEE}, {grey(10), grey(20), grey(30)}, PNG::kColorPalette, 2, 3, 0});
    Bytes allGreys;
    std::vector<uint32> allGreyColors;
    for (uint32 i = 0; i < 256; i++) {
        allGreys.push_back((uint8)i);
        allGreyColors.push_back(grey((uint8)i));
    }
    cases.push_back({"every grey: 8-bit grey", 16, 16, B_GRAY8, 16, allGreys, allGreyColors,
        PNG::kColorGrey, 8, 0, 0});

    // B_RGB32's fourth byte counts by its top bit, as the icon encoders take it: set is
    // opaque, clear fully transparent (the colour kept, as B_RGBA32 keeps it).
    Bytes rgb32;
    std::vector<uint32> rgb32Colors;
    for (uint32 i = 0; i < 300; i++) {
        uint32 color = distinct(300)[i] & 0x00FFFFFF;
        // The fourth byte cycles through 0x00, 0x7F, 0x80 and 0xFF, the ends of both halves of its
        // range, so the boundary between 0x7F and 0x80 is tested as well as the extremes.
        uint32 fourth = i % 4 == 0 ? 0x00 : i % 4 == 1 ? 0x7F : i % 4 == 2 ? 0x80 : 0xFF;
        append_u32le(rgb32, color | fourth << 24);
        rgb32Colors.push_back(color | (fourth >= 0x80 ? 0xFF000000 : 0));
    }
    cases.push_back({"B_RGB32: a fourth byte from 0x80 up is opaque, below it transparent", 30, 10,
        B_RGB32, 120, rgb32, rgb32Colors, PNG::kColorRGBA, 8, 0, 0});
    Bytes rgb32Opaque;
    std::vector<uint32> rgb32OpaqueColors;
    for (uint32 i = 0; i < 300; i++) {
        uint32 color = distinct(300)[i] & 0x00FFFFFF;
        // Half of the pixels have 0x80 and half 0xFF. Both count as opaque, so no alpha channel is
        // needed; taken as real alpha, 0x80 would lead to RGBA.
        append_u32le(rgb32Opaque, color | (uint32)(i % 2 == 0 ? 0x80 : 0xFF) << 24);
        rgb32OpaqueColors.push_back(color | 0xFF000000);
    }
    cases.push_back({"B_RGB32 with every fourth byte from 0x80 up: RGB", 30, 10, B_RGB32, 120,
        rgb32Opaque, rgb32OpaqueColors, PNG::kColorRGB, 8, 0, 0});
    Bytes rgb32Magic;
    // The magic colour is looked for before the top-bit rule makes the pixel opaque or not, and it
    // comes back as black; the second pixel's 0x80 makes it plain opaque 12 34 56.
    append_u32le(rgb32Magic, kMagic);
    append_u32le(rgb32Magic, 0x80123456);
    cases.push_back({"B_RGB32's magic colour is transparent", 2, 1, B_RGB32, 8, rgb32Magic,
        {0, argb(255, 0x12, 0x34, 0x56)}, PNG::kColorPalette, 1, 2, 1});

    cases.push_back({"B_RGB24: blue, green, red", 2, 1, B_RGB24, 8, {1, 2, 3, 4, 5, 6, 0xEE, 0xEE},
        {argb(255, 3, 2, 1), argb(255, 6, 5, 4)}, PNG::kColorPalette, 1, 2, 0});
    // Five bits widen as v << 3 | v >> 2 and six as v << 2 | v >> 4. 0x0841 holds 1, 2 and 1,
    // which all become 8, a grey. Five colours are one too many for 2-bit indices, hence depth 4.
    Bytes rgb16;
    for (uint16 word : {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0841})
        append_u16le(rgb16, word);
    cases.push_back({"B_RGB16 widened by repeating top bits", 5, 1, B_RGB16, 10, rgb16,
        {grey(255), argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255),
            argb(255, 8, 8, 8)},
        PNG::kColorPalette, 4, 5, 0});
    // 0xA0 is 1010 0000 and 0x40 begins with 01, so pixels 0, 2 and 9 are black. The last six bits
    // of the second byte are beyond the width of ten.
    cases.push_back({"B_GRAY1: set is black, the top bit first", 10, 1, B_GRAY1, 2, {0xA0, 0x40},
        {grey(0), grey(255), grey(0), grey(255), grey(255), grey(255), grey(255), grey(255),
            grey(255), grey(0)},
        PNG::kColorGrey, 1, 0, 0});

    // The platform's map: a 6 x 6 x 6 cube, 39 greys, and 255 transparent.
    Bytes indices;
    std::vector<uint32> mapColors;
    for (uint32 i = 0; i < 256; i++) {
        indices.push_back((uint8)i);
        if (i == 255) {
            mapColors.push_back(0);
        } else if (i < 216) {
            // The index is a three-digit number in base 6, red first, and each digit is worth 51.
            // Index 43 is 1, 1, 1 and gives grey 51.
            mapColors.push_back(
                argb(255, (uint8)(i / 36 * 51), (uint8)(i / 6 % 6 * 51), (uint8)(i % 6 * 51)));
        } else {
            // Adding 20, half of 40, rounds the division. Index 216 gives 275 / 40 = 6, index 223
            // gives 2060 / 40 = 51 and index 254 gives 9965 / 40 = 249, so black and white come
            // from the cube alone.
            mapColors.push_back(grey((uint8)(((i - 215) * 255 + 20) / 40)));
        }
    }
    // Some greys of the ramp are greys of the cube as well (51 at 43 and 223).
    std::set<uint32> mapDistinct(mapColors.begin(), mapColors.end());
    cases.push_back({"B_CMAP8, every index", 16, 16, B_CMAP8, 16, indices, mapColors,
        PNG::kColorPalette, 8, (uint32)mapDistinct.size(), 1});

    Bytes padded;
    std::vector<uint32> paddedColors = distinct(6);
    for (uint32 y = 0; y < 2; y++) {
        for (uint32 x = 0; x < 3; x++)
            append_u32le(padded, paddedColors[y * 3 + x]);
        // Eight bytes are two more pixels' worth. Taken for pixels, they would add a colour with
        // alpha 0xAB and with it a palette entry and a tRNS chunk.
        padded.insert(padded.end(), 8, 0xAB);
    }
    cases.push_back({"row padding is not read as pixels", 3, 2, B_RGBA32, 20, padded, paddedColors,
        PNG::kColorPalette, 4, 6, 0});
    return cases;
}

} // namespace

TEST(PngEncode, TheMostCompactLosslessColourType)
{
    for (const ChoiceCase& c : choice_cases()) {
        SCOPED_TRACE(c.name);
        Encoded encoded = encode(bits_stream(c.width, c.height, c.rowBytes, c.space, c.data));
        ASSERT_EQ(encoded.status, B_OK);
        PngHeader header = read_png_header(encoded.png);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.colorType, c.colorType);
        EXPECT_EQ(header.bitDepth, c.bitDepth);
        EXPECT_EQ(header.interlace, 0);
        EXPECT_EQ(header.paletteEntries, c.paletteEntries);
        EXPECT_EQ(header.transparencyEntries, c.transparencyEntries);
        // Builds the chunk list in the order the format asks for, PLTE before tRNS and both before
        // IDAT. Comparing the whole list also catches extra chunks and a repeated IDAT.
        std::vector<std::string> chunks = {"IHDR"};
        if (c.paletteEntries > 0)
            chunks.push_back("PLTE");
        if (c.transparencyEntries > 0)
            chunks.push_back("tRNS");
        chunks.push_back("IDAT");
        chunks.push_back("IEND");
        EXPECT_EQ(header.chunkTypes, chunks) << "IHDR, PLTE, tRNS, IDAT, IEND and nothing else";
        EXPECT_EQ(decode(encoded.png), c.expected);
        // Palettes and sub-byte grey are left unfiltered; whole-byte samples may be filtered.
        std::vector<uint8> filters = scanline_filters(encoded.png);
        ASSERT_EQ(filters.size(), c.height);
        for (uint8 filter : filters) {
            EXPECT_LE(filter, 4);
            if (c.colorType == PNG::kColorPalette || c.bitDepth < 8) {
                EXPECT_EQ(filter, 0);
            }
        }
        // Encodes the same stream a second time: the output may depend on the bitmap alone, not on
        // leftovers in memory or the order of a hash table.
        EXPECT_EQ(encode(bits_stream(c.width, c.height, c.rowBytes, c.space, c.data)).png,
            encoded.png)
            << "the same bytes every time";
    }
}

TEST(PngEncode, FractionalEdgesMeasureAsTheIconEncoderMeasures)
{
    // right - left = 2.5 gives ceil(2.5) + 1 = 4 pixels.
    Bytes stream = bits_header(0, 0, 2.5f, 0, 16, B_RGBA32, 16);
    Bytes data = rgba32_data(distinct(4));
    stream.insert(stream.end(), data.begin(), data.end());
    Encoded encoded = encode(stream);
    ASSERT_EQ(encoded.status, B_OK);
    EXPECT_EQ(read_png_header(encoded.png).width, 4u);
}

TEST(PngEncode, RefusalsComeBeforeAnyByteIsWritten)
{
    Bytes rgba = rgba32_data(distinct(4));
    // Each case has the same 16 bytes of pixels behind a header of its own. Right and bottom are
    // inclusive, so right = 3 means 4 pixels. The colour space is a plain number here, which lets
    // a case name ones the encoder does not take.
    auto stream = [&rgba](float right, float bottom, uint32 rowBytes, uint32 space,
                      uint32 dataSize) {
        Bytes bytes = bits_header(0, 0, right, bottom, rowBytes, space, dataSize);
        bytes.insert(bytes.end(), rgba.begin(), rgba.end());
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bits;
        status_t status;
    };
    // Nine 1-bit pixels need 2 bytes a row, and two rows of 8 need 16 bytes, not 15. The 256 MiB
    // limit counts 4 bytes a pixel even for grey: 16384 x 4097 is over it, though the stream would
    // hold about 64 MiB. The last case has a sound header that announces 24 bytes where 16 follow,
    // so only reading finds it out, and the status is B_BAD_DATA.
    const Case cases[] = {
        {"B_RGB15", stream(1, 0, 4, B_RGB15, 4), B_BAD_VALUE},
        {"B_RGBA15", stream(1, 0, 4, B_RGBA15, 4), B_BAD_VALUE},
        {"B_RGB32_BIG", stream(1, 0, 8, B_RGB32_BIG, 8), B_BAD_VALUE},
        {"B_CMYK32", stream(1, 0, 8, B_CMYK32, 8), B_BAD_VALUE},
        {"no colour space", stream(1, 0, 8, B_NO_COLOR_SPACE, 8), B_BAD_VALUE},
        {"rows too short for the width", stream(3, 0, 15, B_RGBA32, 15), B_BAD_VALUE},
        {"B_GRAY1 rows too short", stream(8, 0, 1, B_GRAY1, 1), B_BAD_VALUE},
        {"right before left", stream(-1, 0, 4, B_RGBA32, 4), B_BAD_VALUE},
        {"no rows", stream(3, -1, 16, B_RGBA32, 0), B_BAD_VALUE},
        {"a NaN edge", stream(NAN, 0, 4, B_RGBA32, 4), B_BAD_VALUE},
        {"an infinite edge", stream(INFINITY, 0, 4, B_RGBA32, 4), B_BAD_VALUE},
        {"16385 pixels wide", stream(16384, 0, 16385, B_GRAY8, 16385), B_BAD_VALUE},
        {"16385 pixels high", stream(0, 16384, 1, B_GRAY8, 16385), B_BAD_VALUE},
        {"more than 256 MiB of pixels", stream(16383, 4096, 16384, B_GRAY8, 16384 * 4097),
            B_BAD_VALUE},
        {"data size below the rows", stream(1, 1, 8, B_RGBA32, 15), B_BAD_VALUE},
        {"pixel data cut short", stream(1, 2, 8, B_RGBA32, 24), B_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded encoded = encode(c.bits);
        EXPECT_EQ(encoded.status, c.status);
        EXPECT_TRUE(encoded.png.empty());
    }
}

TEST(PngEncode, EveryTruncationOfThePixelDataIsBadData)
{
    std::vector<uint32> opaque = distinct(300);
    // Partial alpha and more than 256 colours settle the colour type after 13 of the 15
    // rows, before the census reaches the rows that are cut off.
    std::vector<uint32> translucent = distinct(300, 128);
    for (const std::vector<uint32>* colors : {&opaque, &translucent}) {
        Bytes whole = bits_stream(20, 15, 80, B_RGBA32, rgba32_data(*colors));
        ASSERT_EQ(encode(whole).status, B_OK);
        // Starts at 32, the header with no pixels, and goes on in steps of 7, which share no
        // factor with the 4-byte pixels or 80-byte rows. The cuts thus fall between pixels as well
        // as inside them.
        for (size_t length = 32; length < whole.size(); length += 7) {
            SCOPED_TRACE(length);
            Encoded encoded = encode(Bytes(whole.begin(), whole.begin() + length));
            EXPECT_EQ(encoded.status, B_BAD_DATA);
            EXPECT_TRUE(encoded.png.empty());
        }
    }
}

TEST(PngEncode, StreamFaultsGiveTheirStatus)
{
    Bytes stream = bits_stream(16, 16, 64, B_RGBA32, rgba32_data(distinct(256)));
    FaultStream cleanSource(stream);
    FaultStream cleanTarget;
    ASSERT_EQ(encode_stream(cleanSource, cleanTarget).status, B_OK);
    // Counts from a run without faults bound the loops below. The reads are fixed at 33, one for
    // the header and 16 for each of two passes, which is what lets the read loop tell the passes
    // apart.
    int reads = cleanSource.Calls(), writes = cleanTarget.Calls();
    ASSERT_EQ(reads, 1 + 2 * 16) << "the header, then every row twice";
    ASSERT_GE(writes, 1) << "a PNG this small is written whole, in one write";

    for (int call = 0; call < writes; call++) {
        SCOPED_TRACE("write " + std::to_string(call));
        // New streams for each run: both the position in the source and the number of calls made
        // start again from 0.
        FaultStream source(stream), target;
        target.InjectAt(call, FaultStream::kFail, B_DEVICE_FULL);
        EXPECT_EQ(encode_stream(source, target).status, B_DEVICE_FULL);
        FaultStream again(stream), shortTarget;
        shortTarget.InjectAt(call, FaultStream::kShort);
        Encoded cut = encode_stream(again, shortTarget);
        EXPECT_EQ(cut.status, B_IO_ERROR);
        // The log tells how many bytes the write offered, as the size of the compressed data is
        // not known beforehand. A short fault takes (asked - 1) / 2 of them, and both numbers are
        // grouped the way the message groups them.
        size_t asked = shortTarget.Log().at(call).size;
        EXPECT_EQ(cut.words,
            "the target took " + std::string(Codec::grouped((asked - 1) / 2).text) + " of the " +
                Codec::grouped(asked).text + " bytes of PNG data offered");
    }
    // Starts at 1, as call 0 is the header, read by encode_stream() and not by the codec. Calls 1
    // to 16 are the first pass and 17 to 32 the second.
    for (int call = 1; call < reads; call++) {
        SCOPED_TRACE("read " + std::to_string(call));
        FaultStream source(stream), target;
        source.InjectAt(call, FaultStream::kFail, B_FILE_ERROR);
        EXPECT_EQ(encode_stream(source, target).status, B_FILE_ERROR);
        // The first pass reads every row before anything is written.
        if (call <= 16) {
            EXPECT_TRUE(target.Contents().empty());
        }
    }
}

TEST(PngEncode, PixelBuffersInMemory)
{
    std::vector<uint32> colors = distinct(12);
    // Puts the magic colour among the pixels, so that both ways of encoding have to turn it into
    // transparent black.
    colors[3] = kMagic;
    Bytes pixels;
    for (uint32 y = 0; y < 3; y++) {
        for (uint32 x = 0; x < 4; x++)
            append_u32le(pixels, colors[y * 4 + x]);
        // Makes the rows 20 bytes for 4 pixels of 4, so an encoder that stepped by width would
        // slip by one pixel a row.
        pixels.insert(pixels.end(), 4, 0xCD); // padding
    }
    BMallocIO compact;
    ASSERT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 4, 3, 20, compact).Status(), B_OK);
    Bytes compactPng(static_cast<const uint8*>(compact.Buffer()),
        static_cast<const uint8*>(compact.Buffer()) + compact.BufferLength());
    EXPECT_EQ(read_png_header(compactPng).colorType, PNG::kColorPalette);
    EXPECT_EQ(decode(compactPng), as_written(colors));

    BMallocIO rgba;
    // The same pixels fit a palette, as the call above shows; kEncodeRGBA has to keep RGBA of 8
    // bits all the same.
    ASSERT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 4, 3, 20, rgba, PNG::kEncodeRGBA).Status(),
        B_OK);
    Bytes rgbaPng(static_cast<const uint8*>(rgba.Buffer()),
        static_cast<const uint8*>(rgba.Buffer()) + rgba.BufferLength());
    PngHeader header = read_png_header(rgbaPng);
    EXPECT_EQ(header.colorType, PNG::kColorRGBA);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(decode(rgbaPng), as_written(colors));

    // One target serves all the refusals, so its length of 0 at the end covers each of them. 15
    // bytes are one short of a row of 4 pixels. For 16385 pixels the row size, 65540, is right, so
    // the width alone is at fault, and it has to be refused before the much smaller buffer is
    // read.
    BMallocIO refused;
    EXPECT_EQ(PNG::encode_rgba32_pixels(NULL, 4, 3, 20, refused).Status(), B_BAD_VALUE);
    EXPECT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 0, 3, 20, refused).Status(), B_BAD_VALUE);
    EXPECT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 4, 0, 20, refused).Status(), B_BAD_VALUE);
    EXPECT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 4, 3, 15, refused).Status(), B_BAD_VALUE);
    EXPECT_EQ(PNG::encode_rgba32_pixels(pixels.data(), 16385, 1, 65540, refused).Status(),
        B_BAD_VALUE);
    EXPECT_EQ(refused.BufferLength(), 0u);
}

namespace {

// width x height colours made by colour(x, y).
std::vector<uint32> picture(uint32 width, uint32 height,
    const std::function<uint32(uint32, uint32)>& colour)
{
    std::vector<uint32> colors;
    for (uint32 y = 0; y < height; y++) {
        for (uint32 x = 0; x < width; x++)
            colors.push_back(colour(x, y));
    }
    return colors;
}

// A fixed-seed stream of pseudo-random words, so that noise is the same on every run.
uint32 noise(uint32 x, uint32 y)
{
    // A hash of the position and not a generator with state, so a pixel's value does not depend on
    // the order of the calls. Unsigned products wrap, which is part of the mixing. All 32 bits are
    // used, so alpha is noise too unless the caller sets it.
    uint32 h = (x * 73856093u) ^ (y * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ h >> 15;
}

} // namespace

// Each way the writer goes: noise that is compressed once at the fastest level, pictures
// that are compressed again harder (filtered or not), a palette of 8 bits that is also
// built in its direct colour type, and a bitmap too large to be held whole, which streams.
TEST(PngEncode, EveryWayOfWritingDecodesToThePixels)
{
    struct Case {
        const char* name;
        uint32 width, height;
        std::vector<uint32> colors;
        uint8 colorType; // 255: either the palette or the direct type, whichever is smaller
    };
    auto smooth = [](uint32 x, uint32 y) {
        // Alpha is 0 up to x + y = 19, climbs from 120 at 20 to 234 at 39, and is 255 from 40 on.
        // The transparent corner still has varying colours, which must come back unchanged.
        uint8 alpha = x + y < 20 ? 0 : x + y < 40 ? (uint8)(6 * (x + y)) : 255;
        return argb(alpha, (uint8)(x * 3), (uint8)(y * 2), (uint8)(x + y));
    };
    // The bands repeat in ways filtering can use, so either colour type may come out smaller and
    // both are accepted. The same 200 colours as noise leave the palette ahead. 33 pixels of 4
    // bits end in half a byte, which tests the packing of the last index in a row.
    const Case cases[] = {
        {"RGBA noise", 64, 64, picture(64, 64, noise), PNG::kColorRGBA},
        {"RGBA gradient with soft edges", 64, 64, picture(64, 64, smooth), PNG::kColorRGBA},
        {"RGB noise", 48, 40,
            picture(48, 40, [](uint32 x, uint32 y) { return noise(x, y) | 0xFF000000u; }),
            PNG::kColorRGB},
        {"grey ramp", 70, 30,
            picture(70, 30, [](uint32 x, uint32 y) { return grey((uint8)(x * 3 + y)); }),
            PNG::kColorGrey},
        {"200 colours in bands", 64, 64,
            picture(64, 64,
                [](uint32 x, uint32 y) { return distinct(200)[(x / 8 + y * 3) % 200]; }),
            255},
        {"200 colours as noise", 64, 64,
            picture(64, 64, [](uint32 x, uint32 y) { return distinct(200)[noise(x, y) % 200]; }),
            PNG::kColorPalette},
        {"16 colours as noise", 33, 17,
            picture(33, 17, [](uint32 x, uint32 y) { return distinct(16)[noise(x, y) % 16]; }),
            PNG::kColorPalette},
        {"too large to be held whole", 1500, 1500, picture(1500, 1500, smooth), PNG::kColorRGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These streams have no faults injected; the target is a FaultStream for its count of
        // calls.
        FaultStream source(
            bits_stream(c.width, c.height, c.width * 4, B_RGBA32, rgba32_data(c.colors)));
        FaultStream target;
        Encoded encoded = encode_stream(source, target);
        ASSERT_EQ(encoded.status, B_OK) << encoded.words;
        Bytes png = target.Contents();
        uint8 colorType = read_png_header(png).colorType;
        if (c.colorType == 255) {
            EXPECT_TRUE(colorType == PNG::kColorPalette || colorType == PNG::kColorRGB);
        } else {
            EXPECT_EQ(colorType, c.colorType);
        }
        EXPECT_TRUE(decode(png) == as_written(c.colors)) << "the pixels read back differ";
        // The size is taken at 4 bytes a pixel plus a filter byte for each row, whatever colour
        // type is chosen: 64 x 64 makes 16,448 bytes and 1500 x 1500 makes 9,001,500. Widening to
        // 64 bits comes first, so the product cannot wrap.
        bool whole = (uint64)c.width * c.height * 4 + c.height <= PNG::kMaxWholeImageBytes;
        // Holds in both directions: a picture within the limit is written in exactly one call, and
        // one beyond it must not be.
        EXPECT_EQ(target.Calls() == 1, whole) << "held whole, a PNG is written in one write";
    }
}
