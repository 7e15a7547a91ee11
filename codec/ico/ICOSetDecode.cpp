// One image of an icon set as a B_RGBA32 bitmap stream: its data is read in one piece
// (bounded by the file, as the directory reader checked), then decoded as a bitmap image
// or, through the PNG codec, as a PNG.
#include "ICOSet.h"

#include "ICOPixels.h"
#include "ICOPrivate.h"
#include "ICOSetPrivate.h"
#include "PNG.h"

namespace ICO {

namespace {

[[nodiscard]] status_t write_png_image(const uint8* data, const SetImage& image,
    BPositionIO& target)
{
    PNG::Image decoded;
    status_t status = PNG::decode_png_buffer(data, image.dataSize, decoded);
    if (status != B_OK)
        return status;
    // The directory reader took the size from the same IHDR chunk.
    if (decoded.width != image.width || decoded.height != image.height)
        return B_BAD_DATA;
    status = write_bits_header(decoded.width, decoded.height, target);
    for (uint32 y = 0; status == B_OK && y < decoded.height; y++) {
        uint32* row =
            reinterpret_cast<uint32*>(decoded.pixels.get() + (size_t)y * decoded.rowBytes);
        key_alpha_zero(row, (int32)decoded.width);
        status = write_bits_row(row, decoded.width, target);
    }
    return status;
}

} // namespace

[[nodiscard]] status_t convert_set_image_to_bits(BPositionIO& source, const IconSet& set,
    int32 index, BPositionIO& target)
{
    if (index < 0 || index >= set.CountImages())
        return B_BAD_INDEX;
    const SetImage& image = set.ImageAt(index);
    HeapBuffer data = allocate_buffer(image.dataSize);
    if (!data)
        return B_NO_MEMORY;
    ssize_t got =
        read_at_fully(source, set.Start() + (off_t)image.dataOffset, data.get(), image.dataSize);
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != image.dataSize)
        return B_BAD_DATA;
    if (image.encoding == kPNGImage)
        return write_png_image(data.get(), image, target);
    // The layout read again from the whole data agrees with the one the directory reader
    // found in its first bytes.
    BitmapLayout layout;
    if (!read_bitmap_layout(data.get(), image.dataSize, image.dataSize, image.height, layout))
        return B_BAD_DATA;
    return write_bitmap_image(data.get(), layout, target);
}

} // namespace ICO
