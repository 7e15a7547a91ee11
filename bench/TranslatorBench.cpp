// Throughput of the translator's conversions, called the way the translation library calls
// them: bitmap pass-through, icon encoding at each depth the encoder picks, icon decoding
// and identification.
#include <ByteOrder.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "Quorven.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <vector>

namespace {

typedef std::vector<uint8> Bytes;

// A side x side B_RGBA32 bitmap stream using the given number of distinct opaque colours.
Bytes bitmap_stream(int side, int colors)
{
    uint32 rowBytes = side * 4;
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP, BRect(0, 0, side - 1, side - 1), rowBytes,
        B_RGBA32, rowBytes * side};
    // The fields are filled in host order and then swapped, because a bitmap stream carries its
    // header big-endian. The pixels are single bytes and need no swap.
    swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN);
    const uint8* bytes = reinterpret_cast<const uint8*>(&header);
    Bytes stream(bytes, bytes + sizeof(header));
    for (int i = 0; i < side * side; i++) {
        // The colours repeat in turn, so a stream holds at most side x side of them. Colour 1999
        // becomes the bytes 207, 7, 169, 255; the first two alone tell apart all numbers below
        // 65536.
        int color = i % colors;
        stream.insert(stream.end(), {uint8(color), uint8(color >> 8), uint8(color * 7), 255});
    }
    return stream;
}

BTranslator* translator()
{
    // Built once, on first use, and shared by all benchmarks. The environment variable is set
    // before the translator is made, so the user's settings are not picked up.
    static BTranslator* shared = [] {
        setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

Bytes translate(const Bytes& input, uint32 type)
{
    BMemoryIO source(input.data(), input.size());
    BMallocIO target;
    translator()->Translate(&source, NULL, NULL, type, &target);
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    return Bytes(bytes, bytes + target.BufferLength());
}

// Both streams are created inside the loop, since each translation must read from the start and
// write to an empty target.
void run_translation(benchmark::State& state, const Bytes& input, uint32 type)
{
    for (auto _ : state) {
        BMemoryIO source(input.data(), input.size());
        BMallocIO target;
        status_t status = translator()->Translate(&source, NULL, NULL, type, &target);
        if (status != B_OK)
            state.SkipWithError("translation failed");
        benchmark::DoNotOptimize(target.Buffer());
    }
    // Throughput counts input bytes, so decoding figures relate to the size of the icon and not to
    // that of the bitmap made from it.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_PassThrough(benchmark::State& state)
{
    run_translation(state, bitmap_stream(int(state.range(0)), 3), B_TRANSLATOR_BITMAP);
}
BENCHMARK(BM_PassThrough)->Arg(48)->Arg(512)->Arg(2048);

// Colour counts that make the encoder pick 1, 4, 8 and 32 bits.
void BM_EncodeIcon(benchmark::State& state)
{
    run_translation(state, bitmap_stream(int(state.range(0)), int(state.range(1))), 'ICO ');
}
BENCHMARK(BM_EncodeIcon)->ArgsProduct({{16, 48}, {2, 16, 256, 2000}});

void BM_DecodeIcon(benchmark::State& state)
{
    // The icon is encoded before the timed loop starts, so only decoding is measured.
    Bytes icon = translate(bitmap_stream(int(state.range(0)), int(state.range(1))), 'ICO ');
    run_translation(state, icon, B_TRANSLATOR_BITMAP);
}
BENCHMARK(BM_DecodeIcon)->ArgsProduct({{16, 48}, {2, 16, 256, 2000}});

void BM_IdentifyIcon(benchmark::State& state)
{
    // 48 x 48 gives 2304 pixels, enough to hold all 2000 colours. That is more than a palette can
    // take, so the icon stays at 32 bits.
    Bytes icon = translate(bitmap_stream(48, 2000), 'ICO ');
    for (auto _ : state) {
        BMemoryIO source(icon.data(), icon.size());
        translator_info info;
        benchmark::DoNotOptimize(translator()->Identify(&source, NULL, NULL, &info, 0));
    }
}
BENCHMARK(BM_IdentifyIcon);

} // namespace

BENCHMARK_MAIN();
