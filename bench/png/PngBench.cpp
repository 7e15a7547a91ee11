// libspng against libpng on the same images: decoding a PNG held in memory to 8-bit RGBA,
// and encoding 8-bit RGBA pixels to a PNG in memory with the same zlib level (6) and the
// same filter choice (all five, chosen per row), and the PNG codec's own paths on top of
// libspng (decoding to B_RGBA32, encoding with its choice of colour type). The rounds are
// interleaved (every library and image once per round) and each figure is the median of
// the rounds. Pin it to one core:
//
//     taskset -c 2 build/bench/png_bench [--rounds N]
//
// --smoke runs one round of one iteration, to see that it works.
#include <png.h>
#include <spng.h>

#include <DataIO.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PNG.h"
#include "PngFixtures.h"

namespace {

typedef std::vector<uint8_t> Bytes;

struct Picture {
    std::string name;
    uint32_t width, height;
    Bytes rgba; // red, green, blue, alpha
    bool interlaced;
    Bytes png; // what libpng writes of it, the input of every decoder
};

// A photograph-like picture: smooth gradients, edges and some noise, opaque or with an
// alpha channel that varies.
Picture make_picture(const char* name, uint32_t width, uint32_t height, bool alpha, uint32_t levels,
    bool interlaced)
{
    Picture picture{name, width, height, Bytes((size_t)width * height * 4), interlaced, {}};
    uint32_t seed = width * 31 + height;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            seed = seed * 1103515245 + 12345;
            uint32_t noise = (seed >> 16) % 9;
            double wave = sin(x / 23.0) * cos(y / 17.0);
            uint8_t* pixel = &picture.rgba[((size_t)y * width + x) * 4];
            pixel[0] = (uint8_t)((x * 255 / width + noise) / (256 / levels) * (256 / levels));
            pixel[1] = (uint8_t)((128 + 100 * wave) / (256 / levels) * (256 / levels));
            pixel[2] = (uint8_t)((y * 255 / height) / (256 / levels) * (256 / levels));
            pixel[3] = alpha ? (uint8_t)(x < width / 2 ? 255 : (x * y) % 256) : 255;
        }
    }
    return picture;
}

// libpng's encoding, as the PNG tests write their libpng fixtures.
Bytes libpng_encode(const Picture& picture, bool interlace)
{
    return test::libpng_rgba(picture.width, picture.height, picture.rgba.data(), interlace);
}

Bytes libpng_decode(const Bytes& data)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    Bytes out;
    if (png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        image.format = PNG_FORMAT_RGBA;
        out.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, NULL, out.data(), 0, NULL))
            out.clear();
    }
    png_image_free(&image);
    return out;
}

