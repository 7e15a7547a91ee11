// The bitmap stream's colour spaces that the encoder reads, one row at a time, as B_RGBA32
// colour words (0xAARRGGBB, the value of a B_RGBA32 pixel read as a little-endian word).
// A stored row takes Bits::row_bytes of its width (ColorSpaceRows.h).
#ifndef PNG_BITMAP_ROWS_H
#define PNG_BITMAP_ROWS_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

namespace PNG {

// Turns the first width pixels of one stored row into width colour words. Pixels that
// stand for transparency (B_TRANSPARENT_MAGIC_RGBA32, B_CMAP8's transparent index) become
// 0: fully transparent black.
typedef void (*RowConverter)(const uint8* row, uint32 width, uint32* colors);

// The converter for a colour space, or null for one the encoder does not read.
RowConverter row_converter(color_space space);

} // namespace PNG

#endif
