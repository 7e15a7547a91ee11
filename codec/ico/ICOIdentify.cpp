// Recognition of an icon stream: its header, every directory entry and the bitmap header of
// every image, and nothing else.
#include "ICO.h"
#include "ICOPrivate.h"

namespace ICO {

namespace {

[[nodiscard]] bool read_record_at(BPositionIO& stream, uint32 position, void* record, size_t size)
{
    return stream.ReadAt((off_t)position, record, size) == (ssize_t)size;
}

// B_OK when the image that entry points at starts with a bitmap header the codec can read.
[[nodiscard]] status_t identify_image(BPositionIO& stream, const ico_dir_entry& entry,
    int32& bitsPerPixel)
{
    ico_bitmap_header header;
    if (!read_record_at(stream, entry.data_offset, &header, sizeof(header)))
        return B_BAD_VALUE;
    header.SwapToHost();
    if (!header.IsValid())
        return B_BAD_VALUE;
    bitsPerPixel = header.bits_per_pixel;
    return B_OK;
}

} // namespace

status_t identify(BPositionIO& stream, int32& bitsPerPixel)
{
    ico_header header;
    if (!read_record(stream, &header, sizeof(header)))
        return B_BAD_VALUE;
    header.SwapToHost();
    if (!header.IsAcceptable())
        return B_BAD_VALUE;

    for (uint16 index = 0; index < header.entry_count; index++) {
        ico_dir_entry entry;
        if (!read_record(stream, &entry, sizeof(entry)))
            return B_BAD_VALUE;
        entry.SwapToHost();
        status_t status = identify_image(stream, entry, bitsPerPixel);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

} // namespace ICO
