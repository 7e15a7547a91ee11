// Every seed of the winprogram fuzz target's corpus, and every input that once made it fail,
// replayed through its driver; the driver aborts when an invariant breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzReplay.h"
#include "WinProgramDriver.h"

TEST(WinProgramFuzz, TheSeedCorpus)
{
    std::vector<std::string> seeds = test::fuzz_inputs(FUZZ_CORPUS_DIR "/winprogram");
    EXPECT_FALSE(seeds.empty());
    test::replay_inputs(seeds, fuzz::drive_winprogram);
}

TEST(WinProgramFuzz, KeptFindings)
{
    test::replay_inputs(test::fuzz_inputs(FUZZ_REGRESSIONS_DIR "/winprogram"),
        fuzz::drive_winprogram);
}
