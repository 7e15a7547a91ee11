/*
 * Runs the translate command under the conditions its tests need: directly, from a shell script,
 * as another user, in the background or on a terminal. The runs share one cleaned environment and
 * end in test::run_process or, where the code forks by itself, in test::exec_in_child. Around them
 * stand makers of input, checks of results and small scratch file systems that can be filled up or
 * made read-only. What needs root reports a reason when it cannot be had, and the mount namespace
 * is set up once for the whole process.
 */
#include "CommandSupport.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <regex>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace command {

// The leading "-" unsets a variable in the child, so a run does not depend on the caller's add-on
// path or settings folder.
const std::vector<std::string> kCleanEnvironment = {"-TRANSLATOR_PATH", "-XDG_CONFIG_HOME"};

std::vector<std::string> translate_argv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {TRANSLATE_COMMAND, "--addons", ADDON_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

ProcessResult translate(const std::vector<std::string>& args, const std::string& input)
{
    return test::run_process(translate_argv(args), input, kCleanEnvironment);
}

ProcessResult translate_in_shell(const std::string& script)
{
    // The script reaches the command as $T and the add-on folder as $A, which spares it from
    // having the paths pasted in.
    std::vector<std::string> environment = kCleanEnvironment;
    environment.push_back(std::string("T=") + TRANSLATE_COMMAND);
    environment.push_back(std::string("A=") + ADDON_DIR);
    return test::run_process({"/bin/sh", "-c", script}, "", environment);
}

ProcessResult translate_in_shell_with_scratch_dev(const std::string& script)
{
    // The status is saved first because test would overwrite $?. Exit 98 tells that /dev/null or
    // /dev/stdout was replaced; otherwise the script's own status is passed on. A script that
    // calls exit itself skips this check.
    const std::string check = "status=$?; test -c /dev/null -a -L /dev/stdout || exit 98; "
                              "exit $status";
    if (geteuid() != 0)
        return translate_in_shell(script + "; " + check);
    // A failure at any step of the chain ends in exit 97, before the script runs.
    const std::string scratchDev =
        "mount -t tmpfs -o size=64k,mode=755 scratch-dev /dev && "
        "mknod -m 666 /dev/null c 1 3 && ln -s /proc/self/fd/1 /dev/stdout && "
        "ln -s /proc/self/fd/2 /dev/stderr || exit 97; ";
    std::vector<std::string> environment = kCleanEnvironment;
    environment.push_back(std::string("T=") + TRANSLATE_COMMAND);
    environment.push_back(std::string("A=") + ADDON_DIR);
    // Private propagation keeps the tmpfs over /dev inside this shell's namespace; the system's
    // own /dev stays as it is.
    return test::run_process({"unshare", "--mount", "--propagation", "private", "--", "/bin/sh",
                                 "-c", scratchDev + script + "; " + check},
        "", environment);
}

std::vector<std::string> call_log_environment(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment = kCleanEnvironment;
    environment.push_back(std::string("LD_PRELOAD=") + CALL_LOG_LIBRARY);
    // A sanitized translate takes a library loaded before the sanitizer's runtime only so.
    const char* asan = getenv("ASAN_OPTIONS");
    // The caller's options are kept in front: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    environment.push_back(
        std::string("ASAN_OPTIONS=") + (asan != NULL ? asan : "") + ":verify_asan_link_order=0");
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

std::vector<std::string> call_log_lines(const std::string& path)
{
    if (!test::file_exists(path))
        return {};
    Bytes bytes = test::read_file(path);
    return lines_of(std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> as_nobody(const std::vector<std::string>& argv)
{
    // Without --clear-groups the process would keep root's supplementary groups and the access
    // they give. The "--" stops setpriv from reading the options of argv as its own.
    std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(kNobody),
        "--regid=" + std::to_string(kNobody), "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

ProcessResult translate_as_nobody(const std::vector<std::string>& args)
{
    return test::run_process(as_nobody(translate_argv(args)), "", kCleanEnvironment);
}

bool can_run_as_nobody(std::string& why)
{
    if (geteuid() != 0) {
        why = "runs as another user only when the tests run as root";
        return false;
    }
    // Being root is not enough: the probe also finds a missing setpriv, or a command that the
    // other user cannot reach.
    ProcessResult probe = translate_as_nobody({"--list"});
    if (probe.exitStatus != 0) {
        why = "setpriv cannot run translate as user " + std::to_string(kNobody) + ": " + probe.err;
        return false;
    }
    return true;
}

Bytes bitmap_stream(int width, int height)
{
    // Rows have no padding and the bounds are inclusive: 16x16 gives right and bottom 15, 64 bytes
    // a row and 1024 bytes of pixels behind the 32-byte header.
    uint32 rowBytes = (uint32)width * 4;
    Bytes stream = test::bits_header(0, 0, (float)width - 1, (float)height - 1, rowBytes,
        0x2008 /* B_RGBA32 */, rowBytes * (uint32)height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            stream.push_back(uint8(x * 5)); // blue
            stream.push_back(uint8(y * 5)); // green
            stream.push_back(uint8(x ^ y)); // red
            stream.push_back(0xFF);         // alpha: opaque
        }
    }
    return stream;
}

void WithInputBitmap::SetUpInput(const char* format)
{
    bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(16, 16));
    ProcessResult reference = translate({"--to", format, bits, dir.File("reference.ico")});
    // A failed ASSERT returns from this function alone, leaving icon unfilled, so a caller has to
    // check for a fatal failure before going on.
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    icon = test::read_file(dir.File("reference.ico"));
}

void expect_failed(const ProcessResult& result, const std::string& err, const std::string& out)
{
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_FALSE(test::file_exists(out)) << out;
}

std::string sample(const std::string& name)
{
    return std::string(SAMPLES_DIR) + "/" + name;
}

bool every_line_is_an_error_line(const std::string& err)
{
    // Matches for example "translate: in.bits: cannot read (B_ERROR)", or a code such as
    // (0x80000001) in place of the name.
    static const std::regex kForm("translate: [^ ].*: .+ \\((B_[A-Z_]+|0x[0-9a-f]{8})\\)");
    if (err.empty() || err.back() != '\n')
        return false;
    for (const std::string& line : lines_of(err)) {
        if (!std::regex_match(line, kForm))
            return false;
    }
    return true;
}

mode_t permission_bits(const std::string& path)
{
    struct stat info;
    // The failure value cannot be mistaken for a mode, since real results are cut to 07777. stat
    // follows a symbolic link to its target.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : (mode_t)-1;
}

bool is_fifo(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

namespace {

// The mounts of the tests go into a namespace of their own, so that none outlives the test.
bool private_mount_namespace(std::string& why)
{
    // The outcome of the first try is kept, so later mounts reuse the namespace or get the same
    // reason for failure.
    static int state = 0; // 0 not tried, 1 ready, -1 failed
    static std::string failure;
    if (state == 0) {
        // A new namespace still shares mount events with the old one where "/" is shared; making
        // the whole tree private stops the scratch mounts from spreading back.
        if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) {
            failure = std::string("cannot make a mount namespace: ") + strerror(errno);
            state = -1;
        } else {
            state = 1;
        }
    }
    why = failure;
    return state == 1;
}

} // namespace

ScratchMount::ScratchMount(const test::TempDir& parent, const std::string& options)
    : path(parent.File("mount")), options(options)
{
    mkdir(path.c_str(), 0755);
    if (!private_mount_namespace(why))
        return;
    if (mount("scratch", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = "cannot mount a tmpfs (" + options + "): " + strerror(errno);
        return;
    }
    mounted = true;
}

// The lazy unmount works even while files in it are open. The mount point lies in the parent
// folder, so this object has to go before the TempDir that removes that folder.
ScratchMount::~ScratchMount()
{
    if (mounted)
        umount2(path.c_str(), MNT_DETACH);
}

bool ScratchMount::RemountReadOnly()
{
    // The kernel refuses this with EBUSY while a file on the mount is open for writing.
    return mount(NULL, path.c_str(), NULL, MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
}

void fill_blocks(const std::string& folder)
{
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    static const char zeros[65536] = {};
    // Big writes first, then smaller ones into what is left of the last block.
    for (size_t size = sizeof(zeros); size > 0; size /= 4) {
        // Each size repeats until a write falls short, going 65536, 16384, 4096 and so on down to
        // 1. This ends only when space runs out, so the folder should be on a mount of limited
        // size.
        while (write(fd, zeros, size) == (ssize_t)size) {}
    }
    close(fd);
}

void fill_inodes(const std::string& folder)
{
    // Empty files use up inodes rather than blocks. The loop stops at the first failed open, which
    // an existing name also causes because of O_EXCL.
    for (int i = 0;; i++) {
        int fd = open((folder + "/inode-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL,
            0644);
        if (fd < 0)
            return;
        close(fd);
    }
}

Background::Background(const std::vector<std::string>& argv)
{
    // Output goes to files, so the child cannot block on a pipe that nobody reads.
    std::string out = logs.File("out");
    std::string err = logs.File("err");
    pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        test::exec_in_child(argv, kCleanEnvironment);
    }
}

Background::~Background()
{
    // After a failed fork pid is -1, and kill(-1) would signal every process it may. A child that
    // Wait has reaped is left alone too, as its pid may belong to another process by now.
    if (pid > 0 && !exited && signalNumber == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
    }
}

bool Background::Wait(int seconds)
{
    // One poll a millisecond: Wait(2) makes 2000 of them and so lasts at least two seconds. With 0
    // seconds it returns false without looking. A true result means the child is reaped and its
    // status stored.
    for (int waited = 0; waited < seconds * 1000; waited++) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exited = WIFEXITED(status);
            exitStatus = exited ? WEXITSTATUS(status) : -1;
            signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return true;
        }
        struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    return false;
}

std::string Background::Err() const
{
    Bytes bytes = test::read_file(logs.File("err"));
    return std::string(bytes.begin(), bytes.end());
}

ProcessResult run_on_terminal(const std::vector<std::string>& argv)
{
    struct termios raw;
    memset(&raw, 0, sizeof(raw));
    // Raw mode turns output processing off, so a line end arrives as "\n" and not as "\r\n".
    cfmakeraw(&raw);
    int master = -1;
    pid_t child = forkpty(&master, NULL, &raw, NULL);
    ProcessResult result;
    if (child < 0)
        return result;
    if (child == 0)
        test::exec_in_child(argv, kCleanEnvironment);
    char buffer[4096];
    // The terminal is drained before waitpid, because a child that fills its buffer would block
    // and never exit. Standard output and error share the terminal, so both land in result.err.
    for (;;) {
        ssize_t got = read(master, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // EIO once the terminal's last user has gone
            break;
        result.err.append(buffer, (size_t)got);
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

} // namespace command
