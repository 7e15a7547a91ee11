// The inputs of translate that are not plain files: devices are refused at once, pipes and
// standard input are read up to the size of the largest bitmap stream (256 MiB and 32
// bytes), so that the largest one translate writes can be piped back in; and a bitmap stream
// whose data ends early.
#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace command;

namespace {

const char kTooLarge[] = ": input too large: a pipe or standard input is read up to 256 MiB "
                         "and 32 bytes (B_FILE_TOO_LARGE)\n";

std::string char_device_line(const std::string& file)
{
    return "translate: " + file +
        ": cannot read from a character device: Operation not supported (B_UNSUPPORTED)\n";
}

} // namespace

TEST(TranslateInput, DevicesAreRefusedAtOnce)
{
    test::TempDir dir;
    std::string out = dir.File("out.ico");
    std::string link = dir.File("zero-link");
    // The link's target is what has to be recognised as a device, while the error line names the
    // link as it was given.
    ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
    struct Case {
        std::string in;
        std::string line;
    };
    std::vector<Case> cases = {
        {"/dev/zero", char_device_line("/dev/zero")},
        {"/dev/urandom", char_device_line("/dev/urandom")},
        {"/dev/null", char_device_line("/dev/null")},
        {link, char_device_line(link)},
    };
    // Making device nodes takes root; other users run the first four cases only.
    if (geteuid() == 0) {
        // Device nodes of the test's own, so that no real disk is named.
        std::string zero = dir.File("zero-node");
        std::string block = dir.File("block-node");
        // On Linux, character device 1, 5 is the one behind /dev/zero, so a node with another name
        // must be refused like it.
        ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
        ASSERT_EQ(mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
        cases.push_back({zero, char_device_line(zero)});
        cases.push_back({block,
            "translate: " + block +
                ": cannot read from a block device: "
                "Operation not supported (B_UNSUPPORTED)\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        expect_failed(translate({"--to", "ico", c.in, out}), c.line, out);
    }
}

TEST(TranslateInput, PipesAndStandardInputAreReadUpTo256MiBAnd32Bytes)
{
    test::TempDir dir;
    std::string out = dir.File("out.ico");
    struct Case {
        const char* name;
        std::string script;
        std::string err;
    };
    const std::string run = "\"$T\" --addons \"$A\" --to ico - " + out;
    const Case cases[] = {
        // Exactly the limit is read, and then found to be no image.
        {"256 MiB and 32 bytes through a pipe", "head -c 268435488 /dev/zero | " + run,
            "translate: -: no loaded translator recognises this file (B_NO_TRANSLATOR)\n"},
        {"a byte more", "head -c 268435489 /dev/zero | " + run,
            std::string("translate: -") + kTooLarge},
        {"an endless pipe", "yes 2>/dev/null | " + run, std::string("translate: -") + kTooLarge},
        {"a device as standard input", run + " < /dev/zero",
            std::string("translate: -") + kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_failed(translate_in_shell(c.script), c.err, out);
    }
}

TEST(TranslateInput, TheLargestBitmapStreamItWritesPipesBackIn)
{
    test::TempDir dir;
    // 8192 x 8192 B_RGBA32, 256 MiB of pixels: the largest bitmap a translator writes. The
    // file is sparse; its pixels are zeros.
    std::string huge = dir.File("huge.bits");
    test::write_file(huge, test::bits_header(0, 0, 8191, 8191, 8192 * 4, 0x2008, 8192u * 8192 * 4));
    ASSERT_EQ(truncate(huge.c_str(), 32 + 8192LL * 8192 * 4), 0);
    ProcessResult result = translate_in_shell("\"$T\" --addons \"$A\" --to bits " + huge +
        " - | \"$T\" --addons \"$A\" --to bits - - | wc -c");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "268435488\n") << "the whole stream, read from the pipe and passed on";
}

TEST(TranslateInput, APipeAFifoAndARedirectedFileConvertLikeTheFile)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(32, 32));
    ProcessResult reference = translate({"--to", "ico", bits, dir.File("reference.ico")});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    Bytes icon = test::read_file(dir.File("reference.ico"));
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::string out = dir.File("out.ico");
    const std::string run = "\"$T\" --addons \"$A\" --to ico ";
    // The FIFO's writer runs in the background, because opening a FIFO to write waits for a
    // reader. The command's status is saved before wait, which would otherwise replace it and hide
    // a failure.
    const std::string scripts[] = {
        "cat " + bits + " | " + run + "- " + out,
        run + "- " + out + " < " + bits,
        // A writer that gives up, should the FIFO never be opened for reading.
        "timeout 20 cat " + bits + " > " + fifo + " & " + run + fifo + " " + out +
            "; status=$?; wait; exit $status",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        // Removes the last script's result, so that the bytes compared below come from this run.
        unlink(out.c_str());
        ProcessResult result = translate_in_shell(script);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test::read_file(out), icon);
    }
    // Reading the FIFO by its name must leave it in place as a FIFO.
    EXPECT_TRUE(is_fifo(fifo));
}

TEST(TranslateInput, ABitmapWhoseDataEndsEarlyConvertsWithAWarning)
{
    test::TempDir dir;
    Bytes whole = bitmap_stream(16, 16); // 1024 bytes of pixel data
    struct Case {
        size_t missing;
        std::vector<std::string> options;
        bool warned;
    };
    // 1 is the smallest loss that must warn, and 0 must stay silent. -q drops the warning but not
    // the conversion, so that run still has to give an icon.
    const Case cases[] = {
        {1, {}, true},
        {100, {}, true},
        {1024, {}, true}, // the header alone
        {100, {"-q"}, false},
        {0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        Bytes cut(whole.begin(), whole.end() - c.missing);
        std::string in = dir.File("cut.bits");
        std::string out = dir.File("out.ico");
        test::write_file(in, cut);
        // The wording is fixed, so a single lost byte also reads "1 bytes".
        std::string warning = " bytes short of the 1024 bytes its header declares\n";
        // From the file, and from a pipe, whose size is only known once it is read.
        for (const std::string& from : {in, std::string("-")}) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"--to", "ico", from, out});
            ProcessResult result =
                translate(args, from == "-" ? std::string(cut.begin(), cut.end()) : "");
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err,
                c.warned ? "translate: " + from + ": warning: the pixel data is " +
                        std::to_string(c.missing) + warning
                         : "");
            Bytes icon = test::read_file(out);
            // Stops the test before the next lines would read past the end of a shorter file.
            ASSERT_GT(icon.size(), 4u);
            // An icon file opens with a zero word and then the type 1, low byte first.
            EXPECT_EQ(Bytes(icon.begin(), icon.begin() + 4), (Bytes{0, 0, 1, 0}));
        }
    }
}
