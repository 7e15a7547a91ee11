// Reading icon sets: the directory with every field distrusted, the choice of image, bitmap
// headers of every size and bit-field masks, PNG images, the AND mask under 32-bit images,
// cursors, and every truncation of a file of several images.
#include <gtest/gtest.h>

#include <IconSet.h>

#include "FaultStream.h"
#include "IconSetFixtures.h"

using namespace test;

namespace {

// Four images of every kind, smallest first: 16 x 16 at 8 bits, 32 x 32 at 32 bits with a
// 108-byte header, a 48 x 48 PNG, and 24 x 24 at 16 bits through bit-field masks.
std::vector<IconEntry> mixed_entries()
{
    IconBitmap v4 = patterned_bitmap(32, 32, 32, 2);
    v4.headerSize = 108;
    IconBitmap fields = patterned_bitmap(24, 24, 16, 3);
    fields.compression = 3;
    fields.masks[0] = 0xF800;
    fields.masks[1] = 0x07E0;
    fields.masks[2] = 0x001F;
    std::vector<uint32> pngColors;
    for (uint32 i = 0; i < 48 * 48; i++)
        pngColors.push_back(argb((uint8)(i % 3 == 0 ? 0 : 200 + i % 50), (uint8)i,
            (uint8)(i / 48 * 5), (uint8)(i * 7)));
    return {bitmap_entry(patterned_bitmap(16, 16, 8, 1)), bitmap_entry(v4),
        png_entry(48, 48, pngColors), bitmap_entry(fields)};
}

IconEntry with_offset(IconEntry entry, uint32 offset)
{
    entry.overrideOffset = true;
    entry.dataOffset = offset;
    return entry;
}

IconEntry with_size(IconEntry entry, uint32 size)
{
    entry.overrideSize = true;
    entry.dataSize = size;
    return entry;
}

Bytes with_u16(Bytes bytes, size_t offset, uint16 value)
{
    bytes.at(offset) = (uint8)value;
    bytes.at(offset + 1) = (uint8)(value >> 8);
    return bytes;
}

uint32 read_u32(const Bytes& bytes, size_t offset)
{
    return (uint32)bytes.at(offset) | (uint32)bytes.at(offset + 1) << 8 |
        (uint32)bytes.at(offset + 2) << 16 | (uint32)bytes.at(offset + 3) << 24;
}

IconEntry small_entry(uint32 seed)
{
    return bitmap_entry(patterned_bitmap(4, 4, 24, seed));
}

} // namespace

struct DirectoryCase {
    const char* name;
    Bytes file;
    status_t status;
    std::vector<uint16> kept; // directory indices of the images read
};

TEST(IconSetDirectory, EveryFieldIsDistrusted)
{
    IconEntry a = small_entry(1), b = small_entry(2), c = small_entry(3);
    size_t directoryEnd = 6 + 16 * 3;
    size_t bOffset = directoryEnd + a.data.size();
    Bytes garbage(64, 0x5A);
    IconEntry notAnImage = a;
    notAnImage.data = garbage;
    IconBitmap rle = patterned_bitmap(4, 4, 8, 5);
    rle.compression = 1;
    IconBitmap fieldsAt8 = patterned_bitmap(4, 4, 8, 6);
    fieldsAt8.compression = 3;
    IconBitmap twelve = patterned_bitmap(4, 4, 24, 7);
    twelve.headerSize = 12;
    IconBitmap fiftySix = patterned_bitmap(4, 4, 24, 8);
    fiftySix.headerSize = 56;
    IconBitmap depth2 = patterned_bitmap(4, 4, 24, 9);
    depth2.depth = 2;
    IconBitmap noWidth = patterned_bitmap(4, 4, 24, 10);
    noWidth.width = 0;
    noWidth.pixels.clear();
    IconBitmap negative = patterned_bitmap(4, 4, 24, 11);
    negative.headerHeight = -8;
    IconEntry badCrc = png_entry(2, 2, {1, 2, 3, 4});
    badCrc.data.at(29) ^= 1; // a bit of IHDR's CRC
    PngLayout wide;
    wide.width = 16385;
    IconEntry hugePng = png_entry(2, 2, {1, 2, 3, 4});
    hugePng.data = png_file(wide);
    Bytes oneEntry = icon_file({a});

    const DirectoryCase cases[] = {
        {"three good entries", icon_file({a, b, c}), B_OK, {0, 1, 2}},
        {"offset beyond the file", icon_file({a, with_offset(b, 100000), c}), B_OK, {0, 2}},
        {"size beyond the file", icon_file({a, b, with_size(c, (uint32)c.data.size() + 1)}), B_OK,
            {0, 1}},
        {"offset and size adding past 4 GiB",
            icon_file({a, with_size(with_offset(b, 0xFFFFFF00), 0x200)}), B_OK, {0}},
        {"offset inside the directory", icon_file({with_offset(a, 20), b, c}), B_OK, {1, 2}},
        {"offset inside the header", icon_file({a, with_offset(b, 0), c}), B_OK, {0, 2}},
        {"data overlapping the one before", icon_file({a, with_offset(b, (uint32)bOffset - 8), c}),
            B_OK, {0, 2}},
        {"data overlapping the one after",
            icon_file({with_size(a, (uint32)a.data.size() + 8), b, c}), B_OK, {0, 2}},
        {"two entries at one offset", icon_file({a, with_offset(b, (uint32)directoryEnd), c}), B_OK,
            {0, 2}},
        {"data size below any header", icon_file({with_size(a, 20), b, c}), B_OK, {1, 2}},
        {"data size above 256 MiB", icon_file({a, with_size(b, 0x10000001u), c}), B_OK, {0, 2}},
        {"data that is no image", icon_file({notAnImage, b, c}), B_OK, {1, 2}},
        {"run-length compression", icon_file({bitmap_entry(rle), b, c}), B_OK, {1, 2}},
        {"bit fields at 8 bits", icon_file({bitmap_entry(fieldsAt8), b, c}), B_OK, {1, 2}},
        {"a 12-byte header", icon_file({bitmap_entry(twelve), b, c}), B_OK, {1, 2}},
        {"a 56-byte header", icon_file({bitmap_entry(fiftySix), b, c}), B_OK, {1, 2}},
        {"depth 2", icon_file({bitmap_entry(depth2), b, c}), B_OK, {1, 2}},
        {"width 0 in the bitmap header", icon_file({bitmap_entry(noWidth), b, c}), B_OK, {1, 2}},
        {"negative height", icon_file({bitmap_entry(negative), b, c}), B_OK, {1, 2}},
        // The data size ends one byte short of the XOR rows (the 16 bytes of mask rows and
        // one more).
        {"XOR rows beyond the data size",
            icon_file({with_size(a, (uint32)a.data.size() - 16 - 1), b, c}), B_OK, {1, 2}},
        {"PNG with a damaged IHDR", icon_file({a, badCrc, c}), B_OK, {0, 2}},
        {"PNG over 16384 pixels wide", icon_file({a, hugePng, c}), B_OK, {0, 2}},
        {"a cursor", icon_file({a, b}, 2), B_OK, {0, 1}},
        {"no readable entry", icon_file({with_offset(a, 3), with_size(b, 1)}), B_BAD_DATA, {}},
        {"no entries", icon_file(std::vector<IconEntry>{}), B_BAD_DATA, {}},
        {"directory cut short", Bytes(oneEntry.begin(), oneEntry.begin() + 21), B_BAD_DATA, {}},
        {"65535 entries in 100 bytes", with_u16(with_u16(Bytes(100, 0), 2, 1), 4, 65535),
            B_BAD_DATA, {}},
        {"reserved 1", with_u16(oneEntry, 0, 1), B_NO_TRANSLATOR, {}},
        {"type 0", with_u16(oneEntry, 2, 0), B_NO_TRANSLATOR, {}},
        {"type 3", with_u16(oneEntry, 2, 3), B_NO_TRANSLATOR, {}},
        {"five bytes", Bytes(oneEntry.begin(), oneEntry.begin() + 5), B_NO_TRANSLATOR, {}},
        {"nothing", Bytes(), B_NO_TRANSLATOR, {}},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetResult result = read_set(c.file);
        EXPECT_EQ(c.status, result.readStatus);
        EXPECT_EQ(c.kept, result.directoryIndices);
        if (c.status == B_OK) {
            EXPECT_EQ(B_OK, result.decodeStatus);
        }
    }
}

