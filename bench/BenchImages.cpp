// Builds the benchmark images without going through the codec it measures: icons with the
// tests' icon builder, bitmap streams byte by byte.
#include "BenchImages.h"

#include <GraphicsDefs.h>

#include <math.h>

#include <algorithm>

#include "IconBuilder.h"
#include "TestSupport.h"

namespace bench {

using test::append_u32le;

namespace {

// A fixed-seed generator, so that every run and every peer sees the same pixels.
class Random {
public:
    explicit Random(uint64 seed) : state(seed) {}
    uint32 Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32)(state >> 33);
    }

private:
    uint64 state;
};

// How far inside the disc that fills a side x side square a pixel lies: above 1 wholly
// inside, below 0 outside, between them on the edge.
double inside(int x, int y, int side)
{
    double centre = (side - 1) / 2.0;
    double radius = side / 2.0;
    return radius - hypot(x - centre, y - centre);
}

// Pixel x of stored row y (bottom row first) of the XOR data.
uint32 xor_pixel(int depth, int side, int x, int y, Random& random)
{
    uint32 value = random.Next();
    if (depth == 16)
        return value & 0x7FFF;
    if (depth != 32)
        return value;
    double where = inside(x, y, side);
    uint8 alpha = where >= 1 ? 255 : where <= 0 ? 0 : (uint8)(1 + where * 253);
    return (value & 0xFFFFFF) | (uint32)alpha << 24;
}

// 24 bits of colour that differ for every n below 2^24: the multiplier is odd.
uint32 distinct_color(uint32 n)
{
    return n * 0x9E3779u & 0xFFFFFF;
}

// Colour k of a side x side bitmap for the input: every pixel gets one of count colours
// and each of them appears, in pseudo-random places.
std::vector<uint32> color_indices(int side, uint32 count, Random& random)
{
    uint32 pixels = (uint32)side * side;
    std::vector<uint32> indices(pixels);
    for (uint32 i = 0; i < pixels; i++)
        indices[i] = i < count ? i : random.Next() % count;
    for (uint32 i = pixels - 1; i > 0; i--)
        std::swap(indices[i], indices[random.Next() % (i + 1)]);
    return indices;
}

uint32 color_count(Input input, int side)
{
    switch (input) {
    case Input::kC2:
        return 2;
    case Input::kC16:
        return 16;
    case Input::kC256:
        return 256;
    default:
        return (uint32)side * side;
    }
}

// Pixel (x, y) of the picture: lit from the upper left, a rim a little darker than the
// rest, the edge fading out over a pixel, nothing outside the disc.
uint32 picture_pixel(int x, int y, int side)
{
    double where = inside(x, y, side);
    if (where <= 0)
        return 0;
    uint8 alpha = where >= 1 ? 255 : (uint8)(1 + where * 253);
    double light = std::max(0.0, 1 - hypot(x - side * 0.35, y - side * 0.35) / (side * 0.7));
    double shade = where < side * 0.06 ? 0.65 : 1.0;
    uint32 red = (uint32)((40 + 180 * light) * shade);
    uint32 green = (uint32)((90 + 140 * light) * shade);
    uint32 blue = (uint32)((200 + 40 * light) * shade);
    return (uint32)alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace

Bytes bitmap_stream_header(int width, int height)
{
    uint32 rowBytes = (uint32)width * 4;
    return test::bits_header(0, 0, (float)width - 1, (float)height - 1, rowBytes, B_RGBA32,
        rowBytes * (uint32)height);
}

Bytes icon_file(int depth, int side)
{
    test::IconBitmap image;
    image.width = (uint32)side;
    image.height = (uint32)side;
    image.depth = (uint16)depth;
    uint32 paletteCount = depth <= 8 ? 1u << depth : 0;
    image.colorsUsed = paletteCount;
    Random random(0x1C0 + (uint64)depth * 1000 + (uint64)side);
    for (uint32 i = 0; i < paletteCount; i++)
        image.palette.push_back(random.Next() & 0xFFFFFF);
    uint32 mask = depth <= 8 ? paletteCount - 1 : 0xFFFFFFFF;
    image.pixels.resize((size_t)side * side);
    image.transparent.resize((size_t)side * side);
    // The pixels are drawn bottom row first, as they are stored.
    for (int y = side - 1; y >= 0; y--) {
        for (int x = 0; x < side; x++) {
            size_t at = (size_t)y * side + x;
            image.pixels[at] = xor_pixel(depth, side, x, y, random) & mask;
            image.transparent[at] = inside(x, y, side) < 0.5;
        }
    }
    return test::icon_file(image);
}

const char* input_name(Input input)
{
    switch (input) {
    case Input::kC2:
        return "c2";
    case Input::kC16:
        return "c16";
    case Input::kC256:
        return "c256";
    case Input::kMany:
        return "cmany";
    case Input::kPicture:
        return "picture";
    default:
        return "alpha";
    }
}

const std::vector<Input>& all_inputs()
{
    static const std::vector<Input> inputs = {Input::kC2, Input::kC16, Input::kC256, Input::kMany,
        Input::kAlpha};
    return inputs;
}

Bytes bitmap_pixels(Input input, int side)
{
    Bytes out;
    if (input == Input::kPicture) {
        for (int y = 0; y < side; y++) {
            for (int x = 0; x < side; x++)
                append_u32le(out, picture_pixel(x, y, side));
        }
        return out;
    }
    Random random(0xB17 + (uint64)side * 10 + (uint64)input);
    uint32 count = color_count(input, side);
    std::vector<uint32> indices = color_indices(side, count, random);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            uint32 color = distinct_color(indices[(size_t)y * side + x] + 1);
            double where = inside(x, y, side);
            uint8 alpha = where >= 1 ? 255 : 0;
            if (input == Input::kAlpha && where > 0 && where < 1)
                alpha = (uint8)(1 + where * 253);
            append_u32le(out, color | (uint32)alpha << 24);
        }
    }
    return out;
}

Bytes bitmap_stream(Input input, int side)
{
    Bytes out = bitmap_stream_header(side, side);
    Bytes pixels = bitmap_pixels(input, side);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes plain_bitmap_stream(int width, int height)
{
    Bytes out = bitmap_stream_header(width, height);
    Random random(0x9A55);
    for (int i = 0; i < width * height; i++)
        append_u32le(out, random.Next());
    return out;
}

} // namespace bench
