/*
 * Checks paths, files and the lookup of the settings directory against the real file system. The
 * lookup depends on environment variables, so its table of cases starts this test binary again
 * with a changed environment, runs only the disabled helper there and takes the path from what it
 * prints. The last test sets the variable in its own process instead, and removes it at the end.
 */
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

TEST(Path, AppendAddsOneComponentWithoutNormalising)
{
    BPath path("/tmp");
    EXPECT_EQ(path.Append("Quorven_Settings"), B_OK);
    EXPECT_STREQ(path.Path(), "/tmp/Quorven_Settings");
    EXPECT_STREQ(path.Leaf(), "Quorven_Settings");

    BPath slash("/");
    // The root already ends in a slash, so none is added: "/x", not "//x".
    EXPECT_EQ(slash.Append("x"), B_OK);
    EXPECT_STREQ(slash.Path(), "/x");

    BPath dots("/a/b");
    // The dots stay as text; folding "b/.." away could name another place if b is a symbolic link.
    EXPECT_EQ(dots.Append("../c"), B_OK);
    EXPECT_STREQ(dots.Path(), "/a/b/../c");

    EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
    BPath empty;
    EXPECT_EQ(empty.InitCheck(), B_NO_INIT);
    EXPECT_EQ(empty.Append("x"), B_BAD_VALUE);
    EXPECT_EQ(empty.Path(), nullptr);
}

TEST(File, OpensReadsWritesAndReportsMissingFiles)
{
    test::TempDir dir;
    std::string name = dir.File("data");
    // Has to come before the open with B_CREATE_FILE, while the file is still missing.
    BFile missing(name.c_str(), B_READ_ONLY);
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);

    BFile out(name.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(out.InitCheck(), B_OK);
    EXPECT_EQ(out.Write("abcdef", 6), 6);
    EXPECT_EQ(out.Read(NULL, 0) <= 0, true);
    out.Unset();

    BFile in(name.c_str(), B_READ_ONLY);
    ASSERT_EQ(in.InitCheck(), B_OK);
    // Zeroed and longer than the three bytes read, so the text stays terminated for the
    // comparison.
    char buffer[8] = {};
    // Offset 2 of "abcdef" gives "cde". ReadAt leaves the file position alone, which is why
    // Position is still 0 below.
    EXPECT_EQ(in.ReadAt(2, buffer, 3), 3);
    EXPECT_STREQ(buffer, "cde");
    EXPECT_EQ(in.Position(), 0);
    EXPECT_LT(in.Write("x", 1), 0) << "opened read-only";
    off_t size;
    EXPECT_EQ(in.GetSize(&size), B_OK);
    EXPECT_EQ(size, 6);

    BFile erase(name.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    EXPECT_EQ(erase.GetSize(&size), B_OK);
    EXPECT_EQ(size, 0) << "B_ERASE_FILE empties the file";
}

TEST(File, RefusesDirectories)
{
    test::TempDir dir;
    // The system's open accepts a directory for reading, so that call alone would not give this
    // refusal.
    BFile file(dir.Path().c_str(), B_READ_ONLY);
    EXPECT_EQ(file.InitCheck(), B_IS_A_DIRECTORY);
}

namespace {

// Runs find_directory in a child process with the given environment; the child's exit
// status tells the result, and its standard output the path.
test::ProcessResult settings_directory_with(const std::vector<std::string>& environment)
{
    // The path names the running test binary. The second flag is needed because gtest skips tests
    // whose names start with DISABLED_.
    return test::run_process({"/proc/self/exe",
                                 "--gtest_filter=FindDirectory.DISABLED_PrintSettings",
                                 "--gtest_also_run_disabled_tests"},
        "", environment);
}

std::string printed_path(const std::string& out)
{
    size_t start = out.find("PATH=");
    if (start == std::string::npos)
        return "";
    size_t end = out.find('\n', start);
    // The 5 is the length of "PATH=". For "PATH=/xdg/config" the newline is 16 characters after
    // start, which leaves 11 for the path. Without a newline the count is huge and substr stops at
    // the end of the text.
    return out.substr(start + 5, end - start - 5);
}

} // namespace

// Helper run in a child by the tests below.
TEST(FindDirectory, DISABLED_PrintSettings)
{
    BPath path;
    status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path);
    // Asserts nothing itself: a failed lookup is reported as the text "(failed)", which the table
    // below expects. The prefix lets the parent find this line among gtest's own output.
    printf("PATH=%s\n", status == B_OK ? path.Path() : "(failed)");
}

TEST(FindDirectory, SettingsDirectoryFollowsTheEnvironment)
{
    struct Case {
        std::vector<std::string> environment;
        const char* expected;
    };
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one falls back to .config under
    // HOME, and with HOME missing or empty as well the lookup fails. A leading '-' removes the
    // variable, which is a different case from setting it to nothing.
    const Case cases[] = {
        {{"XDG_CONFIG_HOME=/xdg/config", "HOME=/home/u"}, "/xdg/config"},
        {{"-XDG_CONFIG_HOME", "HOME=/home/u"}, "/home/u/.config"},
        {{"XDG_CONFIG_HOME=relative/dir", "HOME=/home/u"}, "/home/u/.config"},
        {{"XDG_CONFIG_HOME=", "HOME=/home/u"}, "/home/u/.config"},
        {{"-XDG_CONFIG_HOME", "-HOME"}, "(failed)"},
        {{"-XDG_CONFIG_HOME", "HOME="}, "(failed)"},
    };
    for (const Case& c : cases) {
        test::ProcessResult result = settings_directory_with(c.environment);
        EXPECT_EQ(printed_path(result.out), c.expected) << result.out << result.err;
    }
}

TEST(FindDirectory, CreatesTheDirectoryOnlyWhenAsked)
{
    test::TempDir dir;
    // Neither "deep" nor "config" exists yet, so the creating call has to make the parent too.
    std::string config = dir.File("deep/config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    BPath path;
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false), B_OK);
    EXPECT_FALSE(test::file_exists(config));
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(test::file_exists(config));
    // Later tests in this process would otherwise inherit the setting.
    unsetenv("XDG_CONFIG_HOME");
}
