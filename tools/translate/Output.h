// Where a conversion writes: a regular file (or a new one) through the platform's output
// file, which puts it in place only when everything was written and flushed; standard output,
// pipes, devices and anything else that is not a regular file directly.
#ifndef TRANSLATE_OUTPUT_H
#define TRANSLATE_OUTPUT_H

#include <OutputFile.h>

#include "Reporter.h"

#include <string>

// What a worker of a batch does while its output is flushed to the disk: it gives up its turn
// at the processors (Start) and waits for one again (End), so that another converts meanwhile.
class DiskWait {
public:
    virtual ~DiskWait() {}
    virtual void Start() = 0;
    virtual void End() = 0;
};

// Settings that every output of one run shares.
struct OutputSettings {
    bool force = false; // replace a read-only file
    // Where a batch leaves the flushing of its folders, once each at its end; NULL flushes
    // each output's folder as it is committed.
    BOutputFolders* folders = nullptr;
    DiskWait* diskWait = nullptr;
};

class Output {
public:
    Output(const std::string& name, const OutputSettings& settings);

    // Prepares the output ("-" is standard output). On failure, failure says what failed.
    status_t Open(Failure& failure);
    BPositionIO* Stream() { return file.Stream(); }
    // A failure of the system met while the translator wrote, or B_OK.
    status_t WriteError() const { return file.WriteError(); }
    // Flushes and puts the file in its place; what was not committed goes with the object.
    status_t Commit(Failure& failure);

private:
    std::string name;
    OutputSettings settings;
    BOutputFile file;
};

#endif
