// One image of an icon set as a B_RGBA32 bitmap stream: its data is read in one piece
// (bounded by the file, as the container reader checked), then decoded as a bitmap image
// (codec/bmp) or as a PNG (codec/png).
#include "IconSet.h"

#include "BMPLayout.h"
#include "BMPRows.h"
#include "BitmapStream.h"
#include "PNG.h"

namespace ICO {

namespace {

using Codec::Failure;
using Codec::Result;

// A target that takes part of a write is an I/O error, as it is when encoding and in every
// codec but the one-image icon codec, whose statuses are its own.
const status_t kShortWrite = B_IO_ERROR;

[[nodiscard]] Result<> write_png_image(const uint8* data, const SetImage& image,
    BPositionIO& target)
{
    PNG::Image decoded;
    CODEC_TRY(PNG::decode_png_buffer(data, image.dataSize, decoded));
    // The container reader took the size from the same IHDR chunk.
    if (decoded.width != image.width || decoded.height != image.height)
        return Failure(B_BAD_DATA, "the PNG image of %lu x %lu decodes as %lu x %lu",
            (unsigned long)image.width, (unsigned long)image.height, (unsigned long)decoded.width,
            (unsigned long)decoded.height);
    CODEC_TRY(Codec::write_bits_header(decoded.width, decoded.height, target, kShortWrite));
    for (uint32 y = 0; y < decoded.height; y++) {
        uint32* row =
            reinterpret_cast<uint32*>(decoded.pixels.get() + (size_t)y * decoded.rowBytes);
        BMP::key_alpha_zero(row, (int32)decoded.width);
        CODEC_TRY(Codec::write_bits_row(row, decoded.width, y, target, kShortWrite));
    }
    return Result<>();
}

} // namespace

Result<> IconSet::DecodeImage(int32 index, BPositionIO& target) const
{
    if (index < 0 || index >= CountImages())
        return Failure(B_BAD_INDEX, "there is no image %ld: it holds %ld %s, counted from 0",
            (long)index, (long)CountImages(), CountImages() == 1 ? "image" : "images");
    const SetImage& image = ImageAt(index);
    EntryImage entry = {kReadable, image.width, image.height, image.depth, image.encoding,
        image.dataOffset, image.dataSize};
    Codec::HeapBuffer data;
    CODEC_TRY(container.ReadImageData(entry, data));
    if (image.encoding == kPNGImage)
        return write_png_image(data.get(), image, target);
    // The layout read again from the whole data agrees with the one the container reader
    // found in its first bytes.
    Result<BMP::Layout> layout =
        BMP::read_layout(data.get(), image.dataSize, image.dataSize, image.height);
    if (!layout.IsOk())
        return layout.Error();
    return BMP::decode_image(data.get(), layout.Value(), target, kShortWrite);
}

} // namespace ICO
