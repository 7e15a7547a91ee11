// What the container translators' fuzz drivers share: the invariants every translation of a
// program or an animated cursor keeps, and the int32 values of a report's field.
#ifndef CONTAINER_DRIVER_SUPPORT_H
#define CONTAINER_DRIVER_SUPPORT_H

#include <GraphicsDefs.h>
#include <Message.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ByteWords.h"
#include "DriverSupport.h"

namespace fuzz {

// A target that lost bytes is a failure, and a refusal or a wrong index writes nothing.
inline void check_outcome(const Outcome& outcome)
{
    if (outcome.writeFault && outcome.status == B_OK)
        abort();
    if ((outcome.status == B_NO_TRANSLATOR || outcome.status == B_BAD_INDEX ||
            outcome.status == B_BAD_VALUE) &&
        !outcome.output.empty())
        abort();
}

// A decoding that succeeded wrote one whole B_RGBA32 bitmap stream of width x 4 byte rows.
inline void check_bits(const Outcome& outcome)
{
    check_outcome(outcome);
    if (outcome.status != B_OK)
        return;
    const Bytes& out = outcome.output;
    if (out.size() < 32 || memcmp(out.data(), "bits", 4) != 0 ||
        test::read_u32be(out, 24) != B_RGBA32 ||
        out.size() != 32 + (uint64_t)test::read_u32be(out, 28))
        abort();
    uint32 w = (uint32)(test::read_floatbe(out, 12) + 1.0f);
    uint32 h = (uint32)(test::read_floatbe(out, 16) + 1.0f);
    if (test::read_u32be(out, 20) != 4 * w || (uint64_t)4 * w * h != test::read_u32be(out, 28))
        abort();
}

// An icon or cursor file written out: its header's type, and a directory whose entries lie
// one after the other behind it and end with the file.
inline void check_icon_file(const Bytes& out, uint16 type)
{
    if (out.size() < 6 || out[0] != 0 || out[1] != 0 || out[2] != type || out[3] != 0)
        abort();
    uint64_t count = out[4] | out[5] << 8;
    uint64_t at = 6 + 16 * count;
    for (uint64_t i = 0; i < count; i++) {
        if (out.size() < 6 + 16 * (i + 1))
            abort();
        uint32 size = test::read_u32le(out, 6 + 16 * i + 8);
        uint32 offset = test::read_u32le(out, 6 + 16 * i + 12);
        if (offset != at)
            abort();
        at += size;
    }
    if (at != out.size())
        abort();
}

inline std::vector<int32> report_values(const BMessage& message, const char* field)
{
    std::vector<int32> values;
    int32 value;
    for (int32 i = 0; message.FindInt32(field, i, &value) == B_OK; i++)
        values.push_back(value);
    return values;
}

} // namespace fuzz

#endif
