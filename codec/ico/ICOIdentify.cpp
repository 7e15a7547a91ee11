// Recognition of an icon stream: its header, every directory entry and the bitmap header of
// every image, and nothing else. The records are read in order, as they lie, each in one
// call and judged by its own test; every refusal is B_BAD_VALUE and has no words, since
// the translator answers any refusal as no icon. Identification runs for every stream a
// caller asks about, so it reads into the records themselves and allocates nothing.
#include "ICO.h"

#include "CodecStreams.h"

namespace ICO {

namespace {

// The bitmap header that entry points at, read with ReadAt, which leaves the stream where
// the next entry begins: true when the codec can read it.
[[nodiscard]] bool identify_image(BPositionIO& stream, const ico_dir_entry& entry,
    int32& bitsPerPixel)
{
    ico_bitmap_header header;
    if (stream.ReadAt((off_t)entry.data_offset, &header, sizeof(header)) != (ssize_t)sizeof(header))
        return false;
    header.SwapToHost();
    if (!header.IsValid())
        return false;
    bitsPerPixel = header.bits_per_pixel;
    return true;
}

} // namespace

status_t identify(BPositionIO& stream, int32& bitsPerPixel)
{
    ico_header header;
    if (!Codec::read_record(stream, &header, sizeof(header)))
        return B_BAD_VALUE;
    header.SwapToHost();
    if (!header.IsAcceptable())
        return B_BAD_VALUE;
    for (uint16 index = 0; index < header.entry_count; index++) {
        ico_dir_entry entry;
        if (!Codec::read_record(stream, &entry, sizeof(entry)))
            return B_BAD_VALUE;
        entry.SwapToHost();
        if (!identify_image(stream, entry, bitsPerPixel))
            return B_BAD_VALUE;
    }
    return B_OK;
}

} // namespace ICO
