// Replays every input that once made a fuzz target fail, and every seed of the corpora.
#include "FuzzDrivers.h"
#include "FuzzReplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All four fuzz drivers have this signature, which lets one function and one table serve them all.
typedef void (*Driver)(const uint8_t*, size_t);

// Builds the folder from the regressions directory and the target's name, then runs the driver on
// the inputs found there. Unlike the corpus test below, it does not require that the folder holds
// any input.
void replay(const std::string& target, Driver drive)
{
    test::replay_inputs(test::fuzz_inputs(std::string(FUZZ_REGRESSIONS_DIR) + "/" + target), drive);
}

} // namespace

TEST(FuzzRegressions, Translator)
{
    replay("translator", fuzz::drive_translator);
}

TEST(FuzzRegressions, BitsToIco)
{
    replay("bits_to_ico", fuzz::drive_bits_to_ico);
}

TEST(FuzzRegressions, Settings)
{
    replay("settings", fuzz::drive_settings);
}

TEST(FuzzRegressions, Resources)
{
    replay("resources", fuzz::drive_resources);
}

TEST(FuzzCorpus, EverySeedRunsThroughItsTargetsDriver)
{
    struct Target {
        const char* name;
        Driver drive;
    };
    const Target targets[] = {
        {"translator", fuzz::drive_translator},
        {"bits_to_ico", fuzz::drive_bits_to_ico},
        {"settings", fuzz::drive_settings},
        {"resources", fuzz::drive_resources},
    };
    for (const Target& target : targets) {
        std::string folder = std::string(FUZZ_CORPUS_DIR) + "/" + target.name;
        std::vector<std::string> seeds = test::fuzz_inputs(folder);
        // An empty corpus would otherwise pass without running the driver. EXPECT rather than
        // ASSERT lets the targets after it still run.
        EXPECT_FALSE(seeds.empty()) << folder;
        test::replay_inputs(seeds, target.drive);
    }
}
