// Type codes of message fields and other typed data: four characters, first in the high byte.
#ifndef _TYPE_CONSTANTS_H
#define _TYPE_CONSTANTS_H

#include <stdint.h>

namespace BPrivate {
// The code of four characters, the first in the high byte: what the literal 'bits' means,
// spelled so that no compiler warns of a multi-character literal in a program's headers.
constexpr uint32_t four_char_code(const char (&code)[5])
{
    return (uint32_t)(unsigned char)code[0] << 24 | (uint32_t)(unsigned char)code[1] << 16 |
        (uint32_t)(unsigned char)code[2] << 8 | (uint32_t)(unsigned char)code[3];
}
} // namespace BPrivate

enum {
    B_ANY_TYPE = BPrivate::four_char_code("ANYT"),
    B_BOOL_TYPE = BPrivate::four_char_code("BOOL"),
    B_CHAR_TYPE = BPrivate::four_char_code("CHAR"),
    B_DOUBLE_TYPE = BPrivate::four_char_code("DBLE"),
    B_FLOAT_TYPE = BPrivate::four_char_code("FLOT"),
    B_INT8_TYPE = BPrivate::four_char_code("BYTE"),
    B_INT16_TYPE = BPrivate::four_char_code("SHRT"),
    B_INT32_TYPE = BPrivate::four_char_code("LONG"),
    B_INT64_TYPE = BPrivate::four_char_code("LLNG"),
    B_MESSAGE_TYPE = BPrivate::four_char_code("MSGG"),
    B_MIME_STRING_TYPE = BPrivate::four_char_code("MIMS"),
    B_OFF_T_TYPE = BPrivate::four_char_code("OFFT"),
    B_POINT_TYPE = BPrivate::four_char_code("BPNT"),
    B_POINTER_TYPE = BPrivate::four_char_code("PNTR"),
    B_RAW_TYPE = BPrivate::four_char_code("RAWT"),
    B_RECT_TYPE = BPrivate::four_char_code("RECT"),
    B_RGB_COLOR_TYPE = BPrivate::four_char_code("RGBC"),
    B_SIZE_T_TYPE = BPrivate::four_char_code("SIZT"),
    B_SSIZE_T_TYPE = BPrivate::four_char_code("SSZT"),
    B_STRING_TYPE = BPrivate::four_char_code("CSTR"),
    B_UINT8_TYPE = BPrivate::four_char_code("UBYT"),
    B_UINT16_TYPE = BPrivate::four_char_code("USHT"),
    B_UINT32_TYPE = BPrivate::four_char_code("ULNG"),
    B_UINT64_TYPE = BPrivate::four_char_code("ULLG"),
    B_VERSION_INFO_TYPE = BPrivate::four_char_code("APPV"),
};

#endif
