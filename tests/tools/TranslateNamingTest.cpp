// Naming the output format of translate: by type code in any case, extension, MIME type
// (those of the tables and those that identification reports) or format name.
#include "CommandSupport.h"

#include <gtest/gtest.h>

using namespace command;

namespace {

class TranslateNaming : public WithInputBitmap {
protected:
    void SetUp() override
    {
        // The icon that every name of the icon format must give.
        ASSERT_NO_FATAL_FAILURE(SetUpInput("'ICO '"));
        ASSERT_GT(icon.size(), 6u);
        ASSERT_EQ(Bytes(icon.begin(), icon.begin() + 4), (Bytes{0, 0, 1, 0}));
    }
};

} // namespace

TEST_F(TranslateNaming, EveryNameOfTheIconFormatGivesTheIcon)
{
    const char* const names[] = {
        "ico", "ICO", "Ico", "'ICO '", "'ico '", "ICO ", // type codes, in any case
        ".ico",                                          // an extension
        "image/x-icon", "IMAGE/X-ICON",                  // the tables' MIME type
        "image/x-ico",                                   // the one identification reports
        "image/vnd.microsoft.icon",                      // the registered one
        "Windows Icon image", "windows icon IMAGE",      // the tables' format name
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string out = dir.File("out");
        ProcessResult result = translate({"--to", name, bits, out});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test::read_file(out), icon);
    }
}

TEST_F(TranslateNaming, EveryNameOfTheBitmapFormatGivesTheBitmap)
{
    const char* const names[] = {
        "bits", "BITS", "Bits", "'bits'", ".bits", // type codes and the extension
        "x-be-bitmap", "image/x-be-bitmap",        // the table's and identification's MIME
        "Be Bitmap image", "be bitmap format",     // the table's and identification's name
    };
    Bytes stream = bitmap_stream(16, 16);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string out = dir.File("out");
        ProcessResult result = translate({"--to", name, dir.File("reference.ico"), out});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        Bytes decoded = test::read_file(out);
        ASSERT_GE(decoded.size(), 32u);
        EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + 4), (Bytes{'b', 'i', 't', 's'}));
        EXPECT_EQ(decoded.size(), stream.size());
    }
}

TEST_F(TranslateNaming, TheExtensionOfOutDecidesInAnyCase)
{
    struct Case {
        const char* out;
        bool icon;
    };
    const Case cases[] = {
        {"a.ico", true},
        {"b.ICO", true},
        {"c.Ico", true},
        {"d.bits", false},
        {"e.BITS", false},
        {"f.tar.bits", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ProcessResult result = translate({bits, dir.File(c.out)});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(test::read_file(dir.File(c.out)), c.icon ? icon : bitmap_stream(16, 16));
    }
}

// A usage error that names the types the loaded translators write.
TEST_F(TranslateNaming, AFormatThatNoTranslatorWritesIsAUsageErrorNamingThoseThatAre)
{
    const std::string out = dir.File("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--to", "png"}, "--to png: no loaded translator writes 'PNG '"},
        {{"--to", "image/png"}, "--to image/png: no loaded translator writes 'PNG '"},
        // A code no table knows is taken as typed.
        {{"--to", "GIF"}, "--to GIF: no loaded translator writes 'GIF '"},
        {{}, "no loaded translator writes 'PNG ' (\"" + out + "\")"}, // from OUT's extension
    };
    // The icon translator alone, which writes icons and bitmap streams.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {TRANSLATE_COMMAND, "--addons", ADDON_DIR "/Quorven.so"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(bits);
        args.push_back(out);
        ProcessResult result = test::run_process(args, "", {"-TRANSLATOR_PATH"});
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(lines_of(result.err),
            (std::vector<std::string>{"translate: " + c.message +
                    "; the types that can be written: bits, ico",
                "Try 'translate --help' for more information."}));
        EXPECT_FALSE(test::file_exists(out));
    }
}

TEST_F(TranslateNaming, NamesThatNameNothingAreUsageErrors)
{
    // What every add-on together writes.
    const std::string kWritten = "bits, cur, ico, png";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--to", "no-such-format"},
            "unknown output type \"no-such-format\"; the types that can be written: " + kWritten},
        {{"--to", "'toolong'"},
            "unknown output type \"'toolong'\"; the types that can be written: " + kWritten},
        {{"--to", ""}, "--to needs a format name"},
        {{},
            "cannot tell the output type from \"" + dir.File("out.gif") +
                "\"; name it with --to, one of: " + kWritten},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {bits, dir.File("out.gif")});
        ProcessResult result = translate(args);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_EQ(lines_of(result.err),
            (std::vector<std::string>{"translate: " + c.message,
                "Try 'translate --help' for more information."}));
        EXPECT_FALSE(test::file_exists(dir.File("out.gif")));
    }
    for (const char* out : {"no-extension", "trailing-dot.", "folder.ico/out"}) {
        ProcessResult result = translate({bits, dir.File(out)});
        EXPECT_EQ(result.exitStatus, 2) << out;
        EXPECT_TRUE(contains(result.err, "name it with --to")) << result.err;
    }
}
