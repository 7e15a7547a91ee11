// The bitmap stream's colour spaces that the encoder reads, one row at a time, as B_RGBA32
// colour words (0xAARRGGBB, the value of a B_RGBA32 pixel read as a little-endian word).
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

// Bytes that width pixels take in a stored row of the colour space (whole bytes; 0 for a
// colour space row_converter refuses).
uint64 stored_row_bytes(color_space space, uint32 width);

} // namespace PNG

#endif
