// Every stream call of icon decoding, icon encoding and the bitmap pass-through, made to
// fail in turn through the real translator: each fault gives the status that its kind of
// failure has and the words the translator puts into the caller's message, the bytes
// written before it stay in place exactly as a fault-free run wrote them, and (in the
// sanitized build) no memory is lost.
#include <DataIO.h>
#include <Errors.h>
#include <Message.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FaultStream.h"
#include "IconFixtures.h"
#include "Quorven.h"

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_CHECKS_LEAKS 1
#endif
#endif
#ifdef SWEEP_CHECKS_LEAKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using test::Bytes;
using test::FaultStream;

// What a stream call is for, in the order the translator makes them.
enum class Role {
    kMagic,        // the four bytes that tell a bitmap stream from anything else
    kIconHeader,   // icon: 6-byte header
    kEntry,        // icon: first directory entry
    kBitmapHeader, // icon: the image's 40-byte bitmap header
    kPalette,
    kXorData,
    kMaskData,
    kStreamHeader, // bitmap stream: 32-byte header
    kRow,          // decoded pixel row
    kPixels,       // the bitmap's pixel data, read by the encoder
    kIcon,         // the whole icon, as the encoder writes it in one piece
    kChunk,        // a piece of the pass-through copy
    kEnd,          // the pass-through's last read, of nothing, that ends the copy
};

struct ExpectedCall {
    Role role;
    size_t size;
};

// What the translator has written after a fault, in terms of the fault-free output.
enum class Output {
    kNothing,
    kStreamHeader,     // the 32-byte stream header alone
    kUpToFault,        // everything before the faulty call's position
    kUpToFaultAndPart, // that and the part a short call moved
    kPartThenRest,     // as kUpToFaultAndPart, then everything after the faulty call's bytes
    kAll,              // the fault-free output
    kFromArrivedBytes, // the output of the same source whose bytes after those that arrived are 0
};

// The injected status itself; no status code is positive.
const status_t kInjected = 1;
const status_t kReadFault = B_PERMISSION_DENIED;
const status_t kWriteFault = B_DEVICE_FULL;

// One row of a failure table: what a failed and what a short call of a role lead to, and
// the words the translator gives (none where NULL). In the words, {got} stands for the bytes
// the short call moved ("15 bytes"), {took} for their number alone, {size} for the bytes
// the call asked for, {size bytes} for them with their unit, and {n} for the call's place
// among the calls of its role, from 0.
struct Outcome {
    Role role;
    status_t failStatus;
    Output failOutput;
    const char* failWords;
    status_t shortStatus;
    Output shortOutput;
    const char* shortWords;
};

const Outcome kDecodeSource[] = {
    {Role::kMagic, B_NO_TRANSLATOR, Output::kNothing, NULL, B_NO_TRANSLATOR, Output::kNothing,
        NULL},
    {Role::kIconHeader, B_BAD_VALUE, Output::kNothing, "the icon's header cannot be read",
        B_BAD_VALUE, Output::kNothing,
        "the file ends inside the icon's header, after {got} of its {size}"},
    {Role::kEntry, B_BAD_VALUE, Output::kNothing, "the icon's first directory entry cannot be read",
        B_BAD_VALUE, Output::kNothing,
        "the file ends inside directory entry 0, after {got} of its {size}"},
    {Role::kBitmapHeader, B_BAD_VALUE, Output::kNothing,
        "the icon's first image's bitmap header cannot be read", B_BAD_VALUE, Output::kNothing,
        "the file ends inside a bitmap header, after {got} of its {size}"},
    {Role::kPalette, B_BAD_VALUE, Output::kNothing, "the icon's palette cannot be read",
        B_BAD_VALUE, Output::kNothing,
        "the icon ends inside its first image's palette, after {got} of {size}"},
    {Role::kXorData, B_BAD_DATA, Output::kStreamHeader, "the icon's colour rows cannot be read",
        B_BAD_DATA, Output::kStreamHeader,
        "the icon ends inside its first image's colour rows, after {got} of {size}"},
    {Role::kMaskData, B_BAD_DATA, Output::kStreamHeader, "the icon's mask rows cannot be read",
        B_BAD_DATA, Output::kStreamHeader,
        "the icon ends inside its first image's mask rows, after {got} of {size}"},
};