Bytes spng_decode(const Bytes& data)
{
    Bytes out;
    spng_ctx* context = spng_ctx_new(0);
    size_t size = 0;
    if (spng_set_png_buffer(context, data.data(), data.size()) == 0 &&
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0) {
        out.resize(size);
        if (spng_decode_image(context, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            out.clear();
    }
    spng_ctx_free(context);
    return out;
}

Bytes spng_encode(const Picture& picture)
{
    Bytes out;
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 6);
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    struct spng_ihdr ihdr = {picture.width, picture.height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0,
        0, 0};
    spng_set_ihdr(context, &ihdr);
    if (spng_encode_image(context, picture.rgba.data(), picture.rgba.size(), SPNG_FMT_PNG,
            SPNG_ENCODE_FINALIZE) == 0) {
        size_t length = 0;
        int error = 0;
        uint8_t* buffer = static_cast<uint8_t*>(spng_get_png_buffer(context, &length, &error));
        if (buffer != NULL) {
            out.assign(buffer, buffer + length);
            free(buffer);
        }
    }
    spng_ctx_free(context);
    return out;
}

// The codec on top of libspng: B_RGBA32 pixels out, and in.
Bytes codec_decode(const Bytes& data)
{
    PNG::Image image;
    if (PNG::decode_png_buffer(data.data(), data.size(), image).Status() != B_OK)
        return Bytes();
    return Bytes(image.pixels.get(), image.pixels.get() + (size_t)image.rowBytes * image.height);
}

Bytes codec_encode(const Picture& picture)
{
    Bytes bgra = picture.rgba;
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    BMallocIO out;
    if (PNG::encode_rgba32_pixels(bgra.data(), picture.width, picture.height, picture.width * 4,
            out)
            .Status() != B_OK)
        return Bytes();
    const uint8_t* bytes = static_cast<const uint8_t*>(out.Buffer());
    return Bytes(bytes, bytes + out.BufferLength());
}

double now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

struct Measure {
    std::string library, operation, picture;
    std::function<size_t()> run; // returns bytes made, 0 on failure
    uint32_t iterations;
    std::vector<double> seconds; // per iteration, one per round
    size_t outputBytes = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 15;
    bool smoke = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = atoi(argv[++i]);
        else if (strcmp(argv[i], "--smoke") == 0)
            smoke = true;
    }
    if (smoke)
        rounds = 1;

    std::vector<Picture> pictures;
    pictures.push_back(make_picture("photo 1024x768 RGB", 1024, 768, false, 256, false));
    pictures.push_back(make_picture("photo 1024x768 RGBA", 1024, 768, true, 256, false));
    pictures.push_back(make_picture("photo 1024x768 interlaced", 1024, 768, true, 256, true));
    pictures.push_back(make_picture("flat 512x512 RGBA", 512, 512, true, 4, false));
    pictures.push_back(make_picture("icon 48x48 RGBA", 48, 48, true, 256, false));
    for (Picture& picture : pictures)
        picture.png = libpng_encode(picture, picture.interlaced);

    std::vector<Measure> measures;
    for (const Picture& picture : pictures) {
        const Picture* p = &picture;
        uint32_t iterations = smoke ? 1 : std::max<uint32_t>(1, 4000000 / (p->width * p->height));
        measures.push_back({"libspng", "decode", p->name,
            [p] { return spng_decode(p->png).size(); }, iterations, {}});
        measures.push_back({"libpng", "decode", p->name,
            [p] { return libpng_decode(p->png).size(); }, iterations, {}});
        measures.push_back({"codec", "decode", p->name, [p] { return codec_decode(p->png).size(); },
            iterations, {}});
        if (p->interlaced)
            continue;
        measures.push_back(
            {"libspng", "encode", p->name, [p] { return spng_encode(*p).size(); }, iterations, {}});
        measures.push_back({"libpng", "encode", p->name,
            [p] { return libpng_encode(*p, false).size(); }, iterations, {}});
        measures.push_back(
            {"codec", "encode", p->name, [p] { return codec_encode(*p).size(); }, iterations, {}});
    }

    int failed = 0;
    for (int round = 0; round < rounds; round++) {
        for (Measure& measure : measures) {
            double start = now();
            for (uint32_t i = 0; i < measure.iterations; i++) {
                measure.outputBytes = measure.run();
                if (measure.outputBytes == 0)
                    failed++;
            }
            measure.seconds.push_back((now() - start) / measure.iterations);
        }
    }

    printf("%-8s %-7s %-28s %12s %12s %10s\n", "library", "", "picture", "ms", "MPixel/s",
        "out bytes");
    for (const Measure& measure : measures) {
        const Picture* picture = NULL;
        for (const Picture& p : pictures) {
            if (p.name == measure.picture)
                picture = &p;
        }
        double seconds = median(measure.seconds);
        printf("%-8s %-7s %-28s %12.3f %12.1f %10zu\n", measure.library.c_str(),
            measure.operation.c_str(), measure.picture.c_str(), seconds * 1e3,
            picture->width * (double)picture->height / seconds / 1e6,
            measure.operation == "encode" ? measure.outputBytes : picture->png.size());
    }
    if (failed > 0)
        fprintf(stderr, "%d runs failed\n", failed);
    return failed > 0 ? 1 : 0;
}
