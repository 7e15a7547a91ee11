// What a translator tells its caller beside a status, through the extension message the
// caller passed (none when it passed none): the words of a failure
// (B_TRANSLATOR_EXT_FAILURE_TEXT, one value, in place of any there was) and warnings of a
// translation that succeeded all the same (B_TRANSLATOR_EXT_WARNING_TEXT, one value each).
#ifndef TRANSLATOR_REPORTS_H
#define TRANSLATOR_REPORTS_H

#include <Message.h>
#include <TranslationDefs.h>

inline void report_failure_words(BMessage* message, const char* words)
{
    if (message == NULL || words == NULL || words[0] == '\0')
        return;
    (void)message->RemoveName(B_TRANSLATOR_EXT_FAILURE_TEXT);
    (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, words);
}

inline void report_warning_words(BMessage* message, const char* words)
{
    if (message != NULL && words != NULL && words[0] != '\0')
        (void)message->AddString(B_TRANSLATOR_EXT_WARNING_TEXT, words);
}

#endif
