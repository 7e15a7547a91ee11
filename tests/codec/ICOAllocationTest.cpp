// What the codec takes from the heap: identification nothing; decoding the XOR data and the
// mask of a source it cannot read in place and one output row for a target it cannot
// decode into in place; encoding the pixel data of a source it cannot read in place and,
// once a thread, the table its colours are counted in.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include <ICO.h>

#include "AllocationWatch.h"
#include "IconFixtures.h"

using namespace test;

namespace {

IconBitmap image_of(uint8 width, uint8 height, uint16 depth)
{
    IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    if (depth <= 8)
        image.palette.assign((size_t)1 << depth, argb(0, 1, 2, 3));
    image.pixels.assign((size_t)width * height, 1);
    image.storeMask = depth != 32;
    return image;
}

TEST(IcoAllocation, IdentifyTakesNothing)
{
    Bytes icon = icon_file({image_of(16, 16, 4), image_of(48, 48, 32), image_of(32, 32, 8)});
    BMemoryIO stream(icon.data(), icon.size());
    int32 depth = 0;
    status_t status;
    {
        // The watch lives around the call alone; the icon and the stream are built before it, so
        // their own memory is not counted.
        AllocationWatch watch;
        status = ICO::identify(stream, depth);
        EXPECT_EQ(0, watch.Requests());
    }
    EXPECT_EQ(B_OK, status);
}

// A class made from a memory stream is read as any stream is, into buffers of its own.
class ReadOnlyStream : public BMemoryIO {
public:
    ReadOnlyStream(const void* data, size_t length) : BMemoryIO(data, length) {}
};

enum DecodeStreams {
    kReadIntoBuffers, // a stream that is only read, into a memory target
    kMemoryToMemory,  // the memory source's bytes read in place, into a memory target
    kMemoryToHeap,    // read in place, the rows decoded into a heap target's room
};

TEST(IcoAllocation, DecodeTakesTheDataItCannotReadInPlaceAndARowItCannotDecodeInPlace)
{
    struct Case {
        IconBitmap image;
        DecodeStreams streams;
        std::vector<size_t> sizes;
    } const cases[] = {
        {image_of(16, 16, 4), kReadIntoBuffers, {8 * 16, 4 * 16, 64}},
        {image_of(255, 255, 32), kReadIntoBuffers, {255 * 255 * 4, 255 * 4}},
        {image_of(48, 32, 24), kReadIntoBuffers, {144 * 32, 8 * 32, 192}},
        {image_of(16, 16, 4), kMemoryToMemory, {64}},
        {image_of(255, 255, 32), kMemoryToMemory, {255 * 4}},
        {image_of(16, 16, 4), kMemoryToHeap, {}},
        {image_of(255, 255, 32), kMemoryToHeap, {}},
    };
    for (const Case& c : cases) {
        Bytes icon = icon_file(c.image);
        size_t outputSize = 32 + 4 * (size_t)c.image.width * c.image.height;
        std::vector<uint8> output(outputSize);
        ReadOnlyStream readOnly(icon.data(), icon.size());
        BMemoryIO memory(icon.data(), icon.size());
        BMemoryIO memoryTarget(output.data(), output.size());
        // The heap target grows before the watch, so that only the codec's requests count.
        BMallocIO heapTarget;
        ASSERT_EQ(B_OK, heapTarget.SetSize((off_t)outputSize));
        ASSERT_EQ(B_OK, heapTarget.SetSize(0));
        BPositionIO& source =
            c.streams == kReadIntoBuffers ? static_cast<BPositionIO&>(readOnly) : memory;
        BPositionIO& target =
            c.streams == kMemoryToHeap ? static_cast<BPositionIO&>(heapTarget) : memoryTarget;
        status_t status;
        std::vector<size_t> sizes;
        int freed;
        {
            AllocationWatch watch;
            status = ICO::convert_ico_to_bits(source, target);
            sizes = watch.Sizes();
            freed = watch.Frees();
        }
        SCOPED_TRACE(
            "depth " + std::to_string(c.image.depth) + ", streams " + std::to_string(c.streams));
        EXPECT_EQ(B_OK, status);
        EXPECT_EQ(c.sizes, sizes);
        EXPECT_EQ((int)c.sizes.size(), freed);
    }
}

TEST(IcoAllocation, EncodeTakesThePixelsOfASourceItCannotReadInPlace)
{
    std::vector<uint32> colors(48 * 48, argb(255, 1, 2, 3));
    colors[1] = argb(128, 1, 2, 3); // partial alpha: 32 bits
    SourceBitmap bitmap = bitmap32(48, 48, B_RGBA32, colors);
    TranslatorBitmap header = {'bits', BRect(0, 0, 47, 47), 192, B_RGBA32, 192 * 48};
    struct Case {
        bool inPlace;
        std::vector<size_t> sizes;
    } const cases[] = {
        {false, {192 * 48}}, // a class made from a memory stream: its pixels read into a buffer
        {true, {}},          // a memory stream: its pixels used where they lie
    };
    for (const Case& c : cases) {
        std::vector<uint8> output(22 + 40 + 48 * (192 + 8));
        ReadOnlyStream readOnly(bitmap.data.data(), bitmap.data.size());
        BMemoryIO memory(bitmap.data.data(), bitmap.data.size());
        BPositionIO& source = c.inPlace ? static_cast<BPositionIO&>(memory) : readOnly;
        BMemoryIO target(output.data(), output.size());
        status_t status;
        std::vector<size_t> sizes;
        int freed;
        {
            AllocationWatch watch;
            status = ICO::convert_bits_to_ico(source, header, target);
            sizes = watch.Sizes();
            freed = watch.Frees();
        }
        SCOPED_TRACE(c.inPlace ? "in place" : "read into a buffer");
        EXPECT_EQ(B_OK, status);
        EXPECT_EQ(c.sizes, sizes);
        EXPECT_EQ((int)c.sizes.size(), freed);
        EXPECT_EQ(bitmap.data.size(), (size_t)source.Position()) << "the pixels are read past";
    }
}

// The table the colours are counted in is the thread's, made at its first count and kept:
// any count after it takes nothing.
TEST(IcoAllocation, EncodeTakesItsColourTableOnceAThread)
{
    SourceBitmap bitmap =
        bitmap32(32, 32, B_RGB32, std::vector<uint32>(32 * 32, argb(255, 4, 5, 6)));
    TranslatorBitmap header = {'bits', BRect(0, 0, 31, 31), 128, B_RGB32, 128 * 32};
    std::vector<int> requests;
    std::thread fresh([&] {
        for (int i = 0; i < 3; i++) {
            std::vector<uint8> output(22 + 40 + 8 + 32 * (4 + 4));
            BMemoryIO source(bitmap.data.data(), bitmap.data.size());
            BMemoryIO target(output.data(), output.size());
            AllocationWatch watch;
            status_t status = ICO::convert_bits_to_ico(source, header, target);
            requests.push_back(status == B_OK ? watch.Requests() : -1);
        }
    });
    fresh.join();
    ASSERT_EQ(3u, requests.size());
    EXPECT_GE(requests[0], 1) << "the table (and the thread's note to free it)";
    EXPECT_EQ(0, requests[1]);
    EXPECT_EQ(0, requests[2]);
}

TEST(IcoAllocation, EncodeTakesNoMemoryForDataTheSourceLacks)
{
    // 32 rows of 128 MiB declared, 100 bytes there.
    TranslatorBitmap header = {'bits', BRect(0, 0, 31, 31), 0x7FFFFFF, B_RGBA32, 32 * 0x7FFFFFFu};
    std::vector<uint8> data(100, 0xFF);
    std::vector<uint8> output(22 + 40 + 8 + 32 * (4 + 4));
    ReadOnlyStream source(data.data(), data.size());
    BMemoryIO target(output.data(), output.size());
    {
        // The thread's colour table, made before the watch.
        BMemoryIO warmSource(data.data(), data.size());
        BMemoryIO warmTarget(output.data(), output.size());
        TranslatorBitmap warm = header;
        ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(warmSource, warm, warmTarget));
    }
    status_t status;
    std::vector<size_t> sizes;
    {
        AllocationWatch watch;
        status = ICO::convert_bits_to_ico(source, header, target);
        sizes = watch.Sizes();
    }
    EXPECT_EQ(B_OK, status);
    EXPECT_EQ((std::vector<size_t>{64 * 1024}), sizes);
}

} // namespace
