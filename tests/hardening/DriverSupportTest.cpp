// What the fuzz drivers share, checked on its own: a wrong header or a fault flag that is
// never raised would only make the fuzz targets check less, which no replay shows.
#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ByteWords.h"
#include "DriverSupport.h"
#include "FaultPlan.h"
#include "TestSupport.h"

using test::read_floatbe;
using test::read_u32be;

// Checks the fuzz helpers that build bitmap headers and streams from a selector byte, run a
// translation under a fault plan and give a process a settings folder. The header tests compare
// fields with fixed tables, and the stream test then takes the header builder as its reference.
// The translation and settings tests work through environment variables, which the whole process
// shares, so a value left behind would reach the tests that run later.
TEST(DriverSupport, BitmapHeadersFollowTheSelector)
{
    struct Case {
        uint32 width, height;
        uint8_t selector;
        // Rows carry no padding beyond whole bytes: 5 pixels of B_RGB16 take 10 bytes, and 9
        // pixels of B_GRAY1 round up to 2.
        uint32 space, rowBytes;
    } const cases[] = {
        {16, 16, 0, B_RGBA32, 64}, {16, 32, 1, B_RGB32, 64}, {5, 3, 2, B_RGB16, 10},
        {5, 3, 3, B_CMAP8, 5}, {7, 1, 4, B_GRAY8, 7}, {9, 2, 5, B_GRAY1, 2}, {3, 4, 6, B_RGB24, 9},
        {48, 16, 7 + 5, B_GRAY1, 6}, // only the selector modulo 7 names the space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector));
        fuzz::Bytes header = fuzz::bitmap_header(c.width, c.height, c.selector);
        // A wrong size has to end the test here, because the reads below go up to byte 31.
        ASSERT_EQ(header.size(), 32u);
        EXPECT_EQ(read_u32be(header, 0), (uint32)B_TRANSLATOR_BITMAP);
        EXPECT_EQ(read_floatbe(header, 4), 0.0f);
        EXPECT_EQ(read_floatbe(header, 8), 0.0f);
        // The edges are inclusive, so a width of 16 is stored as a right edge of 15.
        EXPECT_EQ(read_floatbe(header, 12), (float)c.width - 1);
        EXPECT_EQ(read_floatbe(header, 16), (float)c.height - 1);
        EXPECT_EQ(read_u32be(header, 20), c.rowBytes);
        EXPECT_EQ(read_u32be(header, 24), c.space);
        EXPECT_EQ(read_u32be(header, 28), c.rowBytes * c.height);
    }
}

