// Reading a stream in full at a position, on a stream that moves a few bytes a call, fails
// at a chosen call, or ends.
#include <gtest/gtest.h>

#include <vector>

#include "CodecStreams.h"
#include "FaultStream.h"

namespace {

typedef std::vector<uint8> Bytes;

Bytes counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; i++)
        bytes[i] = (uint8)i;
    return bytes;
}

TEST(ReadAtFully, ReadsOnAfterReadsThatMovePart)
{
    Bytes contents = counting(100);
    test::FaultStream stream(contents);
    stream.LimitReads(7);
    Bytes buffer(50, 0xEE);
    EXPECT_EQ(50, Codec::read_at_fully(stream, 10, buffer.data(), buffer.size()));
    EXPECT_EQ(Bytes(contents.begin() + 10, contents.begin() + 60), buffer);
    // 50 bytes at 7 a call: eight calls, each where the last one stopped.
    ASSERT_EQ(8u, stream.Log().size());
    for (size_t i = 0; i < stream.Log().size(); i++)
        EXPECT_EQ((off_t)(10 + 7 * i), stream.Log()[i].position) << i;
}

TEST(ReadAtFully, FewerOnlyWhereTheStreamEnds)
{
    test::FaultStream stream(counting(20));
    stream.LimitReads(3);
    Bytes buffer(16, 0xEE);
    EXPECT_EQ(5, Codec::read_at_fully(stream, 15, buffer.data(), buffer.size()));
    EXPECT_EQ(Bytes({15, 16, 17, 18, 19}), Bytes(buffer.begin(), buffer.begin() + 5));
    EXPECT_EQ(0xEE, buffer[5]) << "nothing written past what was read";
    EXPECT_EQ(0, Codec::read_at_fully(stream, 40, buffer.data(), buffer.size()));
}

TEST(ReadAtFully, AFailurePassesOnItsStatusEvenAfterPartWasRead)
{
    test::FaultStream stream(counting(100));
    stream.LimitReads(10);
    stream.InjectAt(2, test::FaultStream::kFail, B_PERMISSION_DENIED);
    Bytes buffer(50);
    EXPECT_EQ(B_PERMISSION_DENIED, Codec::read_at_fully(stream, 0, buffer.data(), buffer.size()));
    EXPECT_EQ(3, stream.Calls()) << "no read after the failure";
}

TEST(ReadAtFully, NothingAskedReadsNothing)
{
    test::FaultStream stream(counting(10));
    EXPECT_EQ(0, Codec::read_at_fully(stream, 0, NULL, 0));
    EXPECT_EQ(0, stream.Calls());
}

} // namespace
