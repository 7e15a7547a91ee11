// Decoding an icon's first image into a B_RGBA32 bitmap stream.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include <ICO.h>

#include "FaultStream.h"
#include "HandBuiltIcons.h"
#include "IconFixtures.h"
#include "WriteThrough.h"

using namespace test;

namespace {

// A width x height image at depth whose pixel values and mask follow simple patterns, with
// padding bytes that a reader must not use.
IconBitmap patterned_image(uint16 width, uint16 height, uint16 depth)
{
    IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.paddingByte = 0xAB;
    // Entry 0 gets the fourth byte 0x40, entry 1 gets 0x41 and so on, so a decoder that let this
    // byte through would miss the 255 that expected_pixel asks for.
    image.palette = palette_of(depth, [](uint32 i) {
        return argb((uint8)(0x40 + i), (uint8)(i * 7), (uint8)(255 - i), (uint8)(i * 3));
    });
    for (uint32 i = 0; i < (uint32)width * height; i++) {
        uint32 value;
        // Up to 8 bits the value is a palette index. The step of 5 shares no factor with a power
        // of two, so a large enough image reaches the whole palette: 1, 6, 11, 0, 5 at depth 4. At
        // 16 bits the first value, 0x8421, has bit 15 set, which must not change the colour. At 32
        // bits each third pixel has alpha 0.
        if (depth <= 8)
            value = (i * 5 + 1) % (1u << depth);
        else if (depth == 16)
            value = (i * 0x1357 + 0x8421) & 0xFFFF;
        else if (depth == 24)
            value = argb(0, (uint8)(i * 11), (uint8)(i * 13 + 1), (uint8)(i * 17 + 2));
        else
            value = argb((uint8)(i % 3 == 0 ? 0 : i * 40), (uint8)(i * 11), (uint8)(i * 13),
                (uint8)(i * 17));
        image.pixels.push_back(value);
        // Marks pixels 1, 5, 9 and so on. The alpha pattern at 32 bits runs in threes, so a
        // decoder that followed the mask there would clear the wrong pixels.
        image.transparent.push_back(i % 4 == 1);
    }
    return image;
}

// What a reader of the standard layout makes of pixel i of an image.
uint32 expected_pixel(const IconBitmap& image, size_t i)
{
    uint32 value = image.pixels[i];
    // At 32 bits the alpha byte alone decides, so a mark in transparent counts only at the other
    // depths.
    bool masked = image.depth != 32 && image.transparent[i];
    if (masked)
        return kMagic;
    switch (image.depth) {
    // The five bits move up by 3 and the low bits stay zero, so 31 gives 248, not 255. Bit 15 lies
    // outside the three parts.
    case 16:
        return argb(255, (uint8)((value >> 10 & 31) << 3), (uint8)((value >> 5 & 31) << 3),
            (uint8)((value & 31) << 3));
    case 24:
        return value | 0xFF000000;
    // Alpha 0 becomes kMagic whatever colour lies under it; a nonzero alpha passes through with
    // its colour unchanged.
    case 32:
        return (value >> 24) == 0 ? kMagic : value;
    // Depths 1, 4 and 8 look the value up; the palette entry's fourth byte is masked off and 255
    // put in its place.
    default:
        return (image.palette[value] & 0x00FFFFFF) | 0xFF000000;
    }
}

// Checks the stream header that precedes the pixels. A failed ASSERT_TRUE leaves only this helper
// and the calling test goes on, so callers that index the pixels check their number themselves.
void expect_header(const DecodedBits& bits, uint32 width, uint32 height)
{
    ASSERT_TRUE(bits.hasHeader);
    EXPECT_EQ((uint32)'bits', bits.magic);
    EXPECT_EQ(0.0f, bits.left);
    EXPECT_EQ(0.0f, bits.top);
    // Bounds include both the first and the last pixel. For 5 x 3 pixels right is 4 and bottom 2,
    // a row takes 20 bytes with no padding, and dataSize is 60, which leaves out the header's own
    // bytes.
    EXPECT_EQ((float)width - 1, bits.right);
    EXPECT_EQ((float)height - 1, bits.bottom);
    EXPECT_EQ(width * 4, bits.rowBytes);
    EXPECT_EQ((uint32)B_RGBA32, bits.colorSpace);
    EXPECT_EQ(width * 4 * height, bits.dataSize);
}

TEST(IcoDecode, EveryDepthDecodesTopRowFirstWithItsTransparency)
{
    const uint16 depths[] = {1, 4, 8, 16, 24, 32};
    // The widths vary the padding of the stored rows, which fill whole groups of 4 bytes. At depth
    // 1, width 5 uses 5 of 32 bits, while width 33 needs one bit of a second group and so 8 bytes
    // a row.
    const uint8 sizes[][2] = {{5, 3}, {16, 16}, {33, 2}, {48, 48}};
    for (uint16 depth : depths) {
        for (const auto& size : sizes) {
            IconBitmap image = patterned_image(size[0], size[1], depth);
            DecodedBits bits = decode_icon(icon_file(image));
            SCOPED_TRACE("depth " + std::to_string(depth) + " width " + std::to_string(size[0]));
            ASSERT_EQ(B_OK, bits.status);
            expect_header(bits, size[0], size[1]);
            // This must stop the test on a mismatch, because the loop below indexes bits.pixels by
            // the image's own count.
            ASSERT_EQ(image.pixels.size(), bits.pixels.size());
            for (size_t i = 0; i < image.pixels.size(); i++)
                ASSERT_EQ(expected_pixel(image, i), bits.pixels[i]) << "pixel " << i;
        }
    }
}

TEST(IcoDecode, SixteenBitPixelsUseTheStandardLayout)
{
    DecodedBits bits = decode_icon(sixteen_bit_icon());
    ASSERT_EQ(B_OK, bits.status);
    expect_header(bits, 3, 2);
    const uint32 expected[] = {
        argb(255, 248, 248, 248), // 0x7FFF
        argb(255, 248, 0, 0),     // 0x7C00: red
        argb(255, 248, 248, 248), // 0xFFFF: bit 15 ignored
        argb(255, 0, 128, 0),     // 0x0200: green 128
        argb(255, 0, 0, 8),       // 0x0001: blue 8
        kMagic,                   // mask bit set
    };
    ASSERT_EQ(6u, bits.pixels.size());
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(expected[i], bits.pixels[i]) << i;
}

TEST(IcoDecode, ThirtyTwoBitAlphaDecidesWithOrWithoutMaskRows)
{
    // Both icons must give the same two pixels, so the presence of mask rows changes nothing at 32
    // bits. Pixel 0 keeps alpha 128 with its colour unscaled, and pixel 1 becomes kMagic.
    for (const Bytes& icon : {partial_alpha_icon(), partial_alpha_icon_with_mask()}) {
        DecodedBits bits = decode_icon(icon);
        ASSERT_EQ(B_OK, bits.status);
        expect_header(bits, 2, 1);
        ASSERT_EQ(2u, bits.pixels.size());
        EXPECT_EQ(argb(128, 30, 20, 10), bits.pixels[0]);
        EXPECT_EQ(kMagic, bits.pixels[1]);
    }
}

TEST(IcoDecode, ThirtyTwoBitAllAlphaZeroIsWhollyTransparent)
{
    IconBitmap image;
    image.width = image.height = 16;
    image.depth = 32;
    // Alpha is 0 throughout while the mask below marks no pixel transparent. The decoder must not
    // take such an image for one without alpha and fall back on the mask.
    image.pixels.assign(256, argb(0, 200, 100, 50));
    image.transparent.assign(256, false);
    DecodedBits bits = decode_icon(icon_file(image));
    ASSERT_EQ(B_OK, bits.status);
    ASSERT_EQ(256u, bits.pixels.size());
    for (uint32 pixel : bits.pixels)
        ASSERT_EQ(kMagic, pixel);
}

struct HandBuiltCase {
    const char* name;
    Bytes icon;
    uint32 width, height;
    std::vector<uint32> pixels;
};

TEST(IcoDecode, HandBuiltIcons)
{
    const HandBuiltCase cases[] = {
        {"colors_used below 2^depth", few_colors_used_icon(), 2, 1,
            {argb(255, 6, 4, 2), argb(255, 45, 30, 15)}},
        {"first image smallest", first_image_smallest_icon(), 1, 1, {argb(255, 0x33, 0x22, 0x11)}},
        {"zero entries then an image", zero_entries_then_image_icon(), 1, 1,
            {argb(255, 0x66, 0x55, 0x44)}},
    };
    for (const HandBuiltCase& c : cases) {
        DecodedBits bits = decode_icon(c.icon);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(B_OK, bits.status);
        expect_header(bits, c.width, c.height);
        EXPECT_EQ(c.pixels, bits.pixels);
        // The output is the 32-byte header and 4 bytes a pixel, with nothing after them: 40 bytes
        // for the case of two pixels.
        EXPECT_EQ(32 + 4 * c.pixels.size(), bits.raw.size());
    }
}

// A directory entry's width or height byte of 0 stands for 256 pixels.
TEST(IcoDecode, ByteZeroMeans256Pixels)
{
    // Covers 256 in both directions, in the width alone and in the height alone, so that a reader
    // which widens only one of the two bytes is caught.
    const struct {
        uint16 width, height, depth;
    } cases[] = {{256, 256, 32}, {256, 256, 8}, {256, 3, 24}, {5, 256, 1}};
    for (const auto& c : cases) {
        IconBitmap image = patterned_image(c.width, c.height, c.depth);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
            std::to_string(c.depth));
        Bytes icon = icon_file(image);
        // The width byte follows the 6-byte file header, and the height byte follows it. Checking
        // them first proves that the icon really holds the 0 this test is about.
        ASSERT_EQ(c.width == 256 ? 0 : c.width, icon.at(6));
        ASSERT_EQ(c.height == 256 ? 0 : c.height, icon.at(7));
        DecodedBits bits = decode_icon(icon);
        ASSERT_EQ(B_OK, bits.status);
        expect_header(bits, c.width, c.height);
        ASSERT_EQ((size_t)c.width * c.height, bits.pixels.size());
        // Comparing each 97th pixel keeps 256 x 256 down to 676 comparisons. As 97 shares no
        // factor with the widths, the samples move across the columns. The last pixel, 65535, is
        // not on that step and is compared on its own below.
        for (size_t i = 0; i < bits.pixels.size(); i += 97)
            EXPECT_EQ(expected_pixel(image, i), bits.pixels[i]) << i;
        EXPECT_EQ(expected_pixel(image, bits.pixels.size() - 1), bits.pixels.back());
    }
}

