// The PNG translator add-on: its identity and tables, its settings file, the routes of its
// hooks, and its configuration panel (built without any display).
#include <DataIO.h>
#include <File.h>
#include <Font.h>
#include <Message.h>
#include <StringView.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>
#include <View.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "MadeTranslator.h"
#include "PNGConfigView.h"
#include "PNGTranslator.h"
#include "PngFixtures.h"
#include "SettingsEnvironment.h"

using namespace test;

namespace {

class PngTranslatorTest : public SettingsTest {};

// A PNG translator whose translate hook a test may call directly.
class RouteProbe : public PNGTranslator {
public:
    using PNGTranslator::DerivedTranslate;
};

// One row of two 8-bit RGBA pixels, so 2 * 4 = 8 bytes. All eight values differ, so a swapped
// channel or pixel shows up in the colours read back.
Bytes small_png()
{
    PngLayout layout;
    layout.width = 2;
    layout.height = 1;
    layout.colorType = 6;
    layout.rows = {{1, 2, 3, 4, 5, 6, 7, 8}};
    return png_file(layout);
}

// The same two pixels as small_png, as a bitmap stream. argb takes alpha first, so the PNG's bytes
// 1, 2, 3, 4 become argb(4, 1, 2, 3), which lies in the data as 3, 2, 1, 4. The row is 8 bytes,
// without padding. The route test relies on the two helpers agreeing.
Bytes small_bits()
{
    return bits_stream(2, 1, 8, B_RGBA32, rgba32_data({argb(4, 1, 2, 3), argb(8, 5, 6, 7)}));
}

// Compares one row of a format table field by field. The group is not a parameter because PNG and
// bitmap rows alike belong to the bitmap group.
void expect_row(const translation_format& row, uint32 type, float quality, float capability,
    const char* mime, const char* name)
{
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.group, (uint32)B_TRANSLATOR_BITMAP);
    EXPECT_FLOAT_EQ(row.quality, quality);
    EXPECT_FLOAT_EQ(row.capability, capability);
    EXPECT_STREQ(row.MIME, mime);
    EXPECT_STREQ(row.name, name);
}

} // namespace

