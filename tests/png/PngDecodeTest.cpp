// The PNG codec's reading side: identification, the pixels of every colour type, bit depth
// and interlace method, and the statuses of damaged, truncated and oversized PNGs.
#include <DataIO.h>
#include <Errors.h>

#include <gtest/gtest.h>

#include <spng.h>
#include <string.h>

#include "FaultStream.h"
#include "PNG.h"
#include "PngFixtures.h"

using namespace test;

namespace {

// A PNG of one row of the given samples; each sample is one byte of the row.
Bytes one_row(uint32 width, uint8 depth, uint8 type, const Bytes& row, const Bytes& palette = {},
    const Bytes& trns = {})
{
    // The row is given as packed scanline bytes without a filter byte: three 1-bit pixels take one
    // byte, three 4-bit ones take two with the last nibble unused. The height stays at PngLayout's
    // default, which the decoding tests expect to read back as 1.
    PngLayout layout;
    layout.width = width;
    layout.bitDepth = depth;
    layout.colorType = type;
    layout.rows = {row};
    layout.palette = palette;
    layout.trns = trns;
    return png_file(layout);
}

// Signature and IHDR chunk alone: all that identification reads.
Bytes header_only(uint32 width, uint32 height, uint8 depth, uint8 type, uint8 interlace = 0)
{
    // The signature's 8 bytes are followed by a chunk of 25: 4 of length, 4 of type, 13 of data
    // and 4 of CRC. The result is 33 bytes, and the offsets used in the identification cases count
    // on this order.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr = png_chunk("IHDR", ihdr_data(width, height, depth, type, interlace));
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    return png;
}

// A header whose IHDR field at offset (from the start of its 13 bytes) is value, its CRC
// made to match.
Bytes header_with_field(size_t offset, uint8 value)
{
    // Starts from a header that is valid in itself, 1 x 1 RGBA of 8 bits, so the one changed field
    // is the only reason for a refusal. The byte is set before png_chunk() sums the data; set
    // afterwards, it would test the checksum instead. Offset 10 is the compression method and 11
    // the filter method.
    Bytes fields = ihdr_data(1, 1, 8, 6, 0);
    fields[offset] = value;
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr = png_chunk("IHDR", fields);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    return png;
}

// Works on its own copy, so one good file can serve many cases. No checksum is recomputed, which
// is what lets a case damage a CRC or the data under it. The offset has to lie within the bytes.
Bytes with_byte(Bytes bytes, size_t offset, uint8 value)
{
    bytes[offset] = value;
    return bytes;
}

// Keeps the first length bytes. The length may be 0 but not more than the size, as the end
// iterator would then pass the end of the vector.
Bytes cut(const Bytes& bytes, size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + length);
}

// Decodes through the stream conversion; the target stays empty unless it succeeds.
struct Decoded {
    status_t status;
    std::string words; // of a failure
    Bitmap bitmap;
    // Bytes that reached the target. Failure cases expect 0 here, so a decoder that writes its
    // header before it has judged the image is noticed.
    size_t written;
};

// Gathers what one conversion shows: its status, its reason, and the target parsed back as a
// bitmap. The parse also runs after a failure, on an empty target, so callers check status and
// bitmap.valid before they rely on the size or the colours.
Decoded decode_stream(const Bytes& png)
{
    BMemoryIO source(png.data(), png.size());
    BMallocIO target;
    Decoded decoded;
    Codec::Result<> result = PNG::convert_png_to_bits(source, target);
    decoded.status = result.Status();
    decoded.words = result.Reason();
    Bytes out = bytes_of(target);
    decoded.written = out.size();
    decoded.bitmap = read_bits(out);
    return decoded;
}

// A small RGBA picture of distinct colours.
std::vector<uint32> picture(uint32 width, uint32 height)
{
    // Up to the 33 x 17 used here, x * 7 differs in each column and y * 11 in each row, so a pixel
    // put in the wrong place changes the comparison. Alpha wraps at 256: x = 6 gives 243 and x = 7
    // gives 283 - 256 = 27, which covers partly transparent pixels too.
    std::vector<uint32> colors;
    for (uint32 y = 0; y < height; y++) {
        for (uint32 x = 0; x < width; x++)
            colors.push_back(
                argb((uint8)(x * 40 + 3), (uint8)(x * 7), (uint8)(y * 11), (uint8)(x ^ y)));
    }
    return colors;
}

} // namespace