TEST(DriverSupport, APlannedTranslationTellsWhichSideFaulted)
{
    test::TempDir settings;
    // Set before the translator is made, so that settings sought through this variable are looked
    // for in the test's own folder.
    setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    BTranslator* translator = make_nth_translator(0, 0, 0);
    ASSERT_NE(translator, nullptr);
    // Inclusive edges 0 to 1 give a 2 x 2 image: 8 bytes a row and 16 bytes of pixels, which the
    // next line appends.
    test::Bytes bits = test::bits_header(0, 0, 1, 1, 8, B_RGBA32, 16);
    bits.resize(bits.size() + 16, 0x7F);
    struct Case {
        const char* name;
        fuzz::FaultPlan::Kind kind;
        bool ok, readFault, writeFault;
    } const cases[] = {
        {"no fault", fuzz::FaultPlan::kNone, true, false, false},
        {"the first read fails", fuzz::FaultPlan::kFailRead, false, true, false},
        {"the first write fails", fuzz::FaultPlan::kFailWrite, false, false, true},
        // A read or a write that moves less than it was asked to fails the copy.
        {"reads of a byte each", fuzz::FaultPlan::kLimitReads, false, true, false},
        {"writes of a byte each", fuzz::FaultPlan::kLimitWrites, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuzz::FaultPlan plan;
        plan.kind = c.kind;
        fuzz::Outcome outcome = fuzz::translate_planned(translator, bits.data(), bits.size(),
            B_TRANSLATOR_BITMAP, NULL, plan);
        // Only success or failure is compared; the exact status is printed when they differ.
        EXPECT_EQ(outcome.status == B_OK, c.ok) << outcome.status;
        EXPECT_EQ(outcome.readFault, c.readFault);
        EXPECT_EQ(outcome.writeFault, c.writeFault);
        if (c.ok) {
            EXPECT_EQ(outcome.output, bits) << "a bitmap stream to 'bits' is copied";
        }
    }
    translator->Release();
    unsetenv("XDG_CONFIG_HOME");
}

namespace {

// Points TMPDIR at folder for the scope of a test and puts the old value back.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder)
    {
        const char* old = getenv("TMPDIR");
        // Tells a variable that was unset from one that was set but empty, so the destructor can
        // bring back either state.
        hadOld = old != NULL;
        // The text is copied before setenv, which may invalidate the pointer getenv returned.
        if (hadOld)
            oldValue = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting()
    {
        if (hadOld)
            setenv("TMPDIR", oldValue.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool hadOld = false;
    std::string oldValue;
};

} // namespace

TEST(DriverSupport, EachDriverGetsASettingsFolderOfItsOwn)
{
    test::TempDir parent;
    // Declared after parent and so destroyed before it: TMPDIR is back to its old value before the
    // folder object goes.
    TemporaryFolderSetting setting(parent.Path());
    std::string first = fuzz::use_own_settings_folder("driver-support-test");
    std::string second = fuzz::use_own_settings_folder("driver-support-test");
    EXPECT_NE(first, second);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(first.rfind(parent.Path() + "/driver-support-test-", 0), 0u) << first;
    // The later call wins the variable, while the first folder must still exist, as the next
    // checks show.
    EXPECT_STREQ(getenv("XDG_CONFIG_HOME"), second.c_str());
    struct stat info;
    EXPECT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    unsetenv("XDG_CONFIG_HOME");
}

// A fuzz run leaves nothing in the temporary folder: the settings folder goes, with the
// settings file in it, when the process ends.
TEST(DriverSupport, TheSettingsFolderGoesWhenTheProcessEnds)
{
    test::TempDir parent;
    // The clean-up happens at process end, so a child has to end for it to be seen; its change to
    // TMPDIR does not reach this process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", parent.Path().c_str(), 1);
        std::string folder = fuzz::use_own_settings_folder("driver-support-test");
        FILE* file = fopen((folder + "/Some_Settings").c_str(), "w");
        bool made = file != NULL && fclose(file) == 0;
        bool inside = folder.rfind(parent.Path() + "/", 0) == 0;
        // exit runs the exit handlers but not the destructors of locals, so the child's copy of
        // parent does not remove the folder that is inspected below.
        exit(!inside ? 1 : !made ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the folder is not under TMPDIR; 2: no file in it";
    // Checked after waitpid, when the child's clean-up is over; an empty listing means both the
    // settings folder and the file in it are gone.
    EXPECT_EQ(test::folder_entries(parent.Path()), std::vector<std::string>());
}

TEST(DriverSupport, ASelectorByteChoosesTheSpaceThenTheWidthThenTheHeight)
{
    // As fuzz/make_corpus.py builds the selectors of its seeds.
    const uint32 kSpaces[] = {B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1, B_RGB24};
    const uint32 kSides[] = {16, 32, 48};
    for (uint8_t space = 0; space < 7; space++) {
        for (uint8_t width = 0; width < 3; width++) {
            for (uint8_t height = 0; height < 3; height++) {
                // The selector is a mixed-radix number from 0 to 62: space 2, width 1 and height 2
                // give 2 + 7 + 42 = 51, which is B_RGB16 at 32 x 48.
                uint8_t selector = (uint8_t)(space + 7 * width + 21 * height);
                SCOPED_TRACE("selector " + std::to_string(selector));
                fuzz::Bytes header = fuzz::selected_header(selector);
                EXPECT_EQ(header, fuzz::bitmap_header(kSides[width], kSides[height], space));
                // Checked against the tables as well, since a mistake shared by both header
                // functions would pass the comparison above.
                EXPECT_EQ(read_u32be(header, 24), kSpaces[space]);
                EXPECT_EQ(read_floatbe(header, 12), (float)kSides[width] - 1);
                EXPECT_EQ(read_floatbe(header, 16), (float)kSides[height] - 1);
            }
        }
    }
}

TEST(DriverSupport, ABitmapStreamHoldsExactlyTheRowsItsHeaderDeclares)
{
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        uint32 width, height;
        uint8_t selector;
        // How many bytes of pixels are offered, which may be fewer or more than the rows need: 2 x
        // 1 at 4 bytes a pixel needs 8, so 7 given leave one zero at the end.
        size_t given;
        fuzz::Bytes data;
    } const cases[] = {
        {2, 1, 0, 7, {1, 2, 3, 4, 5, 6, 7, 0}}, // padded with zeros
        {1, 1, 0, 7, {1, 2, 3, 4}},             // cut
        {3, 2, 3, 6, {1, 2, 3, 4, 5, 6}},       // exactly the rows of 8-bit pixels
        {9, 2, 5, 0, {0, 0, 0, 0}},             // two rows of two bytes, none given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fuzz::Bytes stream = fuzz::bitmap_stream(c.width, c.height, c.selector, pixels, c.given);
        fuzz::Bytes header = fuzz::bitmap_header(c.width, c.height, c.selector);
        // Guards the iterator arithmetic below, which needs at least 32 bytes.
        ASSERT_GE(stream.size(), 32u);
        EXPECT_EQ(fuzz::Bytes(stream.begin(), stream.begin() + 32), header);
        EXPECT_EQ(fuzz::Bytes(stream.begin() + 32, stream.end()), c.data);
    }
}
