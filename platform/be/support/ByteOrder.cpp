/*
 * Reverses the bytes of numeric arrays in place. swap_data gets the unit width from the type code,
 * checks its arguments and then reverses each unit if the action calls for it; little-endian
 * conversions succeed and leave the data as it is.
 */
#include <ByteOrder.h>

#include <string.h>

namespace {

// Width in bytes of one unit of a swappable type, or 0.
size_t unit_size(type_code type)
{
    switch (type) {
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_SIZE_T_TYPE:
    case B_SSIZE_T_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
        return 8;
    default:
        return 0;
    }
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "only big-endian conversions reverse bytes on a little-endian host");

bool action_reverses(swap_action action)
{
    // The host is little-endian: only big-endian conversions reverse bytes.
    return action == B_SWAP_HOST_TO_BENDIAN || action == B_SWAP_BENDIAN_TO_HOST ||
        action == B_SWAP_ALWAYS;
}

void reverse_units(uint8* bytes, size_t length, size_t unit)
{
    // With a unit of 4, 01 02 03 04 becomes 04 03 02 01. The length must be a multiple of unit, or
    // the last pass would run past the end.
    for (size_t offset = 0; offset < length; offset += unit) {
        uint8* first = bytes + offset;
        uint8* last = first + unit - 1;
        while (first < last) {
            uint8 byte = *first;
            *first++ = *last;
            *last-- = byte;
        }
    }
}

} // namespace

extern "C" bool is_type_swapped(type_code type)
{
    return unit_size(type) != 0;
}

extern "C" status_t swap_data(type_code type, void* data, size_t length, swap_action action)
{
    size_t unit = unit_size(type);
    // Rejecting a width of 0 here also protects the modulo below from dividing by zero.
    if (unit == 0 || (int)action < B_SWAP_HOST_TO_LENDIAN || action > B_SWAP_ALWAYS)
        return B_BAD_VALUE;
    if (length % unit != 0 || (data == NULL && length != 0))
        return B_BAD_VALUE;
    if (action_reverses(action))
        reverse_units(static_cast<uint8*>(data), length, unit);
    return B_OK;
}