TEST(PngIdentify, SignatureAndHeaderAlone)
{
    struct Case {
        const char* name;
        Bytes bytes;
        status_t status;
        // A refused input has no description; the loop below leaves the case before it would
        // compare the NULL.
        const char* description;
    };
    // Three RGBA pixels of zeros, 4 bytes each. The cases that cut or alter this file do so within
    // its first 33 bytes, so the pixel values do not matter to them.
    Bytes rgba = one_row(3, 8, 6, Bytes(12));
    // Offsets into the file add up as 8 bytes of signature, 8 of chunk length and type, then 13 of
    // IHDR data. The first CRC byte is therefore at 29, and a cut at 28 loses the last data byte,
    // the interlace method. Flipping a bit with ^ 1 changes the CRC byte whatever it was. An image
    // of 100000 pixels a side passes, since size limits belong to decoding and not to
    // identification.
    const Case cases[] = {
        {"RGBA, a whole file", rgba, B_OK, "PNG image, 3 \u00d7 1, RGBA, 8 bit"},
        {"grey", header_only(7, 5, 1, 0), B_OK, "PNG image, 7 \u00d7 5, grey, 1 bit"},
        {"RGB", header_only(640, 480, 16, 2), B_OK, "PNG image, 640 \u00d7 480, RGB, 16 bit"},
        {"palette", header_only(16, 16, 4, 3), B_OK, "PNG image, 16 \u00d7 16, palette, 4 bit"},
        {"grey and alpha, interlaced", header_only(2, 9, 8, 4, 1), B_OK,
            "PNG image, 2 \u00d7 9, grey and alpha, 8 bit, interlaced"},
        {"beyond the decoding limits", header_only(100000, 1, 8, 6), B_OK,
            "PNG image, 100000 \u00d7 1, RGBA, 8 bit"},
        {"empty", {}, B_NO_TRANSLATOR, NULL},
        {"another format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, B_NO_TRANSLATOR,
            NULL},
        {"signature alone", cut(rgba, 8), B_NO_TRANSLATOR, NULL},
        {"IHDR cut short", cut(rgba, 8 + 8 + 12), B_NO_TRANSLATOR, NULL},
        {"IHDR's CRC wrong", with_byte(rgba, 8 + 8 + 13, rgba[8 + 8 + 13] ^ 1), B_NO_TRANSLATOR,
            NULL},
        {"signature's last byte wrong", with_byte(rgba, 7, 0), B_NO_TRANSLATOR, NULL},
        {"RGB of 4 bits", header_only(1, 1, 4, 2), B_NO_TRANSLATOR, NULL},
        {"colour type 5", header_only(1, 1, 8, 5), B_NO_TRANSLATOR, NULL},
        {"width 0", header_only(0, 1, 8, 6), B_NO_TRANSLATOR, NULL},
        {"height above 2^31 - 1", header_only(1, 0x80000000u, 8, 6), B_NO_TRANSLATOR, NULL},
        // The format's widest, whose rows libspng would not hold: still a PNG.
        {"width 2^31 - 1, RGBA of 16 bits", header_only(0x7FFFFFFFu, 1, 16, 6), B_OK,
            "PNG image, 2147483647 \u00d7 1, RGBA, 16 bit"},
        {"width 2^31 - 1, grey of 1 bit", header_only(0x7FFFFFFFu, 3, 1, 0), B_OK,
            "PNG image, 2147483647 \u00d7 3, grey, 1 bit"},
        {"width above 2^31 - 1", header_only(0x80000000u, 1, 8, 6), B_NO_TRANSLATOR, NULL},
        {"palette of 16 bits", header_only(1, 1, 16, 3), B_NO_TRANSLATOR, NULL},
        {"interlace method 2", header_only(1, 1, 8, 6, 2), B_NO_TRANSLATOR, NULL},
        {"compression method 1", header_with_field(10, 1), B_NO_TRANSLATOR, NULL},
        {"filter method 1", header_with_field(11, 1), B_NO_TRANSLATOR, NULL},
    };
    // The stream and the buffer entry points have to agree on each case, so both are run on the
    // same bytes and held to the same status and text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PNG::ImageInfo fromStream, fromBuffer;
        BMemoryIO source(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(PNG::identify(source, fromStream), c.status);
        EXPECT_EQ(PNG::identify_png_buffer(c.bytes.data(), c.bytes.size(), fromBuffer), c.status);
        if (c.status != B_OK)
            continue;
        char text[251];
        PNG::describe(fromStream, text, sizeof(text));
        EXPECT_STREQ(text, c.description);
        PNG::describe(fromBuffer, text, sizeof(text));
        EXPECT_STREQ(text, c.description);
    }
}

