// The command line of translate: one table of options, the help text made from it, and the
// checks of which options go together.
#ifndef TRANSLATE_OPTIONS_H
#define TRANSLATE_OPTIONS_H

#include <string>
#include <vector>

#include "ImageRequest.h"

enum { kExitOK = 0, kExitFailed = 1, kExitUsage = 2 };

// The most workers a run over many files starts.
const int kMaxJobs = 256;

struct Options {
    std::vector<std::string> addOnDirs;
    bool list = false;
    bool identify = false;
    bool help = false;
    bool version = false;
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    bool json = false; // --identify --json
    std::string toType;
    std::string outputDir; // set for a run over many files
    int jobs = 0;          // 0: one per processor
    uint64 memory = 0;     // --memory: the budget of a run with -o; 0 for the default
    ImageRequest request;  // --image, --group, --sizes and --hotspot
    std::vector<std::string> files;
};

// Reads the command line into options. Returns -1 to go on, or the exit status to end with
// (after printing the help, the version or a usage error).
int parse_options(int argc, char** argv, Options& options);

// Prints a usage error and returns kExitUsage.
int usage_error(const std::string& message);

#endif
