// Every seed of the anicursor fuzz target's corpus, and every input that once made it fail,
// replayed through its driver; the driver aborts when an invariant breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AniCursorDriver.h"
#include "FuzzReplay.h"

TEST(AniCursorFuzz, TheSeedCorpus)
{
    std::vector<std::string> seeds = test::fuzz_inputs(FUZZ_CORPUS_DIR "/anicursor");
    EXPECT_FALSE(seeds.empty());
    test::replay_inputs(seeds, fuzz::drive_anicursor);
}

TEST(AniCursorFuzz, KeptFindings)
{
    test::replay_inputs(test::fuzz_inputs(FUZZ_REGRESSIONS_DIR "/anicursor"),
        fuzz::drive_anicursor);
}
