/*
 * Checks how the translator base routes, validates and copies streams, using a probe whose hooks
 * record their arguments and return a fixed result. A test builds a stream, calls Identify or
 * Translate, and then compares the status, the bytes written and the probe's last recorded call.
 * Bitmap streams are partly answered by the base itself, so an unused hook is as telling as a used
 * one. Later tests follow the settings store from its default values, through messages that change
 * it, to the release of its last reference.
 */
#include <DataIO.h>
#include <Message.h>

#include "FaultStream.h"
#include "ProbeTranslator.h"
#include "SettingsEnvironment.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <regex>
#include <string.h>

using test::Bytes;

namespace {

const uint32 kBits = B_TRANSLATOR_BITMAP;
const uint32 kProbe = ProbeTranslator::kType;

// A 16 x 16 B_RGBA32 bitmap stream with numbered pixel bytes and extra bytes after it.
Bytes bitmap_stream(size_t trailing = 0)
{
    // The bounds are inclusive, so 0 to 15 means 16 rows; at 64 bytes a row, four for each of 16
    // pixels, that makes the 1024 bytes of data announced.
    Bytes stream = test::bits_header(0, 0, 15, 15, 64, B_RGBA32, 1024);
    // The values wrap at 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ, which makes
    // a copy shifted by one byte show up in a comparison.
    for (int i = 0; i < 1024; i++)
        stream.push_back(uint8(i * 7));
    stream.insert(stream.end(), trailing, 0xEE);
    return stream;
}

// Nine bytes, enough for the four-byte check, and the word bits starts at offset 4, not at the
// front where a bitmap stream has its magic number.
const Bytes kOtherStream = {'n', 'o', 't', ' ', 'b', 'i', 't', 's', '!'};

// Owns one reference to a probe and gives it back through Release. The group is a parameter
// because the base treats translators outside the bitmap group differently.
struct Translator {
    explicit Translator(uint32 group = kBits) : probe(new ProbeTranslator(group)) {}
    ~Translator() { probe->Release(); }
    ProbeTranslator* operator->() { return probe; }
    ProbeTranslator* probe;
};

class BaseTranslatorTest : public SettingsTest {};

} // namespace

