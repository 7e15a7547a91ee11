// Files written whole and put in place by one rename, or written directly.
#include <OutputFile.h>

#include <DescriptorIO.h>

#include "CleanupRegistry.h"
#include "SequentialOutput.h"
#include "StaleTemporaries.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const int kMaxLinkHops = 40;
const int kNameAttempts = 100;
const int kRandomCharacters = 8;
const size_t kMaxPrefix = BPrivate::kCleanupNameSize - 1 - kRandomCharacters;
const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Outputs held uncommitted at once: enough for a program that flushes a group of about a
// hundred while another waits and a third fills (a batch of small icons ran fastest in groups
// of about a hundred: larger ones leave more to the last flush, which nothing overlaps).
const size_t kMostHeld = 384;
// Descriptors left to the rest of the program (its add-ons, inputs, settings) beside the
// two (the file and its folder) that each output holds.
const rlim_t kOtherDescriptors = 64;
const rlim_t kDescriptorsPerOutput = 2;
// Flushing the files of a group one by one, as many threads as there are this many files, up
// to the most.
const size_t kFilesPerFlushThread = 8;
const size_t kMostFlushThreads = 16;

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As status_from_errno, but a file system that is out of inodes rather than blocks gives
// B_NO_FREE_INODES; directory is any descriptor on that file system.
status_t status_for_create_errno(int error, int directory)
{
    struct statvfs info;
    if ((error == ENOSPC || error == EDQUOT) && directory >= 0 && fstatvfs(directory, &info) == 0 &&
        info.f_files > 0 && info.f_favail == 0)
        return B_NO_FREE_INODES;
    return status_from_errno(error);
}

// The file that name stands for when its last component is a symbolic link, followed to a
// target that may not exist yet. Links in the folders above are the system's to follow.
status_t follow_links(const std::string& name, std::string& path)
{
    path = name;
    std::vector<char> target(PATH_MAX);
    for (int hop = 0; hop < kMaxLinkHops; hop++) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? B_OK : status_from_errno(errno);
        if (!S_ISLNK(info.st_mode))
            return B_OK;
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return status_from_errno(errno);
        if ((size_t)length >= target.size())
            return B_NAME_TOO_LONG;
        std::string link(target.data(), (size_t)length);
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    return B_LINK_LIMIT;
}

// A short name, so that an output whose name is as long as the file system allows can still
// be written beside itself.
std::string temporary_name(const std::string& prefix)
{
    unsigned char random[kRandomCharacters];
    if (getrandom(random, sizeof(random), GRND_NONBLOCK) != (ssize_t)sizeof(random)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = (unsigned long long)now.tv_nsec * 2654435761u ^
            (unsigned long long)getpid() << 20 ^ (unsigned long long)random[0];
        for (unsigned char& byte : random) {
            byte = (unsigned char)mix;
            mix = mix >> 8 | mix << 56;
        }
    }
    std::string name = prefix;
    for (unsigned char byte : random)
        name += kNameCharacters[byte % (sizeof(kNameCharacters) - 1)];
    return name;
}

std::string descriptor_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An unnamed file can be linked in only through its descriptor's path, which a /proc that
// is missing, or is not this process's, does not give.
bool reachable_by_path(int fd)
{
    struct stat byPath, byDescriptor;
    return stat(descriptor_path(fd).c_str(), &byPath) == 0 && fstat(fd, &byDescriptor) == 0 &&
        same_file(byPath, byDescriptor);
}

