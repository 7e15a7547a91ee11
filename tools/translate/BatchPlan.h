// What a run over many files will do, settled before any file is written: each input's
// output, the inputs whose output name another input already has, and the outputs that
// would replace one of the run's own inputs.
#ifndef TRANSLATE_BATCH_PLAN_H
#define TRANSLATE_BATCH_PLAN_H

#include <SupportDefs.h>

#include <string>
#include <vector>

#include "Conversion.h"

class BTranslatorRoster;
struct ImageRequest;

struct Job {
    Conversion conversion;
    std::string clash; // the earlier input that the output name already belongs to
};

// The jobs of translating every input into directory as type (0: each its
// default_output_type), in the inputs' order.
std::vector<Job> plan_jobs(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request);

// A job whose output is, by device and inode (through links, hard or symbolic), a file
// that is an input of the run: writing it would replace that input before, or after, it
// was read.
struct OverwrittenInput {
    std::string in;    // the input whose output it is
    std::string out;   // that output, as the run names it
    std::string input; // the input it would replace, as the command line names it
};

std::vector<OverwrittenInput> find_overwritten_inputs(const std::vector<Job>& jobs);

#endif
