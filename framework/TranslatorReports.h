// What a translator tells its caller beside a status, through the extension message the
// caller passed (none when it passed none): the words of a failure
// (B_TRANSLATOR_EXT_FAILURE_TEXT, one value, in place of any there was) and warnings of a
// translation that succeeded all the same (B_TRANSLATOR_EXT_WARNING_TEXT, one value each).
#ifndef TRANSLATOR_REPORTS_H
#define TRANSLATOR_REPORTS_H

#include <Message.h>
#include <TranslationDefs.h>

#include <string>

inline void report_failure_words(BMessage* message, const char* words)
{
    if (message == NULL || words == NULL || words[0] == '\0')
        return;
    (void)message->RemoveName(B_TRANSLATOR_EXT_FAILURE_TEXT);
    (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, words);
}

// Says in the caller's message why the translation failed, and gives the status.
inline status_t report_failure(BMessage* message, status_t status, const std::string& words)
{
    if (status != B_OK)
        report_failure_words(message, words.c_str());
    return status;
}

// A codec's result (anything with Status() and Reason()) handed to the caller: its words go
// into the message on a failure, its status is the translator's answer.
template<class Result>
status_t report_result(BMessage* message, const Result& result)
{
    if (result.Status() != B_OK)
        report_failure_words(message, result.Reason());
    return result.Status();
}

// Every field a report of a file's images holds (TranslationDefs.h); a report removes them
// all first, so that one of another translator or an earlier file leaves nothing behind.
const char* const kImageReportFields[] = {B_TRANSLATOR_EXT_IMAGE_COUNT,
    B_TRANSLATOR_EXT_IMAGE_WIDTH, B_TRANSLATOR_EXT_IMAGE_HEIGHT, B_TRANSLATOR_EXT_IMAGE_DEPTH,
    B_TRANSLATOR_EXT_IMAGE_STORAGE, B_TRANSLATOR_EXT_IMAGE_BYTES, B_TRANSLATOR_EXT_IMAGE_DEFAULT,
    B_TRANSLATOR_EXT_IMAGE_GROUP, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X,
    B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, B_TRANSLATOR_EXT_GROUP_COUNT, B_TRANSLATOR_EXT_GROUP_KIND,
    B_TRANSLATOR_EXT_GROUP_ID, B_TRANSLATOR_EXT_GROUP_NAME, B_TRANSLATOR_EXT_GROUP_LANGUAGE,
    B_TRANSLATOR_EXT_FRAME_COUNT, B_TRANSLATOR_EXT_STEP_COUNT, B_TRANSLATOR_EXT_STEP_FRAME,
    B_TRANSLATOR_EXT_STEP_RATE, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT,
    B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH, B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT,
    B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X,
    B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y};

inline void clear_image_report(BMessage* message)
{
    if (message == NULL)
        return;
    for (const char* field : kImageReportFields)
        (void)message->RemoveName(field);
}

inline void report_warning_words(BMessage* message, const char* words)
{
    if (message != NULL && words != NULL && words[0] != '\0')
        (void)message->AddString(B_TRANSLATOR_EXT_WARNING_TEXT, words);
}

#endif