int open_directory(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not listed can still take the file.
    if (fd < 0 && errno == EACCES)
        fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Some folders cannot be flushed at all (one opened only as a path, a read-only mount); a
// folder that cannot still holds the new file, and only a crash in the next moments could
// bring the old one back.
status_t flush_folder(int directory)
{
    if (fsync(directory) != 0 && errno != EBADF && errno != EINVAL && errno != EROFS)
        return status_from_errno(errno);
    return B_OK;
}

// syncfs tells of a write that failed only since Linux 5.8; before, it always succeeds.
bool syncfs_reports_failures()
{
    static const bool reports = [] {
        struct utsname names;
        int major = 0, minor = 0;
        return uname(&names) == 0 && sscanf(names.release, "%d.%d", &major, &minor) == 2 &&
            (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
}

// Whether syncfs on this file system does all that fsync of each of its files would: a
// file system of the network or in user space may only hand the data on to its server.
bool syncs_whole(int fd)
{
    struct statfs info;
    if (!syncfs_reports_failures() || fstatfs(fd, &info) != 0)
        return false;
    switch ((unsigned long)info.f_type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool clear_nonblocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A pipe, a device or a terminal, opened as it is: nothing is created or truncated. The open
// does not wait (for a FIFO's reader, a line's carrier): a FIFO that nobody reads fails at
// once (ENXIO). The writes then wait as every other does.
int open_for_writing(const std::string& path)
{
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && !clear_nonblocking(fd)) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

struct BOutputFile::Private {
    uint32 flags = 0;
    mode_t newFileMode = 0666;
    std::string prefix;
    output_file_step failed = B_OUTPUT_STEP_NONE;

    // Writing directly.
    int directFd = -1;
    bool ownsDirectFd = false;
    std::unique_ptr<SequentialOutput> sequential;

    // Writing a replacement.
    int directory = -1;
    std::string directoryPath;
    std::string leaf;
    bool exists = false; // a regular file is replaced
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::unique_ptr<BDescriptorIO> file;
    bool unnamed = false;
    std::string temporary; // the file's name while it has a temporary one
    int cleanupSlot = -1;

    status_t Fail(output_file_step step, status_t status)
    {
        failed = step;
        return status;
    }

    bool KeepsAttributes() const { return exists && (flags & B_OUTPUT_KEEP_ATTRIBUTES) != 0; }

    status_t Open(const std::string& path);
    status_t OpenDirect(int fd, bool owned);
    status_t OpenReplacement(const std::string& path);
    status_t CheckReplaceable();
    status_t Adopt(int fd);
    status_t CreateUnnamed();
    status_t CreateNamed();
    template<class Place>
    status_t ClaimTemporaryName(Place place);
    status_t CommitDirect();
    status_t CommitReplacement(BOutputFolders* folders);
    status_t FinishWriting();
    status_t Flush();
    status_t TakePlace(BOutputFolders* folders, bool linkNew = false);
    status_t PutInPlace(bool linkNew);
    bool LinkedAsNew();
    void Discard();

    static void FlushEach(BOutputFile* const* files, const std::vector<size_t>& members,
        status_t* results);
};

status_t BOutputFile::Private::Open(const std::string& path)
{
    bool follow = (flags & B_OUTPUT_FOLLOW_LINK) != 0;
    struct stat info;
    if ((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail(B_OUTPUT_STEP_CREATE, B_IS_A_DIRECTORY);
        if ((flags & B_OUTPUT_WRITE_OTHERS_DIRECTLY) && !S_ISREG(info.st_mode) &&
            !S_ISLNK(info.st_mode)) {
            int fd = open_for_writing(path);
            if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode))
                return Fail(B_OUTPUT_STEP_NO_READER, B_BUSTED_PIPE);
            if (fd < 0)
                return Fail(B_OUTPUT_STEP_OPEN, status_from_errno(errno));
            return OpenDirect(fd, true);
        }
    } else if (errno != ENOENT) {
        return Fail(B_OUTPUT_STEP_CREATE, status_from_errno(errno));
    }
    std::string target = path;
    if (follow) {
        status_t status = follow_links(path, target);
        if (status != B_OK)
            return Fail(B_OUTPUT_STEP_CREATE, status);
    }
    return OpenReplacement(target);
}

status_t BOutputFile::Private::OpenDirect(int fd, bool owned)
{
    directFd = fd;
    ownsDirectFd = owned;
    sequential.reset(new (std::nothrow) SequentialOutput(fd));
    return sequential ? B_OK : Fail(B_OUTPUT_STEP_OPEN, B_NO_MEMORY);
}

status_t BOutputFile::Private::OpenReplacement(const std::string& path)
{
    leaf = leaf_of(path);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return Fail(B_OUTPUT_STEP_CREATE, B_IS_A_DIRECTORY);
    directoryPath = directory_of(path);
    directory = open_directory(directoryPath);
    if (directory < 0)
        return Fail(B_OUTPUT_STEP_CREATE, status_from_errno(errno));
    long longest = fpathconf(directory, _PC_NAME_MAX);
    if (longest > 0 && leaf.size() > (size_t)longest)
        return Fail(B_OUTPUT_STEP_CREATE, B_NAME_TOO_LONG);
    // What a run killed outright left here goes before this run adds its own.
    BPrivate::remove_stale_temporaries(directory, prefix, kRandomCharacters, kNameCharacters);
    status_t status = CheckReplaceable();
    if (status != B_OK)
        return status;
    return CreateUnnamed();
}

// What is at the name now: a regular file is replaced only when it could be written, or
// when the caller says so.
status_t BOutputFile::Private::CheckReplaceable()
{
    struct stat info;
    int statFlags = (flags & B_OUTPUT_FOLLOW_LINK) ? 0 : AT_SYMLINK_NOFOLLOW;
    if (fstatat(directory, leaf.c_str(), &info, statFlags) != 0)
        return errno == ENOENT ? B_OK : Fail(B_OUTPUT_STEP_CHECK, status_from_errno(errno));
    if (S_ISDIR(info.st_mode))
        return Fail(B_OUTPUT_STEP_CHECK, B_IS_A_DIRECTORY);
    if (!S_ISREG(info.st_mode)) {
        // An entry to be written directly that became something else since it was looked at
        // is neither written nor replaced.
        return (flags & B_OUTPUT_WRITE_OTHERS_DIRECTLY) ? Fail(B_OUTPUT_STEP_CHECK, B_NOT_ALLOWED)
                                                        : B_OK;
    }
    exists = true;
    mode = info.st_mode;
    owner = info.st_uid;
    group = info.st_gid;
    bool readOnly = (info.st_mode & 0222) == 0;
    if (faccessat(directory, leaf.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return Fail(B_OUTPUT_STEP_CHECK, B_READ_ONLY_DEVICE);
        readOnly = readOnly || errno == EACCES;
    }
    if (readOnly && !(flags & B_OUTPUT_REPLACE_READ_ONLY))
        return Fail(B_OUTPUT_STEP_READ_ONLY, B_PERMISSION_DENIED);
    return B_OK;
}

// The new file's stream over fd, which it closes.
status_t BOutputFile::Private::Adopt(int fd)
{
    file.reset(new (std::nothrow) BDescriptorIO(fd, true));
    if (file)
        return B_OK;
    close(fd);
    return B_NO_MEMORY;
}

// The file's bits are those of a new file from the start; one that takes an old file's bits
// is made private first and given them when it is complete.
status_t BOutputFile::Private::CreateUnnamed()
{
    mode_t createMode = KeepsAttributes() ? 0600 : newFileMode;
    int fd = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return CreateNamed();
    if (fd < 0)
        return Fail(B_OUTPUT_STEP_CREATE, status_for_create_errno(errno, directory));
    if (!reachable_by_path(fd)) {
        close(fd);
        return CreateNamed();
    }
    // Locked before it gets a name, so that no other run takes it for a dead run's.
    (void)BPrivate::lock_temporary(fd); // nobody else can reach it yet
    unnamed = true;
    status_t status = Adopt(fd);
    return status == B_OK ? B_OK : Fail(B_OUTPUT_STEP_CREATE, status);
}

status_t BOutputFile::Private::CreateNamed()
{
    mode_t createMode = KeepsAttributes() ? 0600 : newFileMode;
    status_t adopted = B_OK;
    auto create = [&](const std::string& name) {
        int fd = openat(directory, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, createMode);
        if (fd < 0)
            return false;
        // Between the file's making and its lock, a run removing dead runs' files may have
        // taken it for one: then another name is tried.
        if (!BPrivate::lock_temporary(fd) || !BPrivate::names_file(directory, name, fd)) {
            close(fd);
            errno = EEXIST;
            return false;
        }
        adopted = Adopt(fd);
        return true;
    };
    status_t status = ClaimTemporaryName(create);
    if (status == B_OK)
        status = adopted;
    return status == B_OK ? B_OK : Fail(B_OUTPUT_STEP_CREATE, status);
}

// Tries fresh temporary names until place(name) puts a file there. Each name is registered
// for cleanup before it exists, so that no signal can come between; the one placed stays
// registered in cleanupSlot and is kept in temporary. B_FILE_EXISTS when every name tried
// was taken, else the status of the errno that place left.
template<class Place>
status_t BOutputFile::Private::ClaimTemporaryName(Place place)
{
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        std::string candidate = temporary_name(prefix);
        cleanupSlot = BPrivate::register_for_cleanup(directory, candidate.c_str());
        if (place(candidate)) {
            temporary = candidate;
            return B_OK;
        }
        int error = errno;
        BPrivate::unregister_cleanup(cleanupSlot);
        cleanupSlot = -1;
        if (error != EEXIST)
            return status_for_create_errno(error, directory);
    }
    return B_FILE_EXISTS;
}

status_t BOutputFile::Private::CommitDirect()
{
    status_t status = sequential->Finish();
    if (status == B_OK && ownsDirectFd && close(directFd) != 0)
        status = status_from_errno(errno);
    if (ownsDirectFd)
        directFd = -1;
    return status == B_OK ? B_OK : Fail(B_OUTPUT_STEP_WRITE, status);
}

status_t BOutputFile::Private::CommitReplacement(BOutputFolders* folders)
{
    status_t status = FinishWriting();
    if (status == B_OK)
        status = Flush();
    return status == B_OK ? TakePlace(folders) : status;
}

// What is left to do to the file before it is flushed: its attributes.
status_t BOutputFile::Private::FinishWriting()
{
    status_t status = file->FirstError();
    if (status != B_OK)
        return Fail(B_OUTPUT_STEP_WRITE, status);
    int fd = file->Descriptor();
    // Root gives the file back to its owner, anyone may keep a group they belong to; a file
    // system that keeps no owners or modes leaves the file as it was made (0600), which is
    // no loss.
    if (KeepsAttributes()) {
        (void)!fchown(fd, geteuid() == 0 ? owner : (uid_t)-1, group);
        (void)!fchmod(fd, mode & 0777);
    }
    return B_OK;
}

status_t BOutputFile::Private::Flush()
{
    if (fsync(file->Descriptor()) != 0)
        return Fail(B_OUTPUT_STEP_WRITE, status_from_errno(errno));
    return B_OK;
}

// Puts the flushed file in place, and flushes its folder or leaves that to folders.
status_t BOutputFile::Private::TakePlace(BOutputFolders* folders, bool linkNew)
{
    status_t status = PutInPlace(linkNew);
    if (status != B_OK)
        return Fail(B_OUTPUT_STEP_PLACE, status);
    status =
        folders != NULL ? folders->Keep(directory, directoryPath.c_str()) : flush_folder(directory);
    return status == B_OK ? B_OK : Fail(B_OUTPUT_STEP_FLUSH_FOLDER, status);
}

// An unnamed file where no file was can take the output's name by one link: nothing is
// replaced, and a crash leaves no name or the whole file under it. True when it did.
bool BOutputFile::Private::LinkedAsNew()
{
    if (!unnamed || exists)
        return false;
    if (linkat(AT_FDCWD, descriptor_path(file->Descriptor()).c_str(), directory, leaf.c_str(),
            AT_SYMLINK_FOLLOW) != 0)
        return false;
    file.reset();
    return true;
}

// An unnamed file gets a temporary name first, so that it takes the place of the old file,
// or of none, by one rename as a named one does; with linkNew a new file is linked in at once.
status_t BOutputFile::Private::PutInPlace(bool linkNew)
{
    // A file that came to the name since then is replaced, by a rename as any other.
    if (linkNew && LinkedAsNew())
        return B_OK;
    if (unnamed) {
        int fd = file->Descriptor();
        auto link = [&](const std::string& name) {
            return linkat(AT_FDCWD, descriptor_path(fd).c_str(), directory, name.c_str(),
                       AT_SYMLINK_FOLLOW) == 0;
        };
        status_t status = ClaimTemporaryName(link);
        if (status != B_OK)
            return status;
    }
    if (renameat(directory, temporary.c_str(), directory, leaf.c_str()) != 0)
        return status_from_errno(errno);
    temporary.clear();
    BPrivate::unregister_cleanup(cleanupSlot);
    cleanupSlot = -1;
    file.reset();
    return B_OK;
}

void BOutputFile::Private::Discard()
{
    sequential.reset();
    if (ownsDirectFd && directFd >= 0)
        close(directFd);
    directFd = -1;
    ownsDirectFd = false;
    file.reset();
    if (!temporary.empty())
        unlinkat(directory, temporary.c_str(), 0);
    temporary.clear();
    BPrivate::unregister_cleanup(cleanupSlot);
    cleanupSlot = -1;
    if (directory >= 0)
        close(directory);
    directory = -1;
    directoryPath.clear();
    leaf.clear();
    exists = false;
    unnamed = false;
}

BOutputFile::BOutputFile() : d(new Private) {}

BOutputFile::~BOutputFile()
{
    d->Discard();
    delete d;
}

status_t BOutputFile::SetTo(const char* path, uint32 flags, mode_t newFileMode,
    const char* temporaryPrefix)
{
    d->Discard();
    d->failed = B_OUTPUT_STEP_NONE;
    if (path == NULL || path[0] == '\0')
        return d->Fail(B_OUTPUT_STEP_CREATE, B_BAD_VALUE);
    try {
        d->flags = flags;
        d->newFileMode = newFileMode;
        d->prefix =
            std::string(temporaryPrefix != NULL ? temporaryPrefix : "").substr(0, kMaxPrefix);
        status_t status = d->Open(path);
        if (status != B_OK)
            d->Discard();
        return status;
    } catch (const std::bad_alloc&) {
        d->Discard();
        return d->Fail(B_OUTPUT_STEP_CREATE, B_NO_MEMORY);
    }
}

status_t BOutputFile::SetTo(int descriptor, bool owned)
{
    d->Discard();
    d->failed = B_OUTPUT_STEP_NONE;
    if (descriptor < 0)
        return d->Fail(B_OUTPUT_STEP_OPEN, B_BAD_VALUE);
    status_t status = d->OpenDirect(descriptor, owned);
    if (status != B_OK)
        d->Discard();
    return status;
}

BPositionIO* BOutputFile::Stream() const
{
    if (d->sequential)
        return d->sequential.get();
    return d->file.get();
}

bool BOutputFile::IsDirect() const
{
    return d->sequential != nullptr;
}

status_t BOutputFile::WriteError() const
{
    if (d->sequential)
        return d->sequential->FirstError();
    return d->file ? d->file->FirstError() : B_OK;
}

status_t BOutputFile::Commit()
{
    return Commit(NULL);
}

status_t BOutputFile::Commit(BOutputFolders* folders)
{
    d->failed = B_OUTPUT_STEP_NONE;
    if (!d->sequential && !d->file)
        return d->Fail(B_OUTPUT_STEP_WRITE, B_NO_INIT);
    try {
        status_t status = d->sequential ? d->CommitDirect() : d->CommitReplacement(folders);
        // What is in place stays; anything left over goes.
        d->Discard();
        return status;
    } catch (const std::bad_alloc&) {
        d->Discard();
        return d->Fail(B_OUTPUT_STEP_PLACE, B_NO_MEMORY);
    }
}

void BOutputFile::Discard()
{
    d->Discard();
}

namespace {

// The replacements of one file system, by their indexes in a group of outputs.
typedef std::map<dev_t, std::vector<size_t>> FilesByDevice;

} // namespace

// Flushes each of the files alone, from several threads at once where there are many: the
// journal of a file system takes the flushes that wait together in one commit.
void BOutputFile::Private::FlushEach(BOutputFile* const* files, const std::vector<size_t>& members,
    status_t* results)
{
    std::atomic<size_t> next{0};
    auto flush = [&] {
        for (size_t at = next++; at < members.size(); at = next++) {
            size_t i = members[at];
            if ((results[i] = files[i]->d->Flush()) != B_OK)
                files[i]->d->Discard();
        }
    };
    std::vector<std::thread> threads;
    size_t count = std::min(members.size() / kFilesPerFlushThread, kMostFlushThreads);
    try {
        for (size_t t = 1; t < count; t++)
            threads.emplace_back(flush);
    } catch (const std::exception&) {
        // Fewer threads, or none: this one flushes what they do not.
    }
    flush();
    for (std::thread& thread : threads)
        thread.join();
}

void BOutputFile::CommitTogether(BOutputFile* const* files, size_t count, BOutputFolders* folders,
    status_t* results)
{
    FilesByDevice devices;
    try {
        for (size_t i = 0; i < count; i++) {
            Private& file = *files[i]->d;
            file.failed = B_OUTPUT_STEP_NONE;
            struct stat info;
            if (file.sequential || !file.file) {
                results[i] = files[i]->Commit(folders);
            } else if ((results[i] = file.FinishWriting()) != B_OK) {
                file.Discard();
            } else if (fstat(file.file->Descriptor(), &info) != 0) {
                results[i] = file.Fail(B_OUTPUT_STEP_WRITE, status_from_errno(errno));
                file.Discard();
            } else {
                devices[info.st_dev].push_back(i);
            }
        }
    } catch (const std::bad_alloc&) {
        // Without room for the group each file is committed alone.
        for (size_t i = 0; i < count; i++) {
            if (files[i]->d->file)
                results[i] = files[i]->Commit(folders);
        }
        return;
    }
    for (auto& device : devices) {
        const std::vector<size_t>& members = device.second;
        // One failure of the whole flush may be any file's of the file system, this run's or
        // not: each file's own flush tells which of them it concerns.
        int first = files[members[0]]->d->file->Descriptor();
        if (syncs_whole(first) && syncfs(first) == 0)
            continue;
        Private::FlushEach(files, members, results);
    }
    // What is still held was flushed: each takes its place in the order given.
    for (size_t i = 0; i < count; i++) {
        Private& file = *files[i]->d;
        if (!file.file)
            continue;
        try {
            results[i] = file.TakePlace(folders, true);
        } catch (const std::bad_alloc&) {
            results[i] = file.Fail(B_OUTPUT_STEP_PLACE, B_NO_MEMORY);
        }
        file.Discard();
    }
}

size_t BOutputFile::HeldLimit(size_t inProgress)
{
    size_t limit = kMostHeld;
    struct rlimit descriptors;
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
        rlim_t spare = descriptors.rlim_cur > kOtherDescriptors + inProgress * kDescriptorsPerOutput
            ? descriptors.rlim_cur - kOtherDescriptors - inProgress * kDescriptorsPerOutput
            : 0;
        limit = std::min(limit, (size_t)(spare / kDescriptorsPerOutput));
    }
    // A named temporary file is removed on a signal only while it has a slot of its own.
    size_t slots = (size_t)BPrivate::kCleanupSlots;
    limit = std::min(limit, slots > inProgress ? slots - inProgress : 0);
    return std::max(limit, (size_t)1);
}

output_file_step BOutputFile::FailedStep() const
{
    return d->failed;
}

void BOutputFile::RemoveTemporariesOnSignal()
{
    BPrivate::install_signal_cleanup();
}

// Each folder once, by its identity: outputs through different names of one folder share it.
struct BOutputFolders::Private {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, std::pair<int, std::string>> kept;
    std::string failedFolder;
};

BOutputFolders::BOutputFolders() : d(new Private) {}

BOutputFolders::~BOutputFolders()
{
    for (auto& folder : d->kept)
        close(folder.second.first);
    delete d;
}

status_t BOutputFolders::Keep(int directory, const char* path)
{
    struct stat info;
    if (fstat(directory, &info) != 0)
        return status_from_errno(errno);
    std::lock_guard<std::mutex> guard(d->lock);
    std::pair<dev_t, ino_t> identity(info.st_dev, info.st_ino);
    if (d->kept.count(identity) != 0)
        return B_OK;
    int kept = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        return status_from_errno(errno);
    try {
        d->kept.emplace(identity, std::make_pair(kept, std::string(path)));
    } catch (const std::bad_alloc&) {
        close(kept);
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BOutputFolders::Flush()
{
    std::lock_guard<std::mutex> guard(d->lock);
    status_t first = B_OK;
    for (auto& folder : d->kept) {
        status_t status = flush_folder(folder.second.first);
        close(folder.second.first);
        if (status != B_OK && first == B_OK) {
            first = status;
            d->failedFolder = folder.second.second;
        }
    }
    d->kept.clear();
    return first;
}

const char* BOutputFolders::FailedFolder() const
{
    return d->failedFolder.c_str();
}