TEST_F(BaseTranslatorTest, RoutesEveryRequestAsTheBitmapGroupTableSays)
{
    // Two names end in an underscore because plain kIdentifyHook and kTranslateHook are the values
    // the probe records. An enumerator of the same name in this scope would hide them in the
    // comparisons below.
    enum Route { kBitsHeader, kPassThrough, kIdentifyHook_, kTranslateHook_, kRefused };
    struct Case {
        const char* what;
        bool bitmapStream;
        uint32 outputType;
        Route identify;
        Route translate;
        // Output type 0 reaches a hook as kBits. Rows that reach no hook carry 0 here and in
        // sourceKind, and those zeros are not compared.
        uint32 hookOutput; // the output type the hook sees
        // 1 for a bitmap stream and 0 for any other, as the base found it from the stream's first
        // bytes.
        int32 sourceKind;
    };
    const Case cases[] = {
        {"bitmap to bits", true, kBits, kBitsHeader, kPassThrough, 0, 0},
        {"bitmap to 0", true, 0, kBitsHeader, kPassThrough, 0, 0},
        {"bitmap to own type", true, kProbe, kBitsHeader, kTranslateHook_, kProbe, 1},
        {"other to bits", false, kBits, kIdentifyHook_, kTranslateHook_, kBits, 0},
        {"other to 0", false, 0, kIdentifyHook_, kTranslateHook_, kBits, 0},
        {"other to own type", false, kProbe, kIdentifyHook_, kTranslateHook_, kProbe, 0},
        {"bitmap to foreign type", true, 'JPEG', kRefused, kRefused, 0, 0},
        {"other to foreign type", false, 'JPEG', kRefused, kRefused, 0, 0},
    };
    Bytes bitmap = bitmap_stream();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& bytes = c.bitmapStream ? bitmap : kOtherStream;
        // A new probe for each row, so its record starts at kNoHook and a call from the row before
        // cannot pass for one of this row.
        Translator translator;

        BMemoryIO source(bytes.data(), bytes.size());
        translator_info info;
        status_t identified = translator->Identify(&source, NULL, NULL, &info, c.outputType);
        switch (c.identify) {
        case kBitsHeader:
            EXPECT_EQ(identified, B_OK);
            EXPECT_STREQ(info.name, "Probe bitmap");
            // The base answers for a bitmap stream by itself, taking the name from the probe's
            // input table.
            EXPECT_EQ(translator->last.hook, kNoHook);
            break;
        case kIdentifyHook_:
            EXPECT_EQ(identified, kProbeHookResult);
            EXPECT_EQ(translator->last.hook, kIdentifyHook);
            EXPECT_EQ(translator->last.outputType, c.hookOutput);
            // The base has already read the first bytes to tell the kinds of stream apart, so it
            // must go back to 0 before it calls the hook.
            EXPECT_EQ(translator->last.sourcePosition, 0) << "the hook reads from the start";
            break;
        default:
            EXPECT_EQ(identified, B_NO_TRANSLATOR);
            EXPECT_EQ(translator->last.hook, kNoHook);
            EXPECT_EQ(source.Position(), 0) << "refused before anything is read";
        }

        // Clears what Identify recorded. Otherwise a Translate that called no hook would still
        // show the earlier call.
        translator->last = ProbeCall();
        BMemoryIO again(bytes.data(), bytes.size());
        BMallocIO out;
        status_t translated = translator->Translate(&again, NULL, NULL, c.outputType, &out);
        switch (c.translate) {
        case kPassThrough:
            EXPECT_EQ(translated, B_OK);
            // The whole stream, 32 + 1024 = 1056 bytes.
            EXPECT_EQ(out.BufferLength(), bytes.size());
            break;
        case kTranslateHook_:
            EXPECT_EQ(translated, kProbeHookResult);
            EXPECT_EQ(translator->last.hook, kTranslateHook);
            EXPECT_EQ(translator->last.outputType, c.hookOutput);
            EXPECT_EQ(translator->last.sourceKind, c.sourceKind);
            EXPECT_EQ(translator->last.sourcePosition, 0);
            break;
        default:
            EXPECT_EQ(translated, B_NO_TRANSLATOR);
            EXPECT_EQ(translator->last.hook, kNoHook);
            EXPECT_EQ(out.BufferLength(), 0u);
        }
    }
}

