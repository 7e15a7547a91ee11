// The words of the PE reader's problems: counts with thousands separators.
#ifndef PE_TEXT_H
#define PE_TEXT_H

#include <SupportDefs.h>

#include <string>

namespace PE {

// "1,204"
inline std::string with_separators(uint64 value)
{
    std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// "1 byte", "1,204 bytes"
inline std::string count_of(uint64 count, const char* one, const char* many)
{
    return with_separators(count) + " " + (count == 1 ? one : many);
}

} // namespace PE

#endif
