// Builds the benchmark images byte by byte, little-endian for icons and big-endian for the
// bitmap stream header, without going through the codec it measures.
#include "BenchImages.h"

#include <GraphicsDefs.h>

#include <math.h>

#include <algorithm>

#include "TestSupport.h"

namespace bench {

using test::append_u16le;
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

uint32 row_bytes(int bits)
{
    return ((uint32)(bits + 7) / 8 + 3) & ~3u;
}

// Stored row y (bottom row first) of the XOR data.
void put_xor_row(Bytes& out, int depth, int side, int y, Random& random)
{
    Bytes row(row_bytes(depth * side), 0);
    for (int x = 0; x < side; x++) {
        uint32 value = random.Next();
        if (depth == 16) {
            value &= 0x7FFF;
        } else if (depth == 32) {
            double where = inside(x, y, side);
            uint8 alpha = where >= 1 ? 255 : where <= 0 ? 0 : (uint8)(1 + where * 253);
            value = (value & 0xFFFFFF) | (uint32)alpha << 24;
        }
        test::put_pixel(row, (uint16)depth, (uint32)x, value);
    }
    out.insert(out.end(), row.begin(), row.end());
}

void put_mask_row(Bytes& out, int side, int y)
{
    Bytes row(row_bytes(side), 0);
    for (int x = 0; x < side; x++) {
        if (inside(x, y, side) < 0.5)
            row[x / 8] |= (uint8)(1 << (7 - x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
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

} // namespace

Bytes bitmap_stream_header(int width, int height)
{
    uint32 rowBytes = (uint32)width * 4;
    return test::bits_header(0, 0, (float)width - 1, (float)height - 1, rowBytes, B_RGBA32,
        rowBytes * (uint32)height);
}

Bytes icon_file(int depth, int side)
{
    uint32 paletteCount = depth <= 8 ? 1u << depth : 0;
    uint32 xorBytes = row_bytes(depth * side);
    uint32 maskBytes = row_bytes(side);
    Bytes out;
    append_u16le(out, 0);
    append_u16le(out, 1);
    append_u16le(out, 1);
    out.push_back((uint8)side);
    out.push_back((uint8)side);
    out.push_back((uint8)paletteCount);
    out.push_back(0);
    append_u16le(out, 1);
    append_u16le(out, (uint16)depth);
    append_u32le(out, 40 + 4 * paletteCount + (xorBytes + maskBytes) * side);
    append_u32le(out, 22);
    // The bitmap header counts the mask rows in its height, at every depth.
    append_u32le(out, 40);
    append_u32le(out, (uint32)side);
    append_u32le(out, 2 * (uint32)side);
    append_u16le(out, 1);
    append_u16le(out, (uint16)depth);
    for (int i = 0; i < 6; i++)
        append_u32le(out, i == 4 ? paletteCount : 0);
    Random random(0x1C0 + (uint64)depth * 1000 + (uint64)side);
    for (uint32 i = 0; i < paletteCount; i++)
        append_u32le(out, random.Next() & 0xFFFFFF);
    for (int y = side - 1; y >= 0; y--)
        put_xor_row(out, depth, side, y, random);
    for (int y = side - 1; y >= 0; y--)
        put_mask_row(out, side, y);
    return out;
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
    Random random(0xB17 + (uint64)side * 10 + (uint64)input);
    uint32 count = color_count(input, side);
    std::vector<uint32> indices = color_indices(side, count, random);
    Bytes out;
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