TEST_F(BaseTranslatorTest, AStreamShorterThanFourBytesIsNoTranslatorsBusiness)
{
    Translator translator;
    // These are the first three bytes of the bitmap magic number. Output type 0 is acceptable, so
    // the length alone is the reason for the refusal.
    const uint8 bytes[3] = {'b', 'i', 't'};
    BMemoryIO source(bytes, sizeof(bytes));
    translator_info info;
    EXPECT_EQ(translator->Identify(&source, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
    BMallocIO out;
    BMemoryIO again(bytes, sizeof(bytes));
    EXPECT_EQ(translator->Translate(&again, NULL, NULL, 0, &out), B_NO_TRANSLATOR);
    EXPECT_EQ(translator->last.hook, kNoHook);
}

// Outside the bitmap group neither the stream nor the output type is judged: a valid bitmap stream
// reaches the hook, 0 stays 0, and even a foreign type is passed on. The source kind is then -1,
// where the bitmap group has 0 or 1.
TEST_F(BaseTranslatorTest, ATranslatorOutsideTheBitmapGroupHandsEverythingToItsHooks)
{
    Translator translator('TEXT');
    Bytes bitmap = bitmap_stream();
    // The braced list needs a single element type, and 'JPEG' alone would be an int, hence the
    // cast.
    for (uint32 outputType : {kBits, 0u, (uint32)'JPEG'}) {
        BMemoryIO source(bitmap.data(), bitmap.size());
        translator_info info;
        EXPECT_EQ(translator->Identify(&source, NULL, NULL, &info, outputType), kProbeHookResult);
        EXPECT_EQ(translator->last.outputType, outputType) << "passed on unchanged";
        BMallocIO out;
        EXPECT_EQ(translator->Translate(&source, NULL, NULL, outputType, &out), kProbeHookResult);
        EXPECT_EQ(translator->last.sourceKind, -1);
    }
}

// The rule is rowBytes * (bottom - top + 1) == dataSize, worked out in double, together with a
// known color space. For the first row that is 64 * 16 = 1024.
TEST_F(BaseTranslatorTest, AcceptsAHeaderOnlyWhenItsColorSpaceAndDataSizeHold)
{
    const float nan = NAN;
    const float inf = INFINITY;
    struct Case {
        const char* what;
        float top, bottom;
        uint32 rowBytes, colorSpace, dataSize;
        bool accepted;
    };
    // The number of rows may be a fraction: 4 * 1.5 = 6 is accepted. Ten to 0 gives 4 * -9 = -36,
    // which is not 0. Two rows of 0xFFFFFFFF bytes would give 0xFFFFFFFE in 32 bits, so that row
    // fails if the product wraps. With rowBytes 0, a NaN or infinite bottom gives NaN, which
    // equals nothing, not even a data size of 0.
    const Case cases[] = {
        {"16 rows of 64", 0, 15, 64, B_RGBA32, 1024, true},
        {"one byte short", 0, 15, 64, B_RGBA32, 1023, false},
        {"one row too many", 0, 15, 64, B_RGBA32, 1088, false},
        {"no rows", 0, -1, 64, B_RGBA32, 0, true},
        {"half a row more", 0, 0.5f, 4, B_RGBA32, 6, true},
        // Rows that separate double precision from float: in float, 1.1f - 0.1f is exactly 1
        // and 16777217 is 16777216, so both would be taken for whole rows.
        {"1.1 - 0.1 is not 1 in double", 0.1f, 1.1f, 4, B_RGBA32, 8, false},
        {"16777217 bytes a row, one byte short", 0, 1, 16777217, B_RGBA32, 33554433, false},
        {"16777217 bytes a row, two rows", 0, 1, 16777217, B_RGBA32, 33554434, true},
        {"color space 0", 0, 15, 64, 0, 1024, false},
        {"B_CMYA32", 0, 15, 64, B_CMYA32, 1024, true},
        {"B_GRAY1", 0, 15, 4, B_GRAY1, 64, true},
        {"unknown color space", 0, 15, 64, 0x2009, 1024, false},
        {"NaN top", nan, 15, 64, B_RGBA32, 1024, false},
        {"NaN bottom", 0, nan, 64, B_RGBA32, 1024, false},
        {"NaN bottom, no data", 0, nan, 0, B_RGBA32, 0, false},
        {"infinite bottom", 0, inf, 64, B_RGBA32, 1024, false},
        {"infinite bottom, no data", 0, inf, 0, B_RGBA32, 0, false},
        {"infinite top", -inf, 15, 64, B_RGBA32, 1024, false},
        {"rowBytes 0xFFFFFFFF over two rows", 0, 1, 0xFFFFFFFF, B_RGBA32, 0xFFFFFFFE, false},
        {"rowBytes 0xFFFFFFFF, one row", 0, 0, 0xFFFFFFFF, B_RGBA32, 0xFFFFFFFF, true},
        {"negative rows", 10, 0, 4, B_RGBA32, 0, false},
    };
    for (const Case& c : cases) {
        Translator translator;
        // Left and right stay at 0 and 15, and rows of 4 bytes are still accepted for B_RGBA32, so
        // the width is not weighed against rowBytes. The header stands alone, since identifying
        // needs no pixel data.
        Bytes header =
            test::bits_header(0, c.top, 15, c.bottom, c.rowBytes, c.colorSpace, c.dataSize);
        BMemoryIO source(header.data(), header.size());
        translator_info info;
        status_t status = translator->Identify(&source, NULL, NULL, &info, kBits);
        EXPECT_EQ(status, c.accepted ? B_OK : B_NO_TRANSLATOR) << c.what;
        // A stream with the bitmap magic and a bad header is refused outright, not handed to the
        // hook as some other kind of stream.
        EXPECT_EQ(translator->last.hook, kNoHook) << c.what;
    }
}

TEST_F(BaseTranslatorTest, DescribesABitmapStreamFromTheFirstBitmapRowOfTheInputTable)
{
    Bytes stream = bitmap_stream();
    // Asking for bits or for the probe's own type gives the same description, because it is the
    // source that is described.
    for (uint32 outputType : {kBits, kProbe}) {
        Translator translator;
        BMemoryIO source(stream.data(), stream.size());
        translator_info info;
        memset(&info, 0x55, sizeof(info));
        ASSERT_EQ(translator->Identify(&source, NULL, NULL, &info, outputType), B_OK);
        EXPECT_EQ(info.type, kBits);
        EXPECT_EQ(info.group, kBits);
        EXPECT_FLOAT_EQ(info.quality, 0.7f);
        EXPECT_FLOAT_EQ(info.capability, 0.8f);
        EXPECT_STREQ(info.name, "Probe bitmap");
        EXPECT_STREQ(info.MIME, "image/x-be-bitmap") << "not the row's MIME";
        EXPECT_EQ(info.translator, 0x55555555u) << "the translator field is the roster's";
    }

    // A count of 1 hides the table's second row, the one for bitmaps. Without such a row the base
    // falls back on its own name and on 0.2 for both ratings.
    ProbeTranslator* plain = new ProbeTranslator(kBits, 0x123, kProbeInputs, 1);
    BMemoryIO source(stream.data(), stream.size());
    translator_info info;
    ASSERT_EQ(plain->Identify(&source, NULL, NULL, &info, kBits), B_OK);
    EXPECT_FLOAT_EQ(info.quality, 0.2f);
    EXPECT_FLOAT_EQ(info.capability, 0.2f);
    EXPECT_STREQ(info.name, "Be Bitmap Format");
    plain->Release();
}

TEST_F(BaseTranslatorTest, PassThroughCopiesHeaderAndDataExactlyAndNothingAfter)
{
    Bytes stream = bitmap_stream(100);
    Translator translator;
    BMemoryIO source(stream.data(), stream.size());
    test::FaultStream out;
    ASSERT_EQ(translator->Translate(&source, NULL, NULL, kBits, &out), B_OK);
    Bytes copied = out.Contents();
    ASSERT_EQ(copied.size(), 32u + 1024u);
    // Compares the 1056 copied bytes with the front of the source; the 100 filler bytes behind
    // them must not appear.
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), stream.begin()));
    EXPECT_EQ(out.Calls(), 2) << "the header, then one 1024-byte chunk";
}

