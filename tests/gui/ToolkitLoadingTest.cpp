// Which programs load the interface kit's toolkit module, watched through the dynamic
// loader's own account of every object it maps (LD_DEBUG=files): the command-line tools
// never do, whatever they convert; a program that measures text or shows a window does,
// and without the module it measures by proportions and cannot show a window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Names of what the loader mapped, from its LD_DEBUG=files lines.
std::vector<std::string> loaded_objects(const std::string& log)
{
    static const std::regex kLine("file=([^ ]+) \\[[0-9]+\\];  generating link map");
    std::vector<std::string> names;
    for (std::sregex_iterator match(log.begin(), log.end(), kLine), end; match != end; ++match)
        names.push_back(fs::path((*match)[1].str()).filename().string());
    return names;
}

// The libraries of the toolkit: the module, FLTK, X and the font libraries.
bool is_toolkit_library(const std::string& name)
{
    static const std::regex kToolkit("be-toolkit|fltk|libX|libxcb|fontconfig|freetype");
    return std::regex_search(name, kToolkit);
}

std::vector<std::string> toolkit_libraries(const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (is_toolkit_library(name))
            found.push_back(name);
    }
    return found;
}

std::string sample(const char* name)
{
    return std::string(QUORVEN_SAMPLES_DIR) + "/" + name;
}

struct LoadCase {
    const char* name;
    std::vector<std::string> argv; // "OUT/..." names a file in the test's folder
    int exitStatus;
    bool toolkit; // whether toolkit libraries may be mapped at all
    // Besides the platform library, what must be mapped.
    std::vector<std::string> mapped;
};

std::vector<LoadCase> load_cases()
{
    const std::string addon = fs::path(QUORVEN_ADDON_PATH).filename();
    return {
        // What the add-ons' descriptions say is listed without loading one.
        {"translate --list", {QUORVEN_TRANSLATE_COMMAND, "--list"}, 0, false, {}},
        {"translate --identify",
            {QUORVEN_TRANSLATE_COMMAND, "--identify", sample("face-16.ico"),
                sample("gradient-16.bits")},
            0, false, {addon}},
        {"translate an icon to a bitmap",
            {QUORVEN_TRANSLATE_COMMAND, sample("glow-32.ico"), "OUT/glow.bits"}, 0, false, {addon}},
        {"translate a bitmap to an icon",
            {QUORVEN_TRANSLATE_COMMAND, sample("gradient-16.bits"), "OUT/gradient.ico"}, 0, false,
            {addon}},
        // A file no translator's signature matches is refused without loading one.
        {"translate refusing a file",
            {QUORVEN_TRANSLATE_COMMAND, QUORVEN_ADDON_PATH, "OUT/refused.bits"}, 1, false, {}},
        {"resources", {QUORVEN_RESOURCES_COMMAND, QUORVEN_ADDON_PATH}, 0, false, {}},
        // Measuring text needs the fonts, so the module comes with them.
        {"a program measuring text", {QUORVEN_PROBE_PATH, "measure"}, 0, true,
            {"be-toolkit.so", "libfontconfig.so.1", "libfreetype.so.6"}},
        // The settings program loads it to reach the display, and finds none.
        {"the settings program without a display", {QUORVEN_ADDON_PATH}, 1, true,
            {"be-toolkit.so", "libfltk.so.1.3", "libX11.so.6"}},
    };
}

TEST(ToolkitLoading, OnlyProgramsThatMeasureTextOrShowWindowsMapTheToolkit)
{
    ASSERT_EQ(getenv("DISPLAY"), nullptr) << "runs without a display";
    test::TempDir folder;
    for (LoadCase& test : load_cases()) {
        SCOPED_TRACE(test.name);
        for (std::string& argument : test.argv) {
            if (argument.rfind("OUT/", 0) == 0)
                argument = folder.File(argument.substr(4));
        }
        test::ProcessResult result = test::run_process(test.argv, "", {"LD_DEBUG=files"});
        EXPECT_EQ(result.exitStatus, test.exitStatus);
        std::vector<std::string> names = loaded_objects(result.err);
        std::set<std::string> mapped(names.begin(), names.end());
        // Every run maps the platform library, which the log must show.
        test.mapped.push_back(QUORVEN_BE_SONAME);
        for (const std::string& expected : test.mapped)
            EXPECT_EQ(mapped.count(expected), 1u) << expected << " in: " << test::spaced(names);
        if (!test.toolkit) {
            EXPECT_EQ(test::spaced(toolkit_libraries(names)), "");
        }
    }
}

// #pragma mark - without the module

// A copy of a test program and the platform libraries, laid out as in the build, where the
// toolkit module is missing or broken.
class WithoutModule {
public:
    explicit WithoutModule(const char* module)
    {
        fs::path libraries = fs::path(QUORVEN_BE_LIBRARY).parent_path();
        fs::create_directories(folder.Path() + "/lib/quorven");
        fs::create_directories(folder.Path() + "/tests");
        for (const fs::directory_entry& entry : fs::directory_iterator(libraries)) {
            if (entry.path().filename().string().rfind("lib", 0) == 0 && !entry.is_directory())
                fs::copy(entry.path(), folder.Path() + "/lib/" + entry.path().filename().string(),
                    fs::copy_options::copy_symlinks);
        }
        fs::copy(QUORVEN_PROBE_PATH, Probe());
        if (module != NULL)
            test::write_file(folder.Path() + "/lib/quorven/be-toolkit.so",
                test::Bytes(module, module + strlen(module)));
    }
    std::string Probe() const { return folder.Path() + "/tests/launch_probe"; }

private:
    test::TempDir folder;
};

struct MissingCase {
    const char* name;
    const char* module; // the module file's content, or NULL for no file
    const char* reason;
};

const MissingCase kMissing[] = {
    {"no module", NULL, "be-toolkit.so: cannot open shared object file"},
    {"not a shared object", "this is no shared object, only some text long enough for a header",
        "be-toolkit.so: invalid ELF header"},
};

TEST(ToolkitLoading, WithoutTheModuleTextIsMeasuredByProportionsAndNoWindowShows)
{
    for (const MissingCase& test : kMissing) {
        SCOPED_TRACE(test.name);
        WithoutModule copy(test.module);
        // The fixed proportions, ascent 0.8, descent 0.25 and each character 0.6 of the
        // size, rounded up: 8, 3 and 6 at 10 pixels, 11, 4 and 8 at 13 (for 19
        // characters); no leading. Said once on standard error.
        test::ProcessResult measured = test::run_process({copy.Probe(), "measure"});
        EXPECT_EQ(measured.exitStatus, 0);
        EXPECT_EQ(measured.out, "plain 8 3 0 114\nbold 8 3 0 114\nplain13 11 4 0 152\n");
        EXPECT_EQ(std::count(measured.err.begin(), measured.err.end(), '\n'), 1) << measured.err;
        EXPECT_NE(measured.err.find("launch_probe: fonts are measured by fixed proportions: "),
            std::string::npos)
            << measured.err;
        EXPECT_NE(measured.err.find(test.reason), std::string::npos) << measured.err;

        // Showing the settings window ends the program with a line that says why.
        test::ProcessResult shown =
            test::run_process({copy.Probe(), "rect", "0", "0", "225", "175"}, "",
                {"DISPLAY=:4093"});
        EXPECT_EQ(shown.exitStatus, 1);
        EXPECT_NE(shown.err.find("launch_probe: cannot show a window: the toolkit module cannot "
                                 "be loaded: "),
            std::string::npos)
            << shown.err;
        EXPECT_NE(shown.err.find(test.reason), std::string::npos) << shown.err;
    }
}

} // namespace