// Offsets and sizes are checked against the file before anything is read: no read of the
// directory reader or the decoder reaches past the file's end, whatever the entries say.
TEST(IconSetDirectory, NoReadGoesPastTheFile)
{
    IconEntry a = small_entry(1), b = small_entry(2);
    const std::vector<std::vector<IconEntry>> files = {
        // Offset and size that add up to 4 GiB and 40 bytes: in 32 bits, 40.
        {a, with_size(with_offset(b, 0xFFFFFF00u), 0x128)},
        {a, with_size(with_offset(b, 0xFFFFFFF0u), 0x100000)},
        {a, with_offset(b, 5000)},
        {a, with_size(b, 0x0FFFFFFFu)},
        {with_size(a, 0xFFFFFFFFu), b},
    };
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(i);
        Bytes file = icon_file(files[i]);
        FaultStream stream(file);
        ICO::IconSet set;
        ASSERT_EQ(B_OK, set.Read(stream).Status());
        for (int32 index = 0; index < set.CountImages(); index++) {
            BMallocIO target;
            EXPECT_EQ(B_OK, set.DecodeImage(index, target).Status());
        }
        for (const FaultStream::Call& call : stream.Log()) {
            EXPECT_LE((uint64)call.position + call.size, file.size())
                << "a read at " << call.position << " of " << call.size;
        }
    }
}

// An entry whose data begins inside the directory, where the bytes of the entries read as
// a valid bitmap header of a 2 x 2 image at 24 bits, is left out all the same; the image
// behind the directory is read.
TEST(IconSetDirectory, DataInsideTheDirectoryIsLeftOutEvenWhereItReadsAsAnImage)
{
    IconEntry image = small_entry(1); // 4 x 4 at 24 bits, 104 bytes
    // Entry 0, at 6: the image right behind the directory, at 54.
    IconEntry first = image;
    // Entry 1, at 22: its bytes are a bitmap header's first 16 bytes.
    IconEntry second;
    second.width = 40; // with height, color_count, reserved: header_size 40
    second.height = 0;
    second.planes = 2;       // width 2 ...
    second.bitsPerPixel = 0; // ... its high half
    second.overrideSize = true;
    second.dataSize = 4; // height 4: 2 rows and their mask
    second.overrideOffset = true;
    second.dataOffset = 0x00180001; // planes 1, bits_per_pixel 24 (past the file as an offset)
    // Entry 2, at 38: the header goes on, and the entry points at entry 1.
    IconEntry third;
    third.width = third.height = 0; // with color_count, reserved: compression 0
    third.planes = 0;               // image_size ...
    third.bitsPerPixel = 0;         // ... its high half
    third.overrideSize = true;
    third.dataSize = 56; // x_pixels_per_meter: data_size 56, the header and two XOR rows of 8
    third.overrideOffset = true;
    third.dataOffset = 22; // y_pixels_per_meter: data_offset 22
    // From 54, entry 0's image (colors_used and colors_important of the header at 22,
    // then the XOR rows of its 2 x 2 image).
    Bytes file = icon_file({first, second, third});
    ASSERT_EQ(6u + 48u, file.size() - image.data.size());

    SetResult result = read_set(file);
    ASSERT_EQ(B_OK, result.readStatus);
    EXPECT_EQ(std::vector<uint16>{0}, result.directoryIndices);
    EXPECT_EQ(read_set(icon_file({image})).raw, result.raw);
}

// Many entries that all point at one image: the first is read, the others overlap it, and
// sorting them by offset keeps the reading fast.
TEST(IconSetDirectory, ManyEntriesAtOneOffsetKeepTheFirst)
{
    IconEntry image = small_entry(1);
    std::vector<IconEntry> entries(4000, with_offset(image, 6 + 16 * 4000));
    Bytes file = icon_file(entries);
    file.insert(file.end(), image.data.begin(), image.data.end());
    SetResult result = read_set(file);
    ASSERT_EQ(B_OK, result.readStatus);
    EXPECT_EQ(std::vector<uint16>{0}, result.directoryIndices);
}

