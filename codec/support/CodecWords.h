// Counts in the words of failures and notes, as strings: "1,204", "1 byte", "3 entries".
#ifndef CODEC_WORDS_H
#define CODEC_WORDS_H

#include "CodecResult.h"

#include <SupportDefs.h>

#include <string>

namespace Codec {

// "1,204"
inline std::string with_separators(uint64 value)
{
    return grouped(value).text;
}

// "1 byte", "1,204 bytes"
inline std::string count_of(uint64 count, const char* one, const char* many)
{
    return with_separators(count) + " " + (count == 1 ? one : many);
}

} // namespace Codec

#endif
