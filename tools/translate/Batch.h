// A run over many files: every input into one folder, on several workers at once.
#ifndef TRANSLATE_BATCH_H
#define TRANSLATE_BATCH_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BTranslatorRoster;
class Reporter;
struct ImageRequest;
struct OutputSettings;

// The output name for an input: its last component, extension replaced by extension.
std::string output_name_for(const std::string& in, const std::string& extension);

// The type an input becomes in a run with -o but without --to: a PNG an icon, everything
// else (icons, cursors, bitmap streams) a PNG, or a bitmap stream when no loaded
// translator writes the one wanted.
uint32 default_output_type(BTranslatorRoster& roster, const std::string& in);

// Translates every input into directory as type (0: each its default_output_type) with jobs
// workers (0: one per processor), each with the same request, the conversions running at
// once holding at most memoryBudget bytes between them as far as their inputs tell (0: the
// default budget). Nothing is translated when an output would replace one of the inputs.
// Returns the exit status: 1 when any file failed.
int run_batch(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request, int jobs,
    uint64 memoryBudget, const OutputSettings& settings, Reporter& reporter);

#endif
