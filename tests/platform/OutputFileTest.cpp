// The storage kit's output file and the streams under it: what each flag makes of what is at
// the path, that nothing but a committed file is ever left, the step each failure names, the
// signal cleanup that only a program asks for, and the one seek rule of every positioned
// stream.
#include <DescriptorIO.h>
#include <OutputFile.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Bytes;

// The two differ in length as well as content, so a partly overwritten file can't pass for either.
// Tests below also count on kNew being four bytes.
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

// What is at path, as a row of a table expects it: "none", "link -> TARGET", "fifo",
// "folder", or "file 0640 new!".
std::string entry(const std::string& path)
{
    struct stat info;
    // lstat reports a link itself, so a link to a missing file still reads as a link. A failure of
    // whatever cause reads as "none".
    if (lstat(path.c_str(), &info) != 0)
        return "none";
    if (S_ISLNK(info.st_mode)) {
        // readlink does not terminate what it writes, so the buffer starts zeroed and its last
        // byte is held back.
        char target[PATH_MAX] = {};
        (void)!readlink(path.c_str(), target, sizeof(target) - 1);
        return std::string("link -> ") + target;
    }
    // A FIFO must be answered before the read further down, as opening one for reading can wait
    // for a writer.
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    if (S_ISDIR(info.st_mode))
        return "folder";
    char bits[8];
    // The mask keeps the set-id and sticky bits beside the permissions, so a stray one would show:
    // 0640 prints as "0640", but 04640 as "4640".
    snprintf(bits, sizeof(bits), "%04o", (unsigned)(info.st_mode & 07777));
    Bytes bytes = test::read_file(path);
    return std::string("file ") + bits + " " + std::string(bytes.begin(), bytes.end());
}

void write_with_mode(const std::string& path, const Bytes& bytes, mode_t mode)
{
    test::write_file(path, bytes);
    // The bits are set by chmod because the umask does not apply to it, unlike the mode given when
    // a file is created. A failed assertion here returns from this helper only; the calling test
    // goes on.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Writes kNew through output and commits it.
status_t write_and_commit(BOutputFile& output)
{
    BPositionIO* stream = output.Stream();
    if (stream == NULL)
        return B_NO_INIT;
    // A short write counts as a failure too, and returns before Commit, so the output stays
    // uncommitted.
    if (stream->Write(kNew.data(), kNew.size()) != (ssize_t)kNew.size())
        return B_IO_ERROR;
    return output.Commit();
}

// Sets the umask for one test and puts the old one back.
class WithUmask {
public:
    // umask sets the new mask and returns the old one in the same call. The mask belongs to the
    // whole process, so the destructor has to restore it even when an assertion leaves the test
    // early.
    explicit WithUmask(mode_t mask) : previous(umask(mask)) {}
    ~WithUmask() { umask(previous); }

private:
    mode_t previous;
};

} // namespace