// A failing target's own status says it all.
const Outcome kDecodeTarget[] = {
    {Role::kStreamHeader, kInjected, Output::kUpToFault, NULL, B_BAD_DATA,
        Output::kUpToFaultAndPart,
        "the target took {took} of the {size bytes} of the bitmap stream's header"},
    {Role::kRow, kInjected, Output::kUpToFault, NULL, B_BAD_DATA, Output::kUpToFaultAndPart,
        "the target took {took} of the {size bytes} of pixel row {n}"},
};

// A short read of the pixel data ends the data, not the conversion.
const Outcome kEncodeSource[] = {
    {Role::kMagic, B_NO_TRANSLATOR, Output::kNothing, NULL, B_NO_TRANSLATOR, Output::kNothing,
        NULL},
    {Role::kStreamHeader, B_NO_TRANSLATOR, Output::kNothing, NULL, B_NO_TRANSLATOR,
        Output::kNothing, NULL},
    {Role::kPixels, kInjected, Output::kNothing, NULL, B_OK, Output::kFromArrivedBytes, NULL},
};

const Outcome kEncodeTarget[] = {
    {Role::kIcon, kInjected, Output::kUpToFault, NULL, B_IO_ERROR, Output::kUpToFaultAndPart,
        "the target took {took} of the {size bytes} of the icon"},
};

// The copy goes on after a short read, and a failed or empty read once nothing is owed
// ends it as planned.
const Outcome kPassSource[] = {
    {Role::kMagic, B_NO_TRANSLATOR, Output::kNothing, NULL, B_NO_TRANSLATOR, Output::kNothing,
        NULL},
    {Role::kStreamHeader, B_NO_TRANSLATOR, Output::kNothing, NULL, B_NO_TRANSLATOR,
        Output::kNothing, NULL},
    {Role::kChunk, B_ERROR, Output::kUpToFault, NULL, B_OK, Output::kAll, NULL},
    {Role::kEnd, B_OK, Output::kAll, NULL, B_OK, Output::kAll, NULL},
};

// A short chunk is not written again: the copy goes on behind it and comes up short. A
// failed write ends the copy with the destination's own status.
const Outcome kPassTarget[] = {
    {Role::kStreamHeader, kInjected, Output::kNothing, NULL, B_ERROR, Output::kUpToFaultAndPart,
        NULL},
    {Role::kChunk, kInjected, Output::kUpToFault, NULL, B_ERROR, Output::kPartThenRest, NULL},
};

// One conversion to sweep: its input, the output type and the calls it makes.
struct Conversion {
    std::string name;
    Bytes source;
    uint32 outputType;
    std::vector<ExpectedCall> sourceCalls;
    std::vector<ExpectedCall> targetCalls;
    const Outcome* sourceTable;
    size_t sourceRows;
    const Outcome* targetTable;
    size_t targetRows;
};

struct Result {
    status_t status = B_ERROR;
    std::string words; // the failure text of the caller's message
    Bytes output;
    std::vector<FaultStream::Call> sourceLog;
    std::vector<FaultStream::Call> targetLog;
};

enum class Side { kSource, kTarget };

struct Fault {
    const char* name;
    FaultStream::Fault kind;
    bool sticky;
};

const Fault kFaults[] = {
    {"fails", FaultStream::kFail, false},
    {"moves part", FaultStream::kShort, false},
    {"fails from then on", FaultStream::kFail, true},
};

