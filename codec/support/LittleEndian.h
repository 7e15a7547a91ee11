// Records laid out as in a little-endian file, converted in place to and from the host's
// order.
#ifndef CODEC_LITTLE_ENDIAN_H
#define CODEC_LITTLE_ENDIAN_H

#include <ByteOrder.h>
#include <SupportDefs.h>

namespace Codec {

// Converts length bytes at offset within a record as units of the given integer type. On a
// little-endian host the file's order is the host's: there is nothing to convert, and no
// call is made.
inline void swap_units(void* record, size_t offset, size_t length, type_code type,
    swap_action action)
{
    if (B_HOST_IS_LENDIAN)
        return;
    // Between little-endian and host order the conversion cannot fail.
    (void)swap_data(type, static_cast<uint8*>(record) + offset, length, action);
}

} // namespace Codec

#endif
