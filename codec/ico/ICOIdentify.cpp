// Recognition of an icon stream: its header, every directory entry and the bitmap header of
// every image, and nothing else. The records are read in order, as they lie; every refusal
// is B_BAD_VALUE.
#include "ICO.h"

#include "BMPLayout.h"
#include "IconContainer.h"

namespace ICO {

status_t identify(BPositionIO& stream, int32& bitsPerPixel)
{
    Codec::Result<ico_header> header = read_icon_header(stream);
    if (!header.IsOk() || !header.Value().IsAcceptable())
        return B_BAD_VALUE;
    for (uint16 index = 0; index < header.Value().entry_count; index++) {
        Codec::Result<ico_dir_entry> entry = read_dir_entry(stream, index);
        if (!entry.IsOk())
            return B_BAD_VALUE;
        // ReadAt leaves the stream where the next entry begins.
        Codec::Result<ico_bitmap_header> bitmap =
            BMP::read_header_at(stream, (off_t)entry.Value().data_offset);
        if (!bitmap.IsOk() || !bitmap.Value().IsValid())
            return B_BAD_VALUE;
        bitsPerPixel = bitmap.Value().bits_per_pixel;
    }
    return B_OK;
}

} // namespace ICO
