// Many files at once: translate -o DIR IN... names each output after its input, goes on past
// a failure, runs on several workers, and shows its progress on a terminal only.
#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace command;

namespace {

// Inputs lie in dir and outputs in its subfolder out, so a listing of out shows only what the runs
// left there, apart from files a test puts in it on purpose. Each test gets a new fixture object
// and with it a new folder.
class TranslateBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = dir.File("out");
        mkdir(out.c_str(), 0755);
    }

    // The name may hold a folder, as in "sub/same.bits"; the test has to make that folder first.
    // The path returned is the one the command gets and repeats in its messages.
    std::string Input(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir.File(name);
        test::write_file(path, bytes);
        return path;
    }

    // The bytes that a conversion of one file on its own gives.
    Bytes Alone(const std::string& in, const std::string& type)
    {
        // The file lies beside out, not in it, so that Outputs() never lists it. Its name has no
        // extension to tell a format, hence the --to. It is removed after reading, so that the
        // next call starts without it.
        std::string single = dir.File("single");
        ProcessResult result = translate({"--to", type, in, single});
        // This is an EXPECT because an ASSERT returns without a value, which does not compile in a
        // function that returns Bytes.
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        Bytes bytes = test::read_file(single);
        unlink(single.c_str());
        return bytes;
    }

    // A folder lists its entries in no particular order, so the names are sorted; expected lists
    // in the tests must be written in the same byte order.
    std::vector<std::string> Outputs()
    {
        std::vector<std::string> names = folder_entries(out);
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    std::string out;
};

// Several workers may finish in any order, so tests that compare their error lines sort both sides
// first.
std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST_F(TranslateBatch, EachOutputIsNamedAfterItsInput)
{
    mkdir(dir.File("sub").c_str(), 0755);
    struct Case {
        std::string in;
        const char* output;
    };
    // The output name drops the input's folder and what follows the last dot: "sub/two.dots.bits"
    // becomes "two.dots" and then "two.dots.ico". The sizes differ between some cases, so a mix-up
    // of those contents would show in the bytes.
    const Case cases[] = {
        {Input("plain.bits", bitmap_stream(16, 16)), "plain.ico"},
        {Input("sub/two.dots.bits", bitmap_stream(32, 32)), "two.dots.ico"},
        {Input(".hidden.bits", bitmap_stream(48, 48)), ".hidden.ico"},
        // A leading dot starts a hidden name, not an extension.
        {Input(".flag", bitmap_stream(32, 32)), ".flag.ico"},
        {Input("no-extension", bitmap_stream(16, 16)), "no-extension.ico"},
    };
    // The format is given in capitals here and in small letters to Alone(), yet the same bytes and
    // a small-letter extension are expected.
    std::vector<std::string> args = {"--to", "ICO", "-o", out};
    for (const Case& c : cases)
        args.push_back(c.in);
    ProcessResult result = translate(args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const Case& c : cases)
        EXPECT_EQ(test::read_file(out + "/" + c.output), Alone(c.in, "ico")) << c.output;
    // Five inputs give five names, so a temporary file left in the folder would show as a sixth.
    EXPECT_EQ(Outputs().size(), 5u);
}

// Without --to, icons and bitmap streams become PNGs, PNGs icons.
TEST_F(TranslateBatch, WithoutATypeIconsAndBitmapsBecomePngsAndPngsIcons)
{
    std::string bits = Input("square.bits", bitmap_stream(16, 16));
    // The folder is passed with a slash at its end, which must not change the names of the
    // outputs.
    ProcessResult result = translate({"-o", out + "/", sample("face-16.ico"), sample("glow-32.ico"),
        sample("sun-48.png"), bits});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Outputs(),
        (std::vector<std::string>{"face-16.png", "glow-32.png", "square.png", "sun-48.ico"}));
    EXPECT_EQ(test::read_file(out + "/glow-32.png"), Alone(sample("glow-32.ico"), "png"));
    EXPECT_EQ(test::read_file(out + "/sun-48.ico"), Alone(sample("sun-48.png"), "ico"));
    EXPECT_EQ(test::read_file(out + "/square.png"), Alone(bits, "png"));
}

