// The helpers that many test programs share, checked on their own: a fault in one of them
// would otherwise show only as tests that pass when they should not.
#include <DataIO.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ByteWords.h"
#include "FaultStream.h"
#include "FilterStream.h"
#include "FuzzReplay.h"
#include "TestSupport.h"

using namespace test;

namespace {

// Files a, .hidden, c and b in a fresh folder, and a folder d.
struct Folder {
    // The files are made out of alphabetical order, so a listing that is not sorted shows, and
    // their lengths of 1, 3 and 0 bytes tell them apart.
    Folder()
    {
        write_file(dir.File("a"), {1});
        write_file(dir.File(".hidden"), {9});
        write_file(dir.File("c"), {3, 3, 3});
        write_file(dir.File("b"), {});
        mkdir(dir.File("d").c_str(), 0700);
    }
    TempDir dir;
};

} // namespace

TEST(FolderEntries, GivesEveryNameButTheDotsSorted)
{
    Folder folder;
    // The dot sorts before the letters in ASCII, which puts .hidden first.
    EXPECT_EQ(folder_entries(folder.dir.Path()),
        (std::vector<std::string>{".hidden", "a", "b", "c", "d"}));
    EXPECT_TRUE(folder_entries(folder.dir.File("missing")).empty());
}

TEST(FuzzReplay, InputsAreTheFolderPathsWithoutHiddenOnesInOrder)
{
    Folder folder;
    const std::string& path = folder.dir.Path();
    // The folder d is listed too, because fuzz_inputs filters on the leading dot alone and does
    // not ask whether a name is a regular file.
    EXPECT_EQ(fuzz_inputs(path),
        (std::vector<std::string>{path + "/a", path + "/b", path + "/c", path + "/d"}));
    EXPECT_TRUE(fuzz_inputs(folder.dir.File("missing")).empty());
}

TEST(FuzzReplay, EveryFileGoesThroughTheDriverOnceWithItsBytes)
{
    Folder folder;
    std::vector<Bytes> driven;
    // The paths are given unsorted to show that replay_inputs keeps the caller's order. The empty
    // file b must still reach the driver, with size 0.
    replay_inputs({folder.dir.File("c"), folder.dir.File("a"), folder.dir.File("b")},
        [&driven](const uint8* data, size_t size) { driven.push_back(Bytes(data, data + size)); });
    EXPECT_EQ(driven, (std::vector<Bytes>{{3, 3, 3}, {1}, {}}));
}

TEST(HeapStreams, BytesOfGivesWhatTheStreamHolds)
{
    BMallocIO stream;
    EXPECT_TRUE(bytes_of(stream).empty());
    const uint8 written[] = {5, 0, 7};
    ASSERT_EQ(stream.Write(written, sizeof(written)), 3);
    EXPECT_EQ(bytes_of(stream), (Bytes{5, 0, 7}));
}

TEST(Text, ContainsAndCountLines)
{
    EXPECT_TRUE(contains("translate: x: failed", "x: fail"));
    EXPECT_TRUE(contains("anything", ""));
    EXPECT_FALSE(contains("translate", "translated"));
    EXPECT_EQ(count_lines(""), 0);
    // Newlines are what is counted, so a last line without one adds nothing.
    EXPECT_EQ(count_lines("one"), 0);
    EXPECT_EQ(count_lines("one\ntwo\n"), 2);
}

TEST(ByteWords, ReadEachByteOrder)
{
    const Bytes bytes = {0x3F, 0x80, 0x00, 0x00, 0x12};
    EXPECT_EQ(read_u32be(bytes, 0), 0x3F800000u);
    // A first byte of 0x80 sets the top bit of the word, which the reader must shift as an
    // unsigned value.
    EXPECT_EQ(read_u32be(bytes, 1), 0x80000012u);
    // 0x3F800000 is 1.0 as an IEEE 754 single.
    EXPECT_EQ(read_floatbe(bytes, 0), 1.0f);
    EXPECT_EQ(read_u32le(bytes, 1), 0x12000080u);
    EXPECT_EQ(read_u16le(bytes, 0), 0x803Fu);
    // Four bytes from offset 2 would need index 5, one past the end of the five; the two bytes
    // from offset 4 need it as well.
    EXPECT_THROW(read_u32le(bytes, 2), std::out_of_range);
    EXPECT_THROW(read_u16le(bytes, 4), std::out_of_range);
}