// Once a width byte of 0 gave the stream header of a 0-pixel-wide image alone and B_OK;
// an entry whose data holds far fewer than 256 pixels a row is now cut short.
TEST(IcoDecode, AZeroByteWithTooLittleDataIsCutShort)
{
    const struct {
        Bytes icon;
        float right, bottom;
    } cases[] = {{zero_width_icon(), 255.0f, 0.0f}, {zero_height_icon(), 0.0f, 255.0f}};
    for (const auto& c : cases) {
        DecodedBits bits = decode_icon(c.icon);
        EXPECT_EQ(B_BAD_DATA, bits.status);
        ASSERT_TRUE(bits.hasHeader);
        EXPECT_EQ(c.right, bits.right);
        EXPECT_EQ(c.bottom, bits.bottom);
        // The header goes out before the pixel data is read, so it is there even though the decode
        // fails, and no row follows it.
        EXPECT_EQ(32u, bits.raw.size());
    }
}

TEST(IcoDecode, PngEntryIsRefused)
{
    DecodedBits bits = decode_icon(png_entry_icon());
    EXPECT_EQ(B_BAD_VALUE, bits.status);
    // The refusal comes before the stream header is written, unlike the failures for data cut
    // short.
    EXPECT_TRUE(bits.raw.empty());
}

