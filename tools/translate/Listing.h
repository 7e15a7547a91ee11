// What --identify prints of a file: the translator that recognises it best, what it says of
// the file, and every image the file holds (the groups of a program, the frames and steps of
// an animation), as lines for a reader or, with --json, as JSON for a script.
#ifndef TRANSLATE_LISTING_H
#define TRANSLATE_LISTING_H

#include <TranslationDefs.h>

#include "ImageReport.h"

#include <string>

struct Identified {
    std::string file;
    std::string translator; // its name
    translator_info info;
    ImageReport report;
};

// The lines of one file:
//   app.ico: Windows Icon Sets
//     type 'ICO ' group 'bits' quality 0.60 capability 0.60
//     name "Windows icon, 2 images, 48 × 48 32 bit"
//     MIME "image/x-icon"
//     images 2, * is the one a conversion gives
//         0: 16x16, 8 bit, bitmap, 1,384 bytes
//       * 1: 48x48, 32 bit, PNG, 2,170 bytes
std::string listing_text(const Identified& file);

// One JSON object of a file (docs/translate.md tells its members), on one line.
std::string listing_json(const Identified& file);
// The JSON object of a file that could not be identified: {"file": …, "error": …, "status": …}.
std::string failure_json(const std::string& file, const std::string& words, status_t status);

// 1,384: a number with thousands separators.
std::string grouped_number(long long value);

#endif
