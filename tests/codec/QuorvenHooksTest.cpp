// The translator's identify and translate hooks: how requests reach the icon codec.
#include <gtest/gtest.h>

#include <string.h>

#include <Message.h>
#include <Quorven.h>
#include <TranslationDefs.h>

#include "HandBuiltIcons.h"
#include "IconFixtures.h"

using namespace test;

namespace {

// A Quorven whose hooks a test may call directly.
class HookProbe : public Quorven {
public:
    using Quorven::DerivedIdentify;
    using Quorven::DerivedTranslate;
};

// Owns one translator for a test and drops it the platform's way.
struct Translator {
    // A new translator holds one reference, which the destructor gives back through Release
    // instead of delete. Pass this struct by reference, since a copy would release the same object
    // twice.
    HookProbe* translator = new HookProbe;
    ~Translator() { translator->Release(); }
    HookProbe* operator->() { return translator; }
};

// Up to depth 8 the palette has 2^depth equal entries and each of the 16 x 16 = 256 pixels is
// index 0. Depth 32 gets an opaque colour, so its alpha is not zero.
IconBitmap small_image(uint16 depth)
{
    IconBitmap image;
    image.width = image.height = 16;
    image.depth = depth;
    if (depth <= 8)
        image.palette.assign((size_t)1 << depth, argb(0, 1, 2, 3));
    image.pixels.assign(256, depth == 32 ? argb(255, 1, 2, 3) : 0);
    return image;
}

struct Identified {
    status_t status;
    translator_info info;
};

Identified identify(Translator& translator, const Bytes& stream, uint32 outputType)
{
    BMemoryIO source(stream.data(), stream.size());
    Identified result;
    // The fill must come before Identify: a field the translator leaves alone then still reads
    // 0x55 in every byte, which a test can tell from a written zero.
    memset(&result.info, 0x55, sizeof(result.info));
    result.status = translator->Identify(&source, NULL, NULL, &result.info, outputType);
    return result;
}

struct Translated {
    status_t status;
    Bytes output;
};

// The output is copied whatever the status, so that tests can check that a refusal wrote nothing.
Translated translate(Translator& translator, const Bytes& stream, uint32 outputType)
{
    BMemoryIO source(stream.data(), stream.size());
    BMallocIO target;
    Translated result;
    result.status = translator->Translate(&source, NULL, NULL, outputType, &target);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    result.output.assign(bytes, bytes + target.BufferLength());
    return result;
}

TEST(QuorvenHooks, IconsAreDescribedAlikeForEveryAcceptedOutputType)
{
    Translator translator;
    Bytes icon = icon_file(small_image(4));
    // The casts give the list elements one type, without which the loop's list would not compile.
    for (uint32 outputType : {(uint32)0, (uint32)B_TRANSLATOR_BITMAP, (uint32)ICO_TYPE}) {
        Identified result = identify(translator, icon, outputType);
        // This has to be an ASSERT: after a failure the info may still hold only the 0x55 fill,
        // and the string checks below would find no terminator in it.
        ASSERT_EQ(B_OK, result.status) << outputType;
        EXPECT_EQ((uint32)ICO_TYPE, result.info.type);
        EXPECT_EQ((uint32)B_TRANSLATOR_BITMAP, result.info.group);
        EXPECT_EQ(0.5f, result.info.quality);
        EXPECT_EQ(0.5f, result.info.capability);
        EXPECT_STREQ("Windows Icon 4 bit image", result.info.name);
        EXPECT_STREQ("image/x-ico", result.info.MIME);
        EXPECT_EQ(0x55555555u, result.info.translator); // never written here
    }
}

// The icon with a 4 bit image followed by a 24 bit one tells the last image from the first: its
// name must say 24.
TEST(QuorvenHooks, TheNameCarriesTheLastImagesDepth)
{
    Translator translator;
    struct Case {
        Bytes icon;
        const char* name;
    } const cases[] = {
        {icon_file(small_image(1)), "Windows Icon 1 bit image"},
        {icon_file(small_image(32)), "Windows Icon 32 bit image"},
        {icon_file({small_image(4), small_image(24)}), "Windows Icon 24 bit image"},
        {sixteen_bit_icon(), "Windows Icon 16 bit image"},
        // An icon that lists no images has no depth to report.
        {zero_entries_then_image_icon(), "Windows Icon 0 bit image"},
    };
    for (const Case& c : cases) {
        Identified result = identify(translator, c.icon, B_TRANSLATOR_BITMAP);
        ASSERT_EQ(B_OK, result.status) << c.name;
        EXPECT_STREQ(c.name, result.info.name);
    }
}

TEST(QuorvenHooks, EveryRefusalIsNoTranslator)
{
    Translator translator;
    Bytes icon = icon_file(small_image(8));
    EXPECT_EQ(B_NO_TRANSLATOR, identify(translator, icon, 'PNG ').status);
    EXPECT_EQ(B_NO_TRANSLATOR, identify(translator, png_entry_icon(), ICO_TYPE).status);
    Bytes cursor = icon;
    // Byte 2 is the low byte of the little-endian type word; 1 means icon and 2 means cursor.
    // Nothing else in the file changes.
    cursor[2] = 2;
    EXPECT_EQ(B_NO_TRANSLATOR, identify(translator, cursor, 0).status);
    // Five bytes are one short of the 6-byte file header.
    EXPECT_EQ(B_NO_TRANSLATOR,
        identify(translator, Bytes(icon.begin(), icon.begin() + 5), 0).status);
}

// The expected bytes come from calling the codec directly, so this test checks which conversion a
// request reaches and not whether the conversion is right. For an icon, output type 0 must give
// the same bytes as asking for a bitmap.
TEST(QuorvenHooks, TranslateRoutes)
{
    Translator translator;
    Bytes icon = icon_file(small_image(8));
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, std::vector<uint32>(256, argb(255, 9, 8, 7)));
    Bytes stream = bits_stream(bitmap);