TEST(IcoDecode, DirectoryEntrySizeGovernsOverTheBitmapHeader)
{
    IconBitmap image = patterned_image(16, 16, 8);
    Bytes icon = icon_file(image);
    // The bitmap header claims 32 x 64.
    icon[26] = 32;
    // The bitmap header begins at byte 22, with its width at 26 and its height at 30. The height
    // is doubled because it counts the colour rows and the mask rows together. Setting the low
    // bytes is enough, as 16 and 32 leave the upper bytes zero.
    icon[30] = 64 * 2;
    DecodedBits bits = decode_icon(icon);
    ASSERT_EQ(B_OK, bits.status);
    expect_header(bits, 16, 16);
    // The last pixel comes out right only if rows were stepped by the entry's width of 16, not the
    // claimed 32.
    EXPECT_EQ(expected_pixel(image, 255), bits.pixels.at(255));
}

TEST(IcoDecode, EightBitPaletteIsReadWholeWhateverColorsUsedSays)
{
    IconBitmap image = patterned_image(4, 4, 8);
    // The pixels use indices up to 76 (15 * 5 + 1), beyond the 16 colours claimed here. A reader
    // that took only 16 entries would also start reading pixels inside the palette.
    image.colorsUsed = 16;
    DecodedBits bits = decode_icon(icon_file(image));
    ASSERT_EQ(B_OK, bits.status);
    for (size_t i = 0; i < image.pixels.size(); i++)
        EXPECT_EQ(expected_pixel(image, i), bits.pixels[i]);
}