// Runs one conversion through a fresh translator, with the fault (if any) on one side.
Result run(const Conversion& conversion, Side side, int call, const Fault* fault)
{
    FaultStream source(conversion.source);
    FaultStream target;
    if (fault != NULL) {
        FaultStream& faulty = side == Side::kSource ? source : target;
        faulty.InjectAt(call, fault->kind, side == Side::kSource ? kReadFault : kWriteFault,
            fault->sticky);
    }
    BTranslator* translator = make_nth_translator(0, 0, 0);
    Result result;
    BMessage message;
    result.status = translator->Translate(&source, NULL, &message, conversion.outputType, &target);
    translator->Release();
    const char* words = NULL;
    if (message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &words) == B_OK)
        result.words = words;
    result.output = target.Contents();
    result.sourceLog = source.Log();
    result.targetLog = target.Log();
    return result;
}

size_t part_of(size_t size)
{
    return size > 0 ? (size - 1) / 2 : 0;
}

std::string grouped(size_t count)
{
    std::string digits = std::to_string(count);
    for (size_t end = digits.size(); end > 3; end -= 3)
        digits.insert(end - 3, ",");
    return digits;
}

std::string byte_count(size_t count)
{
    return grouped(count) + (count == 1 ? " byte" : " bytes");
}

// A row's words for the faulty call (Outcome), "" where it gives none.
std::string expected_words(const char* words, const FaultStream::Call& call, int ordinal)
{
    if (words == NULL)
        return "";
    size_t part = part_of(call.size);
    const std::pair<const char*, std::string> fills[] = {{"{got}", byte_count(part)},
        {"{took}", grouped(part)}, {"{size bytes}", byte_count(call.size)},
        {"{size}", grouped(call.size)}, {"{n}", std::to_string(ordinal)}};
    std::string text = words;
    for (const auto& fill : fills) {
        for (size_t at; (at = text.find(fill.first)) != std::string::npos;)
            text.replace(at, strlen(fill.first), fill.second);
    }
    return text;
}

Bytes head(const Bytes& bytes, size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
}

// What the target holds after the fault, given the fault-free run.
Bytes expected_output(const Conversion& conversion, Output rule, const Result& clean,
    const FaultStream::Call& faulty)
{
    const Bytes& all = clean.output;
    size_t at = (size_t)faulty.position;
    switch (rule) {
    case Output::kNothing:
        return Bytes();
    case Output::kStreamHeader:
        return head(all, 32);
    case Output::kUpToFault:
        return head(all, at);
    case Output::kUpToFaultAndPart:
        return head(all, at + part_of(faulty.size));
    case Output::kPartThenRest: {
        Bytes out = head(all, at + part_of(faulty.size));
        out.insert(out.end(), all.begin() + std::min(all.size(), at + faulty.size), all.end());
        return out;
    }
    case Output::kAll:
        return all;
    case Output::kFromArrivedBytes: {
        Conversion arrived = conversion;
        std::fill(arrived.source.begin() + at + part_of(faulty.size), arrived.source.end(), 0);
        Result again = run(arrived, Side::kSource, -1, NULL);
        EXPECT_EQ(again.status, B_OK) << "the source with its missing bytes zeroed";
        return again.output;
    }
    }
    return Bytes();
}

void expect_calls(const std::vector<FaultStream::Call>& log,
    const std::vector<ExpectedCall>& expected, bool write, const char* side)
{
    ASSERT_EQ(log.size(), expected.size()) << side << " calls";
    for (size_t i = 0; i < log.size(); i++) {
        EXPECT_EQ(log[i].write, write) << side << " call " << i;
        EXPECT_EQ(log[i].size, expected[i].size) << side << " call " << i;
    }
}

#ifdef SWEEP_CHECKS_LEAKS
bool leaked()
{
    return __lsan_do_recoverable_leak_check() != 0;
}
#else
bool leaked()
{
    return false;
}
#endif

