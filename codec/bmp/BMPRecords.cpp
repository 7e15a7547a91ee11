// Byte-order conversion of the bitmap records, and the row layout.
#include "BMPRecords.h"

#include "LittleEndian.h"

namespace ICO {

namespace {

using Codec::swap_units;

void swap_bitmap_header(ico_bitmap_header* header, swap_action action)
{
    // The three runs cover the 40 bytes without gap or overlap, so a field that changes size or
    // place must change these counts too.
    swap_units(header, offsetof(ico_bitmap_header, header_size), 12, B_UINT32_TYPE, action);
    swap_units(header, offsetof(ico_bitmap_header, planes), 4, B_UINT16_TYPE, action);
    swap_units(header, offsetof(ico_bitmap_header, compression), 24, B_UINT32_TYPE, action);
}

} // namespace

void ico_bitmap_header::SwapToHost()
{
    swap_bitmap_header(this, B_SWAP_LENDIAN_TO_HOST);
}

void ico_bitmap_header::SwapFromHost()
{
    swap_bitmap_header(this, B_SWAP_HOST_TO_LENDIAN);
}

void ico_bitmap_masks::SwapToHost()
{
    // Converts alpha even where only three masks are stored; read_masks clears the record first,
    // so it stays 0.
    swap_units(this, 0, sizeof(*this), B_UINT32_TYPE, B_SWAP_LENDIAN_TO_HOST);
}

} // namespace ICO

namespace BMP {

uint32 xor_row_bytes(uint16 bitsPerPixel, uint32 width)
{
    // In 64 bits, as depth times width can pass 32. At 24 bits, 5 pixels give 15 bytes, padded to
    // 16.
    uint64 bytes = ((uint64)bitsPerPixel * width + 7) / 8;
    return (uint32)((bytes + 3) & ~(uint64)3);
}

uint32 mask_row_bytes(uint32 width)
{
    return xor_row_bytes(1, width);
}

uint32 palette_entry_count(uint16 bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        return (uint32)1 << bitsPerPixel;
    default:
        // With 0 here, place_parts ignores colors_used at these depths.
        return 0;
    }
}

} // namespace BMP
