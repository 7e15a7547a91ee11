// The memory streams where speed shaped them: a BMallocIO starts from the buffer its thread
// kept from the last one, and must show nothing of what that one held; large copies whose
// destination lies just past the source modulo 4096 take another way, and must still move
// every byte exactly; their bytes are read, and a heap stream appended to, in place.
#include <DataIO.h>

#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

typedef std::vector<uint8> Bytes;

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};
typedef std::unique_ptr<uint8, FreeDeleter> Pages;

Pages pages(size_t size)
{
    return Pages(static_cast<uint8*>(aligned_alloc(4096, (size + 4095) / 4096 * 4096)));
}

Bytes pattern(size_t size, uint8 seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (uint8)(i * 131 + seed + (i >> 12));
    return bytes;
}

const uint8* bytes_of(const BMallocIO& stream)
{
    return static_cast<const uint8*>(stream.Buffer());
}

TEST(MallocIOReuse, AStreamShowsNothingOfTheBufferItsThreadKept)
{
    {
        BMallocIO earlier;
        Bytes full(100000, 0xAB);
        ASSERT_EQ((ssize_t)full.size(), earlier.Write(full.data(), full.size()));
    }
    BMallocIO later;
    EXPECT_EQ(0u, later.BufferLength());
    EXPECT_EQ(0, later.Position());
    uint8 byte = 0;
    EXPECT_EQ(0, later.Read(&byte, 1)) << "a new stream has nothing to read";
    EXPECT_EQ(0, later.ReadAt(10, &byte, 1));
    // A write past the end and a larger size fill what lies between with zeros, not with
    // the bytes the kept buffer held.
    ASSERT_EQ(1, later.WriteAt(5000, "x", 1));
    ASSERT_EQ(5001u, later.BufferLength());
    for (size_t i = 0; i < 5000; i++)
        ASSERT_EQ(0, bytes_of(later)[i]) << "byte " << i;
    EXPECT_EQ('x', bytes_of(later)[5000]);
    ASSERT_EQ(B_OK, later.SetSize(9000));
    for (size_t i = 5001; i < 9000; i++)
        ASSERT_EQ(0, bytes_of(later)[i]) << "byte " << i;
}

TEST(MallocIOReuse, StreamsAliveTogetherAndOnOtherThreadsShareNothing)
{
    Bytes first = pattern(70000, 1), second = pattern(90000, 2);
    BMallocIO one, two;
    for (size_t at = 0; at < first.size(); at += 7000) {
        ASSERT_EQ(7000, one.Write(first.data() + at, 7000));
        ASSERT_EQ(9000, two.Write(second.data() + at / 7000 * 9000, 9000));
    }
    Bytes third = pattern(50000, 3);
    std::thread([&third] {
        BMallocIO elsewhere;
        ASSERT_EQ((ssize_t)third.size(), elsewhere.Write(third.data(), third.size()));
        EXPECT_EQ(0, memcmp(third.data(), elsewhere.Buffer(), third.size()));
    }).join();
    ASSERT_EQ(first.size(), one.BufferLength());
    ASSERT_EQ(second.size(), two.BufferLength());
    EXPECT_EQ(0, memcmp(first.data(), one.Buffer(), first.size()));
    EXPECT_EQ(0, memcmp(second.data(), two.Buffer(), second.size()));
}

TEST(MallocIOGrowth, AppendingInSmallWritesKeepsEveryByte)
{
    Bytes data = pattern(3 << 20, 4);
    BMallocIO stream;
    for (size_t at = 0; at < data.size(); at += 1021) {
        size_t size = data.size() - at < 1021 ? data.size() - at : 1021;
        ASSERT_EQ((ssize_t)size, stream.Write(data.data() + at, size));
    }
    ASSERT_EQ(data.size(), stream.BufferLength());
    EXPECT_EQ(0, memcmp(data.data(), stream.Buffer(), data.size()));
}

// Distances of the destination past the source, modulo 4096, inside the window that large
// copies go around and on both sides of it.
const uintptr_t kDistances[] = {0, 1, 15, 16, 17, 31, 32, 48, 63, 64, 65, 2048, 4095};
const size_t kSizes[] = {4095, 4096, 4096 + 63, 4096 + 64, 100001};

TEST(AliasedCopies, MemoryStreamReadsMoveEveryByteAtEveryDistance)
{
    size_t largest = kSizes[sizeof(kSizes) / sizeof(kSizes[0]) - 1];
    Bytes source = pattern(largest, 5);
    Pages from = pages(largest), to = pages(largest + 8192);
    memcpy(from.get(), source.data(), largest);
    BMemoryIO stream(static_cast<const void*>(from.get()), largest);
    for (uintptr_t distance : kDistances) {
        for (size_t size : kSizes) {
            uint8* out = to.get() + distance;
            memset(to.get(), 0xEE, largest + 8192);
            ASSERT_EQ((ssize_t)size, stream.ReadAt(0, out, size));
            ASSERT_EQ(0, memcmp(source.data(), out, size))
                << "distance " << distance << ", size " << size;
            EXPECT_EQ(0xEE, out[size]) << "a copy runs past its end";
            if (distance > 0) {
                EXPECT_EQ(0xEE, out[-1]) << "a copy starts before its beginning";
            }
        }
    }
}

