// Replaying a fuzz target's seeds and kept findings in the test suite: every file of a folder
// goes through the target's driver, which aborts when an invariant breaks.
#ifndef FUZZ_REPLAY_H
#define FUZZ_REPLAY_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace test {

typedef std::function<void(const uint8* data, size_t size)> FuzzDriver;

// The paths of the files in a folder, hidden ones left out, in sorted order.
inline std::vector<std::string> fuzz_inputs(const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& name : folder_entries(folder)) {
        if (name[0] != '.')
            files.push_back(folder + "/" + name);
    }
    return files;
}

// Each file through the driver, under a trace that names it.
inline void replay_inputs(const std::vector<std::string>& files, const FuzzDriver& drive)
{
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Bytes bytes = read_file(file);
        drive(bytes.data(), bytes.size());
    }
}

} // namespace test

#endif