void sweep_side(const Conversion& conversion, const Result& clean, Side side)
{
    const std::vector<ExpectedCall>& calls =
        side == Side::kSource ? conversion.sourceCalls : conversion.targetCalls;
    const std::vector<FaultStream::Call>& log =
        side == Side::kSource ? clean.sourceLog : clean.targetLog;
    const Outcome* table = side == Side::kSource ? conversion.sourceTable : conversion.targetTable;
    size_t rows = side == Side::kSource ? conversion.sourceRows : conversion.targetRows;
    status_t injected = side == Side::kSource ? kReadFault : kWriteFault;

    for (size_t call = 0; call < calls.size(); call++) {
        const Outcome* row = std::find_if(table, table + rows,
            [&](const Outcome& r) { return r.role == calls[call].role; });
        ASSERT_NE(row, table + rows) << "no failure row for call " << call;
        for (const Fault& fault : kFaults) {
            SCOPED_TRACE(conversion.name + ": " + (side == Side::kSource ? "source" : "target") +
                " call " + std::to_string(call) + " " + fault.name);
            bool isShort = fault.kind == FaultStream::kShort;
            status_t status = isShort ? row->shortStatus : row->failStatus;
            Output rule = isShort ? row->shortOutput : row->failOutput;
            int ordinal = (int)std::count_if(calls.begin(), calls.begin() + call,
                [&](const ExpectedCall& earlier) { return earlier.role == calls[call].role; });
            Result faulted = run(conversion, side, (int)call, &fault);
            EXPECT_EQ(faulted.status, status == kInjected ? injected : status);
            EXPECT_EQ(faulted.words,
                expected_words(isShort ? row->shortWords : row->failWords, log[call], ordinal));
            EXPECT_EQ(faulted.output, expected_output(conversion, rule, clean, log[call]));
            EXPECT_FALSE(leaked());
        }
    }
    // A fault behind the last call changes nothing.
    Result beyond = run(conversion, side, (int)calls.size(), &kFaults[0]);
    EXPECT_EQ(beyond.status, B_OK) << conversion.name;
    EXPECT_EQ(beyond.output, clean.output) << conversion.name;
}

void sweep(const Conversion& conversion)
{
    SCOPED_TRACE(conversion.name);
    Result clean = run(conversion, Side::kSource, -1, NULL);
    ASSERT_EQ(clean.status, B_OK);
    expect_calls(clean.sourceLog, conversion.sourceCalls, false, "source");
    expect_calls(clean.targetLog, conversion.targetCalls, true, "target");
    if (testing::Test::HasFailure())
        return;
    sweep_side(conversion, clean, Side::kSource);
    sweep_side(conversion, clean, Side::kTarget);
}

void append_calls(std::vector<ExpectedCall>& calls, Role role, size_t size, size_t count)
{
    calls.insert(calls.end(), count, ExpectedCall{role, size});
}

// ---- decoding ---------------------------------------------------------------------------

Conversion decoding(const std::string& name, const test::IconBitmap& image)
{
    Conversion conversion;
    conversion.name = "decoding " + name;
    conversion.source = test::icon_file(image);
    conversion.outputType = B_TRANSLATOR_BITMAP;
    uint16 depth = image.depth;
    std::vector<ExpectedCall>& in = conversion.sourceCalls;
    in = {{Role::kMagic, 4}, {Role::kIconHeader, 6}, {Role::kEntry, 16}, {Role::kBitmapHeader, 40}};
    if (depth <= 8)
        in.push_back({Role::kPalette, (size_t)4 << depth});
    in.push_back({Role::kXorData, (size_t)test::xor_row_size(depth, image.width) * image.height});
    if (depth != 32)
        in.push_back({Role::kMaskData, (size_t)test::mask_row_size(image.width) * image.height});
    conversion.targetCalls = {{Role::kStreamHeader, 32}};
    append_calls(conversion.targetCalls, Role::kRow, (size_t)image.width * 4, image.height);
    conversion.sourceTable = kDecodeSource;
    conversion.sourceRows = sizeof(kDecodeSource) / sizeof(kDecodeSource[0]);
    conversion.targetTable = kDecodeTarget;
    conversion.targetRows = sizeof(kDecodeTarget) / sizeof(kDecodeTarget[0]);
    return conversion;
}

