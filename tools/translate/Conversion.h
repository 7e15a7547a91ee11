// One conversion of an input file into an output file, with every failure reported as one
// line that names the file it concerns.
#ifndef TRANSLATE_CONVERSION_H
#define TRANSLATE_CONVERSION_H

#include <SupportDefs.h>

#include <string>

class BTranslatorRoster;
class Reporter;
struct OutputSettings;

struct Conversion {
    std::string in;
    std::string out;
    uint32 type;
};

// Translates conversion.in into conversion.out; false (after reporting why) on failure.
bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter);

#endif
