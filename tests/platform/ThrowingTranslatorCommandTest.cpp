// translate with a translator that throws, over several files into a folder: the file that
// met the throw fails with its error line and the roster's warning, and every other file
// still converts; also when the throw comes from the writer of a request for sizes, which
// the roster chooses and calls inside its guard as it does every other translator.
#include "AddOnTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using addon_test::expect_warning;
using test::lines_of;

// The misbehaving add-on's modes (tests/platform/MisbehavingAddOn.cpp).
const char kIdentifyThrows[] = "10";
const char kTranslateThrows[] = "11";
const char kThrowsAtSizes[] = "15";

// "translate: FILE: what went wrong (STATUS_NAME)".
bool is_error_line(const std::string& line)
{
    static const std::regex form("translate: [^:]+: .+ \\(B_[A-Z_]+\\)");
    return std::regex_match(line, form);
}

class ThrowingTranslatorCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::write_file(dir.File("a.ico"), test::read_file(SAMPLES_DIR "/face-16.ico"));
        test::write_file(dir.File("b.misb"), {'m', 'i', 's', 'b', 1, 2, 3});
        test::write_file(dir.File("c.bits"), test::read_file(SAMPLES_DIR "/gradient-16.bits"));
        test::write_file(dir.File("d.ico"), test::read_file(SAMPLES_DIR "/glow-32.ico"));
        mkdir(dir.File("out").c_str(), 0700);
    }

    // translate with options -o out over the inputs named (by default --to bits over all
    // four), on three workers, the misbehaving add-on in the mode given loaded before the
    // build's add-ons.
    test::ProcessResult Run(const char* mode,
        const std::vector<std::string>& options = {"--to", "bits"},
        const std::vector<std::string>& inputs = {"a.ico", "b.misb", "c.bits", "d.ico"})
    {
        std::vector<std::string> argv = {TRANSLATE_COMMAND, "--addons", MISBEHAVING_ADDON,
            "--addons", ADDON_DIR, "-j", "3"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-o", dir.File("out")});
        for (const std::string& name : inputs)
            argv.push_back(dir.File(name));
        return test::run_process(argv, "",
            {"-TRANSLATOR_PATH", "XDG_CONFIG_HOME=" + dir.File("settings"),
                std::string("MISBEHAVING_MODE=") + mode});
    }

    test::TempDir dir;
};

} // namespace

TEST_F(ThrowingTranslatorCommand, TheFileWhoseTranslatorThrowsFailsAndTheOthersConvert)
{
    test::ProcessResult result = Run(kTranslateThrows);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(test::folder_entries(dir.File("out")),
        (std::vector<std::string>{"a.bits", "c.bits", "d.bits"}))
        << result.err;
    EXPECT_EQ(test::read_file(dir.File("out/c.bits")), test::read_file(dir.File("c.bits")));
    std::vector<std::string> lines = lines_of(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    // The roster's warning comes first, then the file's own line.
    expect_warning(lines[0], "translate", MISBEHAVING_ADDON,
        "translator \"first\" threw out of paper in Translate", "B_ERROR");
    expect_warning(lines[1], "translate", dir.File("b.misb"), "cannot translate to 'bits'",
        "B_ERROR");
}

TEST_F(ThrowingTranslatorCommand, ATranslatorThatThrowsWhileItLooksLeavesEveryFileToTheOthers)
{
    test::ProcessResult result = Run(kIdentifyThrows);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(test::folder_entries(dir.File("out")),
        (std::vector<std::string>{"a.bits", "c.bits", "d.bits"}))
        << result.err;
    std::vector<std::string> lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 5u) << result.err;
    int warnings = 0;
    for (const std::string& line : lines) {
        EXPECT_TRUE(is_error_line(line)) << line;
        if (line.find(MISBEHAVING_ADDON) == std::string::npos) {
            // The one file that no other translator recognises.
            expect_warning(line, "translate", dir.File("b.misb"),
                "no loaded translator recognises this file", "B_NO_TRANSLATOR");
            continue;
        }
        warnings++;
        expect_warning(line, "translate", MISBEHAVING_ADDON,
            "translator \"first\" threw cannot look today in Identify", "B_ERROR");
    }
    EXPECT_GE(warnings, 4) << "at least one for each file";
}

TEST_F(ThrowingTranslatorCommand, AWriterOfSizesThatThrowsFailsItsFileAndTheOthersConvert)
{
    // The 16-pixel icon and bitmap are refused by the misbehaving writer and go on to the icon
    // set translator; the 32-pixel icon meets the throw.
    test::ProcessResult result =
        Run(kThrowsAtSizes, {"--sizes", "16,32"}, {"a.ico", "c.bits", "d.ico"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(test::folder_entries(dir.File("out")), (std::vector<std::string>{"a.ico", "c.ico"}))
        << result.err;
    for (const char* icon : {"out/a.ico", "out/c.ico"}) {
        test::Bytes bytes = test::read_file(dir.File(icon));
        ASSERT_GE(bytes.size(), 6u) << icon;
        EXPECT_EQ(test::Bytes(bytes.begin(), bytes.begin() + 4), (test::Bytes{0, 0, 1, 0}))
            << icon << " is an icon";
    }
    std::vector<std::string> lines = lines_of(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    expect_warning(lines[0], "translate", MISBEHAVING_ADDON,
        "translator \"first\" threw no icons of that size today in Translate", "B_ERROR");
    expect_warning(lines[1], "translate", dir.File("d.ico"), "cannot translate to 'ICO '",
        "B_ERROR");
}
