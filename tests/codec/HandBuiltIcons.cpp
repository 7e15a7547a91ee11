#include "HandBuiltIcons.h"

#include "IconBuilder.h"

namespace test {

Bytes sixteen_bit_icon()
{
    IconBitmap image;
    image.width = 3;
    image.height = 2;
    image.depth = 16;
    image.pixels = {
        0x7FFF, // top row, pixel 0: white
        0x7C00, // pixel 1: red
        0xFFFF, // pixel 2: bit 15 set
        0x0200, // bottom row, pixel 0: green 16 << 3
        0x0001, // pixel 1: blue 1 << 3
        0x1234, // pixel 2: masked below
    };
    image.transparent = {false, false, false, false, false, true};
    return icon_file(image);
}

Bytes partial_alpha_icon()
{
    IconBitmap image;
    image.width = 2;
    image.height = 1;
    image.depth = 32;
    image.headerHeight = 1; // height: the colour rows alone
    image.storeMask = false;
    image.pixels = {
        0x801E140A, // pixel 0: blue 10, green 20, red 30, alpha 128
        0x00030201, // pixel 1: alpha 0
    };
    return icon_file(image);
}

Bytes partial_alpha_icon_with_mask()
{
    IconBitmap image;
    image.width = 2;
    image.height = 1;
    image.depth = 32;
    image.pixels = {
        0x801E140A, // pixel 0: blue 10, green 20, red 30, alpha 128
        0x00030201, // pixel 1: alpha 0
    };
    image.transparent = {true, true}; // both pixels marked, not consulted
    return icon_file(image);
}

Bytes few_colors_used_icon()
{
    IconBitmap image;
    image.width = 2;
    image.height = 1;
    image.depth = 4;
    image.colorsUsed = 3; // colors_used: 3 of 16
    // Palette entries 0-15 (blue, green, red, reserved): entry n is (n, 2n, 3n, 0xEE).
    for (uint32 n = 0; n < 16; n++)
        image.palette.push_back(0xEE000000u | 3 * n << 16 | 2 * n << 8 | n);
    image.pixels = {2, 15}; // pixel 0 index 2, pixel 1 index 15
    IconEntry entry = bitmap_entry(image);
    entry.colorCount = 3; // color_count, as colors_used
    return icon_file({entry});
}

Bytes first_image_smallest_icon()
{
    IconBitmap small;
    small.width = 1;
    small.height = 1;
    small.depth = 24;
    small.pixels = {0x332211}; // blue 0x11, green 0x22, red 0x33
    IconBitmap large;
    large.width = 2;
    large.height = 2;
    large.depth = 32;
    large.pixels.assign(4, 0xFF090909);
    IconEntry first = bitmap_entry(small), second = bitmap_entry(large);
    return icon_file({first, second});
}

Bytes png_entry_icon()
{
    IconEntry entry;
    entry.width = 16;
    entry.height = 16;
    entry.data = {
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, // PNG signature
        0, 0, 0, 13, 'I', 'H', 'D', 'R',             // IHDR chunk: length, type
        0, 0, 0, 16, 0, 0, 0, 16,                    // width 16, height 16
        8, 6, 0, 0, 0,          // depth 8, RGBA, compression, filter, interlace
        0x1F, 0xF3, 0xFF, 0x61, // CRC
        0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82, // IEND chunk
    };
    return icon_file({entry});
}

Bytes zero_entries_then_image_icon()
{
    IconBitmap image;
    image.width = 1;
    image.height = 1;
    image.depth = 24;
    image.pixels = {0x665544};                             // blue, green, red
    return icon_file({bitmap_entry(image)}, kIconType, 0); // entry_count: none declared
}

namespace {

// A 24-bit image stored as if it were 1 x 1, its directory entry's width and height bytes
// as given.
Bytes one_row_24_bit_icon(uint8 width, uint8 height)
{
    IconBitmap image;
    image.width = 1;
    image.height = 1;
    image.depth = 24;
    image.pixels = {0x030201};
    IconEntry entry = bitmap_entry(image);
    entry.width = width;   // width
    entry.height = height; // height
    return icon_file({entry});
}

} // namespace

Bytes zero_width_icon()
{
    return one_row_24_bit_icon(0, 1);
}

Bytes zero_height_icon()
{
    return one_row_24_bit_icon(1, 0);
}

} // namespace test
