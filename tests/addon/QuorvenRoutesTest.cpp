// The translate hook with streams missing, on every route; and what the add-on file shows
// a host that loads it: its entry point and its two format tables under their own names,
// and nothing else.
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "Quorven.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// A Quorven whose translate hook a test may call directly.
class RouteProbe : public Quorven {
public:
    using Quorven::DerivedTranslate;
};

struct Probe {
    RouteProbe* translator = new RouteProbe;
    ~Probe() { translator->Release(); }
    RouteProbe* operator->() { return translator; }
};

const int32 kNotExamined = BaseTranslator::kSourceNotExamined;
const int32 kOther = BaseTranslator::kSourceOther;
const int32 kBitmap = BaseTranslator::kSourceBitmapStream;

// One route through the translate hook: the output type asked for and what the source was
// found to be.
struct Route {
    const char* what;
    uint32 outputType;
    int32 sourceKind;
};

class QuorvenRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    // No settings file is ever there; the translator keeps its defaults.
    std::string dir = "/nonexistent/quorven-routes";
};

} // namespace

TEST_F(QuorvenRoutesTest, ARouteThatRefusesSaysNoTranslatorWhateverStreamsItWasGiven)
{
    // The routes on which the translator converts nothing, whichever stream is missing.
    const Route cases[] = {
        {"an icon to the icon type", ICO_TYPE, kOther},
        {"a bitmap stream to the bitmap type", B_TRANSLATOR_BITMAP, kBitmap},
        {"a bitmap stream to 0, which counts as the bitmap type", 0, kBitmap},
        {"a source never examined, to bits", B_TRANSLATOR_BITMAP, kNotExamined},
        {"a source never examined, to the icon type", ICO_TYPE, kNotExamined},
        {"a foreign type", 'JPEG', kOther},
        {"a foreign type from a bitmap stream", 'PNG ', kBitmap},
    };
    Probe probe;
    char bytes[4] = {};
    BMemoryIO stream(bytes, sizeof(bytes));
    struct Streams {
        BPositionIO* source;
        BPositionIO* destination;
    } const streams[] = {{NULL, &stream}, {&stream, NULL}, {NULL, NULL}, {&stream, &stream}};
    for (const Route& c : cases) {
        for (const Streams& s : streams) {
            SCOPED_TRACE(std::string(c.what) + (s.source == NULL ? ", no source" : "") +
                (s.destination == NULL ? ", no destination" : ""));
            EXPECT_EQ(probe->DerivedTranslate(s.source, NULL, NULL, c.outputType, s.destination,
                          c.sourceKind),
                B_NO_TRANSLATOR);
        }
    }
    EXPECT_EQ(stream.Position(), 0) << "a refusal reads and writes nothing";
}

TEST_F(QuorvenRoutesTest, ARouteThatConvertsSaysBadValueForAMissingStream)
{
    const Route cases[] = {
        {"an icon to bits", B_TRANSLATOR_BITMAP, kOther},
        {"an icon to 0", 0, kOther},
        {"a bitmap stream to the icon type", ICO_TYPE, kBitmap},
    };
    Probe probe;
    char bytes[4] = {};
    BMemoryIO stream(bytes, sizeof(bytes));
    for (const Route& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(probe->DerivedTranslate(NULL, NULL, NULL, c.outputType, &stream, c.sourceKind),
            B_BAD_VALUE);
        EXPECT_EQ(probe->DerivedTranslate(&stream, NULL, NULL, c.outputType, NULL, c.sourceKind),
            B_BAD_VALUE);
        EXPECT_EQ(stream.Position(), 0);
    }
}

namespace {

// The add-on file as the roster opens it, apart from the copy linked into this program.
struct AddOnFile {
    void* handle = dlopen(QUORVEN_ADDON, RTLD_NOW | RTLD_LOCAL);
    ~AddOnFile()
    {
        if (handle != NULL)
            dlclose(handle);
    }
    void* Find(const char* name) const { return handle != NULL ? dlsym(handle, name) : NULL; }
};

} // namespace

TEST_F(QuorvenRoutesTest, TheAddOnExportsItsEntryPointAndBothFormatTablesByName)
{
    AddOnFile addOn;
    ASSERT_NE(addOn.handle, nullptr) << dlerror();
    EXPECT_NE(addOn.Find("make_nth_translator"), nullptr);
    const char* const tables[] = {"sInputFormats", "sOutputFormats"};
    const float qualities[2][2] = {{0.5f, 1.0f}, {0.8f, 1.0f}};
    for (int t = 0; t < 2; t++) {
        SCOPED_TRACE(tables[t]);
        auto rows = static_cast<const translation_format*>(addOn.Find(tables[t]));
        ASSERT_NE(rows, nullptr) << dlerror();
        EXPECT_EQ(rows[0].type, (uint32)ICO_TYPE);
        EXPECT_EQ(rows[1].type, (uint32)B_TRANSLATOR_BITMAP);
        EXPECT_EQ(rows[0].quality, qualities[t][0]);
        EXPECT_EQ(rows[1].quality, qualities[t][1]);
        EXPECT_STREQ(rows[0].MIME, "image/x-icon");
        EXPECT_STREQ(rows[1].name, "Be Bitmap image");

        // The translator that the file makes hands out these very tables.
        auto make = reinterpret_cast<make_nth_translator_func>(addOn.Find("make_nth_translator"));
        ASSERT_NE(make, nullptr);
        BTranslator* translator = make(0, 0, 0);
        ASSERT_NE(translator, nullptr);
        int32 count = 0;
        const translation_format* handedOut =
            t == 0 ? translator->InputFormats(&count) : translator->OutputFormats(&count);
        EXPECT_EQ(handedOut, rows);
        EXPECT_EQ(count, 2);
        translator->Release();
    }
}

TEST_F(QuorvenRoutesTest, TheAddOnExportsNothingElse)
{
    AddOnFile addOn;
    ASSERT_NE(addOn.handle, nullptr) << dlerror();
    // The settings table, the class and the codec stay inside the file.
    for (const char* name : {"sDefaultSettings", "_ZN7QuorvenC1Ev", "_ZN7QuorvenC2Ev",
             "_ZN3ICO8identifyER11BPositionIORi", "_ZN3ICO22kMagicTransparentColorE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(addOn.Find(name), nullptr);
    }
}
