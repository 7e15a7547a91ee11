// An add-on file replaced between the roster's checks and its load. The test stands in for
// the system's dlopen (a definition here comes before the C library's), and the first call
// after a test arms it puts another file in the add-on's place before the real dlopen runs:
// the moment a copy into the add-on folder can land, reached every time.
#include <Translator.h>
#include <TranslatorRoster.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace {

std::function<void()> gBeforeNextLoad;

} // namespace

extern "C" void* dlopen(const char* file, int mode)
{
    typedef void* (*DlopenFunc)(const char*, int);
    static DlopenFunc real = reinterpret_cast<DlopenFunc>(dlsym(RTLD_NEXT, "dlopen"));
    if (gBeforeNextLoad) {
        std::function<void()> replace = std::move(gBeforeNextLoad);
        gBeforeNextLoad = nullptr;
        replace();
    }
    return real(file, mode);
}

namespace {

using test::Bytes;

// What the roster in a child made of the add-on: exit 0 when it took in the one translator
// the checked file holds, named from the path it was given, without a warning.
void load_while_replaced_by(const Bytes& replacement, const char* what)
{
    SCOPED_TRACE(what);
    test::TempDir dir;
    std::string path = dir.File("Quorven.so");
    test::write_file(path, test::read_file(QUORVEN_ADDON));
    std::string expectedName;
    {
        BTranslatorRoster roster;
        ASSERT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
        expectedName = roster.TranslatorAt(0)->TranslatorName();
    }
    std::string incoming = dir.File("incoming");
    test::write_file(incoming, replacement);
    EXPECT_EXIT(
        {
            gBeforeNextLoad = [&] {
                if (rename(incoming.c_str(), path.c_str()) != 0)
                    _exit(5);
            };
            BTranslatorRoster roster;
            roster.SetProgramName("host");
            int32 added = roster.AddTranslators(path.c_str());
            if (gBeforeNextLoad)
                _exit(6); // nothing was loaded
            if (added != 1 || roster.CountTranslators() != 1)
                _exit(7);
            if (expectedName != roster.TranslatorAt(0)->TranslatorName())
                _exit(8);
            if (path != roster.AddOnPathFor(roster.TranslatorIDAt(0)))
                _exit(9);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace

TEST(AddOnSwap, AFileCutShortPutInPlaceAfterTheChecksIsNotWhatIsLoaded)
{
    // Loaded by name, the cut-short file ends the process with SIGBUS.
    Bytes addOn = test::read_file(QUORVEN_ADDON);
    ASSERT_GT(addOn.size(), 20000u);
    load_while_replaced_by(Bytes(addOn.begin(), addOn.begin() + 20000), "cut short");
}

TEST(AddOnSwap, AnotherAddOnPutInPlaceAfterTheChecksIsNotWhatIsLoaded)
{
    load_while_replaced_by(test::read_file(TEST_ADDON), "another add-on");
}

TEST(AddOnSwap, AnAddOnLoadedWhileAnotherIsInUseIsItself)
{
    // The descriptor a load went by is closed once the add-on is loaded, and its number comes
    // back for the next file; the system's loader answers a name it has seen with the object
    // it loaded under it.
    BTranslatorRoster first;
    ASSERT_EQ(first.AddTranslators(QUORVEN_ADDON), 1);
    BTranslatorRoster second;
    ASSERT_EQ(second.AddTranslators(TEST_ADDON), 3);
    EXPECT_STREQ(second.TranslatorAt(0)->TranslatorName(), "fake low");
}

TEST(AddOnSwap, TheLoadersComplaintNamesTheFileByItsPath)
{
    // An add-on that needs a function no library holds; the system's loader names the file
    // by what it was given to open.
    Bytes addOn = test::read_file(QUORVEN_ADDON);
    const std::string needed = "_Z17status_from_errnoi";
    int patched = 0;
    for (auto at = std::search(addOn.begin(), addOn.end(), needed.begin(), needed.end());
         at != addOn.end(); at = std::search(at, addOn.end(), needed.begin(), needed.end())) {
        *(at + needed.size() - 1) = 'X';
        patched++;
    }
    ASSERT_GT(patched, 0);
    test::TempDir dir;
    std::string path = dir.File("Quorven.so");
    test::write_file(path, addOn);
    FILE* warnings = tmpfile();
    ASSERT_NE(warnings, nullptr);
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings);
        roster.SetProgramName("host");
        EXPECT_EQ(roster.AddTranslators(path.c_str()), 0);
    }
    rewind(warnings);
    char line[1024] = {};
    ASSERT_NE(fgets(line, sizeof(line), warnings), nullptr);
    fclose(warnings);
    EXPECT_EQ(std::string(line),
        "host: " + path + ": cannot be loaded: undefined symbol: _Z17status_from_errnoX "
        "(B_ERROR)\n");
}
