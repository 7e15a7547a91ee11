// One conversion of an input file into an output file, with every failure reported as one
// line that names the file it concerns.
#ifndef TRANSLATE_CONVERSION_H
#define TRANSLATE_CONVERSION_H

#include <SupportDefs.h>
#include <TranslationDefs.h>

#include <string>

#include "ImageReport.h"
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

// Identifies the input from its start with the request: info and report receive what the
// best translator says of it. B_NO_TRANSLATOR when none recognises it.
status_t identify_input(BTranslatorRoster& roster, const Input& input, const ImageRequest& request,
    translator_info& info, ImageReport& report);

// Translates conversion.in into conversion.out; false (after reporting why) on failure. With
// settings.group the output may be handed to the group instead, which tells how it ends.
bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter);
// The same for an input that is open already (each of the images of one input, say).
bool convert_input(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter);

#endif
