// Reading a stream in full at a position, on a stream that moves a few bytes a call, fails
// at a chosen call, or ends; and the platform's memory streams read and appended to in
// place, which must give what their Read and Write give.
#include <gtest/gtest.h>

#include <memory>

#include <limits.h>
#include <string.h>

#include <vector>

#include "CodecStreams.h"
#include "FaultStream.h"
#include "WriteThrough.h"

namespace {

typedef std::vector<uint8> Bytes;

// Byte i holds the value i, so data taken from a wrong offset shows up as wrong values. The values
// would repeat from 256 on, and the streams here hold at most 100 bytes.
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
    // The 0xEE filling does not occur in the contents, so a byte that was left unread stands out.
    Bytes buffer(50, 0xEE);
    EXPECT_EQ(50, Codec::read_at_fully(stream, 10, buffer.data(), buffer.size()));
    EXPECT_EQ(Bytes(contents.begin() + 10, contents.begin() + 60), buffer);
    // 50 bytes at 7 a call: eight calls, each where the last one stopped.
    ASSERT_EQ(8u, stream.Log().size());
    // The reads start at 10, 17, 24 and so on up to 59. Seven of them bring 49 bytes and the
    // eighth the last one.
    for (size_t i = 0; i < stream.Log().size(); i++)
        EXPECT_EQ((off_t)(10 + 7 * i), stream.Log()[i].position) << i;
}

TEST(ReadAtFully, FewerOnlyWhereTheStreamEnds)
{
    test::FaultStream stream(counting(20));
    stream.LimitReads(3);
    Bytes buffer(16, 0xEE);
    // Five bytes remain from position 15 and come as 3 and then 2. A read that brings less than
    // was asked is not taken for the end, so the result is 5 and not 3.
    EXPECT_EQ(5, Codec::read_at_fully(stream, 15, buffer.data(), buffer.size()));
    EXPECT_EQ(Bytes({15, 16, 17, 18, 19}), Bytes(buffer.begin(), buffer.begin() + 5));
    EXPECT_EQ(0xEE, buffer[5]) << "nothing written past what was read";
    // A position past the end is no error: it counts as nothing left to read.
    EXPECT_EQ(0, Codec::read_at_fully(stream, 40, buffer.data(), buffer.size()));
}

TEST(ReadAtFully, AFailurePassesOnItsStatusEvenAfterPartWasRead)
{
    test::FaultStream stream(counting(100));
    stream.LimitReads(10);
    // Calls are counted from 0, so two reads bring 20 bytes and the third fails. The status must
    // win over those 20 bytes, or the caller would take the failure for a short stream.
    stream.InjectAt(2, test::FaultStream::kFail, B_PERMISSION_DENIED);
    Bytes buffer(50);
    EXPECT_EQ(B_PERMISSION_DENIED, Codec::read_at_fully(stream, 0, buffer.data(), buffer.size()));
    EXPECT_EQ(3, stream.Calls()) << "no read after the failure";
}

TEST(ReadAtFully, NothingAskedReadsNothing)
{
    test::FaultStream stream(counting(10));
    // A null buffer is allowed when nothing is asked, because the stream is not called at all.
    EXPECT_EQ(0, Codec::read_at_fully(stream, 0, NULL, 0));
    EXPECT_EQ(0, stream.Calls());
}

// A class made from a memory stream, which the in-place calls must take as any other stream.
class DerivedMemory : public BMemoryIO {
public:
    // A derived class may override Read or Write, and going straight to the bytes would bypass
    // that. This is why the exact class decides and not just the base.
    DerivedMemory(const void* data, size_t length) : BMemoryIO(data, length) {}
};

class DerivedMalloc : public BMallocIO {};

// The values index the array of streams in MadeStream, so both must keep the same order.
enum StreamKind { kMemory, kMalloc, kDerivedMemory, kDerivedMalloc, kFault };

// A stream of that kind holding contents, standing at position 0.
struct MadeStream {
    // All five streams are made whatever the kind, and the kind only picks one. The two memory
    // streams look at the caller's bytes without copying them, so contents must outlive this
    // object.
    explicit MadeStream(StreamKind kind, const Bytes& contents)
        : memory(contents.data(), contents.size()), derivedMemory(contents.data(), contents.size()),
          fault(contents)
    {
        // The cast gives both pointers one type, which a braced list in a range-based for needs.
        // WriteAt leaves the position alone, so the heap streams still stand at 0 like the others.
        for (BMallocIO* heap : {&malloced, static_cast<BMallocIO*>(&derivedMalloc)}) {
            if (!contents.empty())
                (void)heap->WriteAt(0, contents.data(), contents.size());
        }
        BPositionIO* streams[] = {&memory, &malloced, &derivedMemory, &derivedMalloc, &fault};
        stream = streams[kind];
    }
    BMemoryIO memory;
    BMallocIO malloced;
    DerivedMemory derivedMemory;
    DerivedMalloc derivedMalloc;
    test::FaultStream fault;
    // Points at one of the members above, so it is valid only as long as this object.
    BPositionIO* stream;
};

