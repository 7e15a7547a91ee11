// Replays the PNG fuzz target's seeds and kept findings through the target itself
// (fuzz/fuzz_png.cpp is compiled into this test); a broken invariant aborts the test.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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

void replay(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        test::Bytes bytes = test::read_file(file);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
}

} // namespace

TEST(PngFuzz, EverySeedKeepsTheInvariants)
{
    std::vector<std::string> seeds = files_in(FUZZ_CORPUS_DIR "/png");
    EXPECT_GE(seeds.size(), 20u);
    replay(seeds);
}

TEST(PngFuzz, EveryKeptFindingKeepsTheInvariants)
{
    replay(files_in(FUZZ_REGRESSIONS_DIR "/png"));
}