TEST(IcoDecode, PaletteFourthByteDoesNotReachTheOutput)
{
    IconBitmap image = patterned_image(8, 2, 1);
    // Neither fourth byte is 255, and the mask is cleared below, so an alpha of 255 in the result
    // can only have been set by the decoder.
    image.palette = {argb(0x00, 1, 2, 3), argb(0x7F, 4, 5, 6)};
    image.transparent.assign(16, false);
    DecodedBits bits = decode_icon(icon_file(image));
    ASSERT_EQ(B_OK, bits.status);
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(0xFFu, bits.pixels[i] >> 24);
}

TEST(IcoDecode, StreamCallsAreFewAndLarge)
{
    IconBitmap image = patterned_image(16, 16, 4);
    RecordingStream source(icon_file(image));
    RecordingStream target;
    ASSERT_EQ(B_OK, ICO::convert_ico_to_bits(source, target));
    // Header, directory entry, seek to the data, bitmap header, 16 palette entries of 4 bytes, 16
    // colour rows of 8 bytes, then 16 mask rows of 4. Each block is fetched by a single read.
    EXPECT_EQ("r6 r16 s22 r40 r64 r128 r64", source.Pattern());
    std::string rows = "w32";
    for (int y = 0; y < 16; y++)
        rows += " w64";
    EXPECT_EQ(rows, target.Pattern());

    IconBitmap deep = patterned_image(16, 16, 32);
    // Without stored mask rows the decode must still succeed, and the pattern below shows that no
    // read is tried after the 1024 bytes of pixels.
    deep.storeMask = false;
    RecordingStream deepSource(icon_file(deep));
    RecordingStream deepTarget;
    ASSERT_EQ(B_OK, ICO::convert_ico_to_bits(deepSource, deepTarget));
    EXPECT_EQ("r6 r16 s22 r40 r1024", deepSource.Pattern());
}

// Failures after the stream header: what the target holds and which status comes back.
struct FailureCase {
    const char* name;
    bool faultInTarget;
    int call; // FaultStream call index
    FaultStream::Fault fault;
    status_t status;
    size_t targetBytes; // bytes the target holds afterwards
};