TEST_F(BaseTranslatorTest, PassThroughFailsWhenTheDataEndsEarlyAndKeepsWhatWasWritten)
{
    Bytes stream = bitmap_stream();
    // The header still promises 1024 bytes but only 1000 follow. They are written before the
    // shortage is noticed, and nothing is taken back.
    stream.resize(32 + 1000);
    Translator translator;
    BMemoryIO source(stream.data(), stream.size());
    BMallocIO out;
    EXPECT_EQ(translator->Translate(&source, NULL, NULL, kBits, &out), B_ERROR);
    EXPECT_EQ(out.BufferLength(), 32u + 1000u);
}

TEST_F(BaseTranslatorTest, PassThroughFailsOnEveryFaultOfTheDestination)
{
    // 1000 rows of 3 bytes make 3000 bytes, copied as 1024, 1024 and 952. Write call 0 is
    // therefore the header and calls 1 to 3 are the chunks.
    Bytes stream = test::bits_header(0, 0, 2, 999, 3, B_RGB24, 3000);
    stream.resize(32 + 3000, 0x42);
    struct Case {
        int call;
        test::FaultStream::Fault fault;
        size_t written;  // bytes in the destination afterwards
        status_t status; // a refused write gives the destination's status, a cut one B_ERROR
    };
    // In the last row the destination takes 511 bytes of the second chunk. The source has only 952
    // bytes left, so the data written is 1024 + 511 + 952 = 2487 of 3000.
    const Case cases[] = {
        {0, test::FaultStream::kFail, 0, B_DEVICE_FULL},  // header refused
        {0, test::FaultStream::kShort, 15, B_ERROR},      // header cut
        {1, test::FaultStream::kFail, 32, B_DEVICE_FULL}, // first chunk refused
        // The second chunk is cut and not retried; the copy goes on and comes up short.
        {2, test::FaultStream::kShort, 32 + 1024 + 511 + 952, B_ERROR},
    };
    for (const Case& c : cases) {
        Translator translator;
        BMemoryIO source(stream.data(), stream.size());
        test::FaultStream out;
        // The status given here comes back for a refused write only; the cut writes end in B_ERROR
        // although the same value is passed.
        out.InjectAt(c.call, c.fault, B_DEVICE_FULL);
        EXPECT_EQ(translator->Translate(&source, NULL, NULL, kBits, &out), c.status)
            << "fault at call " << c.call;
        EXPECT_EQ(out.Contents().size(), c.written) << "fault at call " << c.call;
    }
}

