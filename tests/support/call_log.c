/* A library that a command test preloads into translate (LD_PRELOAD) to see, without ptrace
 * or root, the calls that put an output in place, and to end the process between two of
 * them. Told by the environment:
 *
 *   QUORVEN_CALL_LOG=FILE     appends one line per call:
 *                               "fsync file" or "fsync folder DEVICE:INODE" (what the
 *                               descriptor is, and which folder), "syncfs DEVICE",
 *                               "linkat NEW", "renameat OLD NEW" (each after the call, with
 *                               " = 0" or " = -1"), and before each "linking INODE" or
 *                               "renaming INODE", the file that is linked or renamed;
 *                               "pwrite INODE" for writes to a file without a name (an
 *                               unnamed temporary);
 *                               "pread OFFSET GOT" for reads of the watched file;
 *   QUORVEN_CALL_WATCH=PATH   the file whose reads are logged, as translate opens it;
 *   QUORVEN_CALL_KILL=CALL    "renameat" or "linkat": the process gets SIGKILL just before
 *                             the first such call, as a crash or kill -9 would end it there;
 *   QUORVEN_CALL_FAIL=syncfs  every syncfs fails with EIO, as after a write the disk refused,
 *                             and flushes nothing;
 *   QUORVEN_CALL_FAIL_SIZE=N  fsync of a regular file of N bytes fails with EIO.
 *
 * It is built without sanitizers: a run under AddressSanitizer needs
 * ASAN_OPTIONS=verify_asan_link_order=0 to take it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The descriptor that the watched file was last opened as; -1 while it is not open. */
static volatile int watchedFd = -1;

static void *next_function(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

static void log_line(const char *format, ...)
{
    const char *path = getenv("QUORVEN_CALL_LOG");
    if (path == NULL)
        return;
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(line, sizeof(line) - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (length > (int)sizeof(line) - 2)
        length = (int)sizeof(line) - 2;
    line[length++] = '\n';
    int saved = errno;
    int (*realOpen)(const char *, int, ...) = next_function("open");
    int fd = realOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        /* One write of an O_APPEND file: lines of several threads do not mix. */
        if (write(fd, line, (size_t)length) < 0) {
        }
        close(fd);
    }
    errno = saved;
}

static void kill_before(const char *call)
{
    const char *wanted = getenv("QUORVEN_CALL_KILL");
    if (wanted != NULL && strcmp(wanted, call) == 0)
        kill(getpid(), SIGKILL);
}

static void note_open(const char *path, int fd)
{
    const char *watched = getenv("QUORVEN_CALL_WATCH");
    if (fd >= 0 && watched != NULL && strcmp(path, watched) == 0)
        watchedFd = fd;
    else if (fd >= 0 && fd == watchedFd)
        watchedFd = -1;
}

static mode_t mode_argument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int)
                                                                 : 0;
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    int (*real)(const char *, int, ...) = next_function("open");
    int fd = real(path, flags, mode);
    note_open(path, fd);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    int (*real)(const char *, int, ...) = next_function("open64");
    int fd = real(path, flags, mode);
    note_open(path, fd);
    return fd;
}

int close(int fd)
{
    if (fd == watchedFd)
        watchedFd = -1;
    int (*real)(int) = next_function("close");
    return real(fd);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    ssize_t (*real)(int, void *, size_t, off_t) = next_function("pread");
    ssize_t got = real(fd, buffer, size, offset);
    if (fd == watchedFd)
        log_line("pread %lld %lld", (long long)offset, (long long)got);
    return got;
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset)
{
    ssize_t (*real)(int, void *, size_t, off_t) = next_function("pread64");
    ssize_t got = real(fd, buffer, size, offset);
    if (fd == watchedFd)
        log_line("pread %lld %lld", (long long)offset, (long long)got);
    return got;
}

static int fails(const char *call)
{
    const char *wanted = getenv("QUORVEN_CALL_FAIL");
    return wanted != NULL && strcmp(wanted, call) == 0;
}

static int fails_for_size(const struct stat *info)
{
    const char *size = getenv("QUORVEN_CALL_FAIL_SIZE");
    return size != NULL && S_ISREG(info->st_mode) && info->st_size == atoll(size);
}

static void note_write(int fd)
{
    int saved = errno;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0)
        log_line("pwrite %llu", (unsigned long long)info.st_ino);
    errno = saved;
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    ssize_t (*real)(int, const void *, size_t, off_t) = next_function("pwrite");
    ssize_t put = real(fd, buffer, size, offset);
    note_write(fd);
    return put;
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off_t offset)
{
    ssize_t (*real)(int, const void *, size_t, off_t) = next_function("pwrite64");
    ssize_t put = real(fd, buffer, size, offset);
    note_write(fd);
    return put;
}

int syncfs(int fd)
{
    struct stat info;
    unsigned long long device = fstat(fd, &info) == 0 ? (unsigned long long)info.st_dev : 0;
    int (*real)(int) = next_function("syncfs");
    int result = fails("syncfs") ? -1 : real(fd);
    if (fails("syncfs"))
        errno = EIO;
    log_line("syncfs %llu = %d", device, result);
    return result;
}

int fsync(int fd)
{
    struct stat info;
    int known = fstat(fd, &info) == 0;
    int isFolder = known && S_ISDIR(info.st_mode);
    int (*real)(int) = next_function("fsync");
    int failing = known && fails_for_size(&info);
    int result = failing ? -1 : real(fd);
    if (failing)
        errno = EIO;
    if (isFolder)
        log_line("fsync folder %llu:%llu = %d", (unsigned long long)info.st_dev,
            (unsigned long long)info.st_ino, result);
    else
        log_line("fsync file = %d", result);
    return result;
}

int linkat(int oldDirectory, const char *oldPath, int newDirectory, const char *newPath, int flags)
{
    kill_before("linkat");
    struct stat info;
    if (fstatat(oldDirectory, oldPath, &info, (flags & AT_SYMLINK_FOLLOW) ? 0 : AT_SYMLINK_NOFOLLOW) ==
        0)
        log_line("linking %llu", (unsigned long long)info.st_ino);
    int (*real)(int, const char *, int, const char *, int) = next_function("linkat");
    int result = real(oldDirectory, oldPath, newDirectory, newPath, flags);
    log_line("linkat %s = %d", newPath, result);
    return result;
}

int renameat(int oldDirectory, const char *oldPath, int newDirectory, const char *newPath)
{
    kill_before("renameat");
    struct stat info;
    if (fstatat(oldDirectory, oldPath, &info, AT_SYMLINK_NOFOLLOW) == 0)
        log_line("renaming %llu", (unsigned long long)info.st_ino);
    int (*real)(int, const char *, int, const char *) = next_function("renameat");
    int result = real(oldDirectory, oldPath, newDirectory, newPath);
    log_line("renameat %s %s = %d", oldPath, newPath, result);
    return result;
}
