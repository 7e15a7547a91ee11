// Replays the PNG fuzz target's seeds and kept findings through the target itself
// (fuzz/fuzz_png.cpp is compiled into this test); a broken invariant aborts the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void drive_png(const uint8* data, size_t size)
{
    LLVMFuzzerTestOneInput(data, size);
}

} // namespace

TEST(PngFuzz, EverySeedKeepsTheInvariants)
{
    std::vector<std::string> seeds = test::fuzz_inputs(FUZZ_CORPUS_DIR "/png");
    EXPECT_GE(seeds.size(), 20u);
    test::replay_inputs(seeds, drive_png);
}

TEST(PngFuzz, EveryKeptFindingKeepsTheInvariants)
{
    test::replay_inputs(test::fuzz_inputs(FUZZ_REGRESSIONS_DIR "/png"), drive_png);
}