TEST_F(TranslateBatch, AFailedFileDoesNotStopTheOthers)
{
    std::string first = Input("first.bits", bitmap_stream(16, 16));
    std::string odd = Input("odd.bits", bitmap_stream(16385, 16)); // wider than icons take
    std::string missing = dir.File("missing.bits");
    std::string last = Input("last.bits", bitmap_stream(32, 32));
    // The errors stand in the order of the inputs. The loop below compares them sorted, but the
    // last check of the test relies on this order.
    const std::vector<std::string> errors = {
        "translate: " + odd +
            ": icons are made from bitmaps of at most 16384 pixels a side, "
            "this bitmap is 16385 x 16 (B_BAD_VALUE)",
        "translate: " + missing + ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)",
    };
    // The outputs stay between the rounds, so the run with four workers, and the ordered run after
    // it, also replace files that already exist.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ProcessResult result =
            translate({"--to", "ico", "-j", jobs, "-o", out, first, odd, missing, last});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(sorted(lines_of(result.err)), sorted(errors));
        EXPECT_EQ(Outputs(), (std::vector<std::string>{"first.ico", "last.ico"}));
        EXPECT_EQ(test::read_file(out + "/last.ico"), Alone(last, "ico"));
    }
    // One worker takes the files in order.
    ProcessResult ordered = translate({"--to", "ico", "-j1", "-o", out, first, odd, missing, last});
    EXPECT_EQ(lines_of(ordered.err), errors);
}

TEST_F(TranslateBatch, AnOutputFifoThatNobodyReadsFailsThatFileAlone)
{
    std::string first = Input("first.bits", bitmap_stream(16, 16));
    std::string piped = Input("piped.bits", bitmap_stream(16, 16));
    std::string last = Input("last.bits", bitmap_stream(32, 32));
    std::string fifo = out + "/piped.ico";
    // A FIFO stands where the output of the second input belongs. Opening it for writing in
    // blocking mode would wait until some process reads it, and none does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        // The run goes to the background because a hang is the failure to catch: Wait gives up
        // after 20 seconds, the assertion ends the test, and the destructor kills the process.
        Background run(translate_argv({"--to", "ico", "-j", jobs, "-o", out, first, piped, last}));
        ASSERT_TRUE(run.Wait(20)) << "still waiting for a reader";
        EXPECT_EQ(run.ExitStatus(), 1);
        // The line names the output, not the input: the input can be read, and the FIFO is what
        // fails.
        EXPECT_EQ(run.Err(),
            "translate: " + fifo +
                ": no process reads this FIFO, so nothing can be written to it "
                "(B_BUSTED_PIPE)\n");
        EXPECT_EQ(Outputs(), (std::vector<std::string>{"first.ico", "last.ico", "piped.ico"}));
        EXPECT_EQ(test::read_file(out + "/last.ico"), Alone(last, "ico"));
        // The FIFO must survive as one; a run that moved a finished regular file over the name
        // would have replaced it.
        EXPECT_TRUE(is_fifo(fifo));
        // Without these files gone, the second round could pass on what the first one wrote. The
        // FIFO stays, since that round needs it too.
        unlink((out + "/first.ico").c_str());
        unlink((out + "/last.ico").c_str());
    }
}

TEST_F(TranslateBatch, TwoInputsForOneOutputNameAreRefused)
{
    mkdir(dir.File("sub").c_str(), 0755);
    // Both a and b map to same.ico. Only the last extension is dropped, so c maps to same.ico.ico
    // and collides with neither.
    std::string a = Input("same.bits", bitmap_stream(16, 16));
    std::string b = Input("sub/same.bits", bitmap_stream(32, 32));
    std::string c = Input("same.ico.bits", bitmap_stream(16, 16));
    ProcessResult result = translate({"--to", "ico", "-o", out, a, b, c});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + b + ": its output " + out + "/same.ico is already the output of " + a +
            " (B_FILE_EXISTS)\n");
    // The first input in the order of the command line keeps the name. As a is 16 x 16 and b is 32
    // x 32, the bytes show which of them was written, and c is still translated although b was
    // refused.
    EXPECT_EQ(test::read_file(out + "/same.ico"), Alone(a, "ico"));
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"same.ico", "same.ico.ico"}));
}

