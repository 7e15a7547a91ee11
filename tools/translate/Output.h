// Where a conversion writes. A regular file (or a new one) is written beside its final place
// and takes that place only when everything was written and flushed, keeping the old file's
// permission bits; a symbolic link to one keeps the link and replaces its target. Standard
// output, pipes, devices and anything else that is not a regular file are written directly.
#ifndef TRANSLATE_OUTPUT_H
#define TRANSLATE_OUTPUT_H

#include <DataIO.h>

#include "Reporter.h"

#include <memory>
#include <string>
#include <sys/types.h>

class DescriptorIO;
class SequentialOutput;

// Settings that every output of one run shares; read once before any worker starts.
struct OutputSettings {
    bool force = false;        // replace a read-only file
    mode_t newFileMode = 0644; // for a file that did not exist: 0666 less the umask
};

OutputSettings output_settings(bool force);

class Output {
public:
    Output(const std::string& name, const OutputSettings& settings);
    // Whatever was not committed goes: the temporary file is removed, the old file stays.
    ~Output();

    // Prepares the output ("-" is standard output). On failure, failure says what failed.
    status_t Open(Failure& failure);
    BPositionIO* Stream();
    // A failure of the system met while the translator wrote, or B_OK.
    status_t WriteError() const;
    // Flushes and puts the file in its place.
    status_t Commit(Failure& failure);

private:
    Output(const Output&);
    Output& operator=(const Output&);

    status_t OpenDirect(int fd, bool owned);
    status_t OpenReplacement(const std::string& path, Failure& failure);
    status_t CheckReplaceable(Failure& failure);
    status_t CreateUnnamed();
    status_t CreateNamed();
    status_t PutInPlace();
    status_t LinkUnderTemporaryName();
    void Discard();

    std::string name;
    OutputSettings settings;

    // Writing directly.
    int directFd = -1;
    bool ownsDirectFd = false;
    std::unique_ptr<SequentialOutput> sequential;

    // Writing a replacement.
    int directory = -1;
    std::string leaf;
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::unique_ptr<DescriptorIO> file;
    bool unnamed = false;
    std::string temporary; // the name of the file while it has a temporary one
    int cleanupSlot = -1;
};

#endif
