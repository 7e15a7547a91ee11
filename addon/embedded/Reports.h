// What the container translators write into the caller's extension message: the fields of a
// report, replacing what was there, and the words of a failure.
#ifndef EMBEDDED_REPORTS_H
#define EMBEDDED_REPORTS_H

#include <Message.h>
#include <TranslationDefs.h>

#include <string>

namespace embedded {

// Every field that a container's report holds; each report removes them all first, so that a
// report of another translator or an earlier file leaves nothing behind.
const char* const kReportFields[] = {B_TRANSLATOR_EXT_IMAGE_COUNT, B_TRANSLATOR_EXT_IMAGE_WIDTH,
    B_TRANSLATOR_EXT_IMAGE_HEIGHT, B_TRANSLATOR_EXT_IMAGE_DEPTH, B_TRANSLATOR_EXT_IMAGE_STORAGE,
    B_TRANSLATOR_EXT_IMAGE_BYTES, B_TRANSLATOR_EXT_IMAGE_DEFAULT, B_TRANSLATOR_EXT_IMAGE_GROUP,
    B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y,
    B_TRANSLATOR_EXT_GROUP_COUNT, B_TRANSLATOR_EXT_GROUP_KIND, B_TRANSLATOR_EXT_GROUP_ID,
    B_TRANSLATOR_EXT_GROUP_NAME, B_TRANSLATOR_EXT_GROUP_LANGUAGE, B_TRANSLATOR_EXT_FRAME_COUNT,
    B_TRANSLATOR_EXT_STEP_COUNT, B_TRANSLATOR_EXT_STEP_FRAME, B_TRANSLATOR_EXT_STEP_RATE,
    B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH,
    B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT, B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH,
    B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y};

inline void clear_report(BMessage* message)
{
    if (message == NULL)
        return;
    for (const char* field : kReportFields)
        (void)message->RemoveName(field);
}

// The index an int32 field of the caller's names, if it names one; a negative value (the
// settings' -1) names none.
inline bool asked_index(const BMessage* message, const char* field, int32& value)
{
    int32 found = -1;
    if (message == NULL || message->FindInt32(field, &found) != B_OK || found < 0)
        return false;
    value = found;
    return true;
}

// Says in the caller's message why the translation failed, and gives the status.
inline status_t failed(BMessage* message, status_t status, const std::string& why)
{
    if (message != NULL && !why.empty()) {
        (void)message->RemoveName(B_TRANSLATOR_EXT_FAILURE_TEXT);
        (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, why.c_str());
    }
    return status;
}

// "there is no group 5: it holds 3 groups, counted from 0"
inline std::string no_such(const char* what, int32 index, int32 count)
{
    return std::string("there is no ") + what + " " + std::to_string(index) + ": it holds " +
        std::to_string(count) + " " + what + (count == 1 ? "" : "s") + ", counted from 0";
}

} // namespace embedded

#endif