    Translated toBits = translate(translator, icon, B_TRANSLATOR_BITMAP);
    ASSERT_EQ(B_OK, toBits.status);
    EXPECT_EQ(decode_icon(icon).raw, toBits.output);
    EXPECT_EQ(toBits.output, translate(translator, icon, 0).output);

    Translated toIcon = translate(translator, stream, ICO_TYPE);
    ASSERT_EQ(B_OK, toIcon.status);
    EXPECT_EQ(encode_bitmap(bitmap).icon, toIcon.output);

    // The status depends on the output type too: the same unusable icon gives B_BAD_VALUE when
    // bits are asked for and B_NO_TRANSLATOR when an icon is.
    struct Refusal {
        const char* name;
        Bytes stream;
        uint32 outputType;
        status_t status;
    } const refusals[] = {
        {"icon to icon", icon, ICO_TYPE, B_NO_TRANSLATOR},
        {"icon to png", icon, 'PNG ', B_NO_TRANSLATOR},
        {"bitmap to png", stream, 'PNG ', B_NO_TRANSLATOR},
        {"not an icon, to bits", png_entry_icon(), B_TRANSLATOR_BITMAP, B_BAD_VALUE},
        {"not an icon, to icon", png_entry_icon(), ICO_TYPE, B_NO_TRANSLATOR},
    };
    for (const Refusal& r : refusals) {
        Translated result = translate(translator, r.stream, r.outputType);
        EXPECT_EQ(r.status, result.status) << r.name;
        EXPECT_TRUE(result.output.empty()) << r.name;
    }
}

// The stream itself is well formed and only the 64 x 64 size is unsuitable, so the status expected
// is the encoder's B_BAD_VALUE and not the B_NO_TRANSLATOR of a refused route.
TEST(QuorvenHooks, TheEncodersStatusComesBackUnchanged)
{
    Translator translator;
    SourceBitmap bitmap = bitmap32(64, 64, B_RGBA32, std::vector<uint32>(64 * 64, 0));
    Translated result = translate(translator, bits_stream(bitmap), ICO_TYPE);
    EXPECT_EQ(B_BAD_VALUE, result.status);
    EXPECT_TRUE(result.output.empty());
}

