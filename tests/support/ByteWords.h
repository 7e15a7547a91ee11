// The words of a byte buffer as file layouts store them, read byte by byte in either byte
// order, apart from the platform's byte-order calls that the code under test uses. Header
// only, so that the fuzz drivers read with them too.
#ifndef BYTE_WORDS_H
#define BYTE_WORDS_H

#include <SupportDefs.h>

#include <string.h>

#include <vector>

namespace test {

inline uint32 read_u32be(const std::vector<uint8>& bytes, size_t offset)
{
    return (uint32)bytes[offset] << 24 | (uint32)bytes[offset + 1] << 16 |
        (uint32)bytes[offset + 2] << 8 | bytes[offset + 3];
}

inline float read_floatbe(const std::vector<uint8>& bytes, size_t offset)
{
    uint32 word = read_u32be(bytes, offset);
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// The little-endian readers check their bounds: an offset past the end throws.
inline uint32 read_u32le(const std::vector<uint8>& bytes, size_t offset)
{
    return (uint32)bytes.at(offset) | (uint32)bytes.at(offset + 1) << 8 |
        (uint32)bytes.at(offset + 2) << 16 | (uint32)bytes.at(offset + 3) << 24;
}

inline uint16 read_u16le(const std::vector<uint8>& bytes, size_t offset)
{
    return (uint16)(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

} // namespace test

#endif
