// The outputs of translate: what is not a regular file is written directly and never
// replaced; a regular file is replaced whole, keeping its permission bits, its owner and a
// symbolic link to it; a read-only one only with --force; the temporary file never outlives
// the run, not even when a signal ends it; and each cause of failure gets its own status.
#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <limits.h>
#include <map>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

using namespace command;

namespace {

// Each test starts from a folder that holds only in.bits and compares what translate wrote with
// icon, the bytes kept in memory. Tests end by listing the folder, through Written() or
// folder_entries(), so a leftover temporary file shows up as an extra name.
class TranslateOutput : public WithInputBitmap {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpInput("ico"));
        // The icon is compared from memory from here on. Left in place, reference.ico would appear
        // in each result of Written() and break the exact lists the tests expect.
        unlink(dir.File("reference.ico").c_str());
    }

    // Everything in the test's folder but the input.
    std::vector<std::string> Written()
    {
        std::vector<std::string> names;
        // The names keep the order folder_entries gives them, and callers compare the whole
        // vector, so an expected list such as fifo, fifo-link must be written in that same order.
        for (const std::string& name : folder_entries(dir.Path())) {
            if (name != "in.bits")
                names.push_back(name);
        }
        return names;
    }
};

std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

struct stat stat_of(const std::string& path)
{
    // lstat reports a symbolic link itself and not what it points at, which the S_ISLNK checks
    // depend on. The structure is zeroed first because the result of lstat is not checked: for a
    // missing path st_mode stays 0, and S_ISREG, S_ISLNK and S_ISCHR are all false.
    struct stat info;
    memset(&info, 0, sizeof(info));
    lstat(path.c_str(), &info);
    return info;
}

// A bitmap stream header that declares almost 4 GiB of data, on a sparse file: translating
// it takes long enough to be interrupted.
std::string huge_bitmap(const test::TempDir& dir)
{
    std::string path = dir.File("huge.bits");
    // The numbers agree with each other: bounds are inclusive, so 0 to 16383 is 16384 pixels of 4
    // bytes, or 65536 bytes a row, and 0 to 65534 is 65535 rows. 65535 * 65536 is 0xFFFF0000, the
    // declared data size.
    test::write_file(path, test::bits_header(0, 0, 16383, 65534, 65536, 0x2008, 0xFFFF0000u));
    // Extending the file to the 32-byte header plus the declared data takes up no blocks for the
    // gap, which reads back as zeros.
    truncate(path.c_str(), 32 + 0xFFFF0000LL);
    return path;
}

// Waits until count files whose names start with prefix are created in folder.
bool wait_for_creation(int notify, const std::string& prefix, int count = 1)
{
    char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    struct pollfd ready = {notify, POLLIN, 0};
    while (poll(&ready, 1, 20000) > 0) {
        ssize_t got = read(notify, buffer, sizeof(buffer));
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event* event = (const struct inotify_event*)(buffer + at);
            if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0 && --count == 0)
                return true;
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    return false;
}

// Waits until the process holds an unnamed file of folder open.
bool wait_for_unnamed_file(pid_t pid, const std::string& folder)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    // With a pause of 1 ms after each try, 20000 tries last at least 20 seconds before the wait
    // gives up.
    for (int tries = 0; tries < 20000; tries++) {
        for (const std::string& fd : folder_entries(fds)) {
            char target[PATH_MAX];
            ssize_t length = readlink((fds + "/" + fd).c_str(), target, sizeof(target) - 1);
            // Linux shows a file opened with O_TMPFILE as its folder, then "/#" and the inode
            // number, so that beginning is enough to recognize it. readlink adds no terminating
            // null, hence the string is built with the returned length.
            if (length > 0 && std::string(target, length).rfind(folder + "/#", 0) == 0)
                return true;
        }
        struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    return false;
}