TEST_F(BaseTranslatorTest, PassThroughFailsWhenBytesBehindTheDataMakeUpForAShortWrite)
{
    // The first chunk is cut to 512 bytes; the copy reads on into the 1024 bytes behind the
    // data until the count is made up, but what the destination holds is not the stream.
    Bytes stream = bitmap_stream(1024);
    Translator translator;
    BMemoryIO source(stream.data(), stream.size());
    test::FaultStream out;
    out.InjectAt(1, test::FaultStream::kShort); // call 0 is the header
    // Counting bytes is not enough to find this failure, because the total comes out right. The
    // short write itself has to be remembered.
    EXPECT_EQ(translator->Translate(&source, NULL, NULL, kBits, &out), B_ERROR);
    // Half the first chunk, then 512 bytes from behind the data.
    Bytes copied = out.Contents();
    // This is 32 + 1024 bytes, the length of a complete copy, so the size does not give the cut
    // away.
    ASSERT_EQ(copied.size(), 32u + 512 + 512) << "the copy went on behind the cut";
    // An intact copy would end in 1023 * 7 modulo 256, which is 0xF9. The filler value proves that
    // the last bytes came from behind the data.
    EXPECT_EQ(copied.back(), 0xEE);
}

TEST_F(BaseTranslatorTest, PassThroughReadsInChunksOfAtMost1024Bytes)
{
    Bytes stream = test::bits_header(0, 0, 0, 2999, 1, B_GRAY8, 3000);
    stream.resize(32 + 3000, 7);
    Translator translator;
    // No fault is injected; the stream stands on the reading side here to count the calls made on
    // it.
    test::FaultStream source(stream);
    BMallocIO out;
    ASSERT_EQ(translator->Translate(&source, NULL, NULL, kBits, &out), B_OK);
    // The four-byte check, the header, chunks of 1024, 1024 and 952, and the empty read.
    EXPECT_EQ(source.Calls(), 1 + 1 + 3 + 1);
    EXPECT_EQ(out.BufferLength(), 3032u);
}