TEST(AliasedCopies, MemoryStreamWritesMoveEveryByteAtEveryDistance)
{
    size_t largest = kSizes[sizeof(kSizes) / sizeof(kSizes[0]) - 1];
    Bytes source = pattern(largest, 6);
    Pages from = pages(largest + 8192);
    for (uintptr_t distance : kDistances) {
        for (size_t size : kSizes) {
            // A BMallocIO's buffer lies where the heap puts it: the source is placed so that
            // the buffer's bytes at position 100 lie distance bytes past it, modulo 4096.
            BMallocIO malloced;
            ASSERT_EQ(B_OK, malloced.SetSize(100 + size));
            uintptr_t target = (uintptr_t)malloced.Buffer() + 100;
            uint8* in = from.get() + ((target - distance - (uintptr_t)from.get()) % 4096);
            memcpy(in, source.data(), size);
            ASSERT_EQ((ssize_t)size, malloced.WriteAt(100, in, size));
            ASSERT_EQ(0, memcmp(source.data(), bytes_of(malloced) + 100, size))
                << "BMallocIO, distance " << distance << ", size " << size;

            Pages fixed = pages(size + 8192);
            uint8* into = fixed.get() + 4096 + distance;
            in = from.get();
            memcpy(in, source.data(), size);
            BMemoryIO memory(static_cast<void*>(into), size);
            ASSERT_EQ((ssize_t)size, memory.WriteAt(0, in, size));
            ASSERT_EQ(0, memcmp(source.data(), into, size))
                << "BMemoryIO, distance " << distance << ", size " << size;
        }
    }
}

// Appending in place: where the room lies, what the stream holds and where it stands after,
// and that a refusal changes nothing.
TEST(MallocIOAppend, AppendsRoomAtTheEndOrRefusesAndChangesNothing)
{
    const struct {
        const char* name;
        size_t held;     // bytes written first
        off_t position;  // where the stream stands when asked
        size_t size;     // bytes of room asked for
        status_t status; // the answer
    } cases[] = {
        {"nothing to an empty stream", 0, 0, 0, B_OK},
        {"room in an empty stream", 0, 0, 100, B_OK},
        {"room past the first allocation", 5, 5, 3 * 4096 + 1, B_OK},
        {"room behind 4 KiB", 4096, 4096, 1, B_OK},
        {"the position inside", 5, 2, 4, B_NOT_ALLOWED},
        {"the position at the start", 5, 0, 4, B_NOT_ALLOWED},
        {"the position past the end", 5, 7, 4, B_NOT_ALLOWED},
        {"more than a stream can hold", 5, 5, (size_t)SSIZE_MAX - 2, B_NO_MEMORY},
        {"a size that wraps", 5, 5, SIZE_MAX, B_NO_MEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes held = pattern(c.held, 7);
        BMallocIO stream;
        if (!held.empty()) {
            ASSERT_EQ((ssize_t)held.size(), stream.Write(held.data(), held.size()));
        }
        ASSERT_EQ(c.position, stream.Seek(c.position, SEEK_SET));
        void* span = NULL;
        ASSERT_EQ(c.status, stream.AppendUncleared(c.size, &span));
        size_t length = c.status == B_OK ? c.held + c.size : c.held;
        ASSERT_EQ(length, stream.BufferLength());
        EXPECT_EQ(c.status == B_OK ? (off_t)length : c.position, stream.Position());
        if (!held.empty()) {
            EXPECT_EQ(0, memcmp(held.data(), stream.Buffer(), held.size())) << "what was held";
        }
        if (c.status != B_OK) {
            EXPECT_EQ(NULL, span);
            continue;
        }
        EXPECT_EQ(bytes_of(stream) + c.held, span);
        EXPECT_EQ(c.held % 16, (uintptr_t)span % 16) << "aligned as the old length is";
        // Filled in place, the room reads back as the stream's own bytes.
        Bytes filled = pattern(c.size, 8);
        if (c.size > 0)
            memcpy(span, filled.data(), c.size);
        Bytes back(c.size);
        ASSERT_EQ((ssize_t)c.size, stream.ReadAt((off_t)c.held, back.data(), c.size));
        EXPECT_EQ(filled, back);
    }
    BMallocIO stream;
    EXPECT_EQ(B_BAD_VALUE, stream.AppendUncleared(4, NULL));
    EXPECT_EQ(0u, stream.BufferLength());
}

TEST(MemoryIOBuffer, IsTheCallersBytesAsFarAsTheStreamReads)
{
    char storage[8] = "abcdefg";
    BMemoryIO writable(storage, sizeof(storage));
    EXPECT_EQ(static_cast<const void*>(storage), writable.Buffer());
    EXPECT_EQ(sizeof(storage), writable.BufferLength());
    ASSERT_EQ(B_OK, writable.SetSize(3));
    EXPECT_EQ(3u, writable.BufferLength()) << "a read stops there too";
    const char text[] = "xyz";
    BMemoryIO readOnly(text, 2);
    EXPECT_EQ(static_cast<const void*>(text), readOnly.Buffer());
    EXPECT_EQ(2u, readOnly.BufferLength());
}

} // namespace
