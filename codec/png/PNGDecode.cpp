// Decoding of a PNG, from a stream or a buffer, into B_RGBA32 pixels under the codec's
// limits, and those pixels as a translator bitmap stream.
#include "PNGPrivate.h"

#include <Errors.h>

#include <string.h>

#include "BitmapStream.h"
#include "CodecStreams.h"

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

// The pixel limit, in words, for an image beyond it; libspng holds the sides to kMaxSide.
[[nodiscard]] Result<> check_limits(const struct spng_ihdr& ihdr)
{
    if (!within_limits(ihdr.width, ihdr.height))
        return Failure(B_BAD_VALUE,
            "PNG images are read up to %llu MiB of pixels, this %s x %s image takes more",
            (unsigned long long)(kMaxPixelBytes >> 20), Codec::grouped(ihdr.width).text,
            Codec::grouped(ihdr.height).text);
    return Result<>();
}

// Decodes the whole PNG that the context reads, to its IEND chunk. The limits hold before
// the pixel buffer is allocated; image is filled only on success.
[[nodiscard]] Result<> decode(spng_ctx* context, const StreamBridge& bridge, Image& image)
{
    // Neither call fails for limits within the format's own.
    (void)spng().set_image_limits(context, kMaxSide, kMaxSide);
    (void)spng().set_chunk_limits(context, kMaxChunkBytes, kMaxCachedChunkBytes);
    struct spng_ihdr ihdr;
    int error = spng().get_ihdr(context, &ihdr);
    if (error != SPNG_OK)
        return decoding_failure(error, bridge);
    CODEC_TRY(check_limits(ihdr));
    uint64 bytes = (uint64)ihdr.width * 4 * ihdr.height;
    size_t length = 0;
    error = spng().decoded_image_size(context, SPNG_FMT_RGBA8, &length);
    if (error != SPNG_OK)
        return decoding_failure(error, bridge);
    if (length != bytes)
        return Failure(B_ERROR, "the PNG decoder gives %s for %s of pixels",
            Codec::byte_count(length).text, Codec::byte_count(bytes).text);
    HeapBuffer pixels = allocate_buffer(bytes);
    if (!pixels)
        return Failure(B_NO_MEMORY);
    error = spng().decode_image(context, pixels.get(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    // A PNG that ends before its IEND chunk is cut short, even when its pixels are whole.
    if (error == SPNG_OK)
        error = spng().decode_chunks(context);
    if (error != SPNG_OK)
        return decoding_failure(error, bridge);
    if (bridge.reachedEnd)
        return decoding_failure(SPNG_IO_EOF, bridge);
    swap_red_and_blue(pixels.get(), (uint64)ihdr.width * ihdr.height);
    image.width = ihdr.width;
    image.height = ihdr.height;
    image.rowBytes = ihdr.width * 4;
    image.pixels = std::move(pixels);
    return Result<>();
}

bool has_signature(const uint8* bytes, size_t size)
{
    return size >= sizeof(kSignature) && memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

// The stream header of the decoded image, then its rows in one write. A target that takes
// fewer bytes than offered ends the conversion with an I/O error, as when encoding.
[[nodiscard]] Result<> write_bits(const Image& image, BPositionIO& target)
{
    CODEC_TRY(Codec::write_bits_header(image.width, image.height, target, B_IO_ERROR));
    return Codec::write_all(target, image.pixels.get(), (size_t)image.rowBytes * image.height,
        B_IO_ERROR, "the pixel rows");
}

// Decodes the PNG at the source's position; B_NO_TRANSLATOR unless it starts with the
// signature.
[[nodiscard]] Result<> decode_stream(BPositionIO& source, Image& image)
{
    off_t start = source.Position();
    if (start < 0)
        return Failure((status_t)start);
    uint8 signature[sizeof(kSignature)];
    ssize_t got = Codec::read_at_fully(source, start, signature, sizeof(signature));
    if (got < 0)
        return Failure((status_t)got);
    if (!has_signature(signature, (size_t)got))
        return Failure(B_NO_TRANSLATOR);

    Context context;
    CODEC_TRY(new_context(0, context));
    StreamBridge bridge(&source);
    int error = spng().set_png_stream(context.get(), read_from_stream, &bridge);
    if (error != SPNG_OK)
        return decoding_failure(error, bridge);
    return decode(context.get(), bridge, image);
}

} // namespace

Result<> decode_png_buffer(const void* data, size_t size, Image& image)
{
    image = Image();
    if (data == NULL)
        return Failure(B_NO_TRANSLATOR);
    BMemoryIO source(data, size);
    Image decoded;
    Result<> result = decode_stream(source, decoded);
    if (result.IsOk())
        image = std::move(decoded);
    return result;
}

Result<> convert_png_to_bits(BPositionIO& source, BPositionIO& target)
{
    Image image;
    CODEC_TRY(decode_stream(source, image));
    return write_bits(image, target);
}

} // namespace PNG
