// Every seed of the icon set fuzz target's corpus, and every input that once made it fail,
// replayed through its driver; the driver aborts when an invariant breaks.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IconSetDriver.h"
#include "TestSupport.h"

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

void replay(const std::string& folder)
{
    for (const std::string& file : files_in(folder)) {
        SCOPED_TRACE(file);
        test::Bytes bytes = test::read_file(file);
        fuzz::drive_iconset(bytes.data(), bytes.size());
    }
}

} // namespace

TEST(IconSetFuzz, TheSeedCorpus)
{
    std::vector<std::string> seeds = files_in(FUZZ_CORPUS_DIR "/iconset");
    EXPECT_FALSE(seeds.empty());
    replay(FUZZ_CORPUS_DIR "/iconset");
}

TEST(IconSetFuzz, KeptFindings)
{
    replay(FUZZ_REGRESSIONS_DIR "/iconset");
}
