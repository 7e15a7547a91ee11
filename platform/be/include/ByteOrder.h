// Byte-order conversion. The host is little-endian.
#ifndef _BYTE_ORDER_H
#define _BYTE_ORDER_H

#include <SupportDefs.h>

#define B_HOST_IS_LENDIAN 1
#define B_HOST_IS_BENDIAN 0

// Every conversion below, and every record read or written in place, takes the host to be
// little-endian.
#ifdef __cplusplus
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the host must be little-endian");
#endif

typedef enum {
    B_SWAP_HOST_TO_LENDIAN = 0,
    B_SWAP_HOST_TO_BENDIAN = 1,
    B_SWAP_LENDIAN_TO_HOST = 2,
    B_SWAP_BENDIAN_TO_HOST = 3,
    B_SWAP_ALWAYS = 4,
} swap_action;

#ifdef __cplusplus
extern "C" {
#endif

// Converts length bytes in place as units of the given type (2-, 4- or 8-byte integer or
// floating types). B_BAD_VALUE for an unknown type or action, a length that is not a whole
// number of units, or no data.
[[nodiscard]] status_t swap_data(type_code type, void* data, size_t length, swap_action action);

// True for the types swap_data knows how to convert.
bool is_type_swapped(type_code type);

#ifdef __cplusplus
}
#endif

static inline uint16 __swap_int16(uint16 value)
{
    return __builtin_bswap16(value);
}
static inline uint32 __swap_int32(uint32 value)
{
    return __builtin_bswap32(value);
}
static inline uint64 __swap_int64(uint64 value)
{
    return __builtin_bswap64(value);
}

#define B_HOST_TO_LENDIAN_INT16(value) ((uint16)(value))
#define B_HOST_TO_LENDIAN_INT32(value) ((uint32)(value))
#define B_HOST_TO_LENDIAN_INT64(value) ((uint64)(value))
#define B_LENDIAN_TO_HOST_INT16(value) ((uint16)(value))
#define B_LENDIAN_TO_HOST_INT32(value) ((uint32)(value))
#define B_LENDIAN_TO_HOST_INT64(value) ((uint64)(value))
#define B_HOST_TO_BENDIAN_INT16(value) __swap_int16(value)
#define B_HOST_TO_BENDIAN_INT32(value) __swap_int32(value)
#define B_HOST_TO_BENDIAN_INT64(value) __swap_int64(value)
#define B_BENDIAN_TO_HOST_INT16(value) __swap_int16(value)
#define B_BENDIAN_TO_HOST_INT32(value) __swap_int32(value)
#define B_BENDIAN_TO_HOST_INT64(value) __swap_int64(value)

#endif
