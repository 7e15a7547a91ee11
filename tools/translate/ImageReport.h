// What identification reported of a file's images, read from the extension fields
// (TranslationDefs.h) into plain records: the images, the groups of a program, the frames and
// steps of an animation. The command lists, chooses and extracts images from this alone, so
// that it works for any translator that reports through the same fields.
#ifndef TRANSLATE_IMAGE_REPORT_H
#define TRANSLATE_IMAGE_REPORT_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;

struct ReportedImage {
    int32 width = 0;
    int32 height = 0;
    int32 depth = 0;
    uint32 storage = 0; // 'BMP ' or 'PNG ', 0 for an image that cannot be read
    int32 bytes = 0;
    int32 group = -1;    // the index of its group, -1 in a file without groups
    int32 hotspotX = -1; // a cursor image's hotspot, -1 for an icon's or none reported
    int32 hotspotY = -1;

    bool IsCursor() const { return hotspotX >= 0 && hotspotY >= 0; }
};

struct ReportedGroup {
    uint32 kind = 0; // 'ICO ' or 'CUR '
    int32 id = -1;   // -1 for a named group
    std::string name;
    int32 language = 0;
};

// One image of an animation's frame.
struct FrameImage {
    int32 width = 0;
    int32 height = 0;
    int32 depth = 0;
    int32 hotspotX = -1;
    int32 hotspotY = -1;
};

struct ReportedStep {
    int32 frame = 0;
    int32 jiffies = 0; // 1/60 s
};

struct ImageReport {
    bool counted = false; // the file's translator reports a count
    int32 count = 1;      // images, or an animation's frames; 1 for a file without a report
    int32 defaultImage = -1;
    std::vector<ReportedImage> images; // one per image, as far as the report holds them
    bool grouped = false;
    std::vector<ReportedGroup> groups;
    bool animated = false;
    std::vector<std::vector<FrameImage>> frames;
    std::vector<ReportedStep> steps;
};

ImageReport read_image_report(const BMessage& message);

// "16x16", the form sizes are listed and files named in.
std::string size_text(int32 width, int32 height);

#endif