TEST(IconRows, EachDepthPutsItsPixelWhereTheLayoutSays)
{
    // Below 8 bits the leftmost pixel takes the highest bits of its byte: at depth 1, x 9 is the
    // second pixel of byte 1, hence 0x40, and at depth 2, x 5 is the second pair of bits there,
    // hence 0x10. From 16 bits on, the lowest byte of the value comes first.
    struct Case {
        uint16 depth;
        uint32 x;
        uint32 value;
        Bytes row; // of 4 bytes, all 0 before
    } const cases[] = {
        {1, 0, 1, {0x80, 0, 0, 0}}, {1, 9, 3, {0, 0x40, 0, 0}}, // only the lowest bit counts
        {2, 0, 3, {0xC0, 0, 0, 0}}, {2, 5, 1, {0, 0x10, 0, 0}}, {4, 0, 0xA, {0xA0, 0, 0, 0}},
        {4, 3, 0x1F, {0, 0x0F, 0, 0}}, {8, 2, 0x1234, {0, 0, 0x34, 0}},
        {16, 1, 0xABCD, {0, 0, 0xCD, 0xAB}},
        {24, 1, 0x445566, {0, 0, 0, 0x66}}, // the rest would lie past the row's fourth byte
        {24, 0, 0x11223344, {0x44, 0x33, 0x22, 0}}, {32, 0, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {3, 0, 7, {0, 0, 0, 0}}, // no depth of the format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", x " + std::to_string(c.x));
        // At depth 24 pixel 1 covers bytes 3 to 5, so the row needs six bytes while it is written;
        // the cut back to four leaves 0x66, the lowest byte, to compare.
        Bytes row(c.depth == 24 && c.x == 1 ? 6 : 4, 0);
        put_pixel(row, c.depth, c.x, c.value);
        row.resize(4);
        EXPECT_EQ(row, c.row);
    }
    Bytes packed(1, 0);
    // Pixel 1 sets 0x40 and pixel 7 sets 0x01, so the second call has to keep the bit of the first
    // to reach 0x41.
    put_pixel(packed, 1, 1, 1);
    put_pixel(packed, 1, 7, 1);
    EXPECT_EQ(packed, Bytes{0x41}) << "pixels of a byte are put beside each other";
}

TEST(IconRows, APaletteHasTwoToTheDepthEntriesUpToEightBits)
{
    // The index lands in the top byte, so each entry tells which index it was made from; 255 gives
    // 0xFF000007, which still fits 32 bits.
    auto color = [](uint32 index) { return 0x01000000u * index + 7; };
    EXPECT_EQ(palette_of(1, color), (std::vector<uint32>{7, 0x01000007u}));
    EXPECT_EQ(palette_of(4, color).size(), 16u);
    std::vector<uint32> eight = palette_of(8, color);
    ASSERT_EQ(eight.size(), 256u);
    EXPECT_EQ(eight[255], 0xFF000007u);
    EXPECT_TRUE(palette_of(16, color).empty());
    EXPECT_TRUE(palette_of(32, color).empty());
}

namespace {

// Admits half of every read, fails every write with B_DEVICE_FULL, and notes what it saw.
class HalfReads : public FilterStream {
public:
    explicit HalfReads(BPositionIO& inner) : FilterStream(inner) {}
    std::vector<std::string> seen;

protected:
    ssize_t Admit(bool write, off_t position, size_t size) override
    {
        // Noted before the answer, so refused writes are in the list too, as kind, position and
        // size asked for: a read of 6 bytes at 2 becomes r2+6.
        seen.push_back(
            std::string(write ? "w" : "r") + std::to_string(position) + "+" + std::to_string(size));
        return write ? (ssize_t)B_DEVICE_FULL : (ssize_t)(size / 2);
    }
};

} // namespace

TEST(FilterStream, MovesWhatItAdmitsAndFailsWithTheStatusItGives)
{
    const uint8 contents[] = {1, 2, 3, 4, 5, 6, 7, 8};
    BMallocIO inner;
    ASSERT_EQ(inner.Write(contents, sizeof(contents)), 8);
    HalfReads stream(inner);
    uint8 buffer[8] = {};
    // Half of 6 is admitted, so the bytes 3, 4 and 5 arrive and the fourth byte of the buffer
    // keeps its 0.
    EXPECT_EQ(stream.ReadAt(2, buffer, 6), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{3, 4, 5, 0}));
    EXPECT_EQ(stream.WriteAt(0, buffer, 4), B_DEVICE_FULL);
    EXPECT_EQ(bytes_of(inner), Bytes(contents, contents + 8)) << "a failed write moves nothing";
    EXPECT_EQ(stream.Seek(5, SEEK_SET), 5);
    EXPECT_EQ(inner.Position(), 5);
    EXPECT_EQ(stream.Position(), 5);
    // Read goes through ReadAt at the current position, so it is halved as well, and the position
    // moves on by the 1 byte delivered, not by the 2 asked for.
    EXPECT_EQ(stream.Read(buffer, 2), 1);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.SetSize(3), B_OK);
    EXPECT_EQ(inner.BufferLength(), 3u);
    // Seek, Position and SetSize go to the inner stream without asking Admit, which leaves three
    // entries.
    EXPECT_EQ(stream.seen, (std::vector<std::string>{"r2+6", "w0+4", "r5+2"}));
}

TEST(FaultStream, LimitsAndInjectedFaultsApplyToTheCallsTheyName)
{
    FaultStream stream(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    stream.LimitReads(4);
    stream.InjectAt(1, FaultStream::kShort);
    uint8 buffer[9] = {};
    EXPECT_EQ(stream.ReadAt(0, buffer, 9), 4); // call 0: the limit
    EXPECT_EQ(stream.ReadAt(0, buffer, 3), 1); // call 1: (3 - 1) / 2
    EXPECT_EQ(stream.ReadAt(0, buffer, 2), 2); // call 2: within the limit
    // Calls 0 to 2 are already made, and the count goes on across InjectAt, so 3 names the very
    // next call.
    stream.InjectAt(3, FaultStream::kFail, B_PERMISSION_DENIED, true);
    EXPECT_EQ(stream.WriteAt(0, buffer, 1), B_PERMISSION_DENIED);
    EXPECT_EQ(stream.ReadAt(0, buffer, 1), B_PERMISSION_DENIED) << "a sticky fault stays";
    EXPECT_EQ(stream.Calls(), 5);
    ASSERT_EQ(stream.Log().size(), 5u);
    EXPECT_TRUE(stream.Log()[3].write);
    EXPECT_EQ(stream.Log()[0].size, 9u) << "the log keeps what was asked for";
    // The refused write reached nothing in memory, so the bytes are those the stream was made
    // with.
    EXPECT_EQ(stream.Contents(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
