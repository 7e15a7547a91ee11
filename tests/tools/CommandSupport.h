// Running translate and resources as processes for the command tests: plainly, as an
// unprivileged user, on a terminal, in the background to be signalled; and the real
// things they run on: small file systems of a chosen size, inode count or mode, device
// nodes, FIFOs.
#ifndef COMMAND_SUPPORT_H
#define COMMAND_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace command {

using test::Bytes;
using test::contains;
using test::folder_entries;
using test::lines_of;
using test::ProcessResult;

// The environment every run starts from: no add-on path and no settings folder of the user.
extern const std::vector<std::string> kCleanEnvironment;

// translate with the built add-ons: --addons ADDON_DIR comes first.
std::vector<std::string> translate_argv(const std::vector<std::string>& args);
ProcessResult translate(const std::vector<std::string>& args, const std::string& input = "");
// translate through sh -c, for redirections: the script sees the command as "$T" and the
// add-on folder as "$A".
ProcessResult translate_in_shell(const std::string& script);
// The same with a /dev of its own when run as root (a tmpfs in a mount namespace, holding
// null, stdout and stderr), so that a translate that went wrong cannot harm the system's.
// The script fails with 98 when /dev/null or /dev/stdout is no longer what it was.
ProcessResult translate_in_shell_with_scratch_dev(const std::string& script);

// The environment of a run with the call log of tests/support/call_log.c preloaded (it sees
// the calls that put an output in place without ptrace or root, and can end the run between
// them): the clean environment, and settings, its QUORVEN_CALL_* variables.
std::vector<std::string> call_log_environment(const std::vector<std::string>& settings);
// The lines that the call log wrote to path.
std::vector<std::string> call_log_lines(const std::string& path);

// The user that unprivileged runs use (nobody), and whether such runs can happen here:
// they need root, setpriv and a build tree that user can reach. Sets why when not.
const uid_t kNobody = 65534;
bool can_run_as_nobody(std::string& why);
std::vector<std::string> as_nobody(const std::vector<std::string>& argv);
ProcessResult translate_as_nobody(const std::vector<std::string>& args);

// A bitmap stream, width x height B_RGBA32 with a pattern that no two pixels share.
Bytes bitmap_stream(int width, int height);
// The file of a shipped sample.
std::string sample(const std::string& name);

// A test with a folder that holds in.bits, a 16 x 16 bitmap stream, and the icon that
// translate makes of it: SetUpInput(format) names the icon format for --to and leaves the
// icon as reference.ico.
class WithInputBitmap : public ::testing::Test {
protected:
    void SetUpInput(const char* format);

    test::TempDir dir;
    std::string bits;
    Bytes icon;
};

// Expects a run that failed (exit status 1) with exactly the error output err and left
// nothing at out.
void expect_failed(const ProcessResult& result, const std::string& err, const std::string& out);

// Every line of an error output, each checked against the form
// "translate: FILE: what went wrong (STATUS_NAME)".
bool every_line_is_an_error_line(const std::string& err);

mode_t permission_bits(const std::string& path);
bool is_fifo(const std::string& path);

// A tmpfs mounted on a fresh folder inside parent, in a mount namespace of this test process
// alone, unmounted at the end. Mounted() is false (with why) when this process cannot mount.
class ScratchMount {
public:
    ScratchMount(const test::TempDir& parent, const std::string& options);
    ~ScratchMount();
    bool Mounted() const { return mounted; }
    const std::string& Why() const { return why; }
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }
    // Makes the file system read-only.
    bool RemountReadOnly();

private:
    std::string path;
    std::string options;
    bool mounted = false;
    std::string why;
};

// Fills the file system of folder until no block (or no inode) is left.
void fill_blocks(const std::string& folder);
void fill_inodes(const std::string& folder);

// A process started in the background, with standard input from /dev/null and both outputs
// into files; it is killed if still running at the end.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    pid_t Pid() const { return pid; }
    // Waits for the end; false when it did not come within the time.
    bool Wait(int seconds);
    bool Exited() const { return exited; }
    int ExitStatus() const { return exitStatus; }
    int Signal() const { return signalNumber; }
    std::string Err() const;

private:
    test::TempDir logs;
    pid_t pid = -1;
    bool exited = false;
    int exitStatus = -1;
    int signalNumber = 0;
};

// Runs argv with standard output and standard error on one new terminal, and returns all
// that was written to it.
ProcessResult run_on_terminal(const std::vector<std::string>& argv);

} // namespace command

#endif
