// A codec's failure handed to the caller of a translator: its words go into the extension
// message's B_TRANSLATOR_EXT_FAILURE_TEXT field (the roster clears the field before every
// attempt and hands back the words of the translator whose status it returns), and its
// status is the translator's answer.
#ifndef CODEC_FAILURE_TEXT_H
#define CODEC_FAILURE_TEXT_H

#include <Message.h>
#include <TranslationDefs.h>

#include "CodecResult.h"

namespace Codec {

// The result's status; on a failure with words, the words are put into message (when
// given) in place of any there were.
inline status_t report_failure(BMessage* message, const Result<>& result)
{
    if (!result.IsOk() && result.Error().HasReason() && message != NULL) {
        (void)message->RemoveName(B_TRANSLATOR_EXT_FAILURE_TEXT);
        (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, result.Reason());
    }
    return result.Status();
}

} // namespace Codec

#endif