// Directory offsets count from where the file starts in the stream.
TEST(IconSetDirectory, OffsetsCountFromTheStreamsStartingPosition)
{
    Bytes file = icon_file({small_entry(1), small_entry(2)});
    Bytes embedded(100, 0xEE);
    embedded.insert(embedded.end(), file.begin(), file.end());
    BMemoryIO source(embedded.data(), embedded.size());
    source.Seek(100, SEEK_SET);
    ICO::IconSet set;
    ASSERT_EQ(B_OK, set.Read(source).Status());
    EXPECT_EQ(100, set.Start());
    BMallocIO target;
    ASSERT_EQ(B_OK, set.DecodeImage(1, target).Status());
    SetResult plain = read_set(file, 1);
    EXPECT_EQ(plain.raw,
        Bytes(static_cast<const uint8*>(target.Buffer()),
            static_cast<const uint8*>(target.Buffer()) + target.BufferLength()));
}

struct ChoiceCase {
    const char* name;
    std::vector<IconEntry> entries;
    int32 preferred;
};

TEST(IconSetChoice, TheLargestThenTheDeepest)
{
    auto at = [](uint32 w, uint32 h, uint16 depth) {
        return bitmap_entry(patterned_bitmap(w, h, depth));
    };
    IconEntry png32 = png_entry(32, 32, std::vector<uint32>(1024, argb(255, 1, 2, 3)));
    const ChoiceCase cases[] = {
        {"one image", {at(16, 16, 4)}, 0},
        {"largest last", {at(16, 16, 32), at(32, 32, 4), at(48, 48, 1)}, 2},
        {"largest first", {at(48, 48, 1), at(32, 32, 32)}, 0},
        {"same size, deepest in the middle", {at(32, 32, 8), at(32, 32, 32), at(32, 32, 24)}, 1},
        {"a tie goes to the first", {at(32, 32, 24), at(16, 16, 32), at(32, 32, 24)}, 0},
        {"area, not width", {at(40, 8, 32), at(16, 24, 1)}, 1},
        {"a PNG beats a shallower bitmap", {at(32, 32, 8), png32}, 1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetResult result = read_set(icon_file(c.entries));
        ASSERT_EQ(B_OK, result.readStatus);
        EXPECT_EQ(c.preferred, result.preferred);
        SetResult named = read_set(icon_file(c.entries), c.preferred);
        EXPECT_EQ(named.raw, result.raw);
    }
}

TEST(IconSetChoice, AnIndexBeyondTheImagesIsRefusedAndWritesNothing)
{
    Bytes file = icon_file({small_entry(1), small_entry(2)});
    for (int32 index : {2, 3, 1000}) {
        SetResult result = read_set(file, index);
        EXPECT_EQ(B_BAD_INDEX, result.decodeStatus) << index;
        EXPECT_TRUE(result.raw.empty());
    }
    BMemoryIO source(file.data(), file.size());
    ICO::IconSet set;
    ASSERT_EQ(B_OK, set.Read(source).Status());
    BMallocIO target;
    EXPECT_EQ(B_BAD_INDEX, set.DecodeImage(-1, target).Status());
    EXPECT_EQ(0u, target.BufferLength());
}

// The same pixels behind a 40-, 108- and 124-byte header decode alike, at every depth.
TEST(IconSetBitmaps, EveryHeaderSizeAtEveryDepth)
{
    for (uint16 depth : {1, 4, 8, 16, 24, 32}) {
        for (uint32 headerSize : {40u, 108u, 124u}) {
            IconBitmap bitmap = patterned_bitmap(13, 7, depth, depth);
            bitmap.headerSize = headerSize;
            SCOPED_TRACE(std::to_string(depth) + " bits, header " + std::to_string(headerSize));
            SetResult result = read_set(icon_file({bitmap_entry(bitmap)}));
            ASSERT_EQ(B_OK, result.readStatus);
            ASSERT_EQ(B_OK, result.decodeStatus);
            ASSERT_TRUE(result.bitmap.valid);
            EXPECT_EQ(13u, result.bitmap.width);
            EXPECT_EQ(7u, result.bitmap.height);
            EXPECT_EQ(expected_colors(bitmap), result.bitmap.colors);
        }
    }
}

struct FieldCase {
    const char* name;
    uint16 depth;
    uint32 headerSize;
    uint32 compression;
    uint32 masks[4];
    std::vector<uint32> pixels;
    std::vector<uint32> colors; // as decoded, with the mask clear
};

TEST(IconSetBitmaps, BitFieldMasks)
{
    const FieldCase cases[] = {
        // Channels of fewer than eight bits widen by repeating their bits: blue 3 of 31 is
        // 24, where scaling by 255 / 31 would give 25.
        {"5-6-5", 16, 40, 3, {0xF800, 0x07E0, 0x001F, 0},
            {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821, 0x0003},
            {argb(255, 255, 255, 255), argb(255, 255, 0, 0), argb(255, 0, 255, 0),
                argb(255, 0, 0, 255), argb(255, 8, 4, 8), argb(255, 0, 0, 24)}},
        {"5-5-5 as fields", 16, 40, 3, {0x7C00, 0x03E0, 0x001F, 0}, {0x7FFF, 0x4210, 0x8000},
            {argb(255, 255, 255, 255), argb(255, 132, 132, 132), argb(255, 0, 0, 0)}},
        {"4-4-4-4 in a 108-byte header", 16, 108, 3, {0x0F00, 0x00F0, 0x000F, 0xF000},
            {0xF123, 0x8FFF, 0x1000},
            {argb(255, 17, 34, 51), argb(136, 255, 255, 255), argb(17, 0, 0, 0)}},
        {"1-5-5-5 with alpha fields", 16, 40, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0xFC00, 0x03E0},
            {argb(255, 255, 0, 0), kMagic}},
        // Behind a 40-byte header the fourth byte is alpha (0 the magic colour).
        {"red in the low byte", 32, 40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
            {0x00332211, 0xFF000080}, {kMagic, argb(255, 0x80, 0, 0)}},
        // A larger header stores its alpha mask, here none.
        {"no alpha mask in a 108-byte header", 32, 108, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
            {0x80102030, 0x00405060}, {argb(255, 0x10, 0x20, 0x30), argb(255, 0x40, 0x50, 0x60)}},
        {"BGRA through a 124-byte header", 32, 124, 3,
            {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {0x80102030, 0x00405060, 0xFF000000},
            {argb(128, 0x10, 0x20, 0x30), kMagic, argb(255, 0, 0, 0)}},
        {"10-10-10-2", 32, 108, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
            {0xFFFFFFFF, 0x40000000 | 0x200u << 20 | 0x100u << 10 | 0x3FF},
            {argb(255, 255, 255, 255), argb(85, 128, 64, 255)}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        IconBitmap bitmap;
        bitmap.width = (uint32)c.pixels.size();
        bitmap.height = 1;
        bitmap.depth = c.depth;
        bitmap.headerSize = c.headerSize;
        bitmap.compression = c.compression;
        for (int i = 0; i < 4; i++)
            bitmap.masks[i] = c.masks[i];
        bitmap.pixels = c.pixels;
        SetResult result = read_set(icon_file({bitmap_entry(bitmap)}));
        ASSERT_EQ(B_OK, result.readStatus);
        ASSERT_EQ(B_OK, result.decodeStatus);
        EXPECT_EQ(c.colors, result.bitmap.colors);
        EXPECT_EQ(expected_colors(bitmap), result.bitmap.colors);
    }
}

namespace {

// A 32-bit image under compression 3 behind a 40-byte header, written out byte by byte:
// header, the three colour masks, XOR rows and AND mask rows of a 2 x 1 image.
Bytes forty_byte_bit_fields(const uint32 masks[3], const uint32 pixels[2], uint8 andBits,
    bool maskRow = true)
{
    Bytes data;
    append_u32le(data, 40);        // header_size
    append_u32le(data, 2);         // width
    append_u32le(data, 2);         // height: one colour row and one mask row
    append_u16le(data, 1);         // planes
    append_u16le(data, 32);        // bits_per_pixel
    append_u32le(data, 3);         // compression: bit fields
    append_u32le(data, 0);         // image_size
    append_u32le(data, 0);         // x_pixels_per_meter
    append_u32le(data, 0);         // y_pixels_per_meter
    append_u32le(data, 0);         // colors_used
    append_u32le(data, 0);         // colors_important
    append_u32le(data, masks[0]);  // red mask
    append_u32le(data, masks[1]);  // green mask
    append_u32le(data, masks[2]);  // blue mask
    append_u32le(data, pixels[0]); // XOR row: pixel 0
    append_u32le(data, pixels[1]); //          pixel 1
    if (!maskRow)
        return data;
    data.push_back(andBits);       // AND row: pixel 0 in the top bit, pixel 1 below it
    data.insert(data.end(), 3, 0); //          padding to 4 bytes
    return data;
}

} // namespace

struct FourthByteCase {
    const char* name;
    uint32 masks[3]; // red, green, blue
    uint32 pixels[2];
    uint8 andBits;
    std::vector<uint32> colors;
    bool maskRow = true;
};

// Windows and Pillow take the fourth byte of such an image as alpha when no colour mask
// uses it; alpha 0 throughout leaves transparency to the AND mask, as for uncompressed
// 32-bit images, and the image opaque where it stores no mask rows (the byte is then no
// alpha at all).
TEST(IconSetBitmaps, TheFourthByteOfFortyByteBitFieldsIsAlpha)
{
    const FourthByteCase cases[] = {
        {"alpha decides, the mask ignored", {0x00FF0000, 0x0000FF00, 0x000000FF},
            {0x80102030, 0x00405060}, 0x80, {argb(128, 0x10, 0x20, 0x30), kMagic}},
        {"alpha 0 throughout: the mask decides", {0x00FF0000, 0x0000FF00, 0x000000FF},
            {0x00102030, 0x00405060}, 0x80, {kMagic, argb(255, 0x40, 0x50, 0x60)}},
        {"alpha 0 throughout and no mask rows: opaque", {0x00FF0000, 0x0000FF00, 0x000000FF},
            {0x00102030, 0x00405060}, 0x00,
            {argb(255, 0x10, 0x20, 0x30), argb(255, 0x40, 0x50, 0x60)}, false},
        {"alpha and no mask rows: alpha decides", {0x00FF0000, 0x0000FF00, 0x000000FF},
            {0x80102030, 0x00405060}, 0x00, {argb(128, 0x10, 0x20, 0x30), kMagic}, false},
        {"red in the fourth byte: no alpha", {0xFF000000, 0x00FF0000, 0x0000FF00},
            {0x10203000, 0x405060FF}, 0x40, {argb(255, 0x10, 0x20, 0x30), kMagic}},
        {"10-10-10 reaching into the fourth byte: no alpha", {0x3FF00000, 0x000FFC00, 0x000003FF},
            {0xFFFFFFFF, 0x00000000}, 0x00, {argb(255, 255, 255, 255), argb(255, 0, 0, 0)}},
    };
    for (const FourthByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        IconEntry entry;
        entry.data = forty_byte_bit_fields(c.masks, c.pixels, c.andBits, c.maskRow);
        entry.width = 2;
        entry.height = 1;
        SetResult result = read_set(icon_file({entry}));
        ASSERT_EQ(B_OK, result.readStatus);
        ASSERT_EQ(B_OK, result.decodeStatus);
        EXPECT_EQ(c.colors, result.bitmap.colors);
    }
}

TEST(IconSetBitmaps, MasksThatCannotBeReadLeaveTheImageOut)
{
    const struct {
        const char* name;
        uint16 depth;
        uint32 masks[4];
    } cases[] = {
        {"red and green share a bit", 16, {0xF800, 0x0FE0, 0x001F, 0}},
        {"green with a gap", 16, {0xF800, 0x05E0, 0x001F, 0}},
        {"blue beyond 16 bits", 16, {0xF800, 0x07E0, 0x1001F, 0}},
        {"alpha inside red", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00800000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IconBitmap bitmap = patterned_bitmap(4, 4, c.depth);
        bitmap.compression = 3;
        bitmap.headerSize = 108;
        for (int i = 0; i < 4; i++)
            bitmap.masks[i] = c.masks[i];
        SetResult result = read_set(icon_file({bitmap_entry(bitmap), small_entry(5)}));
        ASSERT_EQ(B_OK, result.readStatus);
        EXPECT_EQ(std::vector<uint16>{1}, result.directoryIndices);
    }
}

// The bitmap header's height counts the mask rows (twice the image's), except from
// writers that leave them out; the directory entry tells which.
TEST(IconSetBitmaps, TheImagesHeight)
{
    const struct {
        const char* name;
        uint32 height; // of the image stored
        int32 headerHeight;
        uint8 entryHeight;
        uint32 decoded; // 0: the entry is left out
    } cases[] = {
        {"doubled", 16, 32, 16, 16},
        {"not doubled, as the entry says", 16, 16, 16, 16},
        {"odd and not doubled", 15, 15, 15, 15},
        {"doubled although the entry says otherwise", 8, 16, 12, 8},
        {"256 high, the entry's 0", 256, 512, 0, 256},
        {"512 high, more than an entry can say", 512, 1024, 0, 512},
        {"odd and unlike the entry", 5, 5, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IconBitmap bitmap = patterned_bitmap(2, c.height, 24);
        bitmap.headerHeight = c.headerHeight;
        IconEntry entry = bitmap_entry(bitmap);
        entry.height = c.entryHeight;
        SetResult result = read_set(icon_file({entry, small_entry(9)}));
        ASSERT_EQ(B_OK, result.readStatus);
        if (c.decoded == 0) {
            EXPECT_EQ(std::vector<uint16>{1}, result.directoryIndices);
            continue;
        }
        SetResult first = read_set(icon_file({entry}));
        ASSERT_EQ(B_OK, first.decodeStatus);
        EXPECT_EQ(c.decoded, first.bitmap.height);
        EXPECT_EQ(expected_colors(bitmap), first.bitmap.colors);
    }
}

TEST(IconSetBitmaps, ColorsUsedBelowTheDepthsPaletteSize)
{
    IconBitmap bitmap;
    bitmap.width = 4;
    bitmap.height = 1;
    bitmap.depth = 4;
    bitmap.colorsUsed = 3;
    bitmap.palette = {argb(0, 10, 20, 30), argb(0, 40, 50, 60), argb(0, 70, 80, 90)};
    bitmap.pixels = {0, 1, 2, 9}; // index 9 lies beyond the 3 stored entries
    SetResult result = read_set(icon_file({bitmap_entry(bitmap)}));
    ASSERT_EQ(B_OK, result.decodeStatus);
    EXPECT_EQ((std::vector<uint32>{argb(255, 10, 20, 30), argb(255, 40, 50, 60),
                  argb(255, 70, 80, 90), argb(255, 0, 0, 0)}),
        result.bitmap.colors);
}

struct AlphaCase {
    const char* name;
    std::vector<uint32> pixels;
    std::vector<bool> transparent;
    bool storeMask;
    std::vector<uint32> colors;
};

// A 32-bit image whose alpha is 0 throughout takes its transparency from the AND mask;
// any other alpha decides by itself.
TEST(IconSetBitmaps, AlphaAndTheAndMaskAt32Bits)
{
    const uint32 a = argb(0, 1, 2, 3), b = argb(0, 4, 5, 6);
    const AlphaCase cases[] = {
        {"alpha 0 throughout, the mask decides", {a, b}, {true, false}, true,
            {kMagic, argb(255, 4, 5, 6)}},
        {"alpha 0 throughout, no mask set", {a, b}, {false, false}, true,
            {argb(255, 1, 2, 3), argb(255, 4, 5, 6)}},
        {"some alpha, the mask ignored", {argb(7, 1, 2, 3), b}, {false, true}, true,
            {argb(7, 1, 2, 3), kMagic}},
        {"alpha 0 throughout without mask rows", {a, b}, {}, false, {kMagic, kMagic}},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        IconBitmap bitmap;
        bitmap.width = 2;
        bitmap.depth = 32;
        bitmap.pixels = c.pixels;
        bitmap.transparent = c.transparent;
        bitmap.storeMask = c.storeMask;
        SetResult result = read_set(icon_file({bitmap_entry(bitmap)}));
        ASSERT_EQ(B_OK, result.decodeStatus);
        EXPECT_EQ(c.colors, result.bitmap.colors);
        EXPECT_EQ(expected_colors(bitmap), result.bitmap.colors);
    }
    // The same under an alpha bit-field mask.
    IconBitmap fields;
    fields.width = 2;
    fields.depth = 32;
    fields.headerSize = 108;
    fields.compression = 3;
    fields.masks[0] = 0x00FF0000;
    fields.masks[1] = 0x0000FF00;
    fields.masks[2] = 0x000000FF;
    fields.masks[3] = 0xFF000000;
    fields.pixels = {a, b};
    fields.transparent = {false, true};
    SetResult result = read_set(icon_file({bitmap_entry(fields)}));
    ASSERT_EQ(B_OK, result.decodeStatus);
    EXPECT_EQ((std::vector<uint32>{argb(255, 1, 2, 3), kMagic}), result.bitmap.colors);
}

// Mask rows the data size leaves out count as clear: some writers store too few.
TEST(IconSetBitmaps, MaskRowsBeyondTheDataCountAsClear)
{
    IconBitmap bitmap = patterned_bitmap(8, 4, 24);
    bitmap.transparent.assign(32, true);
    IconEntry entry = bitmap_entry(bitmap);
    // The last two stored mask rows (the image's top two rows) are cut off.
    entry.data.resize(entry.data.size() - 8);
    SetResult result = read_set(icon_file({entry}));
    ASSERT_EQ(B_OK, result.decodeStatus);
    std::vector<uint32> colors = expected_colors(bitmap);
    for (size_t i = 0; i < 16; i++)
        colors[i] = (bitmap.pixels[i] & 0x00FFFFFF) | 0xFF000000;
    EXPECT_EQ(colors, result.bitmap.colors);
}

TEST(IconSetPng, PngImagesDecodeThroughThePngCodec)
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < 20 * 30; i++)
        colors.push_back(argb((uint8)(i % 4 == 0 ? 0 : i), (uint8)(i * 3), (uint8)(i * 5), 9));
    // The directory bytes say 8 x 8; the PNG's own header governs.
    IconEntry entry = png_entry(20, 30, colors);
    entry.width = entry.height = 8;
    SetResult result = read_set(icon_file({small_entry(1), entry}));
    ASSERT_EQ(B_OK, result.readStatus);
    EXPECT_EQ(1, result.preferred);
    ASSERT_EQ(B_OK, result.decodeStatus);
    EXPECT_EQ(20u, result.bitmap.width);
    EXPECT_EQ(30u, result.bitmap.height);
    EXPECT_EQ(keyed(colors), result.bitmap.colors);
}

TEST(IconSetPng, DamagedPngDataIsFoundWhenDecodingAndWritesNothing)
{
    IconEntry entry = png_entry(16, 16, std::vector<uint32>(256, argb(255, 1, 2, 3)));
    entry.data.at(entry.data.size() - 20) ^= 0xFF; // inside IDAT
    SetResult result = read_set(icon_file({entry}));
    ASSERT_EQ(B_OK, result.readStatus);
    EXPECT_EQ(B_BAD_DATA, result.decodeStatus);
    EXPECT_TRUE(result.raw.empty());
}

TEST(IconSetCursors, CursorsReadLikeIcons)
{
    IconBitmap arrow = patterned_bitmap(32, 32, 1);
    IconEntry entry = bitmap_entry(arrow);
    entry.planes = 5;       // hotspot x
    entry.bitsPerPixel = 7; // hotspot y
    SetResult result = read_set(icon_file({entry}, 2));
    ASSERT_EQ(B_OK, result.readStatus);
    EXPECT_EQ(2, result.fileType);
    ASSERT_EQ(B_OK, result.decodeStatus);
    EXPECT_EQ(expected_colors(arrow), result.bitmap.colors);
}

// Each image of a cursor has the hotspot of its own entry; an icon's images have none.
TEST(IconSetCursors, EachImageHasItsEntrysHotspot)
{
    IconEntry large = bitmap_entry(patterned_bitmap(32, 32, 8));
    large.planes = 31;      // hotspot x
    large.bitsPerPixel = 0; // hotspot y
    IconEntry small = bitmap_entry(patterned_bitmap(16, 16, 4));
    small.planes = 3;
    small.bitsPerPixel = 15;
    for (uint16 type : {1, 2}) {
        Bytes file = icon_file({large, small}, type);
        ICO::IconSet set;
        BMemoryIO stream(file.data(), file.size());
        ASSERT_EQ(B_OK, set.Read(stream).Status());
        ASSERT_EQ(2, set.CountImages());
        bool cursor = type == 2;
        EXPECT_EQ(cursor ? 31 : -1, set.ImageAt(0).hotspotX);
        EXPECT_EQ(cursor ? 0 : -1, set.ImageAt(0).hotspotY);
        EXPECT_EQ(cursor ? 3 : -1, set.ImageAt(1).hotspotX);
        EXPECT_EQ(cursor ? 15 : -1, set.ImageAt(1).hotspotY);
    }
}

// The decoded images of a set that read, in order.
std::vector<Bytes> decoded_images(const ICO::IconSet& set)
{
    std::vector<Bytes> images;
    for (int32 i = 0; i < set.CountImages(); i++) {
        BMallocIO target;
        EXPECT_EQ(B_OK, set.DecodeImage(i, target).Status()) << i;
        images.push_back(bytes_of(target));
    }
    return images;
}

// An icon held in memory, or lying inside a file of another format (the icon groups of
// programs, the frames of animated cursors), reads as the icon file itself: offsets count
// from the icon's start, and its end is the size given, not the stream's.
TEST(IconSetContainers, AnIconInMemoryOrInsideAnotherFileReadsAsItself)
{
    Bytes file = icon_file(mixed_entries());
    BMemoryIO alone(file.data(), file.size());
    ICO::IconSet whole;
    ASSERT_EQ(B_OK, whole.Read(alone).Status());
    std::vector<Bytes> expected = decoded_images(whole);
    ASSERT_EQ(4u, expected.size());

    ICO::IconSet inMemory;
    ASSERT_EQ(B_OK, inMemory.Read(file.data(), file.size()).Status());
    EXPECT_EQ(expected, decoded_images(inMemory));
    EXPECT_EQ(whole.PreferredImage(), inMemory.PreferredImage());

    Bytes outer(100, 0xA5); // what comes before the icon in the other file
    outer.insert(outer.end(), file.begin(), file.end());
    outer.insert(outer.end(), 50, 0x5A); // and after it
    BMemoryIO stream(outer.data(), outer.size());
    ICO::IconSet inside;
    ASSERT_EQ(B_OK, inside.Read(stream, 100, file.size()).Status());
    EXPECT_EQ(100, inside.Start());
    EXPECT_EQ(expected, decoded_images(inside));

    // An icon whose size says it ends a byte early: its last image is cut, though the
    // stream goes on.
    ICO::IconSet cut;
    ASSERT_EQ(B_OK, cut.Read(stream, 100, file.size() - 1).Status());
    EXPECT_EQ(3, cut.CountImages());
    EXPECT_STREQ("damaged icon: image 3 ends 1 byte past the end of the file",
        cut.Problem().Reason());
}

// A file of several images cut at every length: the images whose data the cut leaves whole
// are read, and decode as they do from the whole file; the others are left out.
TEST(IconSetTruncation, EveryLengthOfAFileOfFourImages)
{
    std::vector<IconEntry> entries = mixed_entries();
    Bytes file = icon_file(entries);
    std::vector<SetResult> whole;
    for (int32 i = 0; i < 4; i++)
        whole.push_back(read_set(file, i));
    ASSERT_EQ(B_OK, whole[0].readStatus);
    ASSERT_EQ(4, whole[0].count);
    std::vector<size_t> ends;
    for (size_t i = 0; i < entries.size(); i++)
        ends.push_back(entry_data_offset(entries, i) + entries[i].data.size());

    for (size_t length = 0; length < file.size(); length++) {
        Bytes cut(file.begin(), file.begin() + length);
        SetResult result = read_set(cut);
        std::vector<uint16> fits;
        for (uint16 i = 0; i < 4; i++) {
            if (ends[i] <= length)
                fits.push_back(i);
        }
        status_t expected = length < 6 ? B_NO_TRANSLATOR : fits.empty() ? B_BAD_DATA : B_OK;
        ASSERT_EQ(expected, result.readStatus) << length;
        ASSERT_EQ(fits, result.directoryIndices) << length;
        if (expected != B_OK)
            continue;
        uint16 chosen = fits[result.preferred];
        ASSERT_EQ(B_OK, result.decodeStatus) << length;
        ASSERT_EQ(whole[chosen].raw, result.raw) << length;
    }
}

// The same for an icon that icotool wrote: two bitmap images and a PNG stored raw (-r).
TEST(IconSetTruncation, EveryLengthOfAnIcotoolIcon)
{
    TempDir dir;
    std::vector<std::string> argv = {"icotool", "-c", "-o", dir.File("made.ico")};
    for (uint32 side : {16u, 24u, 32u}) {
        std::vector<uint32> colors;
        for (uint32 i = 0; i < side * side; i++)
            colors.push_back(argb((uint8)(i % 6 == 0 ? 0 : 255), (uint8)(i * side), 40, (uint8)i));
        std::string png = dir.File("p" + std::to_string(side) + ".png");
        write_file(png, rgba_png(side, side, colors));
        if (side == 32)
            argv.push_back("-r");
        argv.push_back(png);
    }
    ProcessResult made = run_process(argv);
    ASSERT_EQ(0, made.exitStatus) << made.err;
    Bytes file = read_file(dir.File("made.ico"));
    SetResult whole = read_set(file);
    ASSERT_EQ(B_OK, whole.readStatus);
    ASSERT_EQ(3, whole.count);
    std::vector<size_t> ends;
    std::vector<Bytes> decoded;
    for (int32 i = 0; i < 3; i++) {
        ends.push_back(read_u32(file, 6 + 16 * i + 12) + (size_t)read_u32(file, 6 + 16 * i + 8));
        decoded.push_back(read_set(file, i).raw);
    }
    for (size_t length = 0; length < file.size(); length++) {
        SetResult result = read_set(Bytes(file.begin(), file.begin() + length));
        std::vector<uint16> fits;
        for (uint16 i = 0; i < 3; i++) {
            if (ends[i] <= length)
                fits.push_back(i);
        }
        ASSERT_EQ(fits, result.directoryIndices) << length;
        if (fits.empty()) {
            ASSERT_EQ(length < 6 ? B_NO_TRANSLATOR : B_BAD_DATA, result.readStatus) << length;
            continue;
        }
        ASSERT_EQ(B_OK, result.decodeStatus) << length;
        ASSERT_EQ(decoded[fits[result.preferred]], result.raw) << length;
    }
}

struct DamageCase {
    const char* name;
    size_t length; // of the file kept
    uint16 type;
    status_t status;
    std::vector<uint16> kept;
    int32 cut;
    bool damaged;
    const char* problem;
};

// An icon that icotool wrote of four 32-bit bitmap images (16, 24, 32 and 48 pixels), cut
// at the boundaries of its parts: what Read keeps, and what it says is wrong.
TEST(IconSetDamage, TruncationsOfAnIcotoolIcon)
{
    TempDir dir;
    std::vector<std::string> argv = {"icotool", "-c", "-b", "32", "-o", dir.File("made.ico")};
    for (uint32 side : {16u, 24u, 32u, 48u}) {
        std::vector<uint32> colors;
        for (uint32 i = 0; i < side * side; i++)
            colors.push_back(argb((uint8)(i % 6 == 0 ? 0 : 255), (uint8)(i * 37), (uint8)i, 40));
        std::string png = dir.File("p" + std::to_string(side) + ".png");
        write_file(png, rgba_png(side, side, colors));
        argv.push_back(png);
    }
    ProcessResult made = run_process(argv);
    ASSERT_EQ(0, made.exitStatus) << made.err;
    Bytes file = read_file(dir.File("made.ico"));
    // The layout the format gives 32-bit images: header and XOR and AND rows, at 70 (the
    // header and four entries), 1,198, 3,638 and 7,902; the file ends at 17,542.
    const uint32 offsets[] = {70, 1198, 3638, 7902}, sizes[] = {1128, 2440, 4264, 9640};
    ASSERT_EQ(17542u, file.size());
    for (size_t i = 0; i < 4; i++) {
        ASSERT_EQ(sizes[i], read_u32(file, 6 + 16 * i + 8)) << i;
        ASSERT_EQ(offsets[i], read_u32(file, 6 + 16 * i + 12)) << i;
    }

    const DamageCase cases[] = {
        {"whole", 17542, 1, B_OK, {0, 1, 2, 3}, 0, false, ""},
        {"one byte short", 17541, 1, B_OK, {0, 1, 2}, 1, true,
            "damaged icon: image 3 ends 1 byte past the end of the file"},
        {"the last image gone", 7902, 1, B_OK, {0, 1, 2}, 1, true,
            "damaged icon: image 3 ends 9,640 bytes past the end of the file"},
        {"cut inside image 2", 5000, 1, B_OK, {0, 1}, 2, true,
            "damaged icon: image 2 ends 2,902 bytes past the end of the file (and 1 more image "
            "is cut)"},
        {"a cursor cut inside image 2", 5000, 2, B_OK, {0, 1}, 2, true,
            "damaged cursor: image 2 ends 2,902 bytes past the end of the file (and 1 more image "
            "is cut)"},
        {"only the first image whole", 1198, 1, B_OK, {0}, 3, true,
            "damaged icon: image 1 ends 2,440 bytes past the end of the file (and 2 more images "
            "are cut)"},
        {"every image cut", 1000, 1, B_BAD_DATA, {}, 4, true,
            "damaged icon: image 0 ends 198 bytes past the end of the file (and 3 more images are "
            "cut)"},
        {"the directory alone", 70, 1, B_BAD_DATA, {}, 4, true,
            "damaged icon: image 0 ends 1,128 bytes past the end of the file (and 3 more images "
            "are cut)"},
        {"the directory a byte short", 69, 1, B_BAD_DATA, {}, 0, false,
            "the icon's directory of 4 images ends 1 byte past the end of the file"},
        {"the header alone", 6, 2, B_BAD_DATA, {}, 0, false,
            "the cursor's directory of 4 images ends 64 bytes past the end of the file"},
        {"less than a header", 5, 1, B_NO_TRANSLATOR, {}, 0, false, ""},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes cut(file.begin(), file.begin() + c.length);
        cut[2] = (uint8)c.type; // type: icon or cursor
        SetResult result = read_set(cut);
        EXPECT_EQ(c.status, result.readStatus);
        EXPECT_EQ(c.kept, result.directoryIndices);
        EXPECT_EQ(c.cut, result.cut);
        EXPECT_EQ(c.damaged, result.damaged);
        EXPECT_EQ(c.problem, result.problem);
    }
}

// A file of which no image can be read says what was wrong with its first entry; it is a
// damaged icon only when every entry is plausible.
TEST(IconSetDamage, WhyNoImageCanBeRead)
{
    IconEntry a = small_entry(1), b = small_entry(2);
    Bytes garbage(64, 0x5A);
    IconEntry notAnImage = a;
    notAnImage.data = garbage;
    IconBitmap rle = patterned_bitmap(4, 4, 8, 5);
    rle.compression = 1;
    IconEntry badCrc = png_entry(2, 2, {1, 2, 3, 4});
    badCrc.data.at(29) ^= 1; // a bit of IHDR's CRC
    PngLayout wide;
    wide.width = 16385;
    IconEntry hugePng = png_entry(2, 2, {1, 2, 3, 4});
    hugePng.data = png_file(wide);
    const struct {
        const char* name;
        Bytes file;
        bool damaged;
        const char* problem;
    } cases[] = {
        {"no entries", icon_file(std::vector<IconEntry>{}), false,
            "the icon's directory lists no images"},
        {"65535 entries in 100 bytes", with_u16(with_u16(Bytes(100, 0), 2, 1), 4, 65535), false,
            "the icon's directory of 65,535 images ends 1,048,466 bytes past the end of the "
            "file"},
        {"a data size of 20", icon_file({with_size(a, 20)}), false,
            "no image of the icon can be read: image 0 holds 20 bytes, fewer than the 33 of the "
            "smallest image"},
        {"a data size above 256 MiB", icon_file({with_size(a, 0x10000001u)}), false,
            "no image of the icon can be read: image 0 holds 268,435,457 bytes, more than the "
            "268,435,456 an image may take"},
        {"data inside the header", icon_file({with_offset(a, 3)}, 2), false,
            "no image of the cursor can be read: image 0 begins at byte 3, inside the header and "
            "directory, which end at byte 22"},
        {"the first cut, the second inside the directory",
            icon_file({with_offset(a, 100000), with_offset(b, 6)}), false,
            "no image of the icon can be read: image 0 ends 99,858 bytes past the end of the "
            "file"},
        {"data that is no image", icon_file({notAnImage}), true,
            "no image of the icon can be read: image 0 begins with neither a PNG signature nor "
            "a bitmap header"},
        {"run-length compression", icon_file({bitmap_entry(rle)}), true,
            "no image of the icon can be read: image 0 has a bitmap header the reader does not "
            "take"},
        {"a damaged PNG header", icon_file({badCrc}), true,
            "no image of the icon can be read: image 0 is a PNG whose header is damaged"},
        {"a PNG too wide", icon_file({hugePng}), true,
            "no image of the icon can be read: image 0 is a PNG of 16,385 x 1 pixels, more than "
            "16,384 a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetResult result = read_set(c.file);
        EXPECT_EQ(B_BAD_DATA, result.readStatus);
        EXPECT_EQ(c.damaged, result.damaged);
        EXPECT_EQ(c.problem, result.problem);
    }
    // An icon whose images all read has nothing to say, and one that lost an image to an
    // entry no writer gives is no damaged icon.
    SetResult whole = read_set(icon_file({a, b}));
    EXPECT_EQ("", whole.problem);
    EXPECT_FALSE(whole.damaged);
    SetResult odd = read_set(icon_file({a, with_size(b, 20)}));
    ASSERT_EQ(B_OK, odd.readStatus);
    EXPECT_EQ("", odd.problem);
    EXPECT_FALSE(odd.damaged);
}

// Reads that fail at every call in turn give the stream's status, without words (the
// status says it all), and reads that deliver part of what was asked change nothing.
TEST(IconSetFaults, EveryReadFailsOrFallsShortInTurn)
{
    Bytes file = icon_file(mixed_entries());
    SetResult clean = read_set(file, 1);
    ASSERT_EQ(B_OK, clean.decodeStatus);
    for (int call = 0;; call++) {
        FaultStream failing(file);
        failing.InjectAt(call, FaultStream::kFail, B_IO_ERROR);
        ICO::IconSet set;
        Codec::Result<> result = set.Read(failing);
        BMallocIO target;
        if (result.IsOk())
            result = set.DecodeImage(1, target);
        if (failing.Calls() <= call) {
            EXPECT_EQ(B_OK, result.Status());
            break;
        }
        EXPECT_EQ(B_IO_ERROR, result.Status()) << call;
        EXPECT_STREQ("", result.Reason()) << call;
        EXPECT_EQ(0u, target.BufferLength()) << call;

        FaultStream shortened(file);
        shortened.InjectAt(call, FaultStream::kShort);
        ICO::IconSet again;
        ASSERT_EQ(B_OK, again.Read(shortened).Status()) << call;
        BMallocIO whole;
        ASSERT_EQ(B_OK, again.DecodeImage(1, whole).Status()) << call;
        EXPECT_EQ(clean.raw,
            Bytes(static_cast<const uint8*>(whole.Buffer()),
                static_cast<const uint8*>(whole.Buffer()) + whole.BufferLength()));
    }
}

TEST(IconSetFaults, ATargetThatFailsOrTakesPartOfARow)
{
    Bytes file = icon_file(mixed_entries());
    // The call, and what the words name of what the target took part of.
    const struct {
        int call;
        std::string part;
    } cases[] = {
        {0, "the bitmap stream's header"},
        {1, "pixel row 0"},
        {5, "pixel row 4"},
    };
    for (int32 index : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("image " + std::to_string(index) + ", call " + std::to_string(c.call));
            BMemoryIO source(file.data(), file.size());
            ICO::IconSet set;
            ASSERT_EQ(B_OK, set.Read(source).Status());
            FaultStream failing;
            failing.InjectAt(c.call, FaultStream::kFail, B_DEVICE_FULL);
            Codec::Result<> failed = set.DecodeImage(index, failing);
            EXPECT_EQ(B_DEVICE_FULL, failed.Status());
            EXPECT_STREQ("", failed.Reason());
            FaultStream partial;
            partial.InjectAt(c.call, FaultStream::kShort);
            Codec::Result<> cut = set.DecodeImage(index, partial);
            EXPECT_EQ(B_IO_ERROR, cut.Status());
            size_t asked = partial.Log().at(c.call).size;
            EXPECT_EQ("the target took " + std::to_string((asked - 1) / 2) + " of the " +
                    std::to_string(asked) + " bytes of " + c.part,
                cut.Reason());
        }
    }
}