TEST(IcoDecode, FailuresReportTheirStatusAndKeepWhatWasWritten)
{
    // 16 x 16 at depth 4: source calls 0-3 header, entry, bitmap header, palette; 4 XOR, 5
    // mask. Target calls: 0 the stream header, 1-16 the rows of 64 bytes.
    IconBitmap image = patterned_image(16, 16, 4);
    // A failed or short read gives the decoder's own status: B_BAD_VALUE up to the palette,
    // B_BAD_DATA once the stream header is out. A failed write passes on the stream's status, and
    // a short one gives B_BAD_DATA. The third row is target call 3, so two rows of 64 bytes
    // precede it; a short write delivers one byte less than half, 31 of 64.
    const FailureCase cases[] = {
        {"palette read fails", false, 3, FaultStream::kFail, B_BAD_VALUE, 0},
        {"palette short", false, 3, FaultStream::kShort, B_BAD_VALUE, 0},
        {"XOR read fails", false, 4, FaultStream::kFail, B_BAD_DATA, 32},
        {"XOR short", false, 4, FaultStream::kShort, B_BAD_DATA, 32},
        {"mask short", false, 5, FaultStream::kShort, B_BAD_DATA, 32},
        {"stream header write fails", true, 0, FaultStream::kFail, B_PERMISSION_DENIED, 0},
        {"third row write fails", true, 3, FaultStream::kFail, B_PERMISSION_DENIED, 32 + 128},
        {"third row write short", true, 3, FaultStream::kShort, B_BAD_DATA, 32 + 128 + 31},
    };
    for (const FailureCase& c : cases) {
        // Both streams are made anew for each case, because the fault is placed by call number and
        // positions must start at zero.
        FaultStream source(icon_file(image));
        FaultStream target;
        (c.faultInTarget ? target : source).InjectAt(c.call, c.fault, B_PERMISSION_DENIED);
        EXPECT_EQ(c.status, ICO::convert_ico_to_bits(source, target)) << c.name;
        EXPECT_EQ(c.targetBytes, target.Contents().size()) << c.name;
    }
}

TEST(IcoDecode, MaskCutShortWritesTheStreamHeaderAlone)
{
    IconBitmap image = patterned_image(16, 16, 8);
    Bytes icon = icon_file(image);
    // The byte removed is the end of the last mask row. The colour rows are complete, yet no row
    // is written, so the mask has to be read in full before the first row goes out.
    icon.resize(icon.size() - 1);
    DecodedBits bits = decode_icon(icon);
    EXPECT_EQ(B_BAD_DATA, bits.status);
    EXPECT_EQ(32u, bits.raw.size());
}

TEST(IcoDecode, UnacceptableHeadersAreRefusedBeforeAnythingIsWritten)
{
    // The offsets are low bytes of little-endian fields: 0, 2 and 4 lie in the file header, and
    // 22, 36 and 38 in the bitmap header that starts at 22.
    Bytes icon = icon_file(patterned_image(4, 4, 24));
    struct Case {
        const char* name;
        size_t offset;
        uint8 value;
    } const cases[] = {
        {"reserved", 0, 1},
        {"cursor", 2, 2},
        {"32 entries", 4, 32},
        {"header size", 22, 41},
        {"compression", 38, 1},
        {"depth 2", 36, 2},
    };
    for (const Case& c : cases) {
        // Each case changes one byte of a fresh copy, so the refusal can be put down to that field
        // alone.
        Bytes bad = icon;
        bad[c.offset] = c.value;
        DecodedBits bits = decode_icon(bad);
        EXPECT_EQ(B_BAD_VALUE, bits.status) << c.name;
        EXPECT_TRUE(bits.raw.empty()) << c.name;
    }
}

// What a decode leaves: its status and words, the target's bytes and where the source
// stands.
struct Outcome {
    status_t status = B_ERROR;
    std::string reason;
    Bytes target;
    off_t sourcePosition = -1;
};

// Where a mismatch lies, or "" when there is none.
std::string difference(const Outcome& inPlace, const Outcome& usual)
{
    // The checks run from the general to the particular, and the first mismatch is returned. Sizes
    // are compared before bytes, so the loop stays within both targets.
    if (inPlace.status != usual.status)
        return "status " + std::to_string(inPlace.status) + " against " +
            std::to_string(usual.status);
    if (inPlace.reason != usual.reason)
        return "words \"" + inPlace.reason + "\" against \"" + usual.reason + "\"";
    if (inPlace.sourcePosition != usual.sourcePosition)
        return "the source at " + std::to_string(inPlace.sourcePosition) + " against " +
            std::to_string(usual.sourcePosition);
    if (inPlace.target.size() != usual.target.size())
        return "target of " + std::to_string(inPlace.target.size()) + " bytes against " +
            std::to_string(usual.target.size());
    for (size_t i = 0; i < usual.target.size(); i++) {
        if (inPlace.target[i] != usual.target[i])
            return "target byte " + std::to_string(i) + " differs";
    }
    return "";
}