// translate in a mount namespace whose /proc/PID/fd is an empty folder, so that an unnamed
// file cannot be linked in and the command falls back to a named temporary file.
std::vector<std::string> without_proc_fd(const std::string& empty,
    const std::vector<std::string>& args)
{
    // The shell's $$ is its own process ID, and exec keeps that ID, so the empty folder ends up
    // over the fd folder of translate itself. The first word after the script becomes $0, the
    // program to run, and the others become $@. Private propagation keeps the mount inside the new
    // namespace.
    std::vector<std::string> argv = {"unshare", "--mount", "--propagation", "private", "--",
        "/bin/sh", "-c", "mount --bind " + empty + " /proc/$$/fd && exec \"$0\" \"$@\""};
    std::vector<std::string> command = translate_argv(args);
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// The system calls that put a file in place, as strace logs them: for each, whether the
// temporary file's descriptor was flushed before the output got its name.
struct PlacementLog {
    bool traced = false;
    bool created = false;      // a temporary file was opened
    bool flushedFirst = false; // and flushed before it took the output's name
    bool placed = false;
};

// Goes through the log in order as a small state machine: the first successful open of a temporary
// file gives the descriptor to follow, an fsync of that descriptor marks it flushed, and a
// successful linkat or rename that names leaf ends the placement. Calls logged before the open are
// passed over, because fd is still empty.
PlacementLog placement_of(const std::string& log, const std::string& leaf)
{
    PlacementLog result;
    result.traced = !log.empty();
    // The optional leading digits are the process ID that strace -f puts before a line. The result
    // must be digits alone up to the end of the line, so a failed open, which ends in "= -1" and
    // an error name, does not match.
    static const std::regex kCreate(
        "(?:\\d+ +)?openat\\(.*(O_TMPFILE|\\.translate-).*\\) = (\\d+)");
    std::string fd;
    bool flushed = false;
    for (const std::string& line : lines_of(log)) {
        std::smatch match;
        if (fd.empty() && std::regex_match(line, match, kCreate)) {
            fd = match[2];
            result.created = true;
        } else if (!fd.empty() && contains(line, "fsync(" + fd + ")") && contains(line, "= 0")) {
            flushed = true;
        } else if (!fd.empty() && (contains(line, "linkat(") || contains(line, "rename")) &&
            contains(line, "\"" + leaf + "\"") && contains(line, "= 0")) {
            // The flag is copied at the moment of placement, so an fsync logged after the rename
            // or link leaves flushedFirst false. The quotes around leaf make it match a whole
            // argument: "out.ico" counts, a longer path ending in /out.ico does not.
            result.placed = true;
            result.flushedFirst = flushed;
        }
    }
    return result;
}

std::vector<std::string> traced(const std::string& log, const std::vector<std::string>& argv)
{
    // -f follows child processes as well, which the wrapper through unshare and a shell needs. -o
    // sends the trace to a file, so that it does not mix with the error output of the command. The
    // traced calls include all those that placement_of looks for.
    std::vector<std::string> wrapped = {"strace", "-f", "-o", log, "-e",
        "trace=openat,fsync,fdatasync,linkat,renameat,renameat2"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

} // namespace

TEST_F(TranslateOutput, TheTemporaryFileIsFlushedBeforeItTakesThePlaceOfTheOutput)
{
    std::string log = dir.File("strace.log");
    if (test::run_process({"strace", "-o", log, "true"}).exitStatus != 0)
        GTEST_SKIP() << "strace cannot trace here; unchecked here: the order at the level of "
                        "system calls (TheFileIsFlushedBeforeItTakesItsPlaceAndTheFolderAfter "
                        "checks it from inside the process)";
    mkdir(dir.File("empty").c_str(), 0755);
    std::string out = dir.File("out.ico");
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Case> cases = {
        {"a new file", translate_argv({"--to", "ico", bits, out})},
        {"over an old file", translate_argv({"--to", "ico", bits, out})},
    };
    if (geteuid() == 0)
        cases.push_back({"a named temporary file",
            without_proc_fd(dir.File("empty"), {"--to", "ico", bits, out})});
    // The leak checker cannot run under ptrace; the other tests check the same paths for leaks.
    std::vector<std::string> environment = kCleanEnvironment;
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(
        std::string("ASAN_OPTIONS=") + (asan != NULL ? asan : "") + ":detect_leaks=0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult result = test::run_process(traced(log, c.argv), "", environment);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        Bytes bytes = test::read_file(log);
        PlacementLog placement = placement_of(std::string(bytes.begin(), bytes.end()), "out.ico");
        EXPECT_TRUE(placement.created);
        EXPECT_TRUE(placement.placed);
        EXPECT_TRUE(placement.flushedFirst);
        EXPECT_EQ(test::read_file(out), icon);
    }
}

namespace {

// The index of the first line at or after from that matches pattern, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& pattern, int from = 0)
{
    const std::regex expression(pattern);
    for (int i = from < 0 ? 0 : from; i < (int)lines.size(); i++) {
        if (std::regex_match(lines[i], expression))
            return i;
    }
    return -1;
}

const char kTemporaryName[] = "\\.translate-[A-Za-z0-9]{8}";

// The folder as the call log names it when it is flushed: DEVICE:INODE.
std::string folder_identity(const std::string& folder)
{
    struct stat info = stat_of(folder);
    return std::to_string((unsigned long long)info.st_dev) + ":" +
        std::to_string((unsigned long long)info.st_ino);
}

// The indexes of every line that matches pattern.
std::vector<int> find_lines(const std::vector<std::string>& lines, const std::string& pattern)
{
    std::vector<int> found;
    for (int at = find_line(lines, pattern); at >= 0; at = find_line(lines, pattern, at + 1))
        found.push_back(at);
    return found;
}

} // namespace

// As the test above, from inside the process (tests/support/call_log.c), so that it needs no
// ptrace; and the folder is flushed after the rename, so that a crash cannot bring the old
// file back once the run has said it is done.
TEST_F(TranslateOutput, TheFileIsFlushedBeforeItTakesItsPlaceAndTheFolderAfter)
{
    std::string log = dir.File("calls.log");
    mkdir(dir.File("empty").c_str(), 0755);
    std::string out = dir.File("out.ico");
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Case> cases = {
        {"a new file", translate_argv({"--to", "ico", bits, out})},
        {"over an old file", translate_argv({"--to", "ico", bits, out})},
    };
    if (geteuid() == 0) {
        cases.push_back({"a named temporary file",
            without_proc_fd(dir.File("empty"), {"--to", "ico", bits, out})});
    } else {
        std::cout << "skipped: hiding /proc/PID/fd needs root; unchecked here: the flushes "
                     "around a named temporary file (where no unnamed one can be made)\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(log.c_str());
        ProcessResult result =
            test::run_process(c.argv, "", call_log_environment({"QUORVEN_CALL_LOG=" + log}));
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        std::vector<std::string> calls = call_log_lines(log);
        std::string seen;
        for (const std::string& call : calls)
            seen += "\n  " + call;
        int placed = find_line(calls, std::string("renameat ") + kTemporaryName + " out.ico = 0");
        ASSERT_GE(placed, 0) << "the output takes its place by a rename:" << seen;
        int flushed = find_line(calls, "fsync file = 0");
        EXPECT_TRUE(flushed >= 0 && flushed < placed) << "the file flushed first:" << seen;
        EXPECT_GT(find_line(calls, "fsync folder " + folder_identity(dir.Path()) + " = 0", placed),
            placed)
            << "the folder flushed after:" << seen;
        EXPECT_EQ(test::read_file(out), icon);
    }
}

namespace {

// In the call log of a run over many files: for every file given a name (linked in, or
// renamed), whether its data was flushed (by a syncfs or an fsync that succeeded) after its
// last write and before. Returns the index of each file's last naming, in order; a file
// that was not is told in failures.
std::vector<int> namings_after_flushes(const std::vector<std::string>& calls, std::string& failures)
{
    static const std::regex kNaming("(?:linking|renaming) (\\d+)"), kWrite("pwrite (\\d+)"),
        kFlush("(syncfs \\d+|fsync file) = 0");
    std::map<std::string, int> lastWrite, lastNaming;
    int lastFlush = -1;
    for (int i = 0; i < (int)calls.size(); i++) {
        std::smatch match;
        if (std::regex_match(calls[i], match, kWrite)) {
            lastWrite[match[1]] = i;
        } else if (std::regex_match(calls[i], kFlush)) {
            lastFlush = i;
        } else if (std::regex_match(calls[i], match, kNaming)) {
            auto written = lastWrite.find(match[1]);
            if (written == lastWrite.end() || lastFlush < written->second)
                failures += "\n  file " + std::string(match[1]) + " named at line " +
                    std::to_string(i) + " without a flush after its last write";
            lastNaming[match[1]] = i;
        }
    }
    std::vector<int> namings;
    for (const auto& naming : lastNaming)
        namings.push_back(naming.second);
    std::sort(namings.begin(), namings.end());
    return namings;
}

std::string seen_calls(const std::vector<std::string>& calls)
{
    std::string seen;
    for (const std::string& call : calls)
        seen += "\n  " + call;
    return seen;
}

} // namespace

// A run over many files flushes the data of its files in groups, all of a group's before any
// of them takes its place, and each output folder once, after the last file took its place
// there and before the run ends: what a crash after the run said it was done could undo is
// nothing.
TEST_F(TranslateOutput, ABatchFlushesEveryFileFirstAndEachFolderOnceAtTheEnd)
{
    std::string log = dir.File("calls.log");
    std::string inputs = dir.File("inputs"), out = dir.File("out"), other = dir.File("other");
    for (const std::string& folder : {inputs, out, other})
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const std::string& name : names)
        test::write_file(inputs + "/" + name + ".bits", test::read_file(bits));
    // out/d.ico is a link to a file in another folder: that folder is the one d.ico goes in.
    ASSERT_EQ(symlink((other + "/d.ico").c_str(), (out + "/d.ico").c_str()), 0);
    // out/e.ico goes into out by another name of it, which is still the one folder.
    ASSERT_EQ(symlink(out.c_str(), dir.File("again").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("again/e-target.ico").c_str(), (out + "/e.ico").c_str()), 0);
    struct Case {
        const char* jobs;
        std::vector<std::string> flushedFolders; // each once, after every rename
    };
    const std::vector<Case> cases = {
        {"1", {out, other}}, // the calls in the order of the files
        {"4", {out, other}}, // the files' calls interleaved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("-j ") + c.jobs);
        unlink(log.c_str());
        std::vector<std::string> args = {"-q", "-j", c.jobs, "--to", "ico", "-o", out};
        for (const std::string& name : names)
            args.push_back(inputs + "/" + name + ".bits");
        ProcessResult result = test::run_process(translate_argv(args), "",
            call_log_environment({"QUORVEN_CALL_LOG=" + log}));
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        std::vector<std::string> calls = call_log_lines(log);
        std::string seen = seen_calls(calls);
        // A new file is linked in under its name, one that replaces another renamed over it.
        std::vector<int> placements = find_lines(calls,
            std::string("(linkat |renameat ") + kTemporaryName + " )([a-d]|e-target)\\.ico = 0");
        ASSERT_EQ(placements.size(), names.size()) << seen;
        std::string unflushed;
        EXPECT_EQ(namings_after_flushes(calls, unflushed).size(), names.size()) << seen;
        EXPECT_EQ(unflushed, "") << seen;
        EXPECT_EQ(find_lines(calls, "fsync folder .*").size(), c.flushedFolders.size()) << seen;
        for (const std::string& folder : c.flushedFolders) {
            std::vector<int> flushes =
                find_lines(calls, "fsync folder " + folder_identity(folder) + " = 0");
            ASSERT_EQ(flushes.size(), 1u) << folder << " flushed once:" << seen;
            EXPECT_GT(flushes[0], placements.back()) << folder << " flushed last:" << seen;
        }
        for (const std::string& name : names)
            EXPECT_EQ(test::read_file(out + "/" + name + ".ico"), icon) << name;
        EXPECT_TRUE(S_ISLNK(stat_of(out + "/d.ico").st_mode));
        EXPECT_TRUE(S_ISLNK(stat_of(out + "/e.ico").st_mode));
    }
}

// A group holds no more outputs than the descriptors the run may open leave room for: with
// few of them a batch is flushed in several groups, each before its files take their places,
// the files of the first in place before the last is flushed.
TEST_F(TranslateOutput, ABatchLargerThanAGroupIsFlushedInSeveralGroups)
{
    std::string log = dir.File("calls.log"), inputs = dir.File("inputs"), out = dir.File("out");
    ASSERT_EQ(mkdir(inputs.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    const int kFiles = 24;
    std::vector<std::string> args = {"-q", "-j", "1", "--to", "ico", "-o", out};
    for (int i = 0; i < kFiles; i++) {
        args.push_back(inputs + "/" + std::to_string(i) + ".bits");
        test::write_file(args.back(), test::read_file(bits));
    }
    std::vector<std::string> command = translate_argv(args);
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -n 96 && exec \"$0\" \"$@\""};
    argv.insert(argv.end(), command.begin(), command.end());
    ProcessResult result =
        test::run_process(argv, "", call_log_environment({"QUORVEN_CALL_LOG=" + log}));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> calls = call_log_lines(log);
    std::string seen = seen_calls(calls), unflushed;
    std::vector<int> placed = namings_after_flushes(calls, unflushed);
    ASSERT_EQ(placed.size(), (size_t)kFiles) << seen;
    EXPECT_EQ(unflushed, "") << seen;
    std::vector<int> groupFlushes = find_lines(calls, "syncfs \\d+ = 0");
    ASSERT_GT(groupFlushes.size(), 1u) << seen;
    EXPECT_LT(placed.front(), groupFlushes.back()) << seen;
    std::vector<int> folderFlushes = find_lines(calls, "fsync folder .*");
    ASSERT_EQ(folderFlushes.size(), 1u) << seen;
    EXPECT_GT(folderFlushes[0], placed.back()) << "the folder flushed last:" << seen;
    EXPECT_EQ(folder_entries(out).size(), (size_t)kFiles);
}

// When a group's flush fails, each of its files is flushed alone (from several threads in a
// large group): only the ones the disk refuses fail, each in its own line, and are not put in
// place; the others are.
TEST_F(TranslateOutput, AFailedGroupFlushFailsOnlyTheFilesItConcerns)
{
    std::string log = dir.File("calls.log");
    const size_t kRefused = 32 + 8 * 8 * 4; // an 8 x 8 stream's header and pixels
    struct Case {
        const char* name;
        int files;
        std::vector<int> refused; // the files of 8 x 8 pixels; the others are 16 x 16
    };
    const std::vector<Case> cases = {
        {"one file of three", 3, {1}},
        {"two files of 24, flushed from several threads", 24, {5, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folders;
        std::string inputs = folders.File("inputs"), out = folders.File("out");
        ASSERT_EQ(mkdir(inputs.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // Copied as they are (--to bits): each output is as long as its input.
        std::vector<std::string> args = {"-q", "-j", "2", "--to", "bits", "-o", out};
        std::vector<std::string> placed, errors;
        for (int i = 0; i < c.files; i++) {
            std::string name = "f" + std::to_string(100 + i) + ".bits";
            bool refused = std::find(c.refused.begin(), c.refused.end(), i) != c.refused.end();
            args.push_back(inputs + "/" + name);
            test::write_file(args.back(), bitmap_stream(refused ? 8 : 16, refused ? 8 : 16));
            if (refused)
                errors.push_back("translate: " + out + "/" + name +
                    ": cannot write: Input/output error (B_IO_ERROR)");
            else
                placed.push_back(name);
        }
        unlink(log.c_str());
        ProcessResult result = test::run_process(translate_argv(args), "",
            call_log_environment({"QUORVEN_CALL_LOG=" + log, "QUORVEN_CALL_FAIL=syncfs",
                "QUORVEN_CALL_FAIL_SIZE=" + std::to_string(kRefused)}));
        std::vector<std::string> calls = call_log_lines(log);
        std::string seen = seen_calls(calls);
        EXPECT_EQ(result.exitStatus, 1) << seen;
        std::vector<std::string> told = lines_of(result.err);
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, errors);
        EXPECT_EQ(folder_entries(out), placed);
        for (const std::string& name : placed)
            EXPECT_EQ(test::read_file(out + "/" + name), bitmap_stream(16, 16)) << name;
        EXPECT_EQ(find_lines(calls, "syncfs \\d+ = -1").size(), 1u) << seen;
        std::string unflushed;
        EXPECT_EQ(namings_after_flushes(calls, unflushed).size(), placed.size()) << seen;
        EXPECT_EQ(unflushed, "") << seen;
    }
}

// --image all flushes an input's images together before any takes its place and the folder
// once, after the last; an image the disk refuses fails alone.
TEST_F(TranslateOutput, AnInputsImagesAreFlushedTogetherFirstAndTheFolderOnceAtTheEnd)
{
    std::string log = dir.File("calls.log"), out = dir.File("out"), in = dir.File("app.ico");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ProcessResult made = test::run_process(
        translate_argv({"--sizes", "48,32,16", SAMPLES_DIR "/planet-256.png", in}));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    ProcessResult result = test::run_process(translate_argv({"--image", "all", "-o", out, in}), "",
        call_log_environment({"QUORVEN_CALL_LOG=" + log}));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> calls = call_log_lines(log);
    std::string seen = seen_calls(calls);
    std::vector<int> placements = find_lines(calls,
        std::string("(linkat |renameat ") + kTemporaryName +
            " )app-[0-2]-(48x48|32x32|16x16)\\.png = 0");
    ASSERT_EQ(placements.size(), 3u) << seen;
    std::string unflushed;
    EXPECT_EQ(namings_after_flushes(calls, unflushed).size(), 3u) << seen;
    EXPECT_EQ(unflushed, "") << seen;
    // The three images' data in one flush, before any of them is named.
    std::vector<int> groupFlushes = find_lines(calls, "syncfs \\d+ = 0");
    ASSERT_EQ(groupFlushes.size(), 1u) << seen;
    EXPECT_LT(groupFlushes[0], placements.front()) << seen;
    std::vector<int> folderFlushes = find_lines(calls, "fsync folder .*");
    ASSERT_EQ(folderFlushes.size(), 1u) << seen;
    EXPECT_EQ(find_line(calls, "fsync folder " + folder_identity(out) + " = 0"), folderFlushes[0])
        << seen;
    EXPECT_GT(folderFlushes[0], placements.back()) << "the folder flushed last:" << seen;

    // The 16-pixel image's flush refused: the other two take their places.
    std::string refused = out + "/app-2-16x16.png", again = dir.File("again");
    ASSERT_EQ(mkdir(again.c_str(), 0755), 0);
    std::string size = std::to_string(test::read_file(refused).size());
    ProcessResult failed =
        test::run_process(translate_argv({"--image", "all", "-o", again, in}), "",
            call_log_environment({"QUORVEN_CALL_LOG=" + log, "QUORVEN_CALL_FAIL=syncfs",
                "QUORVEN_CALL_FAIL_SIZE=" + size}));
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(lines_of(failed.err),
        std::vector<std::string>{"translate: " + again +
            "/app-2-16x16.png: cannot write: Input/output error (B_IO_ERROR)"});
    EXPECT_EQ(folder_entries(again),
        (std::vector<std::string>{"app-0-48x48.png", "app-1-32x32.png"}));
}

// A run killed outright (SIGKILL, a crash) between the temporary file's getting a name and its
// rename leaves that file; the next run that writes into the folder removes it.
TEST_F(TranslateOutput, AKilledRunsTemporaryIsRemovedByTheNextRunInItsFolder)
{
    mkdir(dir.File("empty").c_str(), 0755);
    std::string folder = dir.File("out");
    mkdir(folder.c_str(), 0755);
    std::string out = folder + "/out.bits";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Case> cases = {
        {"an unnamed file, linked in", translate_argv({"--to", "bits", bits, out})},
    };
    if (geteuid() == 0) {
        cases.push_back({"a named temporary file",
            without_proc_fd(dir.File("empty"), {"--to", "bits", bits, out})});
    } else {
        std::cout << "skipped: hiding /proc/PID/fd needs root; unchecked here: a named "
                     "temporary file left by a kill\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(out, {'o', 'l', 'd'});
        ProcessResult killed =
            test::run_process(c.argv, "", call_log_environment({"QUORVEN_CALL_KILL=renameat"}));
        ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
        std::vector<std::string> left = folder_entries(folder);
        ASSERT_EQ(left.size(), 2u);
        std::string temporary = left[0] == "out.bits" ? left[1] : left[0];
        EXPECT_TRUE(std::regex_match(temporary, std::regex(kTemporaryName))) << temporary;
        EXPECT_EQ(test::read_file(folder + "/" + temporary), test::read_file(bits));
        EXPECT_EQ(test::read_file(out), (Bytes{'o', 'l', 'd'}));

        ProcessResult next = translate({"--to", "ico", bits, folder + "/next.ico"});
        EXPECT_EQ(next.exitStatus, 0) << next.err;
        EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"next.ico", "out.bits"}));
        EXPECT_EQ(test::read_file(out), (Bytes{'o', 'l', 'd'}));
        unlink((folder + "/next.ico").c_str());
    }
}

// Only what no run holds is removed: a run holds a lock on its temporary file for as long as
// it lives; and only names of translate's own temporary files are looked at.
TEST_F(TranslateOutput, TheTemporaryFileOfARunStillGoingIsLeftAlone)
{
    std::string folder = dir.File("out");
    mkdir(folder.c_str(), 0755);
    const Bytes some = {'s', 'o', 'm', 'e'};
    for (const char* name : {".translate-Live1234", ".translate-Dead1234", ".translate-short",
             ".translate-Dead12345", "translate-Dead1234", ".settings-Dead1234"})
        test::write_file(folder + "/" + name, some);
    ASSERT_EQ(symlink("elsewhere", (folder + "/.translate-Link1234").c_str()), 0);
    int live = open((folder + "/.translate-Live1234").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    ProcessResult result = translate({"--to", "ico", bits, folder + "/new.ico"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(folder_entries(folder),
        (std::vector<std::string>{".settings-Dead1234", ".translate-Dead12345",
            ".translate-Link1234", ".translate-Live1234", ".translate-short", "new.ico",
            "translate-Dead1234"}));
    EXPECT_EQ(test::read_file(folder + "/.translate-Live1234"), some);

    // Once its run has ended, it is a dead run's.
    close(live);
    result = translate({"--to", "ico", bits, folder + "/new.ico"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(test::file_exists(folder + "/.translate-Live1234"));
}

namespace {

// What a reader that had the FIFO open before a run gets of it once the run has ended.
std::string read_to_end(int fd)
{
    std::string got;
    char buffer[4096];
    for (ssize_t length; (length = read(fd, buffer, sizeof(buffer))) > 0;)
        got.append(buffer, (size_t)length);
    return got;
}

} // namespace

TEST_F(TranslateOutput, WhatIsNotARegularFileIsWrittenDirectly)
{
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string fifoLink = dir.File("fifo-link");
    ASSERT_EQ(symlink("fifo", fifoLink.c_str()), 0);
    std::string got = dir.File("got");
    const std::string run = "\"$T\" --addons \"$A\" --to ico " + bits + " ";
    struct Case {
        const char* name;
        std::string script;
        std::string expected; // what arrives; "" for /dev/null
        std::string arrives;  // the file it arrives in, "fifo", else standard output
    };
    const Case cases[] = {
        {"/dev/null", run + "/dev/null", "", ""},
        {"standard output, a pipe", run + "/dev/stdout", text_of(icon), ""},
        {"standard output, a file, shared with what follows",
            "{ " + run + "/dev/stdout; echo tail; } > " + got, text_of(icon) + "tail\n", got},
        {"-", run + "-", text_of(icon), ""},
        {"a FIFO", run + fifo, text_of(icon), "fifo"},
        {"a link to a FIFO", run + fifoLink, text_of(icon), "fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(got.c_str());
        // The reader has the FIFO open before the run: the icon fits in its buffer.
        int reader = c.arrives == "fifo" ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ProcessResult result = translate_in_shell_with_scratch_dev(c.script);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::string arrived = result.out;
        if (reader >= 0)
            arrived = read_to_end(reader);
        else if (!c.arrives.empty())
            arrived = text_of(test::read_file(c.arrives));
        EXPECT_EQ(arrived, c.expected);
        if (reader >= 0)
            close(reader);
    }
    EXPECT_TRUE(is_fifo(fifo));
    EXPECT_TRUE(S_ISLNK(stat_of(fifoLink).st_mode));
    unlink(got.c_str());
    EXPECT_EQ(Written(), (std::vector<std::string>{"fifo", "fifo-link"})) << "no temporary file";
}

// Standard output named as such is written directly (above); a file named by its own name
// is replaced whole, also when standard output was sent to it as well.
TEST_F(TranslateOutput, ARegularOutputThatIsStandardOutputTooIsReplacedWhole)
{
    std::string out = dir.File("out.ico");
    const std::string run = "\"$T\" --addons \"$A\" --to ico " + bits + " " + out;
    // Longer than the icon, so that a write in place would leave a tail behind.
    const Bytes old(icon.size() + 100, 'o');
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"appended to", run + " >> " + out},
        {"opened for reading and writing", run + " 1<> " + out},
        {"emptied by the shell", run + " > " + out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(out, old);
        chmod(out.c_str(), 0640);
        ProcessResult result = translate_in_shell(c.script);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test::read_file(out), icon);
        EXPECT_EQ(permission_bits(out), 0640u);
    }
    EXPECT_EQ(Written(), (std::vector<std::string>{"out.ico"}));
}

TEST_F(TranslateOutput, AFifoThatNobodyReadsFailsAtOnce)
{
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string fifoLink = dir.File("fifo-link");
    ASSERT_EQ(symlink("fifo", fifoLink.c_str()), 0);
    for (const std::string& out : {fifo, fifoLink}) {
        SCOPED_TRACE(out);
        Background run(translate_argv({"--to", "ico", bits, out}));
        ASSERT_TRUE(run.Wait(20)) << "still waiting for a reader";
        EXPECT_EQ(run.ExitStatus(), 1);
        EXPECT_EQ(run.Err(),
            "translate: " + out +
                ": no process reads this FIFO, so nothing can be written to it "
                "(B_BUSTED_PIPE)\n");
    }
    EXPECT_TRUE(is_fifo(fifo));
    EXPECT_EQ(Written(), (std::vector<std::string>{"fifo", "fifo-link"})) << "no temporary file";
}

TEST_F(TranslateOutput, ADeviceNodeStaysADevice)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root; unchecked here: that a device node "
                        "is written and stays one (a FIFO's case holds without root)";
    std::string node = dir.File("null-node");
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ProcessResult result = translate({"--to", "ico", bits, node});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(S_ISCHR(stat_of(node).st_mode));
    EXPECT_EQ(stat_of(node).st_rdev, makedev(1, 3));
    EXPECT_EQ(Written(), (std::vector<std::string>{"null-node"}));
}

TEST_F(TranslateOutput, ALinkToAFileKeepsPointingAtTheNewFile)
{
    mkdir(dir.File("sub").c_str(), 0755);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it points at
        std::string out;
        std::string target;
        bool targetExists;
    };
    // A relative link is resolved from the folder the link is in: sub/up.ico points at
    // ../target.ico, which is target.ico in the test's folder. The last field tells whether the
    // target exists before the run; for the dangling link translate has to create sub/new.ico.
    const Case cases[] = {
        {"a link", {{"link.ico", "target.ico"}}, "link.ico", "target.ico", true},
        {"a link to a link", {{"first.ico", "second.ico"}, {"second.ico", "sub/target.ico"}},
            "first.ico", "sub/target.ico", true},
        {"a link to a file in another folder", {{"sub/up.ico", "../target.ico"}}, "sub/up.ico",
            "target.ico", true},
        {"a link to a file not yet there", {{"dangling.ico", "sub/new.ico"}}, "dangling.ico",
            "sub/new.ico", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), dir.File(link.first).c_str()), 0);
        if (c.targetExists) {
            test::write_file(dir.File(c.target), {'o', 'l', 'd'});
            // With a common umask of 022 a new file would get 0644, so finding 0640 afterwards
            // shows that the bits were carried over from the old file.
            chmod(dir.File(c.target).c_str(), 0640);
        }
        ProcessResult result = translate({"--to", "ico", bits, dir.File(c.out)});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        for (const auto& link : c.links) {
            // readlink does not terminate the string, so the buffer starts zeroed and its last
            // byte is held back.
            char target[PATH_MAX] = {};
            EXPECT_TRUE(S_ISLNK(stat_of(dir.File(link.first)).st_mode)) << link.first;
            readlink(dir.File(link.first).c_str(), target, sizeof(target) - 1);
            EXPECT_EQ(std::string(target), link.second);
            unlink(dir.File(link.first).c_str());
        }
        EXPECT_TRUE(S_ISREG(stat_of(dir.File(c.target)).st_mode));
        EXPECT_EQ(test::read_file(dir.File(c.target)), icon);
        if (c.targetExists) {
            EXPECT_EQ(permission_bits(dir.File(c.target)), 0640u);
        }
        // Cases share names such as target.ico, so the target and the links go before the next
        // case; otherwise symlink would fail or an old file would be found.
        unlink(dir.File(c.target).c_str());
    }
    // Both folders are checked because the target, and with it a temporary file, may be in a
    // folder other than that of the link.
    EXPECT_EQ(Written(), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(folder_entries(dir.File("sub")).empty());
}

TEST_F(TranslateOutput, AReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask)
{
    std::string out = dir.File("out.ico");
    // Each mode lets the owner write, so --force is not needed. Several do not survive a usual
    // umask: 0620 under 022 would come out as 0600 if the bits only went through file creation.
    for (mode_t mode : {0600, 0640, 0604, 0755, 0620}) {
        SCOPED_TRACE(mode);
        test::write_file(out, {'o', 'l', 'd'});
        chmod(out.c_str(), mode);
        ProcessResult result = translate({"--to", "ico", bits, out});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(test::read_file(out), icon);
        EXPECT_EQ(permission_bits(out), mode);
    }
    struct Umask {
        const char* mask;
        mode_t mode;
    };
    // A new file gets 0666 without the bits of the umask: 027 takes the group's write bit and
    // everything from others, which leaves 0640. The old output is removed in each round so that
    // the file really is new.
    for (const Umask& u : {Umask{"022", 0644}, Umask{"027", 0640}, Umask{"077", 0600}}) {
        SCOPED_TRACE(u.mask);
        unlink(out.c_str());
        // The umask is set in the shell, so it applies to that one run and not to the test
        // process.
        ProcessResult result = translate_in_shell(std::string("umask ") + u.mask +
            "; \"$T\" --addons \"$A\" --to ico " + bits + " " + out);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(permission_bits(out), u.mode);
    }
    EXPECT_EQ(Written(), (std::vector<std::string>{"out.ico"}));
}

TEST_F(TranslateOutput, RootGivesAReplacedFileBackToItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root; unchecked here: that root gives a "
                        "replaced file back to its owner (its group and bits are checked "
                        "without root)";
    std::string out = dir.File("theirs.ico");
    test::write_file(out, {'o', 'l', 'd'});
    ASSERT_EQ(chown(out.c_str(), kNobody, kNobody), 0);
    ProcessResult result = translate({"--to", "ico", bits, out});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(test::read_file(out), icon);
    EXPECT_EQ(stat_of(out).st_uid, kNobody);
    EXPECT_EQ(stat_of(out).st_gid, kNobody);
}

// Anyone may give a file a group of their own, so a replaced file keeps its group without
// root too: as root, the run is user nobody's with a second group; else the test's own user's,
// when it has a second group.
TEST_F(TranslateOutput, AReplacedFileKeepsItsGroupWithoutRoot)
{
    std::string out = dir.File("grouped.ico");
    test::write_file(out, {'o', 'l', 'd'});
    chmod(out.c_str(), 0664);
    gid_t group = 0;
    std::vector<std::string> argv = translate_argv({"--to", "ico", bits, out});
    if (geteuid() == 0) {
        std::string why;
        if (!can_run_as_nobody(why))
            GTEST_SKIP() << why << "; unchecked here: the group kept without root";
        group = 54321;
        chmod(dir.Path().c_str(), 0777);
        ASSERT_EQ(chown(out.c_str(), kNobody, group), 0);
        std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(kNobody),
            "--regid=" + std::to_string(kNobody), "--groups=" + std::to_string(group), "--"};
        argv.insert(argv.begin(), wrapped.begin(), wrapped.end());
    } else {
        gid_t groups[256];
        int count = getgroups(256, groups);
        for (int i = 0; i < count && group == 0; i++) {
            if (groups[i] != getegid())
                group = groups[i];
        }
        if (group == 0)
            GTEST_SKIP() << "the user has no second group; unchecked here: the group kept";
        ASSERT_EQ(chown(out.c_str(), (uid_t)-1, group), 0);
    }
    uid_t owner = stat_of(out).st_uid;
    ProcessResult result = test::run_process(argv, "", kCleanEnvironment);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(test::read_file(out), icon);
    EXPECT_EQ(stat_of(out).st_gid, group);
    EXPECT_EQ(stat_of(out).st_uid, owner);
    EXPECT_EQ(permission_bits(out), 0664u);
}

TEST_F(TranslateOutput, AReadOnlyOutputIsReplacedOnlyWithForce)
{
    std::string out = dir.File("kept.ico");
    std::string refusal = "translate: " + out +
        ": is read-only; give --force to replace it "
        "(B_PERMISSION_DENIED)\n";
    std::string why;
    bool nobody = can_run_as_nobody(why);
    // Replacing a file creates and renames entries in its folder, so nobody needs write permission
    // there. Without it the forced runs as nobody could not succeed.
    if (nobody)
        chmod(dir.Path().c_str(), 0777);
    struct Case {
        const char* name;
        bool asNobody;
        mode_t mode;
        uid_t owner;
    };
    // The system alone would not refuse these replacements: root can write to a 0444 file, and a
    // rename needs write permission on the folder only. The refusal has to come from a check in
    // the command. The last case has a write bit, but not one that serves nobody, so the check
    // must be about the user who runs it.
    const Case cases[] = {
        {"root, 0444", false, 0444, 0},
        {"root, 0400", false, 0400, 0},
        {"nobody, its own 0444", true, 0444, kNobody},
        {"nobody, root's 0644", true, 0644, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && !nobody) {
            std::cout << "skipped: " << why << "\n";
            continue;
        }
        test::write_file(out, {'o', 'l', 'd'});
        chmod(out.c_str(), c.mode);
        if (geteuid() == 0)
            chown(out.c_str(), c.owner, c.owner);
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.end(), {"--to", "ico", bits, out});
            return c.asNobody ? translate_as_nobody(args) : translate(args);
        };
        ProcessResult refused = run({});
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_EQ(refused.err, refusal);
        EXPECT_EQ(test::read_file(out), (Bytes{'o', 'l', 'd'}));

        // For the files without a write bit, the first forced run puts the same mode back, so -f
        // meets a read-only file again and is tested as well as --force.
        for (const char* force : {"--force", "-f"}) {
            ProcessResult forced = run({force});
            EXPECT_EQ(forced.exitStatus, 0) << forced.err;
            EXPECT_EQ(test::read_file(out), icon);
            EXPECT_EQ(permission_bits(out), c.mode);
        }
        unlink(out.c_str());
    }
    EXPECT_EQ(Written(), std::vector<std::string>());
}

