// One conversion of bytes in memory into bytes in memory, made as translate makes one of a
// file: the request's extension fields, the image check, the copy of an input that is of the
// output type already, and the same words for every failure.
#ifndef QUORVEN_MEMORY_CONVERSION_H
#define QUORVEN_MEMORY_CONVERSION_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BTranslatorRoster;

struct MemoryRequest {
    uint32 type = 0;          // the output type; 0: as a run over many files picks it
    int32 image = -1;         // the image to read; -1 when not given
    std::vector<int32> sizes; // the sizes of the images to write
    bool hotspotGiven = false;
    int32 hotspotX = 0; // a cursor's, in the source's pixels
    int32 hotspotY = 0;
};

// What a conversion ends with: the bytes, or a status with the words of the failure.
struct MemoryResult {
    status_t status = B_OK;
    std::string words; // "damaged icon: image 2 ends 1,204 bytes past the end of the file"
    std::string bytes;
    std::vector<std::string> warnings;
    bool copied = false; // the input was of the output type already
};

// The output type that a name gives (a type code in any case, an extension, a MIME type or a
// format name), or 0 with words saying why.
uint32 output_type_named(const BTranslatorRoster& roster, const std::string& name,
    std::string& words);

// Checks sizes as --sizes takes them (1 to 256, at least one) against the type; words says why
// not.
status_t check_sizes(const BTranslatorRoster& roster, uint32 type, const std::vector<int32>& sizes,
    std::string& words);

// The type that a run over many files gives an input: a PNG an icon, everything else a PNG, or
// a bitmap stream when no loaded translator writes the one wanted.
uint32 default_type_for(BTranslatorRoster& roster, const void* data, size_t size);

MemoryResult convert_memory(BTranslatorRoster& roster, const void* data, size_t size,
    const MemoryRequest& request);

// What identification reports of one image.
struct IdentifiedImage {
    int32 index = 0;
    int32 width = 0;
    int32 height = 0;
    int32 depth = 0;
    bool cursor = false;
    int32 hotspotX = -1; // -1 for an icon's
    int32 hotspotY = -1;
    int32 group = -1; // the group it belongs to, -1 in a file without groups
};

// One step of an animation: the frame it shows, for how long in jiffies (1/60 s).
struct IdentifiedStep {
    int32 frame = 0;
    int32 rate = 0;
};

struct Identification {
    status_t status = B_OK;
    std::string words;
    std::string translator;
    uint32 type = 0;
    uint32 group = 0;
    std::string name;
    std::string mime;
    float quality = 0;
    float capability = 0;
    int32 count = -1;        // the images the translator counts, -1 when it reports none
    int32 defaultImage = -1; // the image a conversion gives, -1 when not reported
    std::vector<IdentifiedImage> images;
    // An animation's: the images of each frame's icon, and the steps. Empty for a file that
    // is not one.
    std::vector<std::vector<IdentifiedImage>> frames;
    std::vector<IdentifiedStep> steps;
};

Identification identify_memory(BTranslatorRoster& roster, const void* data, size_t size);

// Writes bytes to path as translate writes an output: through a temporary file in the same
// folder, flushed and renamed into place (a reader finds the old file or the new one, never
// part of one), keeping the replaced file's permission bits; a read-only file only with force.
// On failure words says what could not be done ("cannot write: No space left on device").
status_t write_output_file(const std::string& path, const void* data, size_t size, bool force,
    std::string& words);

#endif
