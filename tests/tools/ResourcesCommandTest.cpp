// The help of the resources command, and its error lines, which have the form
// "resources: FILE: what went wrong (STATUS_NAME)".
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

TEST(ResourcesHelp, GoesToStandardOutputWithSuccess)
{
    for (const char* option : {"--help", "-h"}) {
        test::ProcessResult result = test::run_process({RESOURCES_COMMAND, option});
        EXPECT_EQ(result.exitStatus, 0) << option;
        // With position 0, rfind can match only at the very start, so this is a prefix test: the
        // help must open with the usage line, while what follows it is free.
        EXPECT_EQ(result.out.rfind("Usage: resources [OPTION] FILE\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("Exit status: 0 when"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
    test::ProcessResult version = test::run_process({RESOURCES_COMMAND, "--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "resources (Quorven) " QUORVEN_VERSION_TEXT "\n");
    // Wrong use goes to standard error, with exit status 2.
    const struct {
        std::vector<std::string> args;
        const char* line;
    } wrong[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{}, "expected one FILE"},
        {{"a", "b"}, "expected one FILE"},
    };
    // The arguments are appended after the command itself, so the empty list of the second case
    // runs resources with no FILE at all.
    for (const auto& c : wrong) {
        std::vector<std::string> args = {RESOURCES_COMMAND};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::ProcessResult result = test::run_process(args);
        EXPECT_EQ(result.exitStatus, 2) << c.line;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
            std::string("resources: ") + c.line +
                "\nTry 'resources --help' for more information.\n");
    }
}

TEST(ResourcesErrors, EachFailureIsOneLineThatNamesItsFileAndStatus)
{
    test::TempDir dir;
    std::string missing = dir.File("missing");
    std::string folder = dir.File("folder");
    mkdir(folder.c_str(), 0755);
    std::string text = dir.File("notes.txt");
    test::write_file(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    std::string fifo = dir.File("fifo.so");
    // The test opens no other end of this FIFO, so a command that opened it for reading in
    // blocking mode would wait for a writer instead of ending with the error expected below.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string cut = dir.File("cut.so"); // an add-on cut before its section table
    test::Bytes addOn = test::read_file(ADDON_DIR "/Quorven.so");
    // The range taken below, begin() to begin() + 5000, is valid only when the add-on is at least
    // that long, so a shorter one ends the test here.
    ASSERT_GT(addOn.size(), 5000u);
    test::write_file(cut, test::Bytes(addOn.begin(), addOn.begin() + 5000));
    std::string damaged = dir.File("damaged.rsrc");
    // The file is exactly the 16 bytes that its last field declares, so the size is consistent and
    // the count of resources is what has to give it away.
    test::write_file(damaged,
        {
            'R', 'S', 'R', 'C',     // mark
            1, 0, 0, 0,             // format version 1
            0xFF, 0xFF, 0xFF, 0xFF, // resources: 4294967295
            16, 0, 0, 0,            // size of the container: the header alone
        });
    struct Case {
        std::string file;
        std::string line; // after "resources: FILE: "
    };
    // The missing file, the text and the library without resources share B_ENTRY_NOT_FOUND, so the
    // words must tell them apart as well as the status.
    const Case cases[] = {
        {missing, "cannot open: No such file or directory (B_ENTRY_NOT_FOUND)"},
        {folder, "cannot open: Is a directory (B_IS_A_DIRECTORY)"},
        {text,
            "no resources: the file is neither a program, a library nor a resource file "
            "(B_ENTRY_NOT_FOUND)"},
        {BE_LIBRARY, "no resources: the file has no resource section (B_ENTRY_NOT_FOUND)"},
        {damaged, "damaged resources: the container claims too many resources (B_BAD_DATA)"},
        {cut, "damaged resources: the ELF section table lies outside the file (B_BAD_DATA)"},
        {fifo, "cannot read resources: Bad value (B_BAD_VALUE)"},
    };
    // The status is a B_ name or 0x with eight lower-case hexadecimal digits. A dot does not match
    // a line break here and regex_match must consume the whole text, so a second line would fail
    // too.
    static const std::regex kForm("resources: [^ ].*: .+ \\((B_[A-Z_]+|0x[0-9a-f]{8})\\)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::ProcessResult result = test::run_process({RESOURCES_COMMAND, c.file});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "resources: " + c.file + ": " + c.line + "\n");
        EXPECT_TRUE(std::regex_match(result.err, kForm)) << result.err;
    }
}
