/*
 * Fills two tables of function pointers from shared libraries opened at run time, so the codec
 * calls libspng and libdeflate through spng() and deflate() instead of linking to them. Each table
 * is built on its accessor's first call and kept for the life of the process. Callers must find
 * its problem string empty before they call through its pointers.
 */
#include "PNGLibraries.h"

#include "LateLibrary.h"

namespace PNG {

namespace {

// The sonames of the ABIs the codec is built against.
const char kSpngLibrary[] = "libspng.so.0";
const char kDeflateLibrary[] = "libdeflate.so.0";

Spng load_spng()
{
    Spng spng = {};
    Codec::LateLibrary library(kSpngLibrary);
    library.Resolve("spng_ctx_new", spng.ctx_new);
    library.Resolve("spng_ctx_free", spng.ctx_free);
    library.Resolve("spng_set_png_stream", spng.set_png_stream);
    library.Resolve("spng_set_image_limits", spng.set_image_limits);
    library.Resolve("spng_set_chunk_limits", spng.set_chunk_limits);
    library.Resolve("spng_set_option", spng.set_option);
    library.Resolve("spng_get_ihdr", spng.get_ihdr);
    library.Resolve("spng_decoded_image_size", spng.decoded_image_size);
    library.Resolve("spng_decode_image", spng.decode_image);
    library.Resolve("spng_decode_chunks", spng.decode_chunks);
    library.Resolve("spng_set_ihdr", spng.set_ihdr);
    library.Resolve("spng_set_plte", spng.set_plte);
    library.Resolve("spng_set_trns", spng.set_trns);
    library.Resolve("spng_encode_image", spng.encode_image);
    library.Resolve("spng_encode_row", spng.encode_row);
    library.Resolve("spng_strerror", spng.strerror);
    // Taken after the last Resolve(), so that it can speak for all of them. The pointers outlive
    // this LateLibrary, and hold only while libspng stays mapped.
    spng.problem = library.Problem();
    return spng;
}

Deflate load_deflate()
{
    Deflate deflate = {};
    Codec::LateLibrary library(kDeflateLibrary);
    library.Resolve("libdeflate_alloc_compressor", deflate.alloc_compressor);
    library.Resolve("libdeflate_free_compressor", deflate.free_compressor);
    library.Resolve("libdeflate_zlib_compress_bound", deflate.zlib_compress_bound);
    library.Resolve("libdeflate_zlib_compress", deflate.zlib_compress);
    library.Resolve("libdeflate_crc32", deflate.crc32);
    deflate.problem = library.Problem();
    return deflate;
}

} // namespace

const Spng& spng()
{
    // Initialised once, even when threads race to the first call. A failed load is kept too: it is
    // not tried again.
    static const Spng loaded = load_spng();
    return loaded;
}

const Deflate& deflate()
{
    static const Deflate loaded = load_deflate();
    return loaded;
}

} // namespace PNG