TEST(InPlaceReader, TakesWhatReadGivesAndMovesAsReadMoves)
{
    Bytes contents = counting(40);
    // In "memory from the middle", 4 bytes move the position from 25 to 29, the 20 asked for next
    // give the 11 that are left, and the last 3 give none. The rows at and past the end check that
    // nothing is taken there and that the position matches what Read leaves.
    const struct {
        const char* name;
        StreamKind kind;
        bool inPlace;
        off_t position; // where the stream stands before the reads
        size_t sizes[3];
    } cases[] = {
        {"memory from the start", kMemory, true, 0, {6, 16, 10}},
        {"memory from the middle", kMemory, true, 25, {4, 20, 3}},
        {"memory at its end", kMemory, true, 40, {1, 0, 5}},
        {"memory past its end", kMemory, true, 55, {8, 8, 0}},
        {"heap from the middle", kMalloc, true, 10, {30, 1, 1}},
        {"heap past its end", kMalloc, true, 41, {2, 2, 2}},
        {"made from memory", kDerivedMemory, false, 0, {6, 6, 6}},
        {"made from a heap", kDerivedMalloc, false, 0, {6, 6, 6}},
        {"a filter", kFault, false, 0, {6, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two equal streams go through the same steps, one by Take and one by Read, so the
        // platform's own Read supplies the expected bytes, counts and positions.
        MadeStream taken(c.kind, contents), read(c.kind, contents);
        ASSERT_EQ(c.position, taken.stream->Seek(c.position, SEEK_SET));
        ASSERT_EQ(c.position, read.stream->Seek(c.position, SEEK_SET));
        Codec::InPlaceReader reader(*taken.stream);
        ASSERT_EQ(c.inPlace, reader.IsInPlace());
        if (!c.inPlace)
            continue;
        for (size_t size : c.sizes) {
            Bytes expected(size);
            ssize_t got = read.stream->Read(expected.data(), size);
            ASSERT_GE(got, 0);
            // Starts at a count that no row can give, so Take has to set it even when it takes
            // nothing.
            size_t takenCount = 99;
            const uint8* bytes = reader.Take(size, takenCount);
            ASSERT_EQ((size_t)got, takenCount) << "taking " << size;
            // With nothing taken the pointer may be null and must not reach memcmp.
            EXPECT_EQ(0, takenCount == 0 ? 0 : memcmp(expected.data(), bytes, takenCount));
            EXPECT_EQ(read.stream->Position(), taken.stream->Position()) << "taking " << size;
        }
    }
}

// Writes to a target over the same bytes could change them, or move them as it grows.
TEST(InPlaceReader, NotInPlaceWhereTheSourceSharesBytesWithTheTarget)
{
    Bytes contents = counting(40);
    BMallocIO heap;
    ASSERT_EQ((ssize_t)contents.size(), heap.Write(contents.data(), contents.size()));
    // The heap is not written to after this, so the address stays good for the views made over it.
    const uint8* bytes = static_cast<const uint8*>(heap.Buffer());
    Bytes other = counting(40);
    BMemoryIO whole(bytes, 40), tail(bytes + 30, 10), apart(other.data(), other.size());
    BMemoryIO empty(bytes, 0);
    test::FaultStream filter(contents);
    // What counts is whether the bytes overlap, not whether the streams are the same object. It
    // holds in both directions, and also for a memory target that cannot itself be appended to in
    // place. An empty view shares no bytes even though it starts at the target's first one.
    const struct {
        const char* name;
        BPositionIO* source;
        BPositionIO* target;
        bool inPlace;
    } cases[] = {
        {"the target itself", &heap, &heap, false},
        {"a view of all the target's bytes", &whole, &heap, false},
        {"a view of its last bytes", &tail, &heap, false},
        {"the target reading a view of its bytes", &heap, &whole, false},
        {"bytes of their own", &apart, &heap, true},
        {"an empty view where the target begins", &empty, &heap, true},
        {"a target that is no memory stream", &whole, &filter, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target's appender comes first because the reader is given it to compare its own
        // bytes with.
        Codec::InPlaceAppender target(*c.target);
        Codec::InPlaceReader reader(*c.source, target);
        EXPECT_EQ(c.inPlace, reader.IsInPlace());
    }
}

TEST(AppendInPlace, OnlyAHeapStreamItselfAtItsEndWithTheAlignmentAsked)
{
    // The alignment applies to where the new bytes would start: an end at 3 is no multiple of 4
    // but is fine for 1. The stream must also stand exactly at its end, since standing before it
    // would overwrite bytes and standing after it would leave a gap.
    const struct {
        const char* name;
        StreamKind kind;
        size_t held;    // bytes in the target
        off_t position; // where it stands
        size_t alignment;
        bool inPlace;
    } cases[] = {
        {"an empty heap stream", kMalloc, 0, 0, 4, true},
        {"a heap stream at its end", kMalloc, 32, 32, 4, true},
        {"a heap stream at an unaligned end", kMalloc, 3, 3, 4, false},
        {"unaligned, but bytes are all it asks", kMalloc, 3, 3, 1, true},
        {"a heap stream not at its end", kMalloc, 32, 0, 4, false},
        {"a heap stream past its end", kMalloc, 32, 36, 4, false},
        {"memory", kMemory, 32, 32, 4, false},
        {"made from a heap", kDerivedMalloc, 32, 32, 4, false},
        {"a filter over a heap", kFault, 32, 32, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes held = counting(c.held);
        MadeStream made(c.kind, held);
        ASSERT_EQ(c.position, made.stream->Seek(c.position, SEEK_SET));
        Codec::InPlaceAppender appender(*made.stream);
        ASSERT_EQ(c.inPlace, appender.CanAppend(c.alignment));
        if (!c.inPlace)
            continue;
        // Append makes the stream longer and moves its position at once, before the caller has
        // filled the room. The position is therefore already held + 5, and the caller must write
        // all 5 bytes.
        uint8* room = appender.Append(5);
        ASSERT_TRUE(room != NULL);
        memcpy(room, "abcde", 5);
        EXPECT_EQ((off_t)c.held + 5, made.stream->Position());
        Bytes all(c.held + 5);
        ASSERT_EQ((ssize_t)all.size(), made.stream->ReadAt(0, all.data(), all.size()));
        Bytes expected = held;
        expected.insert(expected.end(), {'a', 'b', 'c', 'd', 'e'});
        EXPECT_EQ(expected, all);
    }
    BMallocIO heap;
    // One byte more than a ssize_t can express must give null and leave the heap's length at 0, so
    // a failed append changes nothing.
    EXPECT_EQ(NULL, Codec::InPlaceAppender(heap).Append((size_t)SSIZE_MAX + 1))
        << "no room to be had";
    EXPECT_EQ(0u, heap.BufferLength());
}

TEST(AppendInPlace, ThroughWriteThroughFiltersToTheHeapBehindThem)
{
    // Filters are followed up to kMostFilters deep, and what lies behind them must still be a
    // plain heap stream: a filter does not make memory or a derived class acceptable.
    const struct {
        const char* name;
        StreamKind kind; // of the stream behind the filters
        int filters;
        bool inPlace;
    } cases[] = {
        {"one filter over a heap", kMalloc, 1, true},
        {"as many filters as are followed", kMalloc, Codec::InPlaceAppender::kMostFilters, true},
        {"one filter more", kMalloc, Codec::InPlaceAppender::kMostFilters + 1, false},
        {"a filter over memory", kMemory, 1, false},
        {"a filter over a class made from a heap", kDerivedMalloc, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes held = counting(8);
        MadeStream made(c.kind, held);
        ASSERT_EQ(8, made.stream->Seek(8, SEEK_SET));
        // Owns the filters for the length of the case, since each one holds a bare pointer to the
        // stream below it.
        std::vector<std::unique_ptr<test::WriteThrough>> filters;
        BPositionIO* target = made.stream;
        // Each filter wraps the one before, so target ends as the outermost and the appender has
        // to walk inwards through them all.
        for (int i = 0; i < c.filters; i++) {
            filters.emplace_back(new test::WriteThrough(target));
            target = filters.back().get();
        }
        Codec::InPlaceAppender appender(*target);
        // Behind gives the innermost stream even where it cannot be appended to, such as the
        // memory stream. It is null only where there are more filters than are followed.
        EXPECT_EQ(c.filters <= Codec::InPlaceAppender::kMostFilters ? made.stream : NULL,
            appender.Behind());
        ASSERT_EQ(c.inPlace, appender.CanAppend(4));
        // Append is called even after CanAppend has said no, and must then give null by itself.
        uint8* room = appender.Append(4);
        ASSERT_EQ(c.inPlace, room != NULL);
        // The bytes go straight to the heap without passing through any filter's Write, so each
        // filter has to be told once of a write that happened, and not at all of one that was
        // refused.
        for (const auto& filter : filters)
            EXPECT_EQ(c.inPlace ? 1 : 0, filter->notes) << "each filter told of the write";
        if (!c.inPlace)
            continue;
        memcpy(room, "wxyz", 4);
        Bytes all(12);
        ASSERT_EQ(12, made.stream->ReadAt(0, all.data(), all.size()));
        Bytes expected = held;
        expected.insert(expected.end(), {'w', 'x', 'y', 'z'});
        EXPECT_EQ(expected, all);
    }
    // A source that is the heap behind a filter is not read in place: the rows appended
    // could move its bytes.
    BMallocIO heap;
    ASSERT_EQ(4, heap.Write("abcd", 4));
    test::WriteThrough watch(&heap);
    Codec::InPlaceAppender behindWatch(watch);
    EXPECT_FALSE(Codec::InPlaceReader(heap, behindWatch).IsInPlace());
    // A different stream object over the same four bytes. The overlap has to be found with the
    // heap behind the filter, because the filter itself has no bytes to compare.
    BMemoryIO view(heap.Buffer(), heap.BufferLength());
    EXPECT_FALSE(Codec::InPlaceReader(view, behindWatch).IsInPlace());
}

} // namespace
