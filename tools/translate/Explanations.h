// What the command finds out itself about a failure, by looking at the input again: that a
// bitmap's size is none an icon takes, that a bitmap stream's pixel data is short, that the
// input is of the output format already. Each goes once the translators and the roster say
// so themselves in B_TRANSLATOR_EXT_FAILURE_TEXT.
#ifndef TRANSLATE_EXPLANATIONS_H
#define TRANSLATE_EXPLANATIONS_H

#include <SupportDefs.h>

class BTranslatorRoster;
class Reporter;
struct Conversion;
struct Input;

// Reports the failure of the conversion with status when the command can tell its cause;
// false, with nothing reported, when it cannot.
bool explain_failure(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter);

// After a conversion of a bitmap stream whose pixel data was short, a warning that says by
// how much.
void warn_of_missing_pixels(const Input& input, const Conversion& conversion, Reporter& reporter);

#endif
