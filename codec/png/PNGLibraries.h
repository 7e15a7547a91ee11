// libspng and libdeflate, each opened the first time the codec needs it: decoding takes
// libspng alone, and the PNGs built whole (every icon-sized image) libdeflate alone, so a
// conversion maps only the one it uses.
#ifndef PNG_LIBRARIES_H
#define PNG_LIBRARIES_H

#include <libdeflate.h>
#include <spng.h>

#include <string>

namespace PNG {

// The libspng calls the codec makes.
struct Spng {
    decltype(&spng_ctx_new) ctx_new;
    decltype(&spng_ctx_free) ctx_free;
    decltype(&spng_set_png_stream) set_png_stream;
    decltype(&spng_set_image_limits) set_image_limits;
    decltype(&spng_set_chunk_limits) set_chunk_limits;
    decltype(&spng_set_option) set_option;
    decltype(&spng_get_ihdr) get_ihdr;
    decltype(&spng_decoded_image_size) decoded_image_size;
    decltype(&spng_decode_image) decode_image;
    decltype(&spng_decode_chunks) decode_chunks;
    decltype(&spng_set_ihdr) set_ihdr;
    decltype(&spng_set_plte) set_plte;
    decltype(&spng_set_trns) set_trns;
    decltype(&spng_encode_image) encode_image;
    decltype(&spng_encode_row) encode_row;
    decltype(&spng_strerror) strerror;
    std::string problem; // why libspng cannot be used; empty when it can
};

// The libdeflate calls the codec makes.
struct Deflate {
    decltype(&libdeflate_alloc_compressor) alloc_compressor;
    decltype(&libdeflate_free_compressor) free_compressor;
    decltype(&libdeflate_zlib_compress_bound) zlib_compress_bound;
    decltype(&libdeflate_zlib_compress) zlib_compress;
    decltype(&libdeflate_crc32) crc32;
    std::string problem; // why libdeflate cannot be used; empty when it can
};

// Each library, opened on the first call.
const Spng& spng();
const Deflate& deflate();

} // namespace PNG

#endif
