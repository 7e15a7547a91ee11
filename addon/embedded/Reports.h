// What the container translators share in reading the caller's extension message and saying
// what it lacks.
#ifndef EMBEDDED_REPORTS_H
#define EMBEDDED_REPORTS_H

#include <Message.h>
#include <TranslationDefs.h>

#include <string>

namespace embedded {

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

// "there is no group 5: it holds 3 groups, counted from 0"
inline std::string no_such(const char* what, int32 index, int32 count)
{
    return std::string("there is no ") + what + " " + std::to_string(index) + ": it holds " +
        std::to_string(count) + " " + what + (count == 1 ? "" : "s") + ", counted from 0";
}

} // namespace embedded

#endif