test::IconBitmap icon_image(uint8 width, uint8 height, uint16 depth)
{
    test::IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    size_t pixels = (size_t)width * height;
    image.palette = test::palette_of(depth,
        [](uint32 i) { return test::argb(0, (uint8)(i * 7), (uint8)(i * 3), (uint8)i); });
    for (size_t i = 0; i < pixels; i++) {
        uint32 value = (uint32)(i * 2654435761u);
        if (depth <= 8)
            value &= (1u << depth) - 1;
        else if (depth == 16)
            value &= 0x7FFF;
        image.pixels.push_back(value);
        image.transparent.push_back(i % 5 == 0);
    }
    return image;
}

TEST(FaultSweep, DecodingAnswersEveryFaultWithItsStatusAndKeepsWhatWasWritten)
{
    test::IconBitmap noMask = icon_image(4, 4, 32);
    noMask.storeMask = false;
    noMask.headerHeight = 4;
    const Conversion conversions[] = {
        decoding("1 bit 5 x 3", icon_image(5, 3, 1)),
        decoding("4 bits 16 x 16", icon_image(16, 16, 4)),
        decoding("8 bits 7 x 4", icon_image(7, 4, 8)),
        decoding("16 bits 3 x 2", icon_image(3, 2, 16)),
        decoding("24 bits 5 x 3", icon_image(5, 3, 24)),
        decoding("32 bits 16 x 16 with a mask", icon_image(16, 16, 32)),
        decoding("32 bits 4 x 4 without a mask", noMask),
    };
    for (const Conversion& conversion : conversions)
        sweep(conversion);
}

// ---- encoding ---------------------------------------------------------------------------

uint32 icon_depth_palette(int32 depth)
{
    return depth <= 8 ? 1u << depth : 0;
}

Conversion encoding(const std::string& name, const test::SourceBitmap& bitmap, int32 depth,
    std::vector<size_t> pixelReads = {})
{
    int32 width = (int32)(bitmap.right - bitmap.left) + 1;
    int32 height = (int32)(bitmap.bottom - bitmap.top) + 1;
    Conversion conversion;
    conversion.name = "encoding " + name;
    conversion.source = test::bits_stream(bitmap);
    conversion.outputType = 'ICO ';
    conversion.sourceCalls = {{Role::kMagic, 4}, {Role::kStreamHeader, 32}};
    if (pixelReads.empty())
        pixelReads.push_back(bitmap.data.size());
    for (size_t size : pixelReads)
        conversion.sourceCalls.push_back({Role::kPixels, size});
    size_t rowBytes =
        test::xor_row_size((uint16)depth, (uint32)width) + test::mask_row_size((uint32)width);
    conversion.targetCalls = {
        {Role::kIcon, 6 + 16 + 40 + 4 * icon_depth_palette(depth) + rowBytes * (size_t)height}};
    conversion.sourceTable = kEncodeSource;
    conversion.sourceRows = sizeof(kEncodeSource) / sizeof(kEncodeSource[0]);
    conversion.targetTable = kEncodeTarget;
    conversion.targetRows = sizeof(kEncodeTarget) / sizeof(kEncodeTarget[0]);
    return conversion;
}

// width x height colour words, with `colors` distinct colours, partly transparent.
std::vector<uint32> colors(int32 width, int32 height, uint32 count, uint8 alpha)
{
    std::vector<uint32> words;
    for (int32 i = 0; i < width * height; i++) {
        uint32 index = (uint32)i % count;
        uint8 pixelAlpha = i % 7 == 3 ? 0 : alpha;
        words.push_back(
            test::argb(pixelAlpha, (uint8)(index * 37), (uint8)(index >> 3), (uint8)(index * 5)));
    }
    return words;
}