// A failure's words go into the caller's message beside the status, which, with the bytes
// written, stays the codec's own; a success leaves no words.
TEST(QuorvenHooks, AFailuresWordsGoIntoTheCallersMessage)
{
    // At 16 x 16 a mask row is 2 bytes padded to 4, so the mask takes 16 * 4 = 64 bytes at the end
    // of the file. Cutting off 2 leaves the 62 of 64 that the expected words name.
    Bytes icon = icon_file(small_image(4));
    const struct {
        const char* name;
        Bytes stream;
        uint32 outputType;
        status_t status;
        const char* words;
    } cases[] = {
        {"a bitmap of 64 pixels a side",
            bits_stream(bitmap32(64, 64, B_RGBA32, std::vector<uint32>(64 * 64, 0))), ICO_TYPE,
            B_BAD_VALUE, "icons are 16, 32 or 48 pixels a side, this bitmap is 64 x 64"},
        {"an icon cut inside its mask", Bytes(icon.begin(), icon.end() - 2), B_TRANSLATOR_BITMAP,
            B_BAD_DATA, "the icon ends inside its first image's mask rows, after 62 bytes of 64"},
        {"a whole icon", icon, B_TRANSLATOR_BITMAP, B_OK, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Translator translator;
        // The same request without a message gives the bytes to compare with, so a message that
        // changed the output would show.
        Translated plain = translate(translator, c.stream, c.outputType);
        BMemoryIO source(c.stream.data(), c.stream.size());
        BMallocIO target;
        BMessage message;
        EXPECT_EQ(c.status, translator->Translate(&source, NULL, &message, c.outputType, &target));
        EXPECT_EQ(plain.output, bytes_of(target));
        const char* words = NULL;
        status_t found = message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &words);
        // On success the field must be missing, and the loop moves on before the checks that need
        // a string.
        if (c.words == NULL) {
            EXPECT_NE(B_OK, found);
            continue;
        }
        ASSERT_EQ(B_OK, found);
        EXPECT_STREQ(c.words, words);
    }
}

// Here the test passes the source kind itself, which reaches combinations of kind and output type
// without the base class classifying the stream first.
TEST(QuorvenHooks, HooksCalledDirectly)
{
    Translator translator;
    Bytes icon = icon_file(small_image(4));
    BMemoryIO source(icon.data(), icon.size());
    BMallocIO target;
    EXPECT_EQ(B_NO_TRANSLATOR,
        translator->DerivedTranslate(&source, NULL, NULL, B_TRANSLATOR_BITMAP, &target,
            BaseTranslator::kSourceNotExamined));
    EXPECT_EQ(B_NO_TRANSLATOR,
        translator->DerivedTranslate(&source, NULL, NULL, B_TRANSLATOR_BITMAP, &target,
            BaseTranslator::kSourceBitmapStream));
    EXPECT_EQ(0, source.Position()); // refusals read nothing
    // This uses the same source without a seek, so it depends on the two refusals above having
    // left the position at 0.
    EXPECT_EQ(B_OK,
        translator->DerivedTranslate(&source, NULL, NULL, 0, &target,
            BaseTranslator::kSourceOther));
    // The 32-byte header is followed by 16 * 16 pixels of 4 bytes, 1024 in all.
    EXPECT_EQ(32u + 1024, target.BufferLength());

    // A bitmap stream whose header breaks the data-size rule: the header reader's status.
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, std::vector<uint32>(256, 0));
    Bytes stream = bits_stream(bitmap);
    // Byte 31 is the low byte of the big-endian data size. Flipping its lowest bit turns 1024 into
    // 1025, which no longer equals 64 bytes a row times 16 rows.
    stream[31] ^= 1;
    BMemoryIO bad(stream.data(), stream.size());
    BMallocIO out;
    EXPECT_EQ(B_NO_TRANSLATOR,
        translator->DerivedTranslate(&bad, NULL, NULL, ICO_TYPE, &out,
            BaseTranslator::kSourceBitmapStream));

    translator_info info;
    // The first source has been read by the successful translation, so identifying starts on a new
    // stream at position 0.
    BMemoryIO again(icon.data(), icon.size());
    EXPECT_EQ(B_OK, translator->DerivedIdentify(&again, NULL, NULL, &info, 0));
    EXPECT_STREQ("Windows Icon 4 bit image", info.name);
}

} // namespace
