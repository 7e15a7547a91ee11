// Decoding and encoding when the heap refuses: each heap request the codec makes is refused
// in turn, and each refusal must end the conversion with B_NO_MEMORY, give back every block
// taken before it, and leave in the target no more than the first bytes of what the
// conversion writes when nothing is refused. A heap target refused the room for the rows is
// the exception: the decoder then writes them a row at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ICO.h>

#include "FailingAllocator.h"
#include "IconFixtures.h"

using namespace test;

namespace {

IconBitmap image_of(uint8 width, uint8 height, uint16 depth, bool storeMask = true)
{
    IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.palette = palette_of(depth, [](uint32 i) { return argb(0, (uint8)i, 2, 3); });
    for (uint32 i = 0; i < (uint32)width * height; i++)
        image.pixels.push_back(depth == 32 ? argb((uint8)(i * 7), 1, 2, (uint8)i) : i % 2);
    image.transparent.assign((size_t)width * height, false);
    image.transparent[0] = true;
    image.storeMask = storeMask;
    return image;
}

// One conversion into a target of fixed size; nothing here but the codec asks the heap
// for anything.
struct Conversion {
    status_t status = B_ERROR;
    size_t written = 0;
};

// A class made from a memory stream, whose pixels the encoder reads into a buffer of its own
// (a memory stream's it takes where they lie).
class ReadOnlyStream : public BMemoryIO {
public:
    ReadOnlyStream(const void* data, size_t length) : BMemoryIO(data, length) {}
};

// The decoder reads a memory stream; the encoder a stream whose pixels it must read.
Conversion run(const Bytes& input, const TranslatorBitmap* header, Bytes& targetBuffer)
{
    BMemoryIO memory(input.data(), input.size());
    ReadOnlyStream readOnly(input.data(), input.size());
    BPositionIO& source = header == NULL ? static_cast<BPositionIO&>(memory) : readOnly;
    BMemoryIO target(targetBuffer.data(), targetBuffer.size());
    Conversion result;
    if (header == NULL) {
        result.status = ICO::convert_ico_to_bits(source, target);
    } else {
        TranslatorBitmap copy = *header;
        result.status = ICO::convert_bits_to_ico(source, copy, target);
    }
    result.written = (size_t)target.Position();
    return result;
}

Bytes written_part(const Bytes& targetBuffer, const Conversion& conversion)
{
    // The target buffer is reused from run to run, and bytes behind the written part may be left
    // over from an earlier one. They must stay out of the comparison.
    return Bytes(targetBuffer.begin(), targetBuffer.begin() + conversion.written);
}

bool is_prefix(const Bytes& part, const Bytes& whole)
{
    // The size is compared first, because std::equal would otherwise read past the end of the
    // shorter whole.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Refuses the codec's first heap request, then its second, and so on until a run needs no
// more than were granted; returns the number of refusals made.
int refuse_each_request(const std::string& what, const Bytes& input, const TranslatorBitmap* header)
{
    SCOPED_TRACE(what);
    // One MiB holds the largest result here: 255 x 255 pixels of 4 bytes and a 32-byte header make
    // 260132 bytes.
    Bytes targetBuffer(1 << 20);
    // An undisturbed run comes first and supplies the bytes that every later output is compared
    // with.
    Conversion clean = run(input, header, targetBuffer);
    EXPECT_EQ(clean.status, B_OK);
    Bytes cleanOutput = written_part(targetBuffer, clean);
    int refusals = 0;
    // If a conversion needs three requests, failAt 0, 1 and 2 are refused and the run with 3
    // completes, giving 3 refusals. The limit of 64 ends the loop if no run ever completes.
    for (int failAt = 0; failAt < 64; failAt++) {
        Conversion result;
        bool refused;
        int live;
        {
            // The allocator lives only for this block. The vectors and messages of the checks
            // below need the heap themselves, so they come after it, and its findings are copied
            // out before it goes.
            FailingAllocator heap(failAt);
            result = run(input, header, targetBuffer);
            refused = heap.Refused();
            live = heap.Live();
        }
        Bytes output = written_part(targetBuffer, result);
        if (!refused) {
            EXPECT_EQ(result.status, B_OK) << "with all " << failAt << " requests granted";
            EXPECT_EQ(output, cleanOutput);
            return refusals;
        }
        refusals++;
        EXPECT_EQ(result.status, B_NO_MEMORY) << "request " << failAt << " refused";
        EXPECT_EQ(live, 0) << "request " << failAt << " refused: blocks not given back";
        // Output may have begun before the refusal, so a partial result is accepted, but only if
        // it matches the undisturbed output byte for byte as far as it goes.
        EXPECT_TRUE(is_prefix(output, cleanOutput))
            << "request " << failAt << " refused: " << output.size() << " bytes out";
    }
    ADD_FAILURE() << "the conversion never got by with the requests granted";
    return refusals;
}

TEST(IcoNoMemory, EveryRefusedRequestOfTheDecoderGivesNoMemory)
{
    struct Case {
        const char* what;
        IconBitmap image;
    } const cases[] = {
        {"1 bit", image_of(5, 3, 1)},
        {"4 bits", image_of(16, 16, 4)},
        {"8 bits", image_of(7, 4, 8)},
        {"16 bits", image_of(3, 2, 16)},
        {"24 bits", image_of(5, 3, 24)},
        {"32 bits with mask rows", image_of(16, 16, 32)},
        {"32 bits without mask rows", image_of(4, 4, 32, false)},
        {"255 x 255 at 32 bits", image_of(255, 255, 32)},
    };
    for (const Case& c : cases) {
        int refusals = refuse_each_request(c.what, icon_file(c.image), NULL);
        EXPECT_GE(refusals, 1) << c.what << ": the decoder takes its buffers from the heap";
    }
}

TEST(IcoNoMemory, EveryRefusedRequestOfTheEncoderGivesNoMemory)
{
    std::vector<uint32> partial(48 * 48, argb(255, 1, 2, 3));
    // A single half-transparent pixel, the last of the top row, keeps this bitmap from being fully
    // opaque.
    partial[47] = argb(128, 4, 5, 6);
    // The low byte of i goes to red and the rest to green, so all 1024 pixels differ, far more
    // than a palette of 256 can hold.
    std::vector<uint32> many(32 * 32);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = argb(255, (uint8)i, (uint8)(i >> 8), 7);
    struct Case {
        const char* what;
        SourceBitmap bitmap;
    } cases[] = {
        {"to 1 bit", bitmap32(16, 16, B_RGBA32, std::vector<uint32>(256, argb(255, 9, 9, 9)))},
        {"to 8 bits", bitmap32(32, 32, B_RGB32, std::vector<uint32>(1024, argb(255, 1, 1, 1)))},
        {"to 24 bits", bitmap32(32, 32, B_RGB32, many)},
        {"to 32 bits", bitmap32(48, 48, B_RGBA32, partial)},
        {"rows of 2 KiB, read in more than one piece", bitmap32(16, 48, B_RGBA32, {})},
    };
    // Index 16 * i is the blue byte of every fourth pixel, the last at 4080 of 4096 bytes. Blue 1
    // equals the untouched pixels, so the bitmap has 256 colours in total.
    for (size_t i = 0; i < 256; i++)
        cases[1].bitmap.data[4 * (4 * i)] = (uint8)i; // 200-odd colours: 8 bits
    SourceBitmap& wide = cases[4].bitmap;
    // Sixteen pixels use only 64 bytes of each row and the rest is padding. The data is replaced
    // to match, 2048 * 48 = 98304 bytes.
    wide.rowBytes = 2048;
    wide.data.assign(2048 * 48, 0x80);
    for (const Case& c : cases) {
        TranslatorBitmap header = {B_TRANSLATOR_BITMAP,
            BRect(c.bitmap.left, c.bitmap.top, c.bitmap.right, c.bitmap.bottom), c.bitmap.rowBytes,
            c.bitmap.space, (uint32)c.bitmap.data.size()};
        int refusals = refuse_each_request(c.what, c.bitmap.data, &header);
        EXPECT_GE(refusals, 1) << c.what << ": the encoder takes its buffers from the heap";
    }
}

// A heap target that cannot have the room for the rows gets them a row at a time, and
// B_NO_MEMORY only once that fails too; what it holds is always the first bytes of the image.
TEST(IcoNoMemory, AHeapTargetThatCannotGrowTakesTheRowWritesOrGivesNoMemory)
{
    Bytes icon = icon_file(image_of(255, 255, 32));
    Bytes clean;
    {
        BMemoryIO source(icon.data(), icon.size());
        BMallocIO whole;
        ASSERT_EQ(B_OK, ICO::convert_ico_to_bits(source, whole));
        const uint8* bytes = static_cast<const uint8*>(whole.Buffer());
        clean.assign(bytes, bytes + whole.BufferLength());
    }
    int decodedAfterARefusal = 0;
    for (int failAt = 0; failAt < 64; failAt++) {
        SCOPED_TRACE("request " + std::to_string(failAt) + " refused");
        {
            // A stream larger than a thread keeps leaves its thread no buffer to start from.
            BMallocIO drain;
            ASSERT_EQ(B_OK, drain.SetSize((off_t)8 << 20));
        }
        BMemoryIO source(icon.data(), icon.size());
        BMallocIO target;
        status_t status;
        bool refused;
        {
            FailingAllocator heap(failAt);
            status = ICO::convert_ico_to_bits(source, target);
            refused = heap.Refused();
        }
        const uint8* bytes = static_cast<const uint8*>(target.Buffer());
        Bytes output(bytes, bytes + target.BufferLength());
        if (status == B_OK) {
            EXPECT_EQ(clean, output);
        } else {
            EXPECT_EQ(B_NO_MEMORY, status);
            EXPECT_TRUE(is_prefix(output, clean)) << output.size() << " bytes out";
        }
        if (!refused) {
            EXPECT_EQ(B_OK, status);
            EXPECT_GE(decodedAfterARefusal, 1) << "no refusal of the room left the row writes";
            return;
        }
        decodedAfterARefusal += status == B_OK;
    }
    ADD_FAILURE() << "the decode never got by with the requests granted";
}

} // namespace
