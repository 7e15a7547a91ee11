// Where a conversion writes: a regular file (or a new one) through the platform's output
// file, which puts it in place only when everything was written and flushed; standard output,
// pipes, devices and anything else that is not a regular file directly.
#ifndef TRANSLATE_OUTPUT_H
#define TRANSLATE_OUTPUT_H

#include <OutputFile.h>

#include "Reporter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Output;

// Where a batch leaves its outputs, written whole, to be flushed to the disk together and put
// in place: Hold takes an output and what to tell once it is there (its failure the group
// tells itself, naming the output).
class OutputGroup {
public:
    virtual ~OutputGroup() {}
    virtual void Hold(std::unique_ptr<Output> output, std::function<void()> placed) = 0;
};

// Settings that every output of one run shares.
struct OutputSettings {
    bool force = false; // replace a read-only file
    // Where a batch leaves the flushing of its folders, once each at its end; NULL flushes
    // each output's folder as it is committed.
    BOutputFolders* folders = nullptr;
    // Where a batch leaves its outputs to be committed in groups; NULL commits each at once.
    OutputGroup* group = nullptr;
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

    const std::string& Name() const { return name; }
    BOutputFile& File() { return file; }
    // What failed at the step where Open or a commit of File failed.
    void DescribeFailure(Failure& failure) const;

private:
    std::string name;
    OutputSettings settings;
    BOutputFile file;
};

// An output held for its group, and what to tell once it is in place; a null output only
// keeps what is to be told in its turn.
struct HeldOutput {
    std::unique_ptr<Output> output;
    std::function<void()> placed;
};

// Puts a group's outputs in place, their data flushed together (BOutputFile::CommitTogether;
// each alone when memory for the group's lists runs out), and calls tell with each held
// entry and its status, in order; the group is then empty.
void commit_held(std::vector<HeldOutput>& group, BOutputFolders& folders,
    const std::function<void(HeldOutput&, status_t)>& tell);

#endif
