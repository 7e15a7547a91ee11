// Recognition of icon streams: which streams pass, what depth they report, and that only
// the headers are read.
#include <gtest/gtest.h>

#include <ICO.h>

#include "FaultStream.h"
#include "HandBuiltIcons.h"
#include "IconFixtures.h"

using namespace test;

namespace {

// A depth up to 8 gets a full palette of one repeated colour, 16 entries at depth 4; deeper images
// have none. Every pixel is 0, since these tests look only at the headers.
IconBitmap solid_image(uint8 size, uint16 depth)
{
    IconBitmap image;
    image.width = image.height = size;
    image.depth = depth;
    if (depth <= 8)
        image.palette.assign((size_t)1 << depth, argb(0, 10, 20, 30));
    image.pixels.assign((size_t)size * size, 0);
    return image;
}

// Works on its own copy, so one base icon can serve many cases. An offset outside the stream makes
// at() throw instead of writing past the end.
Bytes with_u16le(Bytes bytes, size_t offset, uint16 value)
{
    bytes.at(offset) = (uint8)value;
    bytes.at(offset + 1) = (uint8)(value >> 8);
    return bytes;
}

Bytes with_u32le(Bytes bytes, size_t offset, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes.at(offset + i) = (uint8)(value >> (8 * i));
    return bytes;
}

// count must not exceed the stream's size, or the end iterator would lie outside it.
Bytes first_bytes(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + count);
}

struct IdentifyCase {
    const char* name;
    Bytes stream;
    status_t status;
    int32 depth; // what bitsPerPixel holds afterwards; it starts as -7
};

std::vector<IdentifyCase> identify_cases()
{
    // With one entry, the file header takes bytes 0-5, the entry 6-21 and the bitmap header 22-61.
    // The patches below rely on this: 12 is the entry's depth, 18 its data offset, 22 the bitmap
    // header's size field and 38 its compression field.
    Bytes icon4 = icon_file(solid_image(16, 4));
    Bytes two = icon_file({solid_image(16, 4), solid_image(32, 32)});
    Bytes three = icon_file({solid_image(16, 1), solid_image(16, 8), solid_image(16, 24)});
    // The third entry's bitmap header starts at its data_offset (bytes 50-53).
    uint32 thirdOffset = read_u32le(three, 6 + 2 * 16 + 12);
    Bytes pixelsCut = icon_file(solid_image(32, 8));
    Bytes emptyIcon = icon_file(std::vector<IconEntry>{}); // reserved 0, type 1, no entries
    // A depth of -7 means identify() stored nothing. The depth is stored as images are accepted,
    // so a failure at the third image still leaves 8 from the second. Cutting at thirdOffset + 39
    // leaves that 40-byte header one byte short.
    return {
        {"no entries", emptyIcon, B_OK, -7},
        {"five bytes", first_bytes(emptyIcon, 5), B_BAD_VALUE, -7},
        {"empty stream", Bytes(), B_BAD_VALUE, -7},
        {"depth 4", icon4, B_OK, 4},
        {"reserved 1", with_u16le(icon4, 0, 1), B_BAD_VALUE, -7},
        {"cursor", with_u16le(icon4, 2, 2), B_BAD_VALUE, -7},
        {"32 entries", with_u16le(icon4, 4, 32), B_BAD_VALUE, -7},
        {"depths 4 then 32", two, B_OK, 32},
        {"third header cut", first_bytes(three, thirdOffset + 39), B_BAD_VALUE, 8},
        {"third header invalid", with_u32le(three, thirdOffset, 41), B_BAD_VALUE, 8},
        {"all three", three, B_OK, 24},
        {"offset beyond the end", with_u32le(icon4, 18, 100000), B_BAD_VALUE, -7},
        {"offset leaves 39 bytes", with_u32le(icon4, 18, (uint32)icon4.size() - 39), B_BAD_VALUE,
            -7},
        {"nothing after the bitmap header", first_bytes(icon4, 62), B_OK, 4},
        {"header size 108", with_u32le(icon4, 22, 108), B_BAD_VALUE, -7},
        {"header size 124", with_u32le(icon4, 22, 124), B_BAD_VALUE, -7},
        {"compressed", with_u32le(icon4, 22 + 16, 1), B_BAD_VALUE, -7},
        {"entry says 8, header says 24", with_u16le(icon_file(solid_image(16, 24)), 12, 8), B_OK,
            24},
        {"pixel rows cut", first_bytes(pixelsCut, pixelsCut.size() - 100), B_OK, 8},
        {"png entry", png_entry_icon(), B_BAD_VALUE, -7},
        {"zero entries then an image", zero_entries_then_image_icon(), B_OK, -7},
        {"first image smallest", first_image_smallest_icon(), B_OK, 32},
        {"sixteen bits", sixteen_bit_icon(), B_OK, 16},
        {"directory cut", first_bytes(two, 30), B_BAD_VALUE, -7},
    };
}

TEST(IcoIdentify, Table)
{
    for (const IdentifyCase& c : identify_cases()) {
        BMemoryIO stream(c.stream.data(), c.stream.size());
        // Set afresh for each case, so a depth left by the previous one cannot pass for a result.
        int32 depth = -7;
        EXPECT_EQ(c.status, ICO::identify(stream, depth)) << c.name;
        EXPECT_EQ(c.depth, depth) << c.name;
    }
}

TEST(IcoIdentify, ReadsOnlyTheHeadersAndLeavesThePositionAfterTheDirectory)
{
    Bytes icon = icon_file({solid_image(16, 4), solid_image(32, 32)});
    RecordingStream stream(icon);
    int32 depth = 0;
    ASSERT_EQ(B_OK, ICO::identify(stream, depth));
    uint32 second = read_u32le(icon, 6 + 16 + 12);
    // Each 16-byte entry is followed at once by a 40-byte read at its image's offset. The first
    // image lies at 38, right after two entries. These positioned reads leave the stream position
    // alone, so it ends at 38 too.
    EXPECT_EQ("r6 r16 R40@38 r16 R40@" + std::to_string(second), stream.Pattern());
    EXPECT_EQ(6 + 2 * 16, stream.Position());
}

TEST(IcoIdentify, AFailingReadIsReportedAsBadValue)
{
    Bytes icon = icon_file(solid_image(16, 4));
    // One entry takes three reads: file header, entry, bitmap header. Each fails in turn, and the
    // stream's B_IO_ERROR must not come through.
    for (int call = 0; call < 3; call++) {
        FaultStream stream(icon);
        stream.InjectAt(call, FaultStream::kFail, B_IO_ERROR);
        int32 depth = 0;
        EXPECT_EQ(B_BAD_VALUE, ICO::identify(stream, depth)) << "call " << call;
    }
}

} // namespace