TEST(OutputFile, EachFlagDecidesWhatBecomesOfWhatIsAtThePath)
{
    // Fixed here so that the results don't hang on the mask the tests were started with. The 0640
    // asked for below shares no bit with 022 and stays 0640.
    WithUmask mask(022);
    const uint32 kFollowAndKeep = B_OUTPUT_FOLLOW_LINK | B_OUTPUT_KEEP_ATTRIBUTES;
    struct Case {
        const char* name;
        std::function<void(const test::TempDir&)> setUp; // what is there before
        uint32 flags;
        status_t status;    // of SetTo and Commit
        std::string out;    // what is at "out" afterwards
        std::string target; // and at "target"
    };
    auto old_file = [](mode_t mode) {
        return [mode](const test::TempDir& dir) { write_with_mode(dir.File("out"), kOld, mode); };
    };
    // The flag is captured by value because the returned function outlives this call. The link
    // text is relative, so it resolves inside the row's own folder and entry() reads "link ->
    // target" wherever that folder is.
    auto link_to_target = [](bool targetExists) {
        return [targetExists](const test::TempDir& dir) {
            if (targetExists)
                write_with_mode(dir.File("target"), kOld, 0640);
            ASSERT_EQ(symlink("target", dir.File("out").c_str()), 0);
        };
    };
    // SetTo is given 0640 in each row, so an old file of 0604 shows whose bits won: 0604 when
    // attributes are kept, 0640 when they are not. Rows with "none" as the target expect no second
    // entry in the folder.
    const Case cases[] = {
        {"nothing there: the bits of a new file less the umask", [](const test::TempDir&) {}, 0,
            B_OK, "file 0640 new!", "none"},
        {"an old file, its bits kept", old_file(0604), kFollowAndKeep, B_OK, "file 0604 new!",
            "none"},
        {"an old file, the bits of a new one", old_file(0604), 0, B_OK, "file 0640 new!", "none"},
        {"a link followed: the link stays, its target is replaced with its bits",
            link_to_target(true), kFollowAndKeep, B_OK, "link -> target", "file 0640 new!"},
        {"a link to no file yet, followed", link_to_target(false), B_OUTPUT_FOLLOW_LINK, B_OK,
            "link -> target", "file 0640 new!"},
        {"a link not followed: the link itself is replaced", link_to_target(true), 0, B_OK,
            "file 0640 new!", "file 0640 old"},
        {"a read-only file, refused", old_file(0444), kFollowAndKeep, B_PERMISSION_DENIED,
            "file 0444 old", "none"},
        {"a read-only file, replaced", old_file(0444), kFollowAndKeep | B_OUTPUT_REPLACE_READ_ONLY,
            B_OK, "file 0444 new!", "none"},
        {"a FIFO, replaced as any entry",
            [](const test::TempDir& dir) { ASSERT_EQ(mkfifo(dir.File("out").c_str(), 0600), 0); },
            kFollowAndKeep, B_OK, "file 0640 new!", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the output, so the output is destroyed first, while its folder is still
        // there.
        test::TempDir dir;
        c.setUp(dir);
        BOutputFile output;
        status_t status = output.SetTo(dir.File("out").c_str(), c.flags, 0640);
        // After a refused SetTo nothing is written, and the status compared is that of the first
        // step to fail.
        if (status == B_OK)
            status = write_and_commit(output);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(entry(dir.File("out")), c.out);
        EXPECT_EQ(entry(dir.File("target")), c.target);
        // The vectors are compared element by element, so the names stand in sorted order: "out"
        // before "target".
        std::vector<std::string> expected = {"out"};
        if (c.target != "none")
            expected.push_back("target");
        // The output is still alive at this point, so a temporary file must be gone after Commit
        // or a failed SetTo already, without waiting for the destructor.
        EXPECT_EQ(test::folder_entries(dir.Path()), expected) << "no temporary file left";
    }
}

TEST(OutputFile, AnEntryThatIsNoFileIsWrittenDirectlyWhenAskedFor)
{
    test::TempDir dir;
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that is there before the writer opens, so that neither waits.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    BOutputFile output;
    // Without B_OUTPUT_WRITE_OTHERS_DIRECTLY the FIFO would be replaced by a file, as the last row
    // of the table above shows.
    ASSERT_EQ(output.SetTo(fifo.c_str(), B_OUTPUT_FOLLOW_LINK | B_OUTPUT_WRITE_OTHERS_DIRECTLY),
        B_OK);
    EXPECT_TRUE(output.IsDirect());
    // A direct output holds what it is given, so that a writer may go back over it.
    ASSERT_EQ(output.Stream()->Write("xxxx", 4), 4);
    // Four bytes over the four written before, so no "x" may survive. A FIFO cannot seek, which is
    // why this works only while the output holds the data back.
    ASSERT_EQ(output.Stream()->WriteAt(0, kNew.data(), kNew.size()), (ssize_t)kNew.size());
    char got[8] = {};
    // The reader does not block, so an empty FIFO with a writer attached gives -1. With no writer
    // it would give 0, so this also shows that the output has the FIFO open.
    EXPECT_EQ(read(reader, got, sizeof(got)), -1) << "nothing sent before Commit";
    ASSERT_EQ(output.Commit(), B_OK);
    // There is room for eight bytes, so anything sent beyond the final four would show in the
    // count.
    EXPECT_EQ(read(reader, got, sizeof(got)), 4);
    EXPECT_EQ(Bytes(got, got + 4), kNew);
    close(reader);
    EXPECT_EQ(entry(fifo), "fifo");
    EXPECT_EQ(test::folder_entries(dir.Path()), std::vector<std::string>{"fifo"});
}

TEST(OutputFile, NothingButACommittedFileIsLeft)
{
    struct Case {
        const char* name;
        std::function<void(BOutputFile&, const std::string& path)> act;
        std::string out; // what is at "out" afterwards, an old file having been there
    };
    const Case cases[] = {
        {"committed",
            [](BOutputFile& output, const std::string& path) {
                ASSERT_EQ(output.SetTo(path.c_str(), B_OUTPUT_KEEP_ATTRIBUTES), B_OK);
                ASSERT_EQ(write_and_commit(output), B_OK);
            },
            "file 0600 new!"},
        {"discarded",
            [](BOutputFile& output, const std::string& path) {
                ASSERT_EQ(output.SetTo(path.c_str(), 0), B_OK);
                ASSERT_EQ(output.Stream()->Write(kNew.data(), kNew.size()), 4);
                output.Discard();
                EXPECT_EQ(output.Stream(), nullptr);
            },
            "file 0600 old"},
        {"gone without a commit",
            [](BOutputFile& output, const std::string& path) {
                ASSERT_EQ(output.SetTo(path.c_str(), 0), B_OK);
                // Ends with neither Commit nor Discard, which leaves the cleanup to the
                // destructor.
                ASSERT_EQ(output.Stream()->Write(kNew.data(), kNew.size()), 4);
            },
            "file 0600 old"},
        {"set to the same path twice, the second committed",
            [](BOutputFile& output, const std::string& path) {
                // The second SetTo has to drop the first output: "lost" may end up neither at the
                // path nor in a leftover temporary file.
                ASSERT_EQ(output.SetTo(path.c_str(), 0), B_OK);
                ASSERT_EQ(output.Stream()->Write("lost", 4), 4);
                ASSERT_EQ(output.SetTo(path.c_str(), B_OUTPUT_KEEP_ATTRIBUTES), B_OK);
                ASSERT_EQ(write_and_commit(output), B_OK);
            },
            "file 0600 new!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        write_with_mode(dir.File("out"), kOld, 0600);
        {
            // The inner scope destroys the output before the folder is looked at, so what the
            // destructor does is part of what is tested.
            BOutputFile output;
            c.act(output, dir.File("out"));
        }
        EXPECT_EQ(entry(dir.File("out")), c.out);
        EXPECT_EQ(test::folder_entries(dir.Path()), std::vector<std::string>{"out"});
    }
}

TEST(OutputFile, EachFailureNamesItsStep)
{
    test::TempDir dir;
    mkdir(dir.File("folder").c_str(), 0755);
    write_with_mode(dir.File("kept"), kOld, 0444);
    // The limit depends on the file system, so it is asked for. With a limit of 255 the name tried
    // below has 256 characters. pathconf gives -1 when it has no answer, which the next line
    // stops.
    long longest = pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    struct Case {
        const char* name;
        std::string path;
        status_t status;
        output_file_step step;
    };
    const Case cases[] = {
        {"no path", "", B_BAD_VALUE, B_OUTPUT_STEP_CREATE},
        {"a folder that does not exist", dir.File("none/out"), B_ENTRY_NOT_FOUND,
            B_OUTPUT_STEP_CREATE},
        {"a folder", dir.File("folder"), B_IS_A_DIRECTORY, B_OUTPUT_STEP_CREATE},
        {"a file as the folder", dir.File("kept/out"), B_NOT_A_DIRECTORY, B_OUTPUT_STEP_CREATE},
        {"a name longer than the folder takes", dir.File(std::string(longest + 1, 'n')),
            B_NAME_TOO_LONG, B_OUTPUT_STEP_CREATE},
        {"a read-only file", dir.File("kept"), B_PERMISSION_DENIED, B_OUTPUT_STEP_READ_ONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOutputFile output;
        EXPECT_EQ(output.SetTo(c.path.c_str(), B_OUTPUT_FOLLOW_LINK), c.status);
        EXPECT_EQ(output.FailedStep(), c.step);
        EXPECT_EQ(output.Stream(), nullptr);
    }
    // An output that was never set reports its failed Commit under the write step, not the create
    // step.
    BOutputFile unset;
    EXPECT_EQ(unset.Commit(), B_NO_INIT);
    EXPECT_EQ(unset.FailedStep(), B_OUTPUT_STEP_WRITE);
    EXPECT_EQ(entry(dir.File("kept")), "file 0444 old");
    EXPECT_EQ(test::folder_entries(dir.Path()), (std::vector<std::string>{"folder", "kept"}));
}

TEST(OutputFile, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    test::TempDir dir;
    // In a child with a file-size limit of its own, whose end is a write that fails.
    std::string path = dir.File("out");
    write_with_mode(path, kOld, 0600);
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege. SIGXFSZ is ignored there, as it would otherwise end the process before the write
    // could return an error. Two bytes are fewer than the four of kNew, and the exit code tells
    // which step went wrong.
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 2;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(1);
            BOutputFile output;
            if (output.SetTo(path.c_str(), 0) != B_OK)
                _exit(2);
            if (output.Stream()->Write(kNew.data(), kNew.size()) != B_FILE_TOO_LARGE)
                _exit(3);
            if (output.WriteError() != B_FILE_TOO_LARGE || output.Commit() != B_FILE_TOO_LARGE ||
                output.FailedStep() != B_OUTPUT_STEP_WRITE)
                _exit(4);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(entry(path), "file 0600 old");
    // The child leaves through _exit, which runs no destructors, so the folder must be clean
    // without the output's destructor.
    EXPECT_EQ(test::folder_entries(dir.Path()), std::vector<std::string>{"out"});
}

namespace {

// How a child that a signal ended left its folder.
enum SignalOutcome { kNotTried, kKilled, kSurvived };

// In a child whose /proc/self/fd is an empty folder (so that the output falls back to a named
// temporary file), prepares an output in folder, asks for the cleanup or not, and ends by
// SIGTERM. kNotTried when the child cannot hide /proc/self/fd.
SignalOutcome end_by_signal(const test::TempDir& dir, const std::string& folder, bool ask)
{
    pid_t child = fork();
    if (child == 0) {
        // The order matters: the child first gets mounts of its own, then makes them private so
        // that nothing spreads back to the parent, and only then covers /proc/self/fd. Exit code
        // 77 stands for a failure of any of the three.
        if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
            mount(dir.File("empty").c_str(), "/proc/self/fd", NULL, MS_BIND, NULL) != 0)
            _exit(77);
        // Undoes a disposition inherited from the parent. It comes before the request for cleanup,
        // since resetting afterwards would remove any handler set by it.
        signal(SIGTERM, SIG_DFL);
        if (ask)
            BOutputFile::RemoveTemporariesOnSignal();
        BOutputFile output;
        if (output.SetTo((folder + "/out").c_str(), 0) != B_OK)
            _exit(1);
        // Without a visible temporary file the later check for an empty folder would prove
        // nothing.
        if (test::folder_entries(folder).size() != 1)
            _exit(2); // no named temporary file
        // Ending by a signal skips the destructor of output, so only the signal cleanup can remove
        // the file.
        raise(SIGTERM);
        _exit(3);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return kNotTried;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return kNotTried;
    // The child has to die of SIGTERM itself, even after a cleanup. Its exit codes 1, 2 and 3 all
    // come out as kSurvived.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? kKilled : kSurvived;
}

} // namespace

TEST(OutputFile, ASignalRemovesTheNamedTemporaryFileOnlyInAProgramThatAskedForIt)
{
    test::TempDir dir;
    mkdir(dir.File("empty").c_str(), 0755);
    for (bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "asked for" : "left to the host");
        std::string folder = dir.File(ask ? "asked" : "left");
        mkdir(folder.c_str(), 0755);
        SignalOutcome outcome = end_by_signal(dir, folder, ask);
        if (outcome == kNotTried)
            GTEST_SKIP() << "hiding /proc/self/fd in a mount namespace needs root";
        EXPECT_EQ(outcome, kKilled);
        std::vector<std::string> left = test::folder_entries(folder);
        EXPECT_EQ(left.size(), ask ? 0u : 1u);
        if (!ask && left.size() == 1) {
            // The prefix is eight characters long. The size check above guards left[0].
            EXPECT_EQ(left[0].compare(0, 8, ".output-"), 0) << left[0];
        }
    }
}

TEST(DescriptorIO, PositionZeroIsTheStartAndTheFirstFailureIsKept)
{
    test::TempDir dir;
    std::string path = dir.File("data");
    test::write_file(path, {'h', 'e', 'a', 'd', 'b', 'o', 'd', 'y'});
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The stream starts four bytes into the file, so "head" lies outside it and its size is 8 - 4
    // = 4.
    BDescriptorIO stream(fd, true, 4);
    off_t size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_OK);
    EXPECT_EQ(size, 4);
    char got[8] = {};
    // Asking for more than is left gives a short count, which is not recorded as an error. The
    // zeroed buffer terminates the text for the comparison that follows.
    EXPECT_EQ(stream.Read(got, sizeof(got)), 4);
    EXPECT_STREQ(got, "body");
    EXPECT_EQ(stream.FirstError(), B_OK);
    // Opened read-only: the write fails with the system's cause, which stays the first.
    EXPECT_EQ(stream.WriteAt(0, "x", 1), B_FILE_ERROR);
    EXPECT_LT(stream.SetSize(0), 0);
    EXPECT_EQ(stream.FirstError(), B_FILE_ERROR);
    // A negative position is refused with a status of its own, which must not displace the one
    // kept from the failed write.
    EXPECT_EQ(stream.ReadAt(-1, got, 1), B_BAD_VALUE);
    EXPECT_EQ(stream.FirstError(), B_FILE_ERROR);
}

TEST(PositionedStreams, EverySeekLandsByOneRule)
{
    test::TempDir dir;
    const std::string ten(10, 't');
    // Every stream holds ten bytes.
    std::string path = dir.File("ten");
    test::write_file(path, Bytes(ten.begin(), ten.end()));
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char memory[10];
    BMallocIO heap;
    ASSERT_EQ(heap.Write(ten.data(), 10), 10);
    // The memory is left unset because only positions are compared, never contents.
    BMemoryIO fixed(memory, sizeof(memory));
    BDescriptorIO file(fd, true);
    BOutputFile direct;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Set from a descriptor instead of a path. The ten bytes are never committed; they only give
    // the stream its size.
    ASSERT_EQ(direct.SetTo(null, true), B_OK);
    ASSERT_EQ(direct.Stream()->Write(ten.data(), 10), 10);
    struct Stream {
        const char* name;
        BPositionIO* stream;
    };
    const Stream streams[] = {
        {"BMallocIO", &heap},
        {"BMemoryIO", &fixed},
        {"BDescriptorIO", &file},
        {"a direct output", direct.Stream()},
    };
    struct Case {
        off_t offset;
        uint32 mode;
        off_t lands; // from position 3; a status leaves the position at 3
    };
    // Worked from position 3 in ten bytes: 4 from the current position lands at 7, and 5 from the
    // end at 15, since going past the end is allowed. Landing below zero is refused (3 - 4 and 10
    // - 11 are both -1), as are a sum that overflows and an unknown mode.
    const Case cases[] = {
        {2, SEEK_SET, 2},
        {4, SEEK_CUR, 7},
        {-3, SEEK_CUR, 0},
        {-3, SEEK_END, 7},
        {5, SEEK_END, 15},
        {-1, SEEK_SET, B_BAD_VALUE},
        {-4, SEEK_CUR, B_BAD_VALUE},
        {-11, SEEK_END, B_BAD_VALUE},
        {INT64_MAX, SEEK_CUR, B_BAD_VALUE},
        {0, 99, B_BAD_VALUE},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.mode));
            // Each row starts again from 3, so where the row before it landed has no effect.
            ASSERT_EQ(s.stream->Seek(3, SEEK_SET), 3);
            EXPECT_EQ(s.stream->Seek(c.offset, c.mode), c.lands);
            // Status codes are negative, so the sign of lands tells a position from a refusal.
            EXPECT_EQ(s.stream->Position(), c.lands >= 0 ? c.lands : 3);
        }
    }
}