TEST_F(PngTranslatorTest, IdentityAndTables)
{
    for (int32 n : {1, 2, -1})
        EXPECT_EQ(make_nth_translator(n, 0, 0), nullptr) << n;
    Made made;
    ASSERT_NE(made.translator, nullptr);
    EXPECT_STREQ(made->TranslatorName(), "PNG Images");
    // The version word packs major, minor and revision as major << 8 | minor << 4 | revision, so
    // 0.1.0 gives 1 << 4 = 16. It has to move together with the version in the info text below.
    EXPECT_EQ(made->TranslatorVersion(), 16);
    EXPECT_EQ(std::string(made->TranslatorInfo()),
        std::string("PNG image translator v0.1.0 ") + __DATE__);
    int32 count = 0;
    const translation_format* inputs = made->InputFormats(&count);
    ASSERT_EQ(count, 2);
    expect_row(inputs[0], PNG_TYPE, 0.8f, 0.8f, "image/png", "PNG image");
    expect_row(inputs[1], B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image");
    const translation_format* outputs = made->OutputFormats(&count);
    ASSERT_EQ(count, 2);
    expect_row(outputs[0], PNG_TYPE, 0.8f, 0.8f, "image/png", "PNG image");
    expect_row(outputs[1], B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image");
}

TEST_F(PngTranslatorTest, IdentifiesPngsAndBitmapStreams)
{
    Made made;
    Bytes png = small_png();
    // Type 0 leaves the output open. PNG_TYPE is accepted here too, although Translate turns PNG
    // to PNG down: identifying a source does not promise a conversion.
    for (uint32 outType : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)PNG_TYPE}) {
        SCOPED_TRACE(outType);
        BMemoryIO source(png.data(), png.size());
        translator_info info;
        // Zeroed so that the check of info.translator at the end of the loop means something;
        // otherwise it would read whatever the stack held.
        memset(&info, 0, sizeof(info));
        ASSERT_EQ(made->Identify(&source, NULL, NULL, &info, outType), B_OK);
        EXPECT_EQ(info.type, (uint32)PNG_TYPE);
        EXPECT_EQ(info.group, (uint32)B_TRANSLATOR_BITMAP);
        EXPECT_FLOAT_EQ(info.quality, 0.8f);
        EXPECT_FLOAT_EQ(info.capability, 0.8f);
        EXPECT_STREQ(info.name, "PNG image, 2 \u00d7 1, RGBA, 8 bit");
        EXPECT_STREQ(info.MIME, "image/png");
        EXPECT_EQ(info.translator, 0u) << "the roster's field is not written";
    }
    // The source is the same valid PNG, so the refusal can only come from the output type, which
    // the translator does not offer.
    BMemoryIO forIcon(png.data(), png.size());
    translator_info info;
    EXPECT_EQ(made->Identify(&forIcon, NULL, NULL, &info, 'ICO '), B_NO_TRANSLATOR);

    Bytes bits = small_bits();
    BMemoryIO bitsSource(bits.data(), bits.size());
    ASSERT_EQ(made->Identify(&bitsSource, NULL, NULL, &info, PNG_TYPE), B_OK);
    EXPECT_STREQ(info.name, "Be Bitmap image");
    EXPECT_STREQ(info.MIME, "image/x-be-bitmap");
    EXPECT_FLOAT_EQ(info.quality, 0.6f);

    // Output type 0 rules nothing out, so here it is the content that gets the source refused.
    const char text[] = "plain text, not an image";
    BMemoryIO other(text, sizeof(text));
    EXPECT_EQ(made->Identify(&other, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
}

TEST_F(PngTranslatorTest, TranslateRoutes)
{
    Bytes png = small_png(), bits = small_bits();
    Bytes text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // The closing IEND chunk takes 12 bytes (length, type and CRC, no data). The other 8 come off
    // the IDAT chunk: its 4-byte CRC and the last 4 bytes of its data. The signature and IHDR stay
    // whole, so the source still counts as a PNG and fails as bad data, not as an unknown format.
    Bytes pngCutShort(png.begin(), png.end() - 20);
    struct Route {
        const char* name;
        Bytes source;
        uint32 outType;
        status_t status;
        const char* words; // the failure text the caller's message gets
    };
    // Refusing a route and failing on it are kept apart: B_NO_TRANSLATOR comes without words,
    // while a PNG that is recognised but damaged gives B_BAD_DATA and a text for the user.
    const Route routes[] = {
        {"PNG to bitmap", png, B_TRANSLATOR_BITMAP, B_OK, ""},
        {"PNG to bitmap, as type 0", png, 0, B_OK, ""},
        {"PNG to PNG", png, PNG_TYPE, B_NO_TRANSLATOR, ""},
        {"PNG to icon", png, 'ICO ', B_NO_TRANSLATOR, ""},
        {"a PNG cut short", pngCutShort, B_TRANSLATOR_BITMAP, B_BAD_DATA,
            "PNG data is cut short: it ends inside its IDAT chunk"},
        {"bitmap to PNG", bits, PNG_TYPE, B_OK, ""},
        {"bitmap passed through", bits, B_TRANSLATOR_BITMAP, B_OK, ""},
        {"bitmap to icon", bits, 'ICO ', B_NO_TRANSLATOR, ""},
        {"not an image to bitmap", text, B_TRANSLATOR_BITMAP, B_NO_TRANSLATOR, ""},
        {"not an image to PNG", text, PNG_TYPE, B_NO_TRANSLATOR, ""},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        Made made;
        BMemoryIO source(route.source.data(), route.source.size());
        BMallocIO out;
        BMessage message;
        EXPECT_EQ(made->Translate(&source, NULL, &message, route.outType, &out), route.status);
        // Most routes expect no failure text, so a lookup that finds none is no error here; the
        // comparison with the row's words decides.
        const char* words = "";
        (void)message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &words);
        EXPECT_STREQ(words, route.words);
        // A failed route must leave the output empty, even for the cut PNG, whose header could be
        // read before the damage was met.
        if (route.status != B_OK) {
            EXPECT_EQ(out.BufferLength(), 0u);
            continue;
        }
        Bytes written(static_cast<const uint8*>(out.Buffer()),
            static_cast<const uint8*>(out.Buffer()) + out.BufferLength());
        // Sources are told apart by their bytes. The cut PNG never gets this far, since its route
        // fails above.
        if (route.source == png) {
            // Decoded PNGs are compared by colour. A written PNG is only checked for its width,
            // because its compressed bytes are the encoder's choice, while a bitmap passed through
            // must come out byte for byte.
            EXPECT_EQ(read_bits(written).colors,
                (std::vector<uint32>{argb(4, 1, 2, 3), argb(8, 5, 6, 7)}));
        } else if (route.outType == PNG_TYPE) {
            EXPECT_EQ(read_png_header(written).width, 2u);
        } else {
            EXPECT_EQ(written, bits);
        }
    }
}

TEST_F(PngTranslatorTest, MissingStreamsAreABadArgumentOnlyWhereItConverts)
{
    const int32 kOther = BaseTranslator::kSourceOther;
    const int32 kBitmap = BaseTranslator::kSourceBitmapStream;
    const int32 kNotExamined = BaseTranslator::kSourceNotExamined;
    // The route is decided before the streams are looked at: a pairing that the hook does not
    // convert answers B_NO_TRANSLATOR even with a stream missing, and B_BAD_VALUE is kept for
    // pairings it would convert. A bitmap stream to bits belongs to the first kind here, although
    // Translate as a whole passes it through.
    struct Case {
        const char* what;
        uint32 outputType;
        int32 sourceKind;
        status_t withoutStreams;
    } const cases[] = {
        {"a PNG to bits", B_TRANSLATOR_BITMAP, kOther, B_BAD_VALUE},
        {"a PNG to 0, which counts as bits", 0, kOther, B_BAD_VALUE},
        {"a bitmap stream to PNG", PNG_TYPE, kBitmap, B_BAD_VALUE},
        {"a PNG to PNG", PNG_TYPE, kOther, B_NO_TRANSLATOR},
        {"a bitmap stream to bits", B_TRANSLATOR_BITMAP, kBitmap, B_NO_TRANSLATOR},
        {"a source never examined", PNG_TYPE, kNotExamined, B_NO_TRANSLATOR},
        {"a foreign type", 'ICO ', kOther, B_NO_TRANSLATOR},
    };
    // Translators are reference counted, so the probe lives on the heap and is given up with
    // Release, not delete.
    RouteProbe* probe = new RouteProbe;
    BMallocIO stream;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs twice, first without a source and then without an output, and both must
        // give the same status.
        EXPECT_EQ(probe->DerivedTranslate(NULL, NULL, NULL, c.outputType, &stream, c.sourceKind),
            c.withoutStreams);
        EXPECT_EQ(probe->DerivedTranslate(&stream, NULL, NULL, c.outputType, NULL, c.sourceKind),
            c.withoutStreams);
    }
    // One stream served every call, as output or as source, so its being empty shows that none of
    // them wrote to it.
    EXPECT_EQ(stream.BufferLength(), 0u);
    probe->Release();
}

