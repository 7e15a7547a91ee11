/*
 * Creates and removes scratch folders, builds byte-exact fixtures in memory, and runs commands as
 * child processes while capturing what they write. Fixture builders append to or fill a Bytes
 * buffer that the caller owns, and write_file puts such a buffer on disk. run_process forks a
 * child that turns into the command through exec_in_child, while the parent exchanges data with it
 * in pump and reaps it afterwards. Setup failures in the parent are thrown as std::runtime_error,
 * whereas a command that cannot be started shows up as exit status 127.
 */
#include "TestSupport.h"

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace {

void remove_tree(const std::string& path)
{
    struct stat info;
    // lstat does not follow symbolic links, so a link to a folder is unlinked itself and the tree
    // it points to stays untouched.
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        // A test may have taken away its own permissions on the folder; without them it could be
        // neither listed nor emptied.
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            while (struct dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..")
                    remove_tree(path + "/" + name);
            }
            closedir(dir);
        }
        // rmdir removes only an empty folder, so the entries have to go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

} // namespace

TempDir::TempDir()
{
    // A relative TMPDIR is passed over in favour of /tmp, so the stored path stays valid if the
    // working directory changes.
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != NULL && base[0] == '/' ? base : "/tmp") + "/quorven-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy of the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == NULL)
        throw std::runtime_error("mkdtemp failed");
    path = name.data();
}

TempDir::~TempDir()
{
    remove_tree(path);
}

void write_file(const std::string& path, const Bytes& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        throw std::runtime_error("cannot write " + path);
    // An empty buffer skips fwrite, yet the fopen above has already created the file or cut it to
    // zero length.
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fclose(file);
        throw std::runtime_error("short write to " + path);
    }
    fclose(file);
}

Bytes read_file(const std::string& path)
{
    Bytes bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        throw std::runtime_error("cannot read " + path);
    uint8 buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

bool file_exists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a symbolic link whose target is missing counts as not existing.
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes bytes_of(const BMallocIO& stream)
{
    const uint8* bytes = static_cast<const uint8*>(stream.Buffer());
    return Bytes(bytes, bytes + stream.BufferLength());
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int count_lines(const std::string& text)
{
    // Counts line ends rather than lines: "a\nb" gives 1 here, while lines_of returns two entries
    // for it.
    return (int)std::count(text.begin(), text.end(), '\n');
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Stepping past the line end means that "a\n" yields one line and "\n\n" two empty ones;
        // empty text yields none.
        start = end + 1;
    }
    return lines;
}

void append_u16le(Bytes& out, uint16 value)
{
    out.push_back(uint8(value));
    out.push_back(uint8(value >> 8));
}

void append_u32le(Bytes& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8(value >> shift));
}

void append_u32be(Bytes& out, uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8(value >> shift));
}

std::vector<uint32> palette_of(uint16 depth, const std::function<uint32(uint32 index)>& color)
{
    std::vector<uint32> palette;
    // The depth test comes before the shift because shifting a 32-bit value by 32 is undefined.
    // Depth 4 gives 16 entries, and depth 24 ends the loop at once.
    for (uint32 i = 0; depth <= 8 && i < (1u << depth); i++)
        palette.push_back(color(i));
    return palette;
}

// Below depth 8 the bits are ORed in, so the row must start out zeroed and a pixel cannot be put
// twice with different values. The row must already be long enough, as nothing here grows it.
void put_pixel(Bytes& row, uint16 depth, uint32 x, uint32 value)
{
    switch (depth) {
    case 1:
        // For x = 10 this is byte 1, shifted by 7 - 2 = 5.
        row[x / 8] |= (uint8)((value & 1) << (7 - x % 8));
        break;
    case 2:
        // For x = 5 this is byte 1, shifted by 6 - 2 = 4.
        row[x / 4] |= (uint8)((value & 3) << (6 - 2 * (x % 4)));
        break;
    case 4:
        row[x / 2] |= (uint8)((value & 15) << (x % 2 == 0 ? 4 : 0));
        break;
    case 8:
        row[x] = (uint8)value;
        break;
    case 16:
    case 24:
    case 32:
        for (uint32 i = 0; i < depth / 8u; i++)
            row[depth / 8u * x + i] = (uint8)(value >> (8 * i));
        break;
    }
}

static uint32 float_bits(float value)
{
    uint32 bits;
    // memcpy takes the bit pattern of the float without breaking the aliasing rules; append_u32be
    // then fixes the byte order whatever the host uses.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

Bytes bits_header(float left, float top, float right, float bottom, uint32 rowBytes,
    uint32 colorSpace, uint32 dataSize)
{
    Bytes header = {'b', 'i', 't', 's'};
    append_u32be(header, float_bits(left));
    append_u32be(header, float_bits(top));
    append_u32be(header, float_bits(right));
    append_u32be(header, float_bits(bottom));
    append_u32be(header, rowBytes);
    append_u32be(header, colorSpace);
    append_u32be(header, dataSize);
    return header;
}

namespace {

void apply_environment(const std::vector<std::string>& environment)
{
    for (const std::string& entry : environment) {
        if (!entry.empty() && entry[0] == '-') {
            unsetenv(entry.c_str() + 1);
            continue;
        }
        size_t equals = entry.find('=');
        // The split is at the first equals sign, so "A=b=c" sets A to "b=c". An entry without one
        // is ignored.
        if (equals != std::string::npos)
            setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
}

// Feeds input and collects both outputs without letting any pipe fill up.
void pump(int inFd, const std::string& input, int outFd, int errFd, ProcessResult& result)
{
    size_t written = 0;
    if (input.empty()) {
        // Closing at once gives a child that reads its standard input an immediate end of file.
        close(inFd);
        inFd = -1;
    }
    // The loop runs until both outputs reach end of file, whether or not the input was taken
    // completely, since a child may end without reading it.
    while (outFd >= 0 || errFd >= 0) {
        struct pollfd fds[3];
        int count = 0;
        if (inFd >= 0)
            fds[count++] = {inFd, POLLOUT, 0};
        if (outFd >= 0)
            fds[count++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[count++] = {errFd, POLLIN, 0};
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; i++) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == inFd) {
                ssize_t put = write(inFd, input.data() + written, input.size() - written);
                if (put > 0)
                    written += put;
                // A failed write means that the child no longer reads, so the rest of the input is
                // dropped. Closing after the last byte is what signals end of input.
                if (put < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            std::string& sink = fds[i].fd == outFd ? result.out : result.err;
            if (got > 0) {
                sink.append(buffer, got);
            } else {
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
}

} // namespace

// Needs at least one element in argv. The environment is applied before execvp, so a changed PATH
// also affects the search for the command.
void exec_in_child(const std::vector<std::string>& argv,
    const std::vector<std::string>& environment)
{
    apply_environment(environment);
    std::vector<char*> args;
    // The pointers refer to the strings inside argv, which therefore must stay alive until execvp
    // replaces the process.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(NULL);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(127);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
    const std::vector<std::string>& environment)
{
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the command; the copies that dup2 makes do
    // not carry the flag. If the command kept its own write end of the input pipe, it would not
    // see end of file.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Writing to a child that has closed its input then fails with EPIPE, which pump handles,
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(inPipe[0], STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        exec_in_child(argv, environment);
    }
    // The parent must give up the child's ends: while it held a write end of an output pipe, pump
    // would wait forever for end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pump(inPipe[1], input, outPipe[0], errPipe[0], result);
    int status = 0;
    // Reaping follows the draining of the pipes, because a child blocked on a full output pipe
    // would not end.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace test
