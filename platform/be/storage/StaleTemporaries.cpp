// Telling the temporary files of dead runs from those of live ones, and removing the first.
#include "StaleTemporaries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <tuple>

namespace {

typedef std::tuple<dev_t, ino_t, std::string> SweptFolder;

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder has been swept for prefix in this process; marks it so.
bool swept_before(int directory, const std::string& prefix)
{
    static std::mutex lock;
    static std::set<SweptFolder>* swept = new std::set<SweptFolder>;
    struct stat info;
    if (fstat(directory, &info) != 0)
        return true;
    std::lock_guard<std::mutex> guard(lock);
    return !swept->insert(SweptFolder(info.st_dev, info.st_ino, prefix)).second;
}

bool is_temporary_name(const char* name, const std::string& prefix, size_t randomLength,
    const char* alphabet)
{
    size_t length = strlen(name);
    if (length != prefix.size() + randomLength || strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    return strspn(name + prefix.size(), alphabet) == randomLength;
}

// Opens a temporary file to take its lock: for reading, else for writing (an old file's
// permission bits, given to the new one before it took its place, may allow only one).
int open_to_lock(int directory, const char* name)
{
    const int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(directory, name, O_RDONLY | kFlags);
    if (fd < 0 && errno == EACCES)
        fd = openat(directory, name, O_WRONLY | kFlags);
    return fd;
}

// Removes the temporary file name when no run holds it.
void remove_if_stale(int directory, const char* name)
{
    struct stat byName;
    if (fstatat(directory, name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(byName.st_mode))
        return;
    int fd = open_to_lock(directory, name);
    if (fd < 0)
        return;
    struct stat opened;
    // Only a lock taken tells that no run holds the file; any failure leaves it.
    if (fstat(fd, &opened) == 0 && same_file(opened, byName) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        BPrivate::names_file(directory, name, fd))
        unlinkat(directory, name, 0);
    close(fd);
}

} // namespace

bool BPrivate::lock_temporary(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    return errno != EWOULDBLOCK && errno != EINTR;
}

bool BPrivate::names_file(int directory, const std::string& name, int fd)
{
    struct stat byName, byDescriptor;
    return fstatat(directory, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(fd, &byDescriptor) == 0 && same_file(byName, byDescriptor);
}

void BPrivate::remove_stale_temporaries(int directory, const std::string& prefix,
    size_t randomLength, const char* alphabet)
{
    if (prefix.empty() || swept_before(directory, prefix))
        return;
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* folder = fdopendir(listing);
    if (folder == NULL) {
        close(listing);
        return;
    }
    while (struct dirent* entry = readdir(folder)) {
        if (is_temporary_name(entry->d_name, prefix, randomLength, alphabet))
            remove_if_stale(directory, entry->d_name);
    }
    closedir(folder);
}
