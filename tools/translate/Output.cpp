// Writing the output of a conversion safely.

#include "Output.h"

#include "DescriptorIO.h"
#include "SignalCleanup.h"
#include "Status.h"

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const int kMaxLinkHops = 40;
const int kNameAttempts = 100;
const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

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

// The file that name stands for when its last component is a symbolic link, followed to a
// target that may not exist yet. Links in the folders above are the system's to follow.
status_t follow_links(const std::string& name, std::string& path)
{
    path = name;
    std::vector<char> target(PATH_MAX);
    for (int hop = 0; hop < kMaxLinkHops; hop++) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? B_OK : status_for_errno(errno);
        if (!S_ISLNK(info.st_mode))
            return B_OK;
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return status_for_errno(errno);
        if ((size_t)length >= target.size())
            return B_NAME_TOO_LONG;
        std::string link(target.data(), (size_t)length);
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    return B_LINK_LIMIT;
}

// A short name, so that an output whose name is as long as the file system allows can still
// be written beside itself.
std::string temporary_name()
{
    unsigned char random[8];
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
    std::string name = ".translate-";
    for (unsigned char byte : random)
        name += kNameCharacters[byte % (sizeof(kNameCharacters) - 1)];
    return name;
}

std::string descriptor_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

int link_unnamed(int fd, int directory, const std::string& name)
{
    return linkat(AT_FDCWD, descriptor_path(fd).c_str(), directory, name.c_str(),
        AT_SYMLINK_FOLLOW);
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

// A pipe, a device or a terminal, opened as it is: nothing is created or truncated.
int open_for_writing(const std::string& path)
{
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool is_standard_output(const struct stat& info)
{
    struct stat output;
    return fstat(STDOUT_FILENO, &output) == 0 && same_file(output, info);
}

// Tries fresh temporary names in directory until place(name) puts a file there. Each name is
// registered for cleanup before it exists, so that no signal can come between; the one
// placed stays registered in cleanupSlot and is kept in temporary. B_FILE_EXISTS when every
// name tried was taken, else the status of the errno that place left.
template<class Place>
status_t claim_temporary_name(int directory, Place place, std::string& temporary, int& cleanupSlot)
{
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        std::string candidate = temporary_name();
        cleanupSlot = register_for_cleanup(directory, candidate.c_str());
        if (place(candidate)) {
            temporary = candidate;
            return B_OK;
        }
        int error = errno;
        unregister_cleanup(cleanupSlot);
        cleanupSlot = -1;
        if (error != EEXIST)
            return status_for_create_errno(error, directory);
    }
    return B_FILE_EXISTS;
}

} // namespace

OutputSettings output_settings(bool force)
{
    OutputSettings settings;
    settings.force = force;
    mode_t mask = umask(0);
    umask(mask);
    settings.newFileMode = 0666 & ~mask;
    return settings;
}

Output::Output(const std::string& name, const OutputSettings& settings)
    : name(name), settings(settings)
{
}

Output::~Output()
{
    Discard();
}

void Output::Discard()
{
    sequential.reset();
    if (ownsDirectFd && directFd >= 0)
        close(directFd);
    directFd = -1;
    file.reset();
    if (!temporary.empty())
        unlinkat(directory, temporary.c_str(), 0);
    temporary.clear();
    unregister_cleanup(cleanupSlot);
    cleanupSlot = -1;
    if (directory >= 0)
        close(directory);
    directory = -1;
}

status_t Output::Open(Failure& failure)
{
    failure.Set("cannot create");
    if (name == "-")
        return OpenDirect(STDOUT_FILENO, false);
    struct stat info;
    if (stat(name.c_str(), &info) == 0) {
        if (is_standard_output(info))
            return OpenDirect(STDOUT_FILENO, false);
        if (S_ISDIR(info.st_mode))
            return B_IS_A_DIRECTORY;
        if (!S_ISREG(info.st_mode)) {
            failure.Set("cannot open");
            int fd = open_for_writing(name);
            return fd < 0 ? status_for_errno(errno) : OpenDirect(fd, true);
        }
    } else if (errno != ENOENT) {
        return status_for_errno(errno);
    }
    std::string path;
    status_t status = follow_links(name, path);
    if (status != B_OK)
        return status;
    return OpenReplacement(path, failure);
}

status_t Output::OpenDirect(int fd, bool owned)
{
    directFd = fd;
    ownsDirectFd = owned;
    sequential.reset(new SequentialOutput(fd));
    return B_OK;
}

