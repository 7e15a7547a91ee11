// Replays every input that once made a fuzz target fail.
#include "FuzzDrivers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> regression_files(const std::string& target)
{
    std::vector<std::string> files;
    std::string folder = std::string(FUZZ_REGRESSIONS_DIR) + "/" + target;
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

void replay(const std::string& target, void (*drive)(const uint8_t*, size_t))
{
    for (const std::string& file : regression_files(target)) {
        SCOPED_TRACE(file);
        test::Bytes bytes = test::read_file(file);
        drive(bytes.data(), bytes.size());
    }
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