// A bitmap of one byte (B_CMAP8) or one little-endian 16-bit word (B_RGB16) a pixel, each
// pixel i holding i times step.
test::SourceBitmap counting_bitmap(int32 width, int32 height, color_space space, uint32 step)
{
    uint32 pixelBytes = space == B_RGB16 ? 2 : 1;
    test::SourceBitmap bitmap;
    bitmap.right = (float)(width - 1);
    bitmap.bottom = (float)(height - 1);
    bitmap.rowBytes = pixelBytes * (uint32)width;
    bitmap.space = space;
    for (uint32 i = 0; i < (uint32)(width * height); i++) {
        uint32 value = i * step;
        if (pixelBytes == 2)
            test::append_u16le(bitmap.data, (uint16)value);
        else
            bitmap.data.push_back((uint8)value);
    }
    return bitmap;
}

TEST(FaultSweep, EncodingAnswersEveryFaultWithItsStatusAndKeepsWhatWasWritten)
{
    // Rows far wider than the image make the data larger than one first read of 64 KiB.
    test::SourceBitmap wide = test::bitmap32(400, 48, B_RGBA32, colors(400, 48, 2, 255));
    wide.right = 47;
    const Conversion conversions[] = {
        encoding("1 bit from two colours", test::bitmap32(16, 16, B_RGBA32, colors(16, 16, 2, 255)),
            1),
        encoding("4 bits from ten colours",
            test::bitmap32(16, 32, B_RGB32, colors(16, 32, 10, 255)), 4),
        encoding("8 bits from a hundred colours",
            test::bitmap32(32, 16, B_RGBA32, colors(32, 16, 100, 255)), 8),
        encoding("8 bits from a colour map", counting_bitmap(16, 16, B_CMAP8, 3), 8),
        encoding("16 bits from many 16-bit colours", counting_bitmap(32, 32, B_RGB16, 61), 16),
        encoding("24 bits from many colours",
            test::bitmap32(32, 32, B_RGB32, colors(32, 32, 1000, 255)), 24),
        encoding("32 bits from partial alpha",
            test::bitmap32(16, 16, B_RGBA32, colors(16, 16, 3, 128)), 32),
        encoding("1 bit from data read in two pieces", wide, 1, {65536, 1600 * 48 - 65536}),
    };
    for (const Conversion& conversion : conversions)
        sweep(conversion);
}

// ---- pass-through -----------------------------------------------------------------------

Conversion pass_through(const std::string& name, uint32 rowBytes, int32 rows, color_space space)
{
    uint32 dataSize = rowBytes * (uint32)rows;
    Conversion conversion;
    conversion.name = "pass-through " + name;
    conversion.source = test::bits_header(0, 0, 0, (float)(rows - 1), rowBytes, space, dataSize);
    for (uint32 i = 0; i < dataSize; i++)
        conversion.source.push_back((uint8)(i * 7 + 1));
    conversion.outputType = B_TRANSLATOR_BITMAP;
    conversion.sourceCalls = {{Role::kMagic, 4}, {Role::kStreamHeader, 32}};
    conversion.targetCalls = {{Role::kStreamHeader, 32}};
    for (uint32 done = 0; done < dataSize; done += 1024) {
        size_t chunk = std::min<uint32>(1024, dataSize - done);
        conversion.sourceCalls.push_back({Role::kChunk, chunk});
        conversion.targetCalls.push_back({Role::kChunk, chunk});
    }
    conversion.sourceCalls.push_back({Role::kEnd, 0});
    conversion.sourceTable = kPassSource;
    conversion.sourceRows = sizeof(kPassSource) / sizeof(kPassSource[0]);
    conversion.targetTable = kPassTarget;
    conversion.targetRows = sizeof(kPassTarget) / sizeof(kPassTarget[0]);
    return conversion;
}

TEST(FaultSweep, PassThroughAnswersEveryFaultWithItsStatusAndKeepsWhatWasWritten)
{
    const Conversion conversions[] = {
        pass_through("of three chunks", 3, 1000, B_RGB24),
        pass_through("of one small chunk", 8, 2, B_RGBA32),
        pass_through("without rows", 4, 0, B_RGBA32),
    };
    for (const Conversion& conversion : conversions)
        sweep(conversion);
}

} // namespace
