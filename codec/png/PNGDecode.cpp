// Decoding of a PNG, from a stream or a buffer, into B_RGBA32 pixels under the codec's
// limits, and those pixels as a translator bitmap stream.
#include "PNGPrivate.h"
#include "StreamReads.h"

#include <ByteOrder.h>
#include <Errors.h>

#include <string.h>

namespace PNG {

namespace {

// libspng gives red, green, blue, alpha bytes; B_RGBA32 stores blue first.
void swap_red_and_blue(uint8* pixels, uint64 count)
{
    for (uint64 i = 0; i < count; i++) {
        uint32 word;
        memcpy(&word, pixels + 4 * i, 4);
        word = (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
        memcpy(pixels + 4 * i, &word, 4);
    }
}

// Decodes the whole PNG that the context reads, to its IEND chunk. The limits hold before
// the pixel buffer is allocated; image is filled only on success.
[[nodiscard]] status_t decode(spng_ctx* context, const StreamBridge& bridge, Image& image)
{
    // Neither call fails for limits within the format's own.
    (void)spng_set_image_limits(context, kMaxSide, kMaxSide);
    (void)spng_set_chunk_limits(context, kMaxChunkBytes, kMaxCachedChunkBytes);
    struct spng_ihdr ihdr;
    int error = spng_get_ihdr(context, &ihdr);
    if (error != SPNG_OK)
        return status_from_spng(error, &bridge);
    if (!within_limits(ihdr.width, ihdr.height))
        return B_BAD_VALUE;
    uint64 bytes = (uint64)ihdr.width * 4 * ihdr.height;
    size_t length = 0;
    error = spng_decoded_image_size(context, SPNG_FMT_RGBA8, &length);
    if (error != SPNG_OK)
        return status_from_spng(error, &bridge);
    if (length != bytes)
        return B_ERROR;
    HeapBuffer pixels = allocate_buffer(bytes);
    if (!pixels)
        return B_NO_MEMORY;
    error = spng_decode_image(context, pixels.get(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    // A PNG that ends before its IEND chunk is cut short, even when its pixels are whole.
    if (error == SPNG_OK)
        error = spng_decode_chunks(context);
    if (error != SPNG_OK)
        return status_from_spng(error, &bridge);
    if (bridge.reachedEnd)
        return B_BAD_DATA;
    swap_red_and_blue(pixels.get(), (uint64)ihdr.width * ihdr.height);
    image.width = ihdr.width;
    image.height = ihdr.height;
    image.rowBytes = ihdr.width * 4;
    image.pixels = std::move(pixels);
    return B_OK;
}

bool has_signature(const uint8* bytes, size_t size)
{
    return size >= sizeof(kSignature) && memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

// The stream header of the decoded image, then its rows in one write. A target that takes
// fewer bytes than offered ends the conversion, as a short row write does for icons.
[[nodiscard]] status_t write_bits(const Image& image, BPositionIO& target)
{
    TranslatorBitmap bits;
    bits.magic = B_TRANSLATOR_BITMAP;
    bits.bounds.Set(0.0f, 0.0f, (float)image.width - 1.0f, (float)image.height - 1.0f);
    bits.rowBytes = image.rowBytes;
    bits.colorSpace = B_RGBA32;
    bits.dataSize = image.rowBytes * image.height;
    size_t dataSize = bits.dataSize;
    if (swap_data(B_UINT32_TYPE, &bits, sizeof(bits), B_SWAP_HOST_TO_BENDIAN) != B_OK)
        return B_ERROR;
    ssize_t written = target.Write(&bits, sizeof(bits));
    if (written < 0)
        return (status_t)written;
    if (written != (ssize_t)sizeof(bits))
        return B_BAD_DATA;
    written = target.Write(image.pixels.get(), dataSize);
    if (written < 0)
        return (status_t)written;
    return written == (ssize_t)dataSize ? B_OK : B_BAD_DATA;
}

// Decodes the PNG at the source's position; B_NO_TRANSLATOR unless it starts with the
// signature.
[[nodiscard]] status_t decode_stream(BPositionIO& source, Image& image)
{
    off_t start = source.Position();
    if (start < 0)
        return (status_t)start;
    uint8 signature[sizeof(kSignature)];
    ssize_t got = Bits::read_at_fully(source, start, signature, sizeof(signature));
    if (got < 0)
        return (status_t)got;
    if (!has_signature(signature, (size_t)got))
        return B_NO_TRANSLATOR;

    Context context(spng_ctx_new(0));
    if (!context)
        return B_NO_MEMORY;
    StreamBridge bridge{&source};
    int error = spng_set_png_stream(context.get(), read_from_stream, &bridge);
    if (error != SPNG_OK)
        return status_from_spng(error, &bridge);
    return decode(context.get(), bridge, image);
}

} // namespace

[[nodiscard]] status_t decode_png_buffer(const void* data, size_t size, Image& image)
{
    image = Image();
    if (data == NULL)
        return B_NO_TRANSLATOR;
    BMemoryIO source(data, size);
    Image decoded;
    status_t status = decode_stream(source, decoded);
    if (status == B_OK)
        image = std::move(decoded);
    return status;
}

[[nodiscard]] status_t convert_png_to_bits(BPositionIO& source, BPositionIO& target)
{
    Image image;
    status_t status = decode_stream(source, image);
    if (status != B_OK)
        return status;
    return write_bits(image, target);
}

} // namespace PNG
