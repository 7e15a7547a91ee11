// --image all: every image of each input into a folder, each its own file named after the
// input, the image's index and its size ("app-2-32x32.png"); with an icon or cursor as the
// output, every group of a program as the icon or cursor file it was made from
// ("app-0-MAINICON.ico", "app-1-7.cur"). It knows the images only from what identification
// reports, so it works alike for icons, cursors, programs and animated cursors.
#ifndef TRANSLATE_EXTRACTION_H
#define TRANSLATE_EXTRACTION_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BTranslatorRoster;
class Reporter;
struct ImageRequest;
struct OutputSettings;

// Extracts the images of every input into directory as type (0: PNGs, or bitmap streams when
// no loaded translator writes PNGs), each with the request's other fields (--group limits
// them to one group). Returns the exit status: 1 when any image or input failed.
int extract_images(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request,
    const OutputSettings& settings, Reporter& reporter);

#endif
