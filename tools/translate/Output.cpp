// The outputs of the command, and what their error lines say failed.

#include "Output.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

namespace {

const int kMaxLinkHops = 40;

// A name of an open descriptor of this process: /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N.
bool is_descriptor_path(const std::string& path)
{
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/",
        "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            path.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return true;
    }
    return false;
}

// Whether name, or a symbolic link on the way from it, names a descriptor (/dev/stdout is a
// link to /proc/self/fd/1) rather than a file.
bool names_a_descriptor(const std::string& name)
{
    std::string path = name;
    char target[PATH_MAX];
    for (int hop = 0; hop <= kMaxLinkHops; hop++) {
        if (is_descriptor_path(path))
            return true;
        ssize_t length = readlink(path.c_str(), target, sizeof(target));
        if (length <= 0 || (size_t)length >= sizeof(target))
            return false;
        std::string link(target, (size_t)length);
        size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return false;
}

// Standard output named as a descriptor (/dev/stdout) is written as standard output:
// replacing the file it was sent to would cut it off from what the shell writes next. A
// file named by its own name is replaced whole, whatever else has it open, standard output
// included (translate a.png a.ico >> a.ico).
bool names_standard_output(const std::string& name)
{
    struct stat info, output;
    return names_a_descriptor(name) && stat(name.c_str(), &info) == 0 &&
        fstat(STDOUT_FILENO, &output) == 0 && info.st_dev == output.st_dev &&
        info.st_ino == output.st_ino;
}

void describe(output_file_step step, Failure& failure)
{
    switch (step) {
    case B_OUTPUT_STEP_OPEN:
        return failure.Set("cannot open");
    case B_OUTPUT_STEP_CHECK:
        return failure.Set("cannot replace");
    case B_OUTPUT_STEP_READ_ONLY:
        return failure.Explain("is read-only; give --force to replace it");
    case B_OUTPUT_STEP_WRITE:
        return failure.Set("cannot write");
    case B_OUTPUT_STEP_PLACE:
        return failure.Set("cannot put the output in place");
    case B_OUTPUT_STEP_FLUSH_FOLDER:
        return failure.Set("cannot flush the folder");
    case B_OUTPUT_STEP_NO_READER:
        return failure.Explain("no process reads this FIFO, so nothing can be written to it");
    default:
        return failure.Set("cannot create");
    }
}

} // namespace

Output::Output(const std::string& name, const OutputSettings& settings)
    : name(name), settings(settings)
{
}

status_t Output::Open(Failure& failure)
{
    status_t status;
    if (name == "-" || names_standard_output(name)) {
        status = file.SetTo(STDOUT_FILENO, false);
    } else {
        uint32 flags = B_OUTPUT_FOLLOW_LINK | B_OUTPUT_KEEP_ATTRIBUTES |
            B_OUTPUT_WRITE_OTHERS_DIRECTLY | (settings.force ? B_OUTPUT_REPLACE_READ_ONLY : 0);
        status = file.SetTo(name.c_str(), flags, 0666, ".translate-");
    }
    if (status != B_OK)
        describe(file.FailedStep(), failure);
    return status;
}

status_t Output::Commit(Failure& failure)
{
    status_t status = file.Commit(settings.folders);
    if (status != B_OK)
        describe(file.FailedStep(), failure);
    return status;
}

void Output::DescribeFailure(Failure& failure) const
{
    describe(file.FailedStep(), failure);
}

void commit_held(std::vector<HeldOutput>& group, BOutputFolders& folders,
    const std::function<void(HeldOutput&, status_t)>& tell)
{
    if (group.empty())
        return;
    std::vector<BOutputFile*> files;
    std::vector<status_t> results;
    try {
        for (HeldOutput& held : group) {
            if (held.output)
                files.push_back(&held.output->File());
        }
        results.assign(files.size(), B_OK);
    } catch (const std::bad_alloc&) {
        // Without room for the group's lists, each output is committed alone.
        for (HeldOutput& held : group) {
            Failure failure;
            tell(held, held.output ? held.output->Commit(failure) : B_OK);
        }
        group.clear();
        return;
    }
    BOutputFile::CommitTogether(files.data(), files.size(), &folders, results.data());
    for (size_t i = 0, file = 0; i < group.size(); i++)
        tell(group[i], group[i].output ? results[file++] : B_OK);
    group.clear();
}
