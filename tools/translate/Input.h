// The inputs of a conversion: a file is read in place, a pipe or standard input is read into
// memory up to a limit, and a device is refused.
#ifndef TRANSLATE_INPUT_H
#define TRANSLATE_INPUT_H

#include <DataIO.h>

#include "Reporter.h"

#include <memory>
#include <string>

// The most that is read from a pipe or from standard input; past it the input is refused.
// It is the largest bitmap stream a translator writes (256 MiB of pixels behind the 32-byte
// header), so that whatever translate writes to a pipe can be piped back in.
const size_t kStreamInputLimit = 256 * 1024 * 1024 + 32;
#define STREAM_INPUT_LIMIT_TEXT "256 MiB and 32 bytes"

struct Input {
    std::unique_ptr<BPositionIO> stream;
    off_t size = 0;
    bool inPlace = false; // a file read at its positions, not a copy in memory

    // A read failure of the system met during the conversion, when the input is a file.
    status_t ReadError() const;
};

// Opens name ("-" for standard input). On failure, failure says what failed and the status
// why.
status_t open_input(const std::string& name, Input& input, Failure& failure);

#endif