TEST_F(PngTranslatorTest, SettingsComeFromItsOwnFile)
{
    BMessage stored;
    stored.AddBool(B_TRANSLATOR_EXT_HEADER_ONLY, true);
    stored.AddBool(B_TRANSLATOR_EXT_DATA_ONLY, false);
    {
        // The inner block closes the file before the translator is made, so the settings are
        // complete on disk whenever it reads them.
        BFile file(dir.File("PNGTranslator_Settings").c_str(),
            B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        ASSERT_EQ(stored.Flatten(&file), B_OK);
    }
    Made made;
    BMessage config;
    ASSERT_EQ(made->GetConfigurationMessage(&config), B_OK);
    // Both start as the opposite of the stored values, so a lookup that wrote nothing would fail
    // the checks below.
    bool headerOnly = false, dataOnly = true;
    EXPECT_EQ(config.FindBool(B_TRANSLATOR_EXT_HEADER_ONLY, &headerOnly), B_OK);
    EXPECT_EQ(config.FindBool(B_TRANSLATOR_EXT_DATA_ONLY, &dataOnly), B_OK);
    EXPECT_TRUE(headerOnly);
    EXPECT_FALSE(dataOnly);
}

TEST_F(PngTranslatorTest, ConfigurationPanel)
{
    Made made;
    BView* view = NULL;
    // Starts with values the panel does not have, so the four checks prove that the hook sets the
    // whole rectangle.
    BRect extent(1, 2, 3, 4);
    ASSERT_EQ(made->MakeConfigurationView(NULL, &view, &extent), B_OK);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(extent.left, 0);
    EXPECT_EQ(extent.top, 0);
    EXPECT_EQ(extent.right, 225);
    EXPECT_EQ(extent.bottom, 175);
    EXPECT_STREQ(view->Name(), "PNG Settings");

    // Names and texts run in child order and are matched by index. The NULL text marks the version
    // line, which holds the build date and is checked after the loop.
    const char* const names[] = {"title", "version", "copyright", "reads", "writes", "limits",
        "limits2"};
    const char* const texts[] = {"PNG Images", NULL, PNG_TRANSLATOR_NOTICE,
        "Reads every kind of PNG.", "Writes the smallest lossless PNG.",
        "Up to 16384 pixels a side", "and 256 MiB of pixels."};
    // Stops the test on a wrong count, since the loop and the two arrays rely on exactly seven
    // children.
    ASSERT_EQ(view->CountChildren(), 7);
    // Below any top inside the panel, so the first line may sit at 0 and still pass the strict
    // comparison.
    float lastTop = -1;
    for (int32 i = 0; i < 7; i++) {
        SCOPED_TRACE(names[i]);
        BStringView* child = dynamic_cast<BStringView*>(view->ChildAt(i));
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->Name(), names[i]);
        if (texts[i] != NULL) {
            EXPECT_STREQ(child->Text(), texts[i]);
        }
        EXPECT_EQ(child->Frame().left, 10);
        EXPECT_GT(child->Frame().top, lastTop) << "one line below the other";
        EXPECT_LE(child->Frame().bottom, 175) << "inside the panel";
        lastTop = child->Frame().top;
    }
    EXPECT_EQ(std::string(static_cast<BStringView*>(view->ChildAt(1))->Text()),
        std::string("Version 0.1.0, ") + __DATE__);
    // The view was never attached to a window, so the test still owns it; deleting it deletes its
    // child views too.
    delete view;
}