// An output that is one of the run's inputs, by its name or through a link, would replace
// that input before or after it is read: the run writes nothing at all.
TEST_F(TranslateBatch, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    mkdir(dir.File("other").c_str(), 0755);
    // With --to png this icon's output is out/app.png, the name that the cases below make an input
    // in different ways.
    std::string icon = out + "/app.ico";
    test::write_file(icon, test::read_file(sample("face-16.ico")));
    std::string png = out + "/app.png";
    std::string elsewhere = Input("other/logo.png", test::read_file(sample("sun-48.png")));
    // This input has no conflict of its own. A run that checked each file only when its turn came
    // could write out/plain.png before it met the conflict; the listing below would then hold a
    // third name.
    std::string plain = Input("plain.bits", bitmap_stream(16, 16));
    // The text has no line break at its end because it is compared with the results of lines_of.
    auto refusal = [](const std::string& in, const std::string& output,
                       const std::string& replaced) {
        return "translate: " + in + ": its output " + output + " would replace " + replaced +
            ", so nothing is translated (B_NOT_ALLOWED)";
    };
    struct Case {
        const char* name;
        // ASSERT needs a function that returns void. When it fails inside one of these functions
        // it leaves only that function, and the case goes on with its run.
        std::function<void()> arrange; // makes out/app.png
        std::vector<std::string> inputs;
        std::vector<std::string> errors;
    };
    // The message names the input as it was given, not the link that leads to it: for the symbolic
    // and the hard link it is other/logo.png. When a file would replace itself the message says
    // "it" instead.
    const Case cases[] = {
        {"an icon beside its PNG", [&] { test::write_file(png, test::read_file(elsewhere)); },
            {plain, icon, png}, {refusal(icon, png, "the input " + png)}},
        {"a symbolic link to an input",
            [&] { ASSERT_EQ(symlink(elsewhere.c_str(), png.c_str()), 0); }, {icon, elsewhere},
            {refusal(icon, png, "the input " + elsewhere)}},
        {"a hard link to an input", [&] { ASSERT_EQ(link(elsewhere.c_str(), png.c_str()), 0); },
            {plain, icon, elsewhere}, {refusal(icon, png, "the input " + elsewhere)}},
        {"an input that is its own output",
            [&] { test::write_file(png, test::read_file(elsewhere)); }, {png, plain},
            {refusal(png, png, "it")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink and link fail when the name exists, so the entry of the case before has to go
        // first. Removing a link leaves other/logo.png in place, which later cases still read. In
        // the first round there is nothing to remove.
        unlink(png.c_str());
        c.arrange();
        std::vector<std::string> args = {"--to", "png", "-o", out};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        ProcessResult result = translate(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(lines_of(result.err), c.errors);
        EXPECT_EQ(Outputs(), (std::vector<std::string>{"app.ico", "app.png"}));
        // In every case app.png leads to the bytes of the same sample, as a copy or through a
        // link, so one comparison shows that the input was left alone.
        EXPECT_EQ(test::read_file(png), test::read_file(sample("sun-48.png")));
        EXPECT_EQ(test::read_file(icon), test::read_file(sample("face-16.ico")));
    }
}

TEST_F(TranslateBatch, ManyFilesOnManyWorkersGiveTheSameBytesAsOneByOne)
{
    // Every pair of sides, the one-image icon's and the icon set's; icons, which are copied;
    // and files no translator reads, which fail.
    std::vector<std::string> inputs;
    const int sides[] = {16, 32, 48, 300};
    for (int i = 0; i < 48; i++) {
        // The width changes with each file and the height after every fourth: file 5 is 32 x 32,
        // file 7 is 300 x 32. The 16 pairs come round three times in 48 files.
        int width = sides[i % 4], height = sides[(i / 4) % 4];
        inputs.push_back(Input("in" + std::to_string(i) + ".bits", bitmap_stream(width, height)));
    }
    inputs.push_back(sample("face-16.ico"));
    inputs.push_back(sample("glow-32.ico"));
    // Counted before the text files join the list: 48 bitmaps and 2 icons make 50 files that must
    // give an output.
    size_t converts = inputs.size();
    for (int i = 0; i < 4; i++)
        inputs.push_back(Input("text" + std::to_string(i) + ".txt", Bytes(100, 'x')));
    std::vector<std::string> args = {"--to", "ico", "-o", out};
    args.insert(args.end(), inputs.begin(), inputs.end());

    // The run with one worker sets the standard: its outputs and its error lines are what the runs
    // with more workers are compared with.
    ProcessResult one = translate([&] {
        std::vector<std::string> a = args;
        a.insert(a.begin(), {"-j", "1"});
        return a;
    }());
    EXPECT_EQ(one.exitStatus, 1) << "the files that are no image fail";
    std::vector<std::string> names = Outputs();
    std::vector<Bytes> expected;
    for (const std::string& name : names)
        expected.push_back(test::read_file(out + "/" + name));
    // The count is checked before the names serve as the reference, since a reference with outputs
    // missing would let the later runs miss the same ones.
    ASSERT_EQ(names.size(), converts);

    // The empty string stands for a run without -j, which leaves the number of workers to the
    // command.
    for (const char* jobs : {"8", ""}) {
        SCOPED_TRACE(jobs);
        // The files of the run before are deleted, so that a run which writes nothing cannot pass
        // on them.
        for (const std::string& name : names)
            unlink((out + "/" + name).c_str());
        std::vector<std::string> a = args;
        if (jobs[0] != '\0')
            a.insert(a.begin(), {"-j", jobs});
        ProcessResult many = translate(a);
        EXPECT_EQ(many.exitStatus, 1);
        EXPECT_EQ(sorted(lines_of(many.err)), sorted(lines_of(one.err)));
        ASSERT_EQ(Outputs(), names);
        for (size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(test::read_file(out + "/" + names[i]), expected[i]) << names[i];
    }
}

// Each file waits until its share of the memory fits beside the others'; one that does not
// fit even alone runs when nothing else does, so a budget smaller than any file still
// translates them all, on every worker.
TEST_F(TranslateBatch, ABudgetSmallerThanAnyFileStillTranslatesEachOne)
{
    std::vector<std::string> inputs = {sample("face-16.ico"), sample("sun-48.png"),
        sample("planet-256.png"), Input("square.bits", bitmap_stream(64, 64)),
        Input("wide.bits", bitmap_stream(300, 20))};
    // 1K is 1024 bytes, while the pixels of the 64 x 64 bitmap alone take 64 * 64 * 4 = 16384, so
    // the budget cannot hold that file even by itself. A scheduler that insisted on a fit would
    // never start it.
    std::vector<std::string> args = {"--memory", "1K", "-j", "4", "-o", out};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ProcessResult result = translate(args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Outputs(),
        (std::vector<std::string>{"face-16.png", "planet-256.ico", "square.png", "sun-48.ico",
            "wide.png"}));
    EXPECT_EQ(test::read_file(out + "/planet-256.ico"), Alone(sample("planet-256.png"), "ico"));
    EXPECT_EQ(test::read_file(out + "/wide.png"), Alone(inputs[4], "png"));
}

TEST_F(TranslateBatch, ProgressShowsOnATerminalOnly)
{
    std::string good = Input("good.bits", bitmap_stream(16, 16));
    std::string also = Input("also.bits", bitmap_stream(32, 32));
    std::string missing = dir.File("missing.bits");
    // The line break belongs to the text here, because it is compared with the whole error output
    // and not with single lines.
    std::string error =
        "translate: " + missing + ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)\n";
    std::vector<std::string> args = {"--to", "ico", "-o", out, good, missing, also};

    ProcessResult terminal = run_on_terminal(translate_argv(args));
    EXPECT_EQ(terminal.exitStatus, 1);
    EXPECT_TRUE(contains(terminal.err, "translate: 0/3 files")) << terminal.err;
    // A file that failed counts as done: three of three, one of them failed.
    EXPECT_TRUE(contains(terminal.err, "translate: 3/3 files, 1 failed")) << terminal.err;
    EXPECT_TRUE(contains(terminal.err, error)) << terminal.err;
    // The carriage return goes to the start of the line and the escape sequence erases from there
    // to its end, which is how the progress line is taken away.
    const std::string clear = "\r\033[K";
    // If the output were shorter than the sequence, the subtraction below would wrap round to a
    // huge position and substr would throw.
    ASSERT_GE(terminal.err.size(), clear.size());
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - clear.size()), clear)
        << "the progress line is gone at the end";

    ProcessResult piped = translate(args);
    EXPECT_EQ(piped.exitStatus, 1);
    EXPECT_EQ(piped.err, error) << "no progress line when standard error is no terminal";

    std::vector<std::string> quiet = args;
    // With -q a terminal gets the error line and nothing else, so the whole output is compared
    // rather than searched.
    quiet.insert(quiet.begin(), "-q");
    ProcessResult silenced = run_on_terminal(translate_argv(quiet));
    EXPECT_EQ(silenced.exitStatus, 1);
    EXPECT_EQ(silenced.err, error);
}

TEST_F(TranslateBatch, VerboseTellsEachFileAndQuietOnlyErrors)
{
    std::string good = Input("good.bits", bitmap_stream(16, 16));
    Bytes cut = bitmap_stream(16, 16);
    // A 16 x 16 bitmap has 16 * 16 * 4 = 1024 bytes of pixels. Cutting 8 leaves 1016, which costs
    // a warning, but the icon is still made.
    cut.resize(cut.size() - 8);
    std::string shortData = Input("short.bits", cut);
    std::string missing = dir.File("missing.bits");
    const std::string warning = "translate: " + shortData +
        ": warning: the pixel data is 8 bytes short of the 1024 bytes its header declares";
    const std::string error =
        "translate: " + missing + ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)";
    struct Case {
        const char* option;
        std::vector<std::string> lines;
    };
    // The warning comes before the line that reports its file as translated. The quiet options
    // drop the warning as well, and leave the error.
    const Case cases[] = {
        {"-v",
            {"translate: " + good + " -> " + out + "/good.ico", warning,
                "translate: " + shortData + " -> " + out + "/short.ico", error}},
        {"--verbose",
            {"translate: " + good + " -> " + out + "/good.ico", warning,
                "translate: " + shortData + " -> " + out + "/short.ico", error}},
        {"-q", {error}},
        {"--quiet", {error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // One worker keeps the lines in the order of the inputs, so they are compared unsorted.
        ProcessResult result =
            translate({c.option, "-j1", "--to", "ico", "-o", out, good, shortData, missing});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(lines_of(result.err), c.lines);
    }
    ProcessResult single = translate({"-v", "--to", "ico", good, dir.File("one.ico")});
    EXPECT_EQ(single.exitStatus, 0);
    EXPECT_EQ(single.err, "translate: " + good + " -> " + dir.File("one.ico") + "\n");
}

TEST_F(TranslateBatch, TheFolderMustBeOne)
{
    std::string in = Input("in.bits", bitmap_stream(16, 16));
    struct Case {
        std::string folder;
        std::string line;
    };
    // The second case passes an existing regular file as the folder. Both lines name the folder
    // and not the input, and the status is 1, a failed run, not 2 for wrong use.
    const Case cases[] = {
        {dir.File("none"),
            "translate: " + dir.File("none") +
                ": cannot write into: No such file or directory (B_ENTRY_NOT_FOUND)\n"},
        {in, "translate: " + in + ": cannot write into: Not a directory (B_NOT_A_DIRECTORY)\n"},
    };
    for (const Case& c : cases) {
        ProcessResult result = translate({"--to", "ico", "-o", c.folder, in});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.line);
    }
}

TEST_F(TranslateBatch, OptionsThatDoNotGoTogetherAreUsageErrors)
{
    const char* kMemorySize = "--memory takes a size in bytes, or with K, M or G, as 512M or 2G";
    std::string in = Input("in.bits", bitmap_stream(16, 16));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // 0 and 257 lie just outside the range of 1 to 256. Some cases repeat a mistake in another
    // spelling, such as a value attached to its option or two short options in one word, since
    // each spelling must reach the same message.
    const Case cases[] = {
        {{"-o", out}, "-o needs at least one IN"},
        {{"-o", out, "-"}, "standard input cannot be an IN of a run with -o"},
        {{"-o"}, "-o needs an argument"},
        {{"-o", "", in}, "-o needs a folder"},
        {{"-j", "0", "-o", out, in}, "-j takes a number of workers from 1 to 256"},
        {{"-j", "257", "-o", out, in}, "-j takes a number of workers from 1 to 256"},
        {{"-jx", "-o", out, in}, "-j takes a number of workers from 1 to 256"},
        {{"-j", "2", in, dir.File("x.ico")}, "-j is only for a run with -o"},
        {{"--memory", "1G", in, dir.File("x.ico")}, "--memory is only for a run with -o"},
        {{"--memory", "0", "-o", out, in}, kMemorySize},
        {{"--memory", "12T", "-o", out, in}, kMemorySize},
        {{"--memory", "-5M", "-o", out, in}, kMemorySize},
        {{"--memory=", "-o", out, in}, kMemorySize},
        {{"-q", "-v", in, dir.File("x.ico")}, "-q and -v cannot be combined"},
        {{"-qv", in, dir.File("x.ico")}, "-q and -v cannot be combined"},
        {{"-o", out, "--list"}, "-o is only for translating"},
        {{"--to=", in, dir.File("x.ico")}, "--to needs a format name"},
        {{"--force=yes", in, dir.File("x.ico")}, "--force takes no value"},
        {{"-x", in, dir.File("x.ico")}, "unknown option -x"},
    };
    for (const Case& c : cases) {
        ProcessResult result = translate(c.args);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        // The error output must be exactly these two lines, so one mistake may not bring a second
        // message with it.
        EXPECT_EQ(lines_of(result.err),
            (std::vector<std::string>{std::string("translate: ") + c.message,
                "Try 'translate --help' for more information."}));
        EXPECT_EQ(result.out, "");
    }
    // None of the refused runs may have put anything into the folder, even where the input and the
    // folder were good.
    EXPECT_EQ(Outputs(), std::vector<std::string>());
}
