// Byte-order conversion and validity of the icon file records, and the row layout.
#include "ICO.h"

#include <ByteOrder.h>
#include <GraphicsDefs.h>

namespace ICO {

const uint32 kMagicTransparentColor = B_TRANSPARENT_MAGIC_RGBA32;

namespace {

// Converts length bytes at offset within a record as units of the given integer type. The
// records are little-endian in the file, which on a little-endian host is the host's order:
// there is nothing to convert, and no call is made.
void swap_units(void* record, size_t offset, size_t length, type_code type, swap_action action)
{
    if (B_HOST_IS_LENDIAN)
        return;
    // Between little-endian and host order the conversion cannot fail.
    (void)swap_data(type, static_cast<uint8*>(record) + offset, length, action);
}

void swap_header(ico_header* header, swap_action action)
{
    swap_units(header, offsetof(ico_header, reserved), 6, B_UINT16_TYPE, action);
}

void swap_dir_entry(ico_dir_entry* entry, swap_action action)
{
    // The four leading single bytes stay as they are.
    swap_units(entry, offsetof(ico_dir_entry, planes), 4, B_UINT16_TYPE, action);
    swap_units(entry, offsetof(ico_dir_entry, data_size), 8, B_UINT32_TYPE, action);
}

void swap_bitmap_header(ico_bitmap_header* header, swap_action action)
{
    swap_units(header, offsetof(ico_bitmap_header, header_size), 12, B_UINT32_TYPE, action);
    swap_units(header, offsetof(ico_bitmap_header, planes), 4, B_UINT16_TYPE, action);
    swap_units(header, offsetof(ico_bitmap_header, compression), 24, B_UINT32_TYPE, action);
}

} // namespace

void ico_header::SwapToHost()
{
    swap_header(this, B_SWAP_LENDIAN_TO_HOST);
}

void ico_header::SwapFromHost()
{
    swap_header(this, B_SWAP_HOST_TO_LENDIAN);
}

bool ico_header::IsAcceptable() const
{
    return reserved == 0 && type == 1 && entry_count <= 31;
}

void ico_dir_entry::SwapToHost()
{
    swap_dir_entry(this, B_SWAP_LENDIAN_TO_HOST);
}

void ico_dir_entry::SwapFromHost()
{
    swap_dir_entry(this, B_SWAP_HOST_TO_LENDIAN);
}

void ico_bitmap_header::SwapToHost()
{
    swap_bitmap_header(this, B_SWAP_LENDIAN_TO_HOST);
}

void ico_bitmap_header::SwapFromHost()
{
    swap_bitmap_header(this, B_SWAP_HOST_TO_LENDIAN);
}

bool ico_bitmap_header::IsValid() const
{
    if (header_size != 40 || compression != 0)
        return false;
    switch (bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

void ico_bitmap_masks::SwapToHost()
{
    swap_units(this, 0, sizeof(*this), B_UINT32_TYPE, B_SWAP_LENDIAN_TO_HOST);
}

uint32 xor_row_bytes(uint16 bitsPerPixel, uint32 width)
{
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
        return 0;
    }
}

} // namespace ICO
