// One conversion of an input file into an output file, with every failure reported as one
// line that names the file it concerns.
#ifndef TRANSLATE_CONVERSION_H
#define TRANSLATE_CONVERSION_H

#include <SupportDefs.h>

#include <string>

#include "ImageRequest.h"

class BTranslatorRoster;
class Reporter;
struct Input;
struct OutputSettings;

struct Conversion {
    std::string in;
    std::string out;
    uint32 type;
    ImageRequest request = ImageRequest();
};

// The type of the input as identification has it with the conversion's request, or 0 when
// no translator recognises it.
uint32 input_type(BTranslatorRoster& roster, const Input& input, const Conversion& conversion);

// Translates conversion.in into conversion.out; false (after reporting why) on failure.
bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter);

#endif
