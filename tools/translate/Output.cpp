// The outputs of the command, and what their error lines say failed.

#include "Output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output under another name (/dev/stdout, or the file it was sent to) is written
// as standard output: replacing the file would cut it off from what the shell writes next.
bool names_standard_output(const std::string& name)
{
    struct stat info, output;
    return stat(name.c_str(), &info) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
        info.st_dev == output.st_dev && info.st_ino == output.st_ino;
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
    status_t status = file.Commit();
    if (status != B_OK)
        describe(file.FailedStep(), failure);
    return status;
}
