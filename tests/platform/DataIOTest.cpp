/*
 * Checks the in-memory streams with gtest: one that grows as it is written and one laid over a
 * caller's fixed buffer. Each test builds its own stream and follows the position through writes,
 * seeks and reads, because the sequential calls share it. Negative results stand for refusals,
 * while zero or a short count means that the end was reached.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <string.h>

TEST(MallocIO, WritesGrowReadsAndSeeksMoveThePosition)
{
    BMallocIO stream;
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Write(" world", 6), 6);
    EXPECT_EQ(stream.BufferLength(), 11u);

    char buffer[16] = {};
    // Five back from 11 is 6, the 'w'. The read asks for 16 bytes but only 5 remain, and the
    // zeroed buffer supplies the terminator that the string comparison needs.
    EXPECT_EQ(stream.Seek(-5, SEEK_CUR), 6);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0) << "at the end a read yields nothing";

    memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(stream.ReadAt(0, buffer, 5), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(stream.Position(), 11) << "ReadAt leaves the position alone";
}

TEST(MallocIO, WritingPastTheEndFillsTheGapWithZeros)
{
    BMallocIO stream;
    EXPECT_EQ(stream.WriteAt(4, "x", 1), 1);
    ASSERT_EQ(stream.BufferLength(), 5u);
    const uint8* bytes = static_cast<const uint8*>(stream.Buffer());
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes[4], 'x');
}

TEST(MallocIO, RefusesSeeksBeforeTheStartAndOverflowingWrites)
{
    BMallocIO stream;
    EXPECT_LT(stream.Seek(-1, SEEK_SET), 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_LT(stream.Seek(1, 99), 0) << "unknown whence";
    // The write would end at INT64_MAX + 1, which a signed 64-bit offset cannot hold.
    EXPECT_LT(stream.WriteAt(INT64_MAX, "x", 1), 0);
    EXPECT_LT(stream.ReadAt(-1, NULL, 0), 0);
    EXPECT_EQ(stream.Seek(0, SEEK_END), 0);
}

TEST(MemoryIO, NeverGrowsAndAConstBufferIsReadOnly)
{
    char storage[4] = {};
    BMemoryIO writable(storage, sizeof(storage));
    EXPECT_EQ(writable.Write("abcdef", 6), 4) << "only what fits";
    EXPECT_EQ(writable.Write("x", 1), 0);
    EXPECT_EQ(memcmp(storage, "abcd", 4), 0);

    const char text[] = "xyz";
    BMemoryIO readOnly(text, 3);
    // A negative result sets a read-only stream apart from a full one, which answered 0 above.
    EXPECT_LT(readOnly.Write("a", 1), 0);
    char buffer[8] = {};
    EXPECT_EQ(readOnly.Read(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "xyz");
}

TEST(DataIO, ReadExactlyReportsAStreamThatEndsEarly)
{
    BMallocIO stream;
    ASSERT_EQ(stream.Write("abc", 3), 3);
    stream.Seek(0, SEEK_SET);
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(stream.ReadExactly(buffer, 4, &got), B_IO_ERROR);
    EXPECT_EQ(got, 3u);
}

TEST(PositionIO, GetSizeFindsTheEndAndKeepsThePosition)
{
    BMallocIO stream;
    ASSERT_EQ(stream.Write("abcdef", 6), 6);
    stream.Seek(2, SEEK_SET);
    off_t size = 0;
    // The qualified call runs the base class version even if BMallocIO overrides it.
    EXPECT_EQ(stream.BPositionIO::GetSize(&size), B_OK);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(stream.Position(), 2);
}
