// The icon file records: byte-order conversion, validity, and the row layout.
#include <gtest/gtest.h>

#include <string.h>

#include <ICO.h>

namespace {

TEST(IcoRecords, DirEntrySwapLeavesTheSingleBytesAndReadsLittleEndianWords)
{
    const uint8 bytes[16] = {
        48, 32, 16, 7,          // width, height, color_count, reserved
        0x01, 0x00,             // planes 1
        0x20, 0x00,             // bits_per_pixel 32
        0x78, 0x56, 0x34, 0x12, // data_size 0x12345678
        0x16, 0x00, 0x00, 0x00, // data_offset 22
    };
    ICO::ico_dir_entry entry;
    // The bytes are copied straight over the record, so this also depends on its fields lying in
    // file order without gaps.
    memcpy(&entry, bytes, sizeof(entry));
    entry.SwapToHost();
    // The four leading fields are single bytes and have no byte order, so the swap must leave them
    // as they were.
    EXPECT_EQ(0, memcmp(&entry, bytes, 4));
    EXPECT_EQ(1, entry.planes);
    EXPECT_EQ(32, entry.bits_per_pixel);
    EXPECT_EQ(0x12345678u, entry.data_size);
    EXPECT_EQ(22u, entry.data_offset);
    entry.SwapFromHost();
    // Swapping back must restore the file's bytes exactly, whatever the byte order of the host.
    EXPECT_EQ(0, memcmp(&entry, bytes, sizeof(bytes)));
}

TEST(IcoRecords, BitmapHeaderSwapRoundTrips)
{
    const uint8 bytes[40] = {
        40, 0, 0, 0,            // header_size
        16, 0, 0, 0,            // width
        32, 0, 0, 0,            // height
        1, 0,                   // planes
        4, 0,                   // bits_per_pixel
        0, 0, 0, 0,             // compression
        0x80, 0, 0, 0,          // image_size 128
        1, 2, 0, 0,             // x_pixels_per_meter 0x201
        0xFF, 0xFF, 0xFF, 0xFF, // y_pixels_per_meter -1
        16, 0, 0, 0,            // colors_used
        3, 0, 0, 0,             // colors_important
    };
    ICO::ico_bitmap_header header;
    memcpy(&header, bytes, sizeof(header));
    header.SwapToHost();
    EXPECT_EQ(40u, header.header_size);
    // The height is twice that of the picture, because the XOR rows and the mask rows are counted
    // together.
    EXPECT_EQ(32, header.height);
    EXPECT_EQ(4, header.bits_per_pixel);
    // The bytes 1, 2, 0, 0 read low byte first give 1 + 2 * 256 = 0x201; a wrong order would show
    // at once.
    EXPECT_EQ(0x201, header.x_pixels_per_meter);
    // Four 0xFF bytes must come out as -1, which holds only if the field is signed.
    EXPECT_EQ(-1, header.y_pixels_per_meter);
    EXPECT_EQ(3u, header.colors_important);
    header.SwapFromHost();
    EXPECT_EQ(0, memcmp(&header, bytes, sizeof(bytes)));
}

struct BitmapHeaderCase {
    uint32 headerSize;
    uint32 compression;
    uint16 depth;
    bool valid;
};

TEST(IcoRecords, IsValidLooksAtHeaderSizeCompressionAndDepthOnly)
{
    // The first six rows are the accepted depths. Each later row spoils one field and keeps the
    // other two acceptable, so a failure points to a single check.
    const BitmapHeaderCase cases[] = {
        {40, 0, 24, true},
        {40, 0, 1, true},
        {40, 0, 4, true},
        {40, 0, 8, true},
        {40, 0, 16, true},
        {40, 0, 32, true},
        {108, 0, 24, false},
        {124, 0, 24, false},
        {40, 1, 24, false},
        {40, 3, 32, false},
        {40, 0, 0, false},
        {40, 0, 2, false},
        {40, 0, 64, false},
    };
    for (const BitmapHeaderCase& c : cases) {
        ICO::ico_bitmap_header header;
        memset(&header, 0xA5, sizeof(header)); // fields IsValid must not look at
        // The three fields under test are set after the fill, which would otherwise overwrite
        // them.
        header.header_size = c.headerSize;
        header.compression = c.compression;
        header.bits_per_pixel = c.depth;
        EXPECT_EQ(c.valid, header.IsValid())
            << c.headerSize << " " << c.compression << " " << c.depth;
    }
}

TEST(IcoRecords, HeaderAcceptanceTable)
{
    struct Case {
        uint16 reserved, type, count;
        // An icon may have 0 to 31 entries, so 31 and 32 stand on either side of the limit. Each
        // refused row breaks just one of the three conditions.
        bool acceptable;
    } const cases[] = {
        {0, 1, 31, true},
        {0, 1, 0, true},
        {0, 1, 1, true},
        {0, 1, 32, false},
        {0, 2, 1, false},
        {1, 1, 1, false},
        {0, 0, 1, false},
    };
    for (const Case& c : cases) {
        // The values are assigned by position and rely on the record declaring reserved, type and
        // count in this order.
        ICO::ico_header header = {c.reserved, c.type, c.count};
        EXPECT_EQ(c.acceptable, header.IsAcceptable()) << c.reserved << c.type << c.count;
    }
}

TEST(IcoRecords, RowSizesForTheEncoderWidths)
{
    struct Case {
        uint8 width;
        // A row's bits are rounded up to whole bytes and then to a multiple of four. Width 3 at
        // depth 24 takes 9 bytes and is stored in 12; width 255 at depth 1 takes 32 and needs no
        // padding.
        uint32 bytes[6]; // depths 1, 4, 8, 16, 24, 32
        uint32 mask;
    } const cases[] = {
        {16, {4, 8, 16, 32, 48, 64}, 4},
        {32, {4, 16, 32, 64, 96, 128}, 4},
        {48, {8, 24, 48, 96, 144, 192}, 8},
        {3, {4, 4, 4, 8, 12, 12}, 4},
        {255, {32, 128, 256, 512, 768, 1020}, 32},
        {0, {0, 0, 0, 0, 0, 0}, 0},
    };
    const uint16 depths[6] = {1, 4, 8, 16, 24, 32};
    for (const Case& c : cases) {
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(c.bytes[i], ICO::xor_row_bytes(depths[i], c.width))
                << "width " << (int)c.width << " depth " << depths[i];
        // A mask row is laid out like a row at depth 1, so this value repeats the first column.
        // Width 0 gives 0 here and is not taken as 256.
        EXPECT_EQ(c.mask, ICO::mask_row_bytes(c.width));
    }
    // Up to depth 8 there is one entry for each index, 2 to the power of the depth; deeper images
    // have no palette.
    EXPECT_EQ(2u, ICO::palette_entry_count(1));
    EXPECT_EQ(16u, ICO::palette_entry_count(4));
    EXPECT_EQ(256u, ICO::palette_entry_count(8));
    EXPECT_EQ(0u, ICO::palette_entry_count(16));
    EXPECT_EQ(0u, ICO::palette_entry_count(24));
    EXPECT_EQ(0u, ICO::palette_entry_count(32));
}

TEST(IcoRecords, MagicTransparentColorIsThePlatformValue)
{
    // The codec keeps its own constant for this colour, and the two must stay equal for its
    // transparent pixels to be recognised elsewhere.
    EXPECT_EQ((uint32)B_TRANSPARENT_MAGIC_RGBA32, ICO::kMagicTransparentColor);
}

} // namespace
