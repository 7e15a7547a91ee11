// Every seed of the icon set fuzz target's corpus, and every input that once made it fail,
// replayed through its driver; the driver aborts when an invariant breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzReplay.h"
#include "IconSetDriver.h"

TEST(IconSetFuzz, TheSeedCorpus)
{
    std::vector<std::string> seeds = test::fuzz_inputs(FUZZ_CORPUS_DIR "/iconset");
    EXPECT_FALSE(seeds.empty());
    test::replay_inputs(seeds, fuzz::drive_iconset);
}

TEST(IconSetFuzz, KeptFindings)
{
    test::replay_inputs(test::fuzz_inputs(FUZZ_REGRESSIONS_DIR "/iconset"), fuzz::drive_iconset);
}
