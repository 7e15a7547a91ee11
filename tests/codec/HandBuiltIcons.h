// Icons for what other icon writers cannot produce, made with the icon builder
// (IconBuilder.h): each fixture sets the fields it is about, with a comment for each.
#ifndef HAND_BUILT_ICONS_H
#define HAND_BUILT_ICONS_H

#include "TestSupport.h"

namespace test {

// 3 x 2 at 16 bits (bit 15 unused, red 10-14, green 5-9, blue 0-4). Top row: 0x7FFF white,
// 0x7C00 red, 0xFFFF (bit 15 set); bottom row: 0x0200 green, 0x0001 blue, and a pixel whose
// mask bit is set.
Bytes sixteen_bit_icon();

// 2 x 1 at 32 bits without mask rows, the bitmap header's height 1: pixel 0 blue 10, green
// 20, red 30, alpha 128; pixel 1 alpha 0.
Bytes partial_alpha_icon();

// The same pixels with the bitmap header's height 2 and a mask row that marks both pixels
// transparent, which a 32-bit reader does not consult.
Bytes partial_alpha_icon_with_mask();

// 2 x 1 at 4 bits whose bitmap header says colors_used 3: all 16 palette entries are still
// stored; the pixels use entries 2 and 15.
Bytes few_colors_used_icon();

// Two images, the first (1 x 1 at 24 bits) smaller than the second (2 x 2 at 32 bits).
Bytes first_image_smallest_icon();

// One entry whose data is a PNG stream rather than a bitmap header.
Bytes png_entry_icon();

// A header that declares no entries, followed all the same by a valid entry and its 1 x 1
// image at 24 bits.
Bytes zero_entries_then_image_icon();

// A 24-bit image whose directory entry has width byte 0 and height 1.
Bytes zero_width_icon();

// A 24-bit image whose directory entry has width 1 and height byte 0.
Bytes zero_height_icon();

} // namespace test

#endif