// How the two decodes of a row are set up: the source's bytes behind a prefix and read from
// there, and a target that already holds bytes and stands at a position.
struct StreamSetup {
    const char* name;
    bool heapSource;            // a BMallocIO rather than a BMemoryIO
    size_t prefix;              // bytes before the icon, where the source starts reading
    size_t held;                // bytes in the target beforehand
    off_t position;             // where the target stands
    bool sameStream;            // one heap stream is source and target
    bool throughFilter = false; // the target reached through a write-through filter
};

// The icon behind prefix bytes, its first entry's data offset moved with it.
Bytes behind_prefix(const Bytes& icon, size_t prefix)
{
    Bytes out(prefix, 0x5C);
    out.insert(out.end(), icon.begin(), icon.end());
    // The data offset fills bytes 18 to 21. An icon cut shorter than 22 bytes has no complete
    // offset, so it is only moved behind the prefix.
    if (icon.size() >= 22) {
        uint32 offset = (uint32)icon[18] | (uint32)icon[19] << 8 | (uint32)icon[20] << 16 |
            (uint32)icon[21] << 24;
        // With a prefix of 7 an offset of 22 becomes 29, which names the same byte counted from
        // the start of the stream. It is written back low byte first.
        offset += (uint32)prefix;
        for (int i = 0; i < 4; i++)
            out[prefix + 18 + i] = (uint8)(offset >> 8 * i);
    }
    return out;
}

// Runs one decode and gathers what can be compared. The caller passes contents to match the
// target's real type, since BPositionIO itself does not offer its bytes.
Outcome decode_with(BPositionIO& source, BPositionIO& target, const StreamSetup& setup,
    Bytes (*contents)(BPositionIO&))
{
    (void)source.Seek((off_t)setup.prefix, SEEK_SET);
    Codec::Result<> result = ICO::decode_icon(source, target);
    Outcome outcome;
    outcome.status = result.Status();
    outcome.reason = result.Reason();
    // Taken straight after the decode, before the target is looked at, as the source and the
    // target may be one stream.
    outcome.sourcePosition = source.Position();
    outcome.target = contents(target);
    return outcome;
}

Bytes heap_contents(BPositionIO& stream)
{
    // The cast is unchecked: the stream passed in must be a BMallocIO.
    BMallocIO& heap = static_cast<BMallocIO&>(stream);
    const uint8* bytes = static_cast<const uint8*>(heap.Buffer());
    return Bytes(bytes, bytes + heap.BufferLength());
}

Bytes heap_behind_contents(BPositionIO& filter)
{
    return heap_contents(*static_cast<test::WriteThrough&>(filter).next);
}

Bytes filter_contents(BPositionIO& stream)
{
    return static_cast<FaultStream&>(stream).Contents();
}

// The memory streams' own bytes read in place and rows decoded into a heap target's room
// give what a stream that only reads and writes gets, for whole, cut and damaged icons.
Outcome decode_in_place(const Bytes& input, const StreamSetup& setup, const Bytes& held)
{
    // With one stream the icon itself is what the target holds beforehand, so held and the setup's
    // position are not applied. WriteAt leaves the position alone, and decode_with then seeks to
    // the prefix.
    if (setup.sameStream) {
        BMallocIO both;
        (void)both.WriteAt(0, input.data(), input.size());
        if (!setup.throughFilter)
            return decode_with(both, both, setup, heap_contents);
        test::WriteThrough filter(&both);
        return decode_with(both, filter, setup, heap_behind_contents);
    }
    BMemoryIO memory(input.data(), input.size());
    BMallocIO heap;
    // Some inputs are cut to no bytes at all, and for those there is nothing to copy into the
    // heap.
    if (!input.empty())
        (void)heap.WriteAt(0, input.data(), input.size());
    BMallocIO target;
    if (!held.empty())
        (void)target.WriteAt(0, held.data(), held.size());
    (void)target.Seek(setup.position, SEEK_SET);
    BPositionIO& source = setup.heapSource ? static_cast<BPositionIO&>(heap) : memory;
    if (!setup.throughFilter)
        return decode_with(source, target, setup, heap_contents);
    // The filter wraps the heap that was filled and positioned above, so the result is read from
    // that heap, not from the filter.
    test::WriteThrough filter(&target);
    return decode_with(source, filter, setup, heap_behind_contents);
}

