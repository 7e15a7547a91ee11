// A run over many files: every input into one folder, on several workers at once.
#ifndef TRANSLATE_BATCH_H
#define TRANSLATE_BATCH_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BTranslatorRoster;
class Reporter;
struct OutputSettings;

// The output name for an input: its last component, extension replaced by extension.
std::string output_name_for(const std::string& in, const std::string& extension);

// Translates every input into directory as type with jobs workers (0: one per processor).
// Returns the exit status: 1 when any file failed.
int run_batch(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, int jobs, const OutputSettings& settings,
    Reporter& reporter);

#endif
