// The words of failures, formatted into the failure itself.
#include "CodecResult.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace Codec {

Failure::Failure(status_t status, const char* format, ...) : status(status)
{
    va_list arguments;
    va_start(arguments, format);
    // Cuts longer words to fit and still terminates them; only a negative length means that
    // formatting failed.
    int length = vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    if (length < 0)
        reason[0] = '\0';
}

Grouped grouped(uint64 value)
{
    char digits[24];
    int count = snprintf(digits, sizeof(digits), "%llu", (unsigned long long)value);
    Grouped result;
    int out = 0;
    for (int i = 0; i < count; i++) {
        // A comma goes in where the digits left are a multiple of three: 1204 gets one at i = 1.
        if (i > 0 && (count - i) % 3 == 0)
            result.text[out++] = ',';
        result.text[out++] = digits[i];
    }
    result.text[out] = '\0';
    return result;
}

Grouped byte_count(uint64 count)
{
    Grouped result = grouped(count);
    // Fits the 40 bytes: at most 20 digits, 6 commas, 6 characters of unit and the terminator make
    // 33.
    strcat(result.text, count == 1 ? " byte" : " bytes");
    return result;
}

} // namespace Codec