// The reference side: a FaultStream with no fault set acts as a plain stream. It takes no notice
// of heapSource or throughFilter, since neither may change the outcome.
Outcome decode_as_usual(const Bytes& input, const StreamSetup& setup, const Bytes& held)
{
    if (setup.sameStream) {
        FaultStream both(input);
        return decode_with(both, both, setup, filter_contents);
    }
    FaultStream source(input);
    FaultStream target(held);
    (void)target.Seek(setup.position, SEEK_SET);
    return decode_with(source, target, setup, filter_contents);
}

TEST(IcoDecode, InPlaceGivesWhatReadsAndWritesGive)
{
    // The target setups vary where output lands. With 3 bytes held, the 4-byte pixels start at an
    // offset that is no multiple of 4; at position 4 of 40 the output first overwrites held bytes;
    // at 12 with 8 held, a gap of 4 bytes opens that both sides must fill alike.
    const StreamSetup setups[] = {
        {"memory source, empty heap target", false, 0, 0, 0, false},
        {"heap source", true, 0, 0, 0, false},
        {"memory source read from the middle", false, 7, 0, 0, false},
        {"heap source read from the middle", true, 13, 0, 0, false},
        {"a target holding 8 bytes, at its end", false, 0, 8, 8, false},
        {"a target holding 3 bytes, at its end", false, 0, 3, 3, false},
        {"a target not at its end", false, 0, 40, 4, false},
        {"a target past its end", false, 0, 8, 12, false},
        {"one heap stream as source and target", false, 0, 0, 0, true},
        {"a heap target behind a filter", false, 0, 8, 8, false, true},
        {"a heap source that is the heap behind the target's filter", false, 0, 0, 0, true, true},
    };
    std::vector<std::pair<std::string, Bytes>> inputs;
    const uint16 depths[] = {1, 4, 8, 16, 24, 32};
    for (uint16 depth : depths) {
        for (uint16 side : {5, 16, 256}) {
            IconBitmap image = patterned_image(side, side == 5 ? 3 : side, depth);
            inputs.push_back({"depth " + std::to_string(depth) + " side " + std::to_string(side),
                icon_file(image)});
        }
    }
    // Every cut of two small icons, one with a mask and one without.
    for (uint16 depth : {4, 32}) {
        IconBitmap image = patterned_image(9, 4, depth);
        image.storeMask = depth != 32;
        Bytes icon = icon_file(image);
        // Starts with an empty file and stops one byte before the whole icon, so a cut falls
        // inside each record and each row.
        for (size_t length = 0; length < icon.size(); length++)
            inputs.push_back(
                {"depth " + std::to_string(depth) + " cut at " + std::to_string(length),
                    Bytes(icon.begin(), icon.begin() + length)});
    }
    Bytes whole = icon_file(patterned_image(16, 16, 8));
    Bytes pastTheEnd = whole;
    pastTheEnd[18] = 0xF0; // the data offset beyond the file
    Bytes notABitmap = whole;
    notABitmap[22] = 108; // a bitmap header of another size
    inputs.push_back({"data offset past the end", pastTheEnd});
    inputs.push_back({"a 108-byte bitmap header", notABitmap});
    inputs.push_back({"a PNG entry", png_entry_icon()});
    inputs.push_back({"a width byte of 0 with too little data", zero_width_icon()});

    for (const StreamSetup& setup : setups) {
        // The held bytes count up from 0xA0, so one that is moved or overwritten shows up in the
        // comparison.
        Bytes held(setup.held);
        for (size_t i = 0; i < held.size(); i++)
            held[i] = (uint8)(0xA0 + i);
        for (const auto& input : inputs) {
            Bytes bytes = behind_prefix(input.second, setup.prefix);
            Outcome inPlace = decode_in_place(bytes, setup, held);
            Outcome usual = decode_as_usual(bytes, setup, held);
            // Only agreement is asked for here, also where both decodes fail; the tests above
            // settle which result is right.
            ASSERT_EQ("", difference(inPlace, usual)) << setup.name << ", " << input.first;
        }
    }
}

} // namespace
