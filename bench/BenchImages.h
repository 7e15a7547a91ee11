// The images that the benchmarks convert, the same for the project and for every peer:
// one-image icons at each depth and size, and B_RGBA32 bitmaps with a chosen number of
// colours. Each is a disc on a transparent ground, filled with pseudo-random pixels from a
// fixed seed, so that masks and alpha are those of a real icon and every run sees the
// same bytes.
#ifndef BENCH_IMAGES_H
#define BENCH_IMAGES_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace bench {

typedef std::vector<uint8> Bytes;

// A side x side icon at the given depth (1, 4, 8, 16, 24 or 32; side up to 255).
Bytes icon_file(int depth, int side);

// What the encoder is given: 2, 16 or 256 colours, more than 256 (every pixel its own
// colour, which at 16 px is 256), partial alpha at the disc's edge, or a picture: a disc lit
// from one side with a darker rim and an edge that fades out, smooth as a drawn icon is and
// so compressing as one does (the others are noise inside the disc).
enum class Input { kC2, kC16, kC256, kMany, kAlpha, kPicture };
const char* input_name(Input input);
// Every input but the picture, which is measured as a PNG entry.
const std::vector<Input>& all_inputs();

// The side x side B_RGBA32 pixels, blue, green, red, alpha, rows top first, no padding.
Bytes bitmap_pixels(Input input, int side);
// The same pixels behind a translator bitmap stream header.
Bytes bitmap_stream(Input input, int side);
// The 32-byte header of a B_RGBA32 bitmap stream of width x height, rows without padding.
Bytes bitmap_stream_header(int width, int height);
// A B_RGBA32 bitmap stream of width x height with pseudo-random pixels.
Bytes plain_bitmap_stream(int width, int height);

} // namespace bench

#endif
