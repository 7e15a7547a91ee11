// Reading the report of a file's images from the extension message.

#include "ImageReport.h"

#include <Message.h>
#include <TranslationDefs.h>

namespace {

// The index-th value of an int32 field, or fallback when the report lacks it.
int32 value_of(const BMessage& message, const char* field, int32 index, int32 fallback)
{
    int32 value = fallback;
    // A missing field, a field of another type and an index past its last value all end in the
    // fallback, so callers need no error handling of their own.
    return message.FindInt32(field, index, &value) == B_OK ? value : fallback;
}

// The number of values an int32 field holds.
int32 values_in(const BMessage& message, const char* field)
{
    type_code type;
    int32 count = 0;
    // GetInfo counts the values of a field whatever their type, so a field that is not int32 is
    // taken as empty: FindInt32 could read none of its values.
    if (message.GetInfo(field, &type, &count) != B_OK || type != B_INT32_TYPE)
        return 0;
    return count;
}

void read_images(const BMessage& message, ImageReport& report)
{
    // No more images are listed than the report holds widths for, whatever the count says.
    int32 listed = values_in(message, B_TRANSLATOR_EXT_IMAGE_WIDTH);
    // With a count of 5 and three widths, three images are listed. A report without a count keeps
    // the default of 1, so at most one image is listed then. The count must therefore be settled
    // before this runs.
    for (int32 i = 0; i < listed && i < report.count; i++) {
        ReportedImage image;
        image.width = value_of(message, B_TRANSLATOR_EXT_IMAGE_WIDTH, i, 0);
        image.height = value_of(message, B_TRANSLATOR_EXT_IMAGE_HEIGHT, i, 0);
        image.depth = value_of(message, B_TRANSLATOR_EXT_IMAGE_DEPTH, i, 0);
        // The type code travels as an int32; the cast gives back the same 32 bits.
        image.storage = (uint32)value_of(message, B_TRANSLATOR_EXT_IMAGE_STORAGE, i, 0);
        image.bytes = value_of(message, B_TRANSLATOR_EXT_IMAGE_BYTES, i, 0);
        image.group = value_of(message, B_TRANSLATOR_EXT_IMAGE_GROUP, i, -1);
        // 0 is a real hotspot coordinate, so absence has to be -1; a fallback of 0 would make
        // IsCursor() true for every icon.
        image.hotspotX = value_of(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, i, -1);
        image.hotspotY = value_of(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, i, -1);
        report.images.push_back(image);
    }
}

void read_groups(const BMessage& message, ImageReport& report)
{
    int32 count = 0;
    if (message.FindInt32(B_TRANSLATOR_EXT_GROUP_COUNT, &count) != B_OK)
        return;
    // The presence of the count field alone marks the file as grouped, even when the count is 0
    // and no group follows.
    report.grouped = true;
    int32 listed = values_in(message, B_TRANSLATOR_EXT_GROUP_KIND);
    for (int32 i = 0; i < count && i < listed; i++) {
        ReportedGroup group;
        group.kind = (uint32)value_of(message, B_TRANSLATOR_EXT_GROUP_KIND, i, 0);
        group.id = value_of(message, B_TRANSLATOR_EXT_GROUP_ID, i, -1);
        const char* name = NULL;
        if (message.FindString(B_TRANSLATOR_EXT_GROUP_NAME, i, &name) == B_OK && name != NULL)
            group.name = name;
        group.language = value_of(message, B_TRANSLATOR_EXT_GROUP_LANGUAGE, i, 0);
        report.groups.push_back(group);
    }
}

void read_animation(const BMessage& message, ImageReport& report)
{
    int32 frames = 0;
    if (message.FindInt32(B_TRANSLATOR_EXT_FRAME_COUNT, &frames) != B_OK)
        return;
    report.animated = true;
    // It is set once, outside the loop over frames: with image counts 2 and 3, frame 0 takes
    // entries 0 and 1, and frame 1 takes entries 2 to 4.
    int32 next = 0; // the per-image fields run frame after frame
    int32 listed = values_in(message, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH);
    int32 counts = values_in(message, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT);
    for (int32 i = 0; i < frames && i < counts; i++) {
        std::vector<FrameImage> images;
        int32 count = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT, i, 0);
        for (int32 j = 0; j < count && next < listed; j++, next++) {
            FrameImage image;
            image.width = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH, next, 0);
            image.height = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT, next, 0);
            image.depth = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH, next, 0);
            image.hotspotX = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X, next, -1);
            image.hotspotY = value_of(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y, next, -1);
            images.push_back(image);
        }
        // A frame is added even when the widths ran out and it has no images, so that later frames
        // keep their index.
        report.frames.push_back(images);
    }
    int32 steps = 0;
    (void)message.FindInt32(B_TRANSLATOR_EXT_STEP_COUNT, &steps);
    int32 stepsListed = values_in(message, B_TRANSLATOR_EXT_STEP_FRAME);
    for (int32 i = 0; i < steps && i < stepsListed; i++) {
        ReportedStep step;
        step.frame = value_of(message, B_TRANSLATOR_EXT_STEP_FRAME, i, 0);
        step.jiffies = value_of(message, B_TRANSLATOR_EXT_STEP_RATE, i, 0);
        report.steps.push_back(step);
    }
}

} // namespace

ImageReport read_image_report(const BMessage& message)
{
    ImageReport report;
    int32 count = 0;
    // A negative count is treated like a missing one: counted stays false and count stays 1. A
    // count of 0 is kept, as the report of a file without images.
    if (message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count) == B_OK && count >= 0) {
        report.counted = true;
        report.count = count;
    }
    report.defaultImage = value_of(message, B_TRANSLATOR_EXT_IMAGE_DEFAULT, 0, -1);
    // Valid indexes end at count - 1: with a count of 3, a default of 2 stays and 3 becomes -1.
    // This needs the final count, so it comes after the block above.
    if (report.defaultImage >= report.count)
        report.defaultImage = -1;
    read_images(message, report);
    read_groups(message, report);
    read_animation(message, report);
    return report;
}

std::string size_text(int32 width, int32 height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}
