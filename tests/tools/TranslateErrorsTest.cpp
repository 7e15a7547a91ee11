// The error lines of translate: each names the file it is about, says what failed and why,
// and names the status, as "translate: FILE: what went wrong (STATUS_NAME)".
#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace command;

namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::string line; // the whole of standard error
};

void expect_error(const ErrorCase& c, const ProcessResult& result)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(every_line_is_an_error_line(result.err)) << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace

TEST(TranslateErrors, EachFailureGetsOneLineThatNamesItsFileAndStatus)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(16, 16));
    std::string odd = dir.File("odd.bits"); // 24 pixels a side: no icon size
    test::write_file(odd, bitmap_stream(24, 24));
    std::string tall = dir.File("tall.bits"); // 16 wide, 24 high
    test::write_file(tall, bitmap_stream(16, 24));
    std::string text = dir.File("notes.txt");
    test::write_file(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    std::string cut = dir.File("cut.bits"); // data ends 10 bytes early
    Bytes shortened = bitmap_stream(16, 16);
    shortened.resize(shortened.size() - 10);
    test::write_file(cut, shortened);
    mkdir(dir.File("folder").c_str(), 0755);
    std::string out = dir.File("out.ico");

    const ErrorCase cases[] = {
        {"a missing input", {"--to", "ico", dir.File("missing.bits"), out},
            "translate: " + dir.File("missing.bits") +
                ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)\n"},
        {"a folder as input", {"--to", "ico", dir.File("folder"), out},
            "translate: " + dir.File("folder") + ": cannot open: Is a directory (B_IS_A_DIRECTORY)\n"},
        {"an input no translator knows", {"--to", "ico", text, out},
            "translate: " + text + ": cannot translate to 'ICO ': No translator found "
                                   "(B_NO_TRANSLATOR)\n"},
        {"a bitmap of no icon size", {"--to", "ico", odd, out},
            "translate: " + odd + ": icons are 16, 32 or 48 pixels a side, this bitmap is "
                                  "24 x 24 (B_BAD_VALUE)\n"},
        {"a bitmap too high", {"--to", "ico", tall, out},
            "translate: " + tall + ": icons are 16, 32 or 48 pixels a side, this bitmap is "
                                   "16 x 24 (B_BAD_VALUE)\n"},
        {"a pass-through whose data ends early", {"--to", "bits", cut, dir.File("out.bits")},
            "translate: " + cut + ": cannot translate to 'bits': General error (B_ERROR)\n"},
        {"an output folder that does not exist", {"--to", "ico", bits, dir.File("none/out.ico")},
            "translate: " + dir.File("none/out.ico") +
                ": cannot create: No such file or directory (B_ENTRY_NOT_FOUND)\n"},
        {"a folder as output", {"--to", "ico", bits, dir.File("folder")},
            "translate: " + dir.File("folder") +
                ": cannot create: Is a directory (B_IS_A_DIRECTORY)\n"},
        {"a file as the output's folder", {"--to", "ico", bits, bits + "/out.ico"},
            "translate: " + bits + "/out.ico: cannot create: Not a directory "
                                   "(B_NOT_A_DIRECTORY)\n"},
    };
    for (const ErrorCase& c : cases)
        expect_error(c, translate(c.args));
    EXPECT_FALSE(test::file_exists(out));
    EXPECT_FALSE(test::file_exists(dir.File("out.bits")));
}

TEST(TranslateErrors, IdentifyFailuresHaveTheSameForm)
{
    test::TempDir dir;
    std::string text = dir.File("notes.txt");
    test::write_file(text, {'h', 'i'});
    ProcessResult result = translate({"--identify", text, dir.File("missing"), "/dev/zero"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + text + ": not recognised: No translator found (B_NO_TRANSLATOR)\n"
        "translate: " + dir.File("missing") + ": cannot open: No such file or directory "
                                              "(B_ENTRY_NOT_FOUND)\n"
        "translate: /dev/zero: cannot read from a character device: Operation not supported "
        "(B_UNSUPPORTED)\n");
    EXPECT_TRUE(every_line_is_an_error_line(result.err));
}

TEST(TranslateErrors, AddOnFoldersThatGiveNoTranslatorsAreNamed)
{
    test::TempDir dir;
    std::string missing = dir.File("missing");
    ProcessResult result = test::run_process(
        {TRANSLATE_COMMAND, "--addons", missing, "--addons", dir.Path(), "--list"}, "",
        kCleanEnvironment);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + missing + ": cannot be read: No such file or directory "
                                  "(B_ENTRY_NOT_FOUND)\n"
        "translate: " + missing + ":" + dir.Path() + ": no translators found "
                                                     "(B_NO_TRANSLATOR)\n");
    EXPECT_TRUE(every_line_is_an_error_line(result.err));
}

TEST(TranslateErrors, PermissionsAreNamedForAnUnprivilegedUser)
{
    std::string why;
    if (!can_run_as_nobody(why))
        GTEST_SKIP() << why;
    test::TempDir dir;
    chmod(dir.Path().c_str(), 0755); // nobody may look but not write
    std::string secret = dir.File("secret.bits");
    test::write_file(secret, bitmap_stream(16, 16));
    chmod(secret.c_str(), 0600);
    std::string open = dir.File("open.bits");
    test::write_file(open, bitmap_stream(16, 16));
    chmod(open.c_str(), 0644);

    const ErrorCase cases[] = {
        {"an input only root may read", {secret, "/dev/null"},
            "translate: " + secret + ": cannot open: Permission denied (B_PERMISSION_DENIED)\n"},
        {"a folder only root may write", {open, dir.File("out.ico")},
            "translate: " + dir.File("out.ico") +
                ": cannot create: Permission denied (B_PERMISSION_DENIED)\n"},
    };
    for (const ErrorCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--to", "ico"});
        expect_error(c, translate_as_nobody(args));
    }
    EXPECT_EQ(folder_entries(dir.Path()).size(), 2u) << "nothing written beside the inputs";
}
