// A file on disk as a positioned stream, over one descriptor.
#include <File.h>

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint32 kAccessMask = 0x0003;

// An access value that is neither write-only nor read-write opens read-only. B_FAIL_IF_EXISTS
// counts only together with B_CREATE_FILE, since O_EXCL without O_CREAT has no defined meaning
// here.
int open_flags(uint32 mode)
{
    // Programs started by exec do not inherit the descriptor, and opening a terminal does not make
    // it the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode & kAccessMask) {
    case B_WRITE_ONLY:
        flags |= O_WRONLY;
        break;
    case B_READ_WRITE:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (mode & B_CREATE_FILE)
        flags |= O_CREAT;
    if (mode & B_ERASE_FILE)
        flags |= O_TRUNC;
    if ((mode & B_FAIL_IF_EXISTS) && (mode & B_CREATE_FILE))
        flags |= O_EXCL;
    if (mode & B_OPEN_AT_END)
        flags |= O_APPEND;
    return flags;
}

bool clear_nonblocking(int descriptor)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first;
    // otherwise a flag such as O_APPEND would be lost.
    int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

BFile::BFile() : fd(-1), mode(0), initStatus(B_NO_INIT) {}

// The default constructor runs first, so the Unset inside SetTo finds fd at -1 and closes nothing.
BFile::BFile(const char* path, uint32 openMode) : BFile()
{
    (void)SetTo(path, openMode); // kept for InitCheck
}

BFile::~BFile()
{
    Unset();
}

// The old file is closed before the new path is even checked, so a failed call leaves the object
// closed. The descriptor is stored only after each check has passed: fd is 0 or more only while
// initStatus is B_OK.
status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    if (path == NULL || path[0] == '\0')
        return initStatus = B_BAD_VALUE;
    int flags = open_flags(openMode);
    // Read-only opens do not wait for a FIFO's writer or a slow device; once open, the
    // descriptor blocks again as every other does.
    bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    if (readOnly)
        flags |= O_NONBLOCK;
    int descriptor;
    do {
        // The 0644 applies only when the open creates the file, and the umask narrows it.
        descriptor = open(path, flags, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return initStatus = status_from_errno(errno);
    // A directory opened read-only would succeed at the system level; it is not a file.
    status_t status = B_OK;
    struct stat info;
    // The check is made on the open descriptor, not the path, so it describes what was really
    // opened even if the name has changed since.
    if (fstat(descriptor, &info) != 0)
        status = status_from_errno(errno);
    else if (S_ISDIR(info.st_mode))
        status = B_IS_A_DIRECTORY;
    else if (readOnly && !clear_nonblocking(descriptor))
        status = status_from_errno(errno);
    if (status != B_OK) {
        // status already holds the error, as close may overwrite errno.
        close(descriptor);
        return initStatus = status;
    }
    fd = descriptor;
    mode = openMode;
    return initStatus = B_OK;
}

void BFile::Unset()
{
    if (fd >= 0)
        close(fd);
    // With fd back at -1 a second Unset, or the destructor after one, does not close a number that
    // may by then belong to another file.
    fd = -1;
    mode = 0;
    initStatus = B_NO_INIT;
}

status_t BFile::InitCheck() const
{
    return initStatus;
}

bool BFile::IsReadable() const
{
    return fd >= 0 && (mode & kAccessMask) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
    return fd >= 0 && (mode & kAccessMask) != B_READ_ONLY;
}

status_t BFile::GetStat(struct stat* info) const
{
    if (info == NULL)
        return B_BAD_VALUE;
    if (fd < 0)
        return B_FILE_ERROR;
    return fstat(fd, info) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::Sync()
{
    if (fd < 0)
        return B_FILE_ERROR;
    // A finished write may still sit in the system's cache; fsync waits until it has been handed
    // to the device.
    return fsync(fd) == 0 ? B_OK : status_from_errno(errno);
}

// Makes one transfer, which may be shorter than size; 0 means the end for a nonzero size. Only a
// call interrupted before it moved data is repeated.
ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fd < 0)
        return B_FILE_ERROR;
    ssize_t got;
    do {
        got = read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fd < 0)
        return B_FILE_ERROR;
    ssize_t put;
    do {
        put = write(fd, buffer, size);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? status_from_errno(errno) : put;
}

// pread leaves the file position alone, so a later Read goes on from where it was.
ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (fd < 0)
        return B_FILE_ERROR;
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t got;
    do {
        got = pread(fd, buffer, size, position);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fd < 0)
        return B_FILE_ERROR;
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t put;
    do {
        put = pwrite(fd, buffer, size, position);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? status_from_errno(errno) : put;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fd < 0)
        return B_FILE_ERROR;
    // seekMode goes to lseek unchanged, so it must hold a SEEK_ value.
    off_t result = lseek(fd, position, (int)seekMode);
    return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const
{
    if (fd < 0)
        return B_FILE_ERROR;
    off_t result = lseek(fd, 0, SEEK_CUR);
    return result < 0 ? status_from_errno(errno) : result;
}

// Growing fills with zeros, and the position does not move: at position 100, SetSize(40) and then
// a 10-byte Write without append mode puts the bytes at 100 and leaves zeros from 40 to 99.
status_t BFile::SetSize(off_t size)
{
    if (fd < 0)
        return B_FILE_ERROR;
    if (size < 0)
        return B_BAD_VALUE;
    return ftruncate(fd, size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == NULL)
        return B_BAD_VALUE;
    if (fd < 0)
        return B_FILE_ERROR;
    // A local buffer keeps *size untouched when fstat fails.
    struct stat info;
    if (fstat(fd, &info) != 0)
        return status_from_errno(errno);
    *size = info.st_size;
    return B_OK;
}
