// Opening and reading the inputs of a conversion.

#include "Input.h"

#include <DescriptorIO.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads fd to its end into memory, refusing more than kStreamInputLimit bytes.
status_t read_stream(int fd, Input& input, Failure& failure)
{
    std::unique_ptr<BMallocIO> memory(new BMallocIO);
    memory->SetBlockSize(64 * 1024);
    char buffer[65536];
    size_t total = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure.Set("cannot read");
            return status_from_errno(errno);
        }
        if (got == 0)
            break;
        if ((size_t)got > kStreamInputLimit - total) {
            failure.Explain(
                "input too large: a pipe or standard input is read up to " STREAM_INPUT_LIMIT_TEXT);
            return B_FILE_TOO_LARGE;
        }
        ssize_t put = memory->Write(buffer, (size_t)got);
        if (put != got) {
            failure.Set("cannot hold the input");
            return put < 0 ? (status_t)put : B_NO_MEMORY;
        }
        total += (size_t)got;
    }
    memory->Seek(0, SEEK_SET);
    input.size = (off_t)total;
    input.stream.reset(memory.release());
    return B_OK;
}

// A regular file read at its positions, from its current offset on for standard input.
status_t use_in_place(int fd, bool owned, const struct stat& info, Input& input)
{
    off_t start = owned ? 0 : lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        start = 0;
    input.stream.reset(new BDescriptorIO(fd, owned, start));
    input.size = info.st_size > start ? info.st_size - start : 0;
    input.inPlace = true;
    return B_OK;
}

const char* device_refusal(mode_t mode)
{
    if (S_ISCHR(mode))
        return "cannot read from a character device";
    if (S_ISBLK(mode))
        return "cannot read from a block device";
    return NULL;
}

// B_OK for a kind of file that can be read, else the status for the refusal.
status_t refuse_kind(mode_t mode, Failure& failure)
{
    if (S_ISDIR(mode))
        return B_IS_A_DIRECTORY;
    if (const char* refusal = device_refusal(mode)) {
        failure.Set(refusal);
        return B_UNSUPPORTED;
    }
    return B_OK;
}

status_t open_standard_input(Input& input, Failure& failure)
{
    struct stat info;
    if (fstat(STDIN_FILENO, &info) != 0) {
        failure.Set("cannot read");
        return status_from_errno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        failure.Set("cannot read");
        return B_IS_A_DIRECTORY;
    }
    if (S_ISREG(info.st_mode))
        return use_in_place(STDIN_FILENO, false, info, input);
    return read_stream(STDIN_FILENO, input, failure);
}

} // namespace

status_t Input::ReadError() const
{
    if (!inPlace)
        return B_OK;
    return static_cast<const BDescriptorIO*>(stream.get())->FirstError();
}

status_t open_input(const std::string& name, Input& input, Failure& failure)
{
    if (name == "-")
        return open_standard_input(input, failure);

    failure.Set("cannot open");
    struct stat info;
    if (stat(name.c_str(), &info) != 0)
        return status_from_errno(errno);
    // Looked at before it is opened: opening some devices has effects of its own.
    if (status_t refused = refuse_kind(info.st_mode, failure))
        return refused;
    int fd;
    do {
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return status_from_errno(errno);
    status_t status =
        fstat(fd, &info) != 0 ? status_from_errno(errno) : refuse_kind(info.st_mode, failure);
    if (status == B_OK && S_ISREG(info.st_mode))
        return use_in_place(fd, true, info, input);
    // A pipe (or a socket) is read to its end.
    if (status == B_OK)
        status = read_stream(fd, input, failure);
    close(fd);
    return status;
}