TEST_F(TranslateOutput, NamesUpToTheFileSystemsLimitWork)
{
    long longest = pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or when there is no limit. The check also keeps the lengths
    // below positive before they are cast to size_t.
    ASSERT_GT(longest, 16);
    // With a limit of 255 these are names of 248, 254 and 255 bytes. A temporary name made by
    // adding to the output's name would no longer fit at the longest of them.
    for (long length : {longest - 7, longest - 1, longest}) {
        SCOPED_TRACE(length);
        std::string out = dir.File(std::string((size_t)length, 'n'));
        ProcessResult result = translate({"--to", "ico", bits, out});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(test::read_file(out), icon);
        // And once more, over the file now there.
        EXPECT_EQ(translate({"--to", "ico", bits, out}).exitStatus, 0);
        unlink(out.c_str());
    }
    std::string tooLong = dir.File(std::string((size_t)longest + 1, 'n'));
    ProcessResult result = translate({"--to", "ico", bits, tooLong});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + tooLong +
            ": cannot create: File or path name too "
            "long (B_NAME_TOO_LONG)\n");
    EXPECT_EQ(Written(), std::vector<std::string>());
}

TEST_F(TranslateOutput, ASignalRemovesTheNamedTemporaryFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding /proc/PID/fd in a mount namespace needs root";
    // The output's file system is small, so that a run the signal missed ends soon.
    ScratchMount scratch(dir, "size=64m");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    std::string huge = huge_bitmap(dir);
    mkdir(dir.File("empty").c_str(), 0755);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int temporaries; // made before the signal: the huge file's, and those held before it
    };
    const std::vector<Case> cases = {
        {"one file", {"--to", "bits", huge, scratch.File("out.bits")}, 1},
        // The first two outputs wait for their group while the huge file is converted.
        {"a batch holding outputs for their group",
            {"-q", "-j", "1", "--to", "bits", "-o", scratch.Path(), bits,
                dir.File("reference.bits"), huge},
            3},
    };
    test::write_file(dir.File("reference.bits"), test::read_file(bits));
    for (const Case& c : cases) {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signalNumber));
            int notify = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(notify, 0);
            ASSERT_GE(inotify_add_watch(notify, scratch.Path().c_str(), IN_CREATE), 0);
            Background run(without_proc_fd(dir.File("empty"), c.args));
            bool created = wait_for_creation(notify, ".translate-", c.temporaries);
            close(notify);
            ASSERT_TRUE(created) << run.Err();
            kill(run.Pid(), signalNumber);
            ASSERT_TRUE(run.Wait(20));
            EXPECT_EQ(run.Signal(), signalNumber) << run.Err();
            EXPECT_EQ(folder_entries(scratch.Path()), std::vector<std::string>());
        }
    }
}