TEST_F(BaseTranslatorTest, InfoTextCarriesTheVersionNumbersAndTheBuildDate)
{
    struct Case {
        int32 version;
        const char* numbers;
    };
    // The lowest four bits are the third number, the next four the second, and all the bits above
    // them the first. 0x1234 gives 0x12 = 18, then 3 and 4. The first keeps its sign, so -1 gives
    // -1, 15 and 15.
    const Case cases[] = {
        {0x010, "0.1.0"},
        {0x123, "1.2.3"},
        {0x1234, "18.3.4"},
        {0, "0.0.0"},
        {-1, "-1.15.15"},
    };
    for (const Case& c : cases) {
        ProbeTranslator* translator = new ProbeTranslator(kBits, c.version);
        std::string info = translator->TranslatorInfo();
        std::string prefix = std::string("Probe Translator v") + c.numbers + " ";
        EXPECT_EQ(info.substr(0, prefix.size()), prefix);
        // The compiler's date pads a day below ten with a space, so the first character of the day
        // may be a blank.
        EXPECT_TRUE(std::regex_match(info.substr(prefix.size()),
            std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
            << info;
        EXPECT_EQ(translator->TranslatorVersion(), c.version);
        EXPECT_STREQ(translator->TranslatorName(), "Probe");
        translator->Release();
    }
}

TEST_F(BaseTranslatorTest, FormatTablesAreReportedOnlyThroughACountPointer)
{
    Translator translator;
    // Starts at a value no table can have, so a count that was not written would be noticed.
    int32 count = -1;
    EXPECT_EQ(translator->InputFormats(NULL), nullptr);
    EXPECT_EQ(translator->OutputFormats(NULL), nullptr);
    EXPECT_EQ(translator->InputFormats(&count), kProbeInputs);
    EXPECT_EQ(count, 2);
    EXPECT_NE(translator->OutputFormats(&count), nullptr);
    EXPECT_EQ(count, 1);

    // The constructor is told of five rows but given no table; the count reported must follow the
    // table, or a caller would read through a null pointer.
    ProbeTranslator* noTable = new ProbeTranslator(kBits, 0, NULL, 5);
    EXPECT_EQ(noTable->InputFormats(&count), nullptr);
    EXPECT_EQ(count, 0) << "a missing table has no rows whatever count was given";
    noTable->Release();
}

TEST_F(BaseTranslatorTest, ASettingsMessageIsLoadedOnlyWithAnAcceptedTypeAndFourBytes)
{
    struct Case {
        const char* what;
        Bytes stream;
        uint32 outputType;
        bool loaded;
    };
    // The message is taken in after the output type and the first four bytes have passed, and
    // before the stream is answered. That is why the bitmap row counts as loaded although no hook
    // runs for it.
    const Case cases[] = {
        {"accepted", kOtherStream, kBits, true},
        {"foreign output type", kOtherStream, 'JPEG', false},
        {"three bytes", Bytes{'a', 'b', 'c'}, kBits, false},
        {"bitmap stream", bitmap_stream(), 0, true},
    };
    for (const Case& c : cases) {
        Translator translator;
        BMessage settings;
        settings.AddBool("probe/flag", false);
        settings.AddInt32("probe/count", 99);
        BMemoryIO source(c.stream.data(), c.stream.size());
        translator_info info;
        // Whatever the answer, only whether the message was loaded counts here.
        (void)translator->Identify(&source, NULL, &settings, &info, c.outputType);
        // The store starts at 7 and the message carries 99, so the value read tells whether the
        // message was loaded.
        EXPECT_EQ(translator->Settings()->SetGetInt32("probe/count"), c.loaded ? 99 : 7) << c.what;
    }
}

TEST_F(BaseTranslatorTest, ConfigurationViewRequestsCheckTheirArgumentsAndHandOutOneReference)
{
    Translator translator;
    BView* view = NULL;
    BRect extent;
    BMessage settings;
    settings.AddInt32("probe/count", 99);
    // Both pointers are checked first. A bad request must neither reach the view hook nor load the
    // message, as the untouched counter and the value 7 show.
    EXPECT_EQ(translator->MakeConfigurationView(&settings, NULL, &extent), B_BAD_VALUE);
    EXPECT_EQ(translator->MakeConfigurationView(&settings, &view, NULL), B_BAD_VALUE);
    EXPECT_EQ(translator->viewRequests, 0);
    EXPECT_EQ(translator->Settings()->SetGetInt32("probe/count"), 7) << "store untouched";

    // No view: the platform base's answer is handed back, and the message was loaded.
    EXPECT_EQ(translator->MakeConfigurationView(&settings, &view, &extent), B_ERROR);
    EXPECT_EQ(translator->viewRequests, 1);
    EXPECT_EQ(translator->Settings()->SetGetInt32("probe/count"), 99);
}

TEST_F(BaseTranslatorTest, TheSettingsStoreOutlivesTheTranslatorWhileAViewHoldsIt)
{
    ProbeTranslator* translator = new ProbeTranslator();
    translator->keepSettings = true;
    BView* view = NULL;
    BRect extent;
    // The probe's hook keeps the reference and makes no view, so the base answers B_ERROR.
    EXPECT_EQ(translator->MakeConfigurationView(NULL, &view, &extent), B_ERROR);
    // The pointer is copied out now because the translator, and keptSettings with it, is gone
    // after the Release below.
    TranslatorSettings* kept = translator->keptSettings;
    ASSERT_NE(kept, nullptr);
    // Release returns null when it drops the last reference. The translator gives up its own hold
    // on the store here, which leaves the one the hook kept.
    EXPECT_EQ(translator->Release(), nullptr);
    EXPECT_TRUE(kept->SetGetBool("probe/flag")) << "still alive";
    EXPECT_EQ(kept->Release(), nullptr) << "the view's reference was the last";
}

TEST_F(BaseTranslatorTest, GetConfigurationMessageAnswersFromTheStore)
{
    Translator translator;
    BMessage message;
    EXPECT_EQ(translator->GetConfigurationMessage(&message), B_OK);
    // Both variables start at values other than the defaults, true and 7, so a lookup that wrote
    // nothing would fail the checks.
    bool flag = false;
    int32 count = 0;
    EXPECT_EQ(message.FindBool("probe/flag", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(message.FindInt32("probe/count", &count), B_OK);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(translator->GetConfigurationMessage(NULL), B_BAD_VALUE);
}
