// Replays every input that once made a fuzz target fail, and every seed of the corpora.
#include "FuzzDrivers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                files.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

typedef void (*Driver)(const uint8_t*, size_t);

void replay_folder(const std::string& folder, Driver drive)
{
    for (const std::string& file : files_in(folder)) {
        SCOPED_TRACE(file);
        test::Bytes bytes = test::read_file(file);
        drive(bytes.data(), bytes.size());
    }
}

void replay(const std::string& target, Driver drive)
{
    replay_folder(std::string(FUZZ_REGRESSIONS_DIR) + "/" + target, drive);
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
        EXPECT_FALSE(files_in(folder).empty()) << folder;
        replay_folder(folder, target.drive);
    }
}