TEST_F(TranslateOutput, NotEvenAKillLeavesAnUnnamedTemporaryFileBehind)
{
    ScratchMount scratch(dir, "size=64m");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    std::string huge = huge_bitmap(dir);
    test::write_file(scratch.File("out.bits"), {'o', 'l', 'd'});
    // SIGKILL cannot be caught, so no code of translate runs after it. The file disappears because
    // it has no name and the kernel frees it when its last descriptor closes. The old output is
    // intact because it is replaced only once the new data is complete.
    for (int signalNumber : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Background run(translate_argv({"--to", "bits", huge, scratch.File("out.bits")}));
        ASSERT_TRUE(wait_for_unnamed_file(run.Pid(), scratch.Path())) << run.Err();
        kill(run.Pid(), signalNumber);
        ASSERT_TRUE(run.Wait(20));
        EXPECT_EQ(run.Signal(), signalNumber);
        EXPECT_EQ(folder_entries(scratch.Path()), (std::vector<std::string>{"out.bits"}));
        EXPECT_EQ(test::read_file(scratch.File("out.bits")), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(TranslateOutput, AFullDiskIsNamedAndKeepsTheOldOutput)
{
    ScratchMount scratch(dir, "size=1m");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    std::string face = sample("face-16.ico");
    test::write_file(scratch.File("old.ico"), {'o', 'l', 'd'});
    test::write_file(scratch.File("old.bits"), {'o', 'l', 'd'});
    // Filling comes last, since the two old files need blocks of their own. Inodes are still free,
    // so a temporary file can be created and the error is "cannot write", not "cannot create".
    fill_blocks(scratch.Path());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {"encoding a new icon", {"--to", "ico", bits}, "new.ico"},
        {"encoding over an old icon", {"--to", "ico", bits}, "old.ico"},
        {"decoding an icon", {"--to", "bits", face}, "new.bits"},
        {"passing a bitmap through", {"--to", "bits", bits}, "old.bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back(scratch.File(c.out));
        ProcessResult result = translate(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
            "translate: " + scratch.File(c.out) +
                ": cannot write: No space left on device (B_DEVICE_FULL)\n");
    }
    EXPECT_EQ(test::read_file(scratch.File("old.ico")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(test::read_file(scratch.File("old.bits")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folder_entries(scratch.Path()).size(), 3u) << "filler, old.ico, old.bits";
}

TEST_F(TranslateOutput, NoFreeInodesIsNamed)
{
    ScratchMount scratch(dir, "nr_inodes=8");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    test::write_file(scratch.File("old.ico"), {'o', 'l', 'd'});
    fill_inodes(scratch.Path());
    // Replacing old.ico needs an inode for the temporary file too, so both outputs fail in the
    // same way, at creation.
    for (const char* out : {"new.ico", "old.ico"}) {
        SCOPED_TRACE(out);
        ProcessResult result = translate({"--to", "ico", bits, scratch.File(out)});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
            "translate: " + scratch.File(out) +
                ": cannot create: No free inodes left on device (B_NO_FREE_INODES)\n");
    }
    EXPECT_EQ(test::read_file(scratch.File("old.ico")), (Bytes{'o', 'l', 'd'}));
}

TEST_F(TranslateOutput, AReadOnlyFileSystemIsNamed)
{
    ScratchMount scratch(dir, "size=1m");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    test::write_file(scratch.File("old.ico"), {'o', 'l', 'd'});
    ASSERT_TRUE(scratch.RemountReadOnly());
    struct Case {
        std::vector<std::string> options;
        const char* out;
        const char* what;
    };
    // The verb depends on whether the output exists. --force makes no difference here, because it
    // is the file system and not the file's mode that refuses; without it, the message must still
    // name the file system and not advise --force.
    const Case cases[] = {
        {{}, "new.ico", "cannot create"},
        {{}, "old.ico", "cannot replace"},
        {{"--force"}, "old.ico", "cannot replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--to", "ico", bits, scratch.File(c.out)});
        ProcessResult result = translate(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
            "translate: " + scratch.File(c.out) + ": " + c.what +
                ": Read-only file system (B_READ_ONLY_DEVICE)\n");
    }
    EXPECT_EQ(test::read_file(scratch.File("old.ico")), (Bytes{'o', 'l', 'd'}));
}

namespace {

// A 64 x 64 B_RGBA32 bitmap stream of noise, which no PNG compresses.
Bytes noise_bitmap()
{
    Bytes stream = test::bits_header(0, 0, 63, 63, 64 * 4, 0x2008 /* B_RGBA32 */, 64 * 64 * 4);
    uint32 state = 12345;
    for (int i = 0; i < 64 * 64 * 4; i++) {
        // The unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same bytes
        // on each run. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        state = state * 1103515245u + 12345u;
        stream.push_back(uint8(state >> 24));
    }
    return stream;
}

// The inputs of the tests of a disk or a limit that a write runs into: a 256-pixel bitmap
// and the PNG made of it, a 48-pixel bitmap and the icon made of it, and a bitmap of noise.
// Each conversion of them writes more than the few KiB the tests leave room for.
struct LargeInputs {
    std::string bits256, png256, bits48, icon48, noise;
};

LargeInputs make_large_inputs(const test::TempDir& dir)
{
    LargeInputs inputs{dir.File("big.bits"), dir.File("big.png"), dir.File("small.bits"),
        dir.File("small.ico"), dir.File("noise.bits")};
    test::write_file(inputs.bits256, bitmap_stream(256, 256));
    test::write_file(inputs.bits48, bitmap_stream(48, 48));
    test::write_file(inputs.noise, noise_bitmap());
    // These are EXPECT and not ASSERT because the fatal form returns without a value, which a
    // function returning LargeInputs does not allow. The bitmaps have to be written first, as they
    // are the inputs of these two runs.
    EXPECT_EQ(translate({inputs.bits256, inputs.png256}).exitStatus, 0);
    EXPECT_EQ(translate({inputs.bits48, inputs.icon48}).exitStatus, 0);
    return inputs;
}

off_t size_of(const std::string& path)
{
    struct stat info;
    // A missing file gives -1, so a check for a minimum size fails for it as well.
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A conversion that writes through one translator, and the output's name.
struct WriteCase {
    const char* name;
    std::string in;
    const char* out;
};

} // namespace

TEST_F(TranslateOutput, ADiskThatFillsPartWayIsNamedOnTheOutput)
{
    LargeInputs inputs = make_large_inputs(dir);
    // 8 KiB, of which the old output takes one page: 4 KiB are free, and the disk is not full
    // until the translator has written part of its output.
    ScratchMount scratch(dir, "size=8k");
    if (!scratch.Mounted())
        GTEST_SKIP() << scratch.Why();
    test::write_file(scratch.File("old.bits"), {'o', 'l', 'd'});
    const WriteCase cases[] = {
        {"the PNG decoder", inputs.png256, "new.bits"},
        {"the icon set writer", inputs.png256, "new.ico"},
        {"the one-image icon decoder", inputs.icon48, "new.bits"},
        {"the one-image icon encoder", inputs.bits48, "new.ico"},
        {"the PNG encoder", inputs.noise, "new.png"},
        {"passing a bitmap through, over an old file", inputs.bits256, "old.bits"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole = dir.File(std::string("whole-") + c.out);
        // The same conversion is first run where there is room. This shows that it works and that
        // its output exceeds the 4096 free bytes, so the failure that follows can only come from
        // the full disk.
        ASSERT_EQ(translate({c.in, whole}).exitStatus, 0);
        ASSERT_GT(size_of(whole), 4096) << "more than the disk has room for";
        std::string out = scratch.File(c.out);
        ProcessResult result = translate({c.in, out});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
            "translate: " + out + ": cannot write: No space left on device (B_DEVICE_FULL)\n");
        // That nothing is left also matters to the next case, which needs the same 4 KiB free
        // again.
        EXPECT_EQ(folder_entries(scratch.Path()), (std::vector<std::string>{"old.bits"}));
    }
    EXPECT_EQ(test::read_file(scratch.File("old.bits")), (Bytes{'o', 'l', 'd'}));
}

TEST_F(TranslateOutput, AFileSizeLimitIsNamedOnTheOutputAndLeavesNothing)
{
    LargeInputs inputs = make_large_inputs(dir);
    mkdir(dir.File("empty").c_str(), 0755);
    mkdir(dir.File("out").c_str(), 0755);
    // 8 KiB: the pass-through's chunks of 1 KiB after its header run into it part way.
    const std::vector<std::string> limit = {"prlimit", "--fsize=8192", "--"};
    struct Case {
        const char* name;
        std::string in;
        const char* out;
        bool named; // through a named temporary file, which needs root to force
    };
    std::vector<Case> cases = {
        {"a conversion", inputs.png256, "new.bits", false},
        {"passing a bitmap through", inputs.bits256, "new.bits", false},
        {"a conversion, by a named temporary file", inputs.png256, "new.bits", true},
        {"passing through, by a named temporary file", inputs.bits256, "new.bits", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.named && geteuid() != 0) {
            std::cout << "skipped: hiding /proc/PID/fd in a mount namespace needs root\n";
            continue;
        }
        std::string out = dir.File(std::string("out/") + c.out);
        std::vector<std::string> argv = limit;
        std::vector<std::string> command =
            c.named ? without_proc_fd(dir.File("empty"), {c.in, out}) : translate_argv({c.in, out});
        // prlimit is the outermost command, and the limit is inherited through unshare and the
        // shell down to translate.
        argv.insert(argv.end(), command.begin(), command.end());
        ProcessResult result = test::run_process(argv, "", kCleanEnvironment);
        // Writing past the limit raises SIGXFSZ, which ends a process by default. A signal of 0
        // shows that translate outlived it and could report the error of the write.
        EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
            "translate: " + out +
                ": cannot write: File too large "
                "(B_FILE_TOO_LARGE)\n");
        // The inputs and the empty folder are kept outside out, so anything listed here would be a
        // leftover of this run, such as a named temporary file not removed after the failure.
        EXPECT_EQ(folder_entries(dir.File("out")), std::vector<std::string>());
    }
    // Standard output into a file is written directly: what was written stays, and the line
    // names the output all the same.
    std::string redirected = dir.File("out/stdout.bits");
    ProcessResult direct =
        translate_in_shell("prlimit --fsize=8192 -- \"$T\" --addons \"$A\" --to bits " +
            inputs.png256 + " - > " + redirected);
    EXPECT_EQ(direct.signal, 0) << strsignal(direct.signal);
    EXPECT_EQ(direct.exitStatus, 1);
    EXPECT_EQ(direct.err, "translate: -: cannot write: File too large (B_FILE_TOO_LARGE)\n");
    // The write that crosses the limit is cut short at it, so the file ends at exactly 8192 bytes.
    EXPECT_EQ(size_of(redirected), 8192);
}
