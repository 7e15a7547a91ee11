// Pixel layouts and colours.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

typedef struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;
} rgb_color;

// A fixed underlying type: a stream may carry any 32-bit value here, and each must be a
// valid color_space, even one that names no layout.
typedef enum : uint32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_GRAY1 = 0x0001,
    B_GRAY8 = 0x0002,
    B_RGB24 = 0x0003,
    B_CMAP8 = 0x0004,
    B_RGB16 = 0x0005,
    B_RGB32 = 0x0008,
    B_RGB15 = 0x0010,
    B_RGB24_BIG = 0x1003,
    B_RGB16_BIG = 0x1005,
    B_RGB32_BIG = 0x1008,
    B_RGB15_BIG = 0x1010,
    B_RGBA32 = 0x2008,
    B_RGBA15 = 0x2010,
    B_RGBA32_BIG = 0x3008,
    B_RGBA15_BIG = 0x3010,
    B_CMY24 = 0xC001,
    B_CMY32 = 0xC002,
    B_CMYK32 = 0xC003,
    B_CMYA32 = 0xE002,
} color_space;

// The B_RGBA32 pixel that marks a transparent pixel: 0xAARRGGBB with alpha 0, so that a
// reader that looks only at alpha sees it as transparent too.
#define B_TRANSPARENT_MAGIC_RGBA32 0x00FF00FFu
#define B_TRANSPARENT_MAGIC_CMAP8 0xFF

extern const rgb_color B_TRANSPARENT_COLOR;

#endif