status_t Output::OpenReplacement(const std::string& path, Failure& failure)
{
    leaf = leaf_of(path);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return B_IS_A_DIRECTORY;
    directory = open_directory(directory_of(path));
    if (directory < 0)
        return status_for_errno(errno);
    long longest = fpathconf(directory, _PC_NAME_MAX);
    if (longest > 0 && leaf.size() > (size_t)longest)
        return B_NAME_TOO_LONG;
    status_t status = CheckReplaceable(failure);
    if (status != B_OK)
        return status;
    failure.Set("cannot create");
    return CreateUnnamed();
}

// An existing file is replaced only when it could be written, or with --force.
status_t Output::CheckReplaceable(Failure& failure)
{
    failure.Set("cannot replace");
    struct stat info;
    if (fstatat(directory, leaf.c_str(), &info, 0) != 0)
        return errno == ENOENT ? B_OK : status_for_errno(errno);
    if (S_ISDIR(info.st_mode))
        return B_IS_A_DIRECTORY;
    if (!S_ISREG(info.st_mode))
        return B_NOT_ALLOWED;
    exists = true;
    mode = info.st_mode;
    owner = info.st_uid;
    group = info.st_gid;
    bool readOnly = (info.st_mode & 0222) == 0;
    if (faccessat(directory, leaf.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return B_READ_ONLY_DEVICE;
        readOnly = readOnly || errno == EACCES;
    }
    if (readOnly && !settings.force) {
        failure.Explain("is read-only; give --force to replace it");
        return B_PERMISSION_DENIED;
    }
    return B_OK;
}

status_t Output::CreateUnnamed()
{
    int fd = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return CreateNamed();
    if (fd < 0)
        return status_for_create_errno(errno, directory);
    if (!reachable_by_path(fd)) {
        close(fd);
        return CreateNamed();
    }
    unnamed = true;
    file.reset(new DescriptorIO(fd, true));
    return B_OK;
}

status_t Output::CreateNamed()
{
    auto create = [this](const std::string& name) {
        int fd = openat(directory, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        file.reset(new DescriptorIO(fd, true));
        return true;
    };
    return claim_temporary_name(directory, create, temporary, cleanupSlot);
}

BPositionIO* Output::Stream()
{
    if (sequential)
        return sequential.get();
    return file.get();
}

status_t Output::WriteError() const
{
    if (sequential)
        return sequential->FirstError();
    return file ? file->FirstError() : B_OK;
}

status_t Output::Commit(Failure& failure)
{
    failure.Set("cannot write");
    if (sequential) {
        status_t status = sequential->Finish();
        if (status == B_OK && ownsDirectFd && close(directFd) != 0)
            status = status_for_errno(errno);
        if (ownsDirectFd)
            directFd = -1;
        return status;
    }
    status_t status = file->FirstError();
    if (status != B_OK)
        return status;
    int fd = file->Descriptor();
    // Root gives the file back to its owner, anyone may keep a group they belong to; a file
    // system that keeps no owners or modes leaves the file as it was made (0600), which is
    // no loss.
    if (exists)
        (void)!fchown(fd, geteuid() == 0 ? owner : (uid_t)-1, group);
    (void)!fchmod(fd, exists ? mode & 0777 : settings.newFileMode);
    if (fsync(fd) != 0)
        return status_for_errno(errno);
    failure.Set("cannot put the output in place");
    status = PutInPlace();
    if (status != B_OK)
        return status;
    if (fsync(directory) != 0 && errno != EBADF && errno != EINVAL && errno != EROFS) {
        failure.Set("cannot flush the folder");
        return status_for_errno(errno);
    }
    return B_OK;
}

status_t Output::PutInPlace()
{
    if (unnamed) {
        if (!exists) {
            if (link_unnamed(file->Descriptor(), directory, leaf) == 0) {
                file.reset();
                return B_OK;
            }
            if (errno != EEXIST)
                return status_for_create_errno(errno, directory);
        }
        status_t status = LinkUnderTemporaryName();
        if (status != B_OK)
            return status;
    }
    if (renameat(directory, temporary.c_str(), directory, leaf.c_str()) != 0)
        return status_for_errno(errno);
    temporary.clear();
    unregister_cleanup(cleanupSlot);
    cleanupSlot = -1;
    file.reset();
    return B_OK;
}

// An unnamed file cannot take the place of another directly: it gets a name first.
status_t Output::LinkUnderTemporaryName()
{
    auto link = [this](const std::string& name) {
        return link_unnamed(file->Descriptor(), directory, name) == 0;
    };
    return claim_temporary_name(directory, link, temporary, cleanupSlot);
}
