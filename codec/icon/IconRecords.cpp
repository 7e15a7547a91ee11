// Byte-order conversion of the container's records.
#include "IconRecords.h"

#include "LittleEndian.h"

namespace ICO {

namespace {

using Codec::swap_units;

void swap_header(ico_header* header, swap_action action)
{
    // Three 16-bit units: reserved, type and entry_count.
    swap_units(header, offsetof(ico_header, reserved), 6, B_UINT16_TYPE, action);
}

void swap_dir_entry(ico_dir_entry* entry, swap_action action)
{
    // The four leading single bytes stay as they are.
    swap_units(entry, offsetof(ico_dir_entry, planes), 4, B_UINT16_TYPE, action);
    // Two 32-bit units, data_size and data_offset, in bytes 8 to 15.
    swap_units(entry, offsetof(ico_dir_entry, data_size), 8, B_UINT32_TYPE, action);
}

} // namespace

// Call once per record read: on a big-endian host a second call would undo the first.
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
    // Needs host order, so SwapToHost comes first; unswapped on a big-endian host, type 1 would
    // read as 256.
    return reserved == 0 && type == kIconFile && entry_count <= 31;
}

void ico_dir_entry::SwapToHost()
{
    swap_dir_entry(this, B_SWAP_LENDIAN_TO_HOST);
}

void ico_dir_entry::SwapFromHost()
{
    swap_dir_entry(this, B_SWAP_HOST_TO_LENDIAN);
}

} // namespace ICO