// Identification reads the IHDR chunk without libspng; every field it judges, it judges as
// libspng does when it reads the same 33 bytes, except a width whose rows libspng cannot
// count in 32 bits: that is still a PNG, as the format allows widths up to 2^31 - 1.
namespace {
// libspng returns 0 for success. The && chain stops at the first step that fails, so the header is
// asked for only after the buffer was accepted, and the context is freed on either outcome. The
// fields read are thrown away: only the verdict counts.
bool spng_takes(const Bytes& png)
{
    spng_ctx* context = spng_ctx_new(0);
    struct spng_ihdr read;
    bool takes = context != nullptr && spng_set_png_buffer(context, png.data(), png.size()) == 0 &&
        spng_get_ihdr(context, &read) == 0;
    spng_ctx_free(context);
    return takes;
}
} // namespace

// Tries each combination of 11 widths, 4 heights, 8 colour types, 18 depths and 12 sets of
// methods, 76,032 headers, and compares the codec's verdict with libspng's. Valid and invalid
// values are mixed on purpose, as agreement on refusals matters as much as on acceptance.
TEST(PngIdentify, HeaderFieldsAreJudgedAsLibspngJudgesThem)
{
    // Widths around those whose rows' bytes overflow 32 bits at 8 and 16 bytes a pixel.
    const uint32 sides[] = {0, 1, 16384, 0x1FFFFFFF, 0x20000000u, 0x3FFFFFFF, 0x40000000u,
        0x55555555u, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    // Counts the headers the codec accepted. Without it the test would also pass if both sides
    // refused everything, for instance because the headers were built wrongly.
    int checked = 0;
    for (uint32 width : sides) {
        for (uint32 height : {1u, 2u, 0x7FFFFFFFu, 0x80000000u}) {
            for (uint32 type = 0; type < 8; type++) {
                for (uint32 depth = 0; depth <= 17; depth++) {
                    for (uint32 methods = 0; methods < 12; methods++) {
                        // One counter spells out three fields: methods % 3 is the interlace method
                        // 0 to 2, methods / 3 % 2 the compression method, methods / 6 the filter
                        // method. 7 gives interlace 1, compression 0, filter 1; 11 gives 2, 1, 1.
                        // Values 0 to 11 reach each of the 3 x 2 x 2 combinations once.
                        Bytes ihdr = ihdr_data(width, height, (uint8)depth, (uint8)type,
                            (uint8)(methods % 3));
                        ihdr[10] = (uint8)(methods / 3 % 2); // compression method
                        ihdr[11] = (uint8)(methods / 6);     // filter method
                        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                        Bytes chunk = png_chunk("IHDR", ihdr);
                        png.insert(png.end(), chunk.begin(), chunk.end());

                        bool spngTakes = spng_takes(png);
                        // Widths of 0 and above 2^31 - 1 are left out of the second attempt,
                        // because there libspng's refusal is also the format's. For the rest,
                        // 0x20000000 pixels of 8 bytes make 2^32 bytes a row, which 32 bits cannot
                        // count, although the header itself is valid.
                        if (!spngTakes && width >= 1 && width <= 0x7FFFFFFFu) {
                            // Refused for the width's rows alone when one pixel wide passes.
                            Bytes narrow = png;
                            Bytes narrowIhdr = ihdr;
                            // The width is the first four bytes of the IHDR data, high byte first,
                            // so these bytes make it 1. The other fields stay as they were, and a
                            // refusal that remains is due to one of them.
                            narrowIhdr[0] = narrowIhdr[1] = narrowIhdr[2] = 0;
                            narrowIhdr[3] = 1;
                            Bytes narrowChunk = png_chunk("IHDR", narrowIhdr);
                            // The new chunk goes over the old one from offset 8, behind the
                            // signature. Both are 25 bytes long, so the copy fits exactly, and it
                            // brings a CRC that matches the narrowed width.
                            std::copy(narrowChunk.begin(), narrowChunk.end(), narrow.begin() + 8);
                            spngTakes = spng_takes(narrow);
                        }
                        PNG::ImageInfo info;
                        bool taken = PNG::identify_png_buffer(png.data(), png.size(), info) == B_OK;
                        // An assertion, so the run stops at the first header on which the two
                        // disagree; the message names all the fields needed to build that header
                        // again.
                        ASSERT_EQ(taken, spngTakes)
                            << width << " x " << height << ", type " << type << ", depth " << depth
                            << ", methods " << (int)ihdr[10] << ", " << (int)ihdr[11] << ", "
                            << (int)ihdr[12];
                        checked += taken;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(PngIdentify, DescriptionIsCutToItsField)
{
    PNG::ImageInfo info = {4000000000u, 4000000000u, 16, 4, true};
    char text[12];
    // Filled with a visible letter beforehand, so that a terminator describe() did not write
    // cannot be supplied by a zero that happened to be there. The 12 bytes hold 11 characters,
    // "PNG image, ", and the terminating zero; the size that would follow is dropped whole.
    memset(text, 'x', sizeof(text));
    PNG::describe(info, text, sizeof(text));
    EXPECT_STREQ(text, "PNG image, ");
}

TEST(PngDecode, EveryColourTypeAndDepthAsRgba32)
{
    struct Case {
        const char* name;
        Bytes png;
        std::vector<uint32> colors;
    };
    // Packed samples are read from the top bit down: 0xA0 is 1, 0, 1 at one bit, 0x1B is 0, 1, 2,
    // 3 at two bits and becomes 0, 85, 170, 255, and 0x90 picks palette entries 2 and 1. A tRNS
    // key for grey or RGB is 16 bits a sample, so {0, 7} is grey 7. For a palette it lists alphas
    // from entry 0, and entries past its end are opaque.
    const Case cases[] = {
        {"grey 1 bit: set is white", one_row(3, 1, 0, {0xA0}),
            {argb(255, 255, 255, 255), argb(255, 0, 0, 0), argb(255, 255, 255, 255)}},
        {"grey 2 bits scale by 85", one_row(4, 2, 0, {0x1B}),
            {argb(255, 0, 0, 0), argb(255, 85, 85, 85), argb(255, 170, 170, 170),
                argb(255, 255, 255, 255)}},
        {"grey 4 bits scale by 17", one_row(3, 4, 0, {0x01, 0xF0}),
            {argb(255, 0, 0, 0), argb(255, 17, 17, 17), argb(255, 255, 255, 255)}},
        {"grey 8 bits with a transparent key", one_row(2, 8, 0, {7, 8}, {}, {0, 7}),
            {argb(0, 7, 7, 7), argb(255, 8, 8, 8)}},
        {"grey 16 bits: the high byte", one_row(2, 16, 0, {0x01, 0x80, 0xFF, 0x7F}),
            {argb(255, 1, 1, 1), argb(255, 255, 255, 255)}},
        {"grey and alpha 8 bits", one_row(1, 8, 4, {10, 128}), {argb(128, 10, 10, 10)}},
        {"grey and alpha 16 bits", one_row(1, 16, 4, {0x12, 0x34, 0x80, 0x00}),
            {argb(0x80, 0x12, 0x12, 0x12)}},
        {"RGB 8 bits", one_row(1, 8, 2, {1, 2, 3}), {argb(255, 1, 2, 3)}},
        {"RGB 8 bits with a transparent key",
            one_row(2, 8, 2, {1, 2, 3, 1, 2, 4}, {}, {0, 1, 0, 2, 0, 3}),
            {argb(0, 1, 2, 3), argb(255, 1, 2, 4)}},
        {"RGB 16 bits", one_row(1, 16, 2, {1, 2, 3, 4, 5, 6}), {argb(255, 1, 3, 5)}},
        {"RGB 16 bits: the key is matched at 16 bits",
            one_row(2, 16, 2, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 7}, {}, {1, 2, 3, 4, 5, 6}),
            {argb(0, 1, 3, 5), argb(255, 1, 3, 5)}},
        {"RGBA 8 bits: transparent pixels keep their colour",
            one_row(2, 8, 6, {1, 2, 3, 4, 9, 8, 7, 0}), {argb(4, 1, 2, 3), argb(0, 9, 8, 7)}},
        {"RGBA 16 bits", one_row(1, 16, 6, {0xAB, 1, 0xCD, 2, 0xEF, 3, 0x7F, 4}),
            {argb(0x7F, 0xAB, 0xCD, 0xEF)}},
        {"palette 1 bit", one_row(3, 1, 3, {0x40}, {10, 20, 30, 40, 50, 60}),
            {argb(255, 10, 20, 30), argb(255, 40, 50, 60), argb(255, 10, 20, 30)}},
        {"palette 2 bits", one_row(2, 2, 3, {0x90}, {0, 0, 0, 1, 1, 1, 2, 2, 2}),
            {argb(255, 2, 2, 2), argb(255, 1, 1, 1)}},
        {"palette 4 bits with a short tRNS",
            one_row(3, 4, 3, {0x01, 0x20}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0}),
            {argb(0, 10, 20, 30), argb(255, 40, 50, 60), argb(255, 70, 80, 90)}},
        {"palette 8 bits with alpha", one_row(2, 8, 3, {1, 0}, {1, 2, 3, 4, 5, 6}, {200, 100}),
            {argb(100, 4, 5, 6), argb(200, 1, 2, 3)}},
    };
    // The pictures are one row high, so the number of expected colours is also the expected width.
    // Validity is asserted first, as the size and colours of a stream that did not parse would say
    // nothing about the decoder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = decode_stream(c.png);
        ASSERT_EQ(decoded.status, B_OK);
        ASSERT_TRUE(decoded.bitmap.valid);
        EXPECT_EQ(decoded.bitmap.width, c.colors.size());
        EXPECT_EQ(decoded.bitmap.height, 1u);
        EXPECT_EQ(decoded.bitmap.colors, c.colors);

        PNG::Image image;
        ASSERT_EQ(PNG::decode_png_buffer(c.png.data(), c.png.size(), image).Status(), B_OK);
        // Rows in memory carry no padding. With a single row, rowBytes is then the size of the
        // whole picture, which lets the next check compare all of its bytes at once.
        EXPECT_EQ(image.rowBytes, image.width * 4);
        EXPECT_EQ(rgba32_data(c.colors),
            Bytes(image.pixels.get(), image.pixels.get() + image.rowBytes));
    }
}

TEST(PngDecode, RowsTopFirstAndAdam7Interlacing)
{
    // Sizes at which Adam7's passes are empty, single or uneven.
    const uint32 sizes[][2] = {{1, 1}, {2, 3}, {5, 1}, {9, 9}, {33, 17}};
    // At 5 x 1, for example, passes 1, 2, 4 and 6 have pixels, while 3, 5 and 7 start at rows 4, 2
    // and 1 and are empty. An empty pass has no scanlines in the data, so a decoder that expected
    // one would lose its place.
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        std::vector<uint32> colors = picture(size[0], size[1]);
        Bytes png = libpng_interlaced(size[0], size[1], colors);
        ASSERT_FALSE(png.empty());
        // Makes sure the fixture really is interlaced; a plain PNG would decode to the same
        // colours and leave the passes untested.
        ASSERT_EQ(read_png_header(png).interlace, 1);
        Decoded decoded = decode_stream(png);
        ASSERT_EQ(decoded.status, B_OK);
        EXPECT_EQ(decoded.bitmap.width, size[0]);
        EXPECT_EQ(decoded.bitmap.height, size[1]);
        EXPECT_EQ(decoded.bitmap.colors, colors);
    }
    // A column with a different grey in each row: rows delivered bottom first would come back as
    // 30, 20, 10.
    PngLayout layout;
    layout.width = 1;
    layout.height = 3;
    layout.colorType = 0;
    layout.rows = {{10}, {20}, {30}};
    Decoded column = decode_stream(png_file(layout));
    ASSERT_EQ(column.status, B_OK);
    EXPECT_EQ(column.bitmap.colors,
        (std::vector<uint32>{argb(255, 10, 10, 10), argb(255, 20, 20, 20), argb(255, 30, 30, 30)}));
}

TEST(PngDecode, EveryTruncationIsBadDataAndWritesNothing)
{
    // The picture has a palette, a tRNS chunk and a text chunk besides the required ones, so the
    // cuts below fall into the length, type, data and CRC of chunks of several kinds.
    PngLayout layout;
    layout.width = 5;
    layout.height = 4;
    layout.colorType = 3;
    layout.palette = {1, 2, 3, 4, 5, 6};
    layout.trns = {9};
    layout.rows.assign(4, Bytes{0, 1, 0, 1, 1});
    layout.extraChunks = {png_chunk("tEXt", {'k', 0, 'v'})};
    Bytes png = png_file(layout);
    ASSERT_EQ(decode_stream(png).status, B_OK);
    // Stops short of the full size, so each length is a true cut. The longest one lacks just the
    // last byte of the file, within IEND's CRC, and counts as bad data although the pixels are
    // complete.
    for (size_t length = 0; length < png.size(); length++) {
        SCOPED_TRACE(length);
        Bytes shorter = cut(png, length);
        // With fewer than 8 bytes the signature is incomplete and the data cannot be told to be a
        // PNG. From 8 on it is one, and what is missing is damage. Identification differs here: it
        // wants the IHDR chunk too and answers B_NO_TRANSLATOR to the signature alone.
        status_t expected = length < 8 ? B_NO_TRANSLATOR : B_BAD_DATA;
        Decoded decoded = decode_stream(shorter);
        EXPECT_EQ(decoded.status, expected);
        if (expected == B_BAD_DATA) {
            // rfind() with position 0 can match only at the start, so this tests the opening
            // words. The rest of the sentence depends on where the cut fell.
            EXPECT_EQ(decoded.words.rfind("PNG data is cut short: it ends ", 0), 0u)
                << decoded.words;
        }
        EXPECT_EQ(decoded.written, 0u);
        // A failed decode has to leave the caller's image as it was constructed, with neither
        // pixels nor a width that would suggest there are some.
        PNG::Image image;
        EXPECT_EQ(PNG::decode_png_buffer(shorter.data(), shorter.size(), image).Status(), expected);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0u);
    }
}

TEST(PngDecode, DamageAndLimitsGiveTheirStatuses)
{
    PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.colorType = 2;
    layout.rows.assign(2, Bytes{1, 2, 3, 4, 5, 6});
    Bytes good = png_file(layout);
    // Offsets at which chunks begin. From them the cases find their bytes: chunks[2] - 1 is the
    // last byte of IDAT's CRC, and idat + 8, past length and type, is the first byte of the zlib
    // stream.
    std::vector<size_t> chunks = chunk_offsets(good); // IHDR, IDAT, IEND
    ASSERT_EQ(chunks.size(), 3u);
    size_t idat = chunks[1];

    // Changes a copy of the layout and leaves the shared one alone, so no case sees another's
    // change. png_file() then builds the whole file anew, so the change is not masked by a
    // checksum error.
    auto variant = [&layout](auto change) {
        PngLayout changed = layout;
        change(changed);
        return png_file(changed);
    };
    // An IHDR of the given size followed by an IDAT with no data at all.
    auto sized = [](uint32 width, uint32 height) {
        // With no image data behind the header, a size over the limits has to be refused from IHDR
        // alone. A size within them gets further and fails on the missing rest, which is how the
        // 256 MiB case shows that the limit itself is allowed.
        Bytes png = header_only(width, height, 8, 6);
        Bytes idat = png_chunk("IDAT", {});
        png.insert(png.end(), idat.begin(), idat.end());
        return png;
    };
    // 32 MiB of text, inflated from 32 KiB.
    Bytes zlibBomb = zlib_compressed(Bytes(32 << 20, 'z'));
    // The start of a zTXt chunk's data: the keyword "k", its terminating zero, and compression
    // method 0. The zlib stream follows; once inflated, its 32 MiB are over the 16 MiB allowed for
    // one chunk.
    Bytes ztxt = {'k', 0, 0};
    ztxt.insert(ztxt.end(), zlibBomb.begin(), zlibBomb.end());

    struct Case {
        const char* name;
        Bytes png;
        status_t status;
        const char* words; // what the failure says
    };
    // At 4 bytes a pixel, 16384 x 4096 is exactly 256 MiB and 16384 x 4097 is 64 KiB more. The
    // side limit is checked in the same way from both sides, with 16384 accepted as a side and
    // 16385 refused.
    const Case cases[] = {
        {"IDAT's CRC wrong", with_byte(good, chunks[2] - 1, good[chunks[2] - 1] ^ 0x55), B_BAD_DATA,
            "PNG data is damaged: the IDAT chunk's checksum is wrong"},
        {"zlib header wrong", with_byte(good, idat + 8, 0x00), B_BAD_DATA,
            "PNG data is damaged: its image data does not inflate"},
        {"too few scanlines", variant([](PngLayout& s) { s.rows.pop_back(); }), B_BAD_DATA,
            "PNG data is damaged: its image data ends before the last row"},
        {"filter type 5",
            [&] {
                // Two scanlines of a filter byte and 6 samples each. The first has filter 5, while
                // the format defines 0 to 4. Compression and checksums are valid, so the filter
                // byte is the only thing left to object to.
                Bytes scanlines = {5, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6};
                Bytes png = header_only(2, 2, 8, 2);
                for (const Bytes& chunk :
                    {png_chunk("IDAT", zlib_compressed(scanlines)), png_chunk("IEND", {})})
                    png.insert(png.end(), chunk.begin(), chunk.end());
                return png;
            }(),
            B_BAD_DATA, "PNG data is damaged: a row has a filter type the format lacks"},
        {"a palette image without PLTE", variant([](PngLayout& s) {
             s.colorType = 3;
             s.rows.assign(2, Bytes{0, 0});
         }),
            B_BAD_DATA, "PNG data is damaged: missing PLTE for indexed image (in the IDAT chunk)"},
        {"an unknown critical chunk",
            variant([](PngLayout& s) { s.extraChunks = {png_chunk("CRIT", {1})}; }), B_BAD_DATA,
            "PNG data is damaged: it holds the unknown critical chunk CRIT"},
        {"no IDAT",
            [&] {
                Bytes png = header_only(2, 2, 8, 2);
                Bytes iend = png_chunk("IEND", {});
                png.insert(png.end(), iend.begin(), iend.end());
                return png;
            }(),
            B_BAD_DATA, "PNG data is damaged: invalid chunk position (in the IEND chunk)"},
        {"bytes after IEND are not read",
            [&] {
                // The tail follows a complete file, so success here means that reading stops at
                // IEND.
                Bytes png = good;
                png.insert(png.end(), {'t', 'a', 'i', 'l'});
                return png;
            }(),
            B_OK, ""},
        {"an ancillary chunk's CRC wrong is skipped",
            [&] {
                Bytes text = png_chunk("tEXt", {'k', 0, 'v'});
                // Flips a bit of the last CRC byte. The chunk type starts with a small letter,
                // which marks it as ancillary, so the picture can do without it; the same damage
                // in IDAT is an error above.
                text.back() ^= 1;
                return variant([&text](PngLayout& s) { s.extraChunks = {text}; });
            }(),
            B_OK, ""},
        {"16385 pixels wide", sized(16385, 1), B_BAD_VALUE,
            "PNG images are read up to 16,384 pixels a side, this one is 16,385 x 1"},
        {"2^31 - 1 pixels wide", sized(0x7FFFFFFFu, 1), B_BAD_VALUE,
            "PNG images are read up to 16,384 pixels a side, this one is 2,147,483,647 x 1"},
        {"16385 pixels high", sized(1, 16385), B_BAD_VALUE,
            "PNG images are read up to 16,384 pixels a side, this one is 1 x 16,385"},
        {"16384 a side: 1 GiB of pixels", sized(16384, 16384), B_BAD_VALUE,
            "PNG images are read up to 256 MiB of pixels, this 16,384 x 16,384 image takes more"},
        {"one row more than 256 MiB", sized(16384, 4097), B_BAD_VALUE,
            "PNG images are read up to 256 MiB of pixels, this 16,384 x 4,097 image takes more"},
        {"exactly 256 MiB passes the limits", sized(16384, 4096), B_BAD_DATA,
            "PNG data is cut short: it ends after its IDAT chunk, before the IEND chunk"},
        {"text beyond the chunk limits",
            variant([&ztxt](PngLayout& s) { s.extraChunks = {png_chunk("zTXt", ztxt)}; }),
            B_BAD_VALUE,
            "PNG images are read with at most 16 MiB of text and metadata a chunk and 64 MiB in "
            "all; this one holds more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = decode_stream(c.png);
        EXPECT_EQ(decoded.status, c.status);
        EXPECT_EQ(decoded.words, c.words);
        if (c.status != B_OK) {
            EXPECT_EQ(decoded.written, 0u);
        }
        PNG::Image image;
        EXPECT_EQ(PNG::decode_png_buffer(c.png.data(), c.png.size(), image).Status(), c.status);
        // Pixels are present exactly when the decode succeeded, in both directions.
        EXPECT_EQ(image.pixels != nullptr, c.status == B_OK);
    }
}

TEST(PngDecode, StreamFailuresArePassedOnAndNothingIsWritten)
{
    PngLayout layout;
    layout.width = 3;
    layout.height = 3;
    layout.colorType = 0;
    layout.rows.assign(3, Bytes{1, 2, 3});
    layout.extraChunks = {png_chunk("tEXt", {'k', 0, 'v'})};
    Bytes png = png_file(layout);

    // A run without faults counts the calls the conversion makes on its source. The loop below
    // then puts one fault at each of these calls in turn, so the number follows the decoder if its
    // way of reading changes.
    FaultStream clean(png);
    BMallocIO cleanTarget;
    ASSERT_EQ(PNG::convert_png_to_bits(clean, cleanTarget).Status(), B_OK);
    int calls = clean.Calls();
    ASSERT_GT(calls, 3);

    for (int call = 0; call < calls; call++) {
        SCOPED_TRACE(call);
        FaultStream failing(png);
        failing.InjectAt(call, FaultStream::kFail, B_FILE_ERROR);
        BMallocIO target;
        // The status has to be the one the stream gave, not the bad data that a cut file gives, so
        // a caller can tell a failing disk from a damaged image.
        Codec::Result<> failed = PNG::convert_png_to_bits(failing, target);
        EXPECT_EQ(failed.Status(), B_FILE_ERROR);
        EXPECT_STREQ(failed.Reason(), "") << "the stream's own status says it all";
        EXPECT_EQ(target.BufferLength(), 0u);

        // A read that moves part of what was asked is read on from.
        FaultStream partial(png);
        partial.InjectAt(call, FaultStream::kShort);
        BMallocIO whole;
        EXPECT_EQ(PNG::convert_png_to_bits(partial, whole).Status(), B_OK);
        EXPECT_EQ(whole.BufferLength(), cleanTarget.BufferLength());
    }

    // A target that fails, or takes part of what it is offered: the stream header (32
    // bytes), then the rows (3 of 12) in one write.
    const char* const kShortWords[] = {
        "the target took 15 of the 32 bytes of the bitmap stream's header",
        "the target took 17 of the 36 bytes of the pixel rows",
    };
    // Call 0 is the header's write and call 1 that of the rows. A short fault moves (asked - 1) /
    // 2 bytes: 15 of 32 and 17 of 36. Unlike a short read, a short write is not carried on from
    // but ends the conversion with B_IO_ERROR.
    for (int call = 0; call < 2; call++) {
        SCOPED_TRACE(call);
        BMemoryIO source(png.data(), png.size());
        FaultStream target;
        target.InjectAt(call, FaultStream::kFail, B_DEVICE_FULL);
        EXPECT_EQ(PNG::convert_png_to_bits(source, target).Status(), B_DEVICE_FULL);
        BMemoryIO again(png.data(), png.size());
        FaultStream shortTarget;
        shortTarget.InjectAt(call, FaultStream::kShort);
        Codec::Result<> cut = PNG::convert_png_to_bits(again, shortTarget);
        EXPECT_EQ(cut.Status(), B_IO_ERROR);
        EXPECT_STREQ(cut.Reason(), kShortWords[call]);
    }
}

TEST(PngDecode, StreamHeaderAndDataSize)
{
    Bytes png = one_row(3, 8, 6, Bytes(12, 7));
    BMemoryIO source(png.data(), png.size());
    BMallocIO target;
    ASSERT_EQ(PNG::convert_png_to_bits(source, target).Status(), B_OK);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    // Bounds are inclusive, so three pixels in one row have right = 2 and bottom = 0. Both the row
    // and the data are 3 x 4 = 12 bytes, behind a header of 32.
    Bytes expected = bits_header(0, 0, 2, 0, 12, B_RGBA32, 12);
    ASSERT_EQ(target.BufferLength(), 32u + 12);
    EXPECT_EQ(Bytes(bytes, bytes + 32), expected);
}
