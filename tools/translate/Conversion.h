// One conversion of an input file into an output file, with every failure reported as one
// line that names the file it concerns.
#ifndef TRANSLATE_CONVERSION_H
#define TRANSLATE_CONVERSION_H

#include <Message.h>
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

// What identification said of an input, kept so that a run that looks at the input before
// converting it (for the memory it needs) identifies it once.
struct Identification {
    status_t status = B_NO_TRANSLATOR;
    translator_info info = translator_info();
    BMessage reported; // the request, and the fields the translator added to it
};

void identify_for(BTranslatorRoster& roster, const Input& input, const ImageRequest& request,
    Identification& identified);

// Translates conversion.in into conversion.out; false (after reporting why) on failure. With
// settings.group the output may be handed to the group instead, which tells how it ends.
bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter);
// The same for an input that is open already (each of the images of one input, say), and
// identified already when identified is not NULL.
bool convert_input(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter, const Identification* identified = nullptr);

#endif
