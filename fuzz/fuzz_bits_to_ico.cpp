/*
 * Gives the fuzzer's bytes unchanged to drive_bits_to_ico and returns 0.
 */
#include "FuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::drive_bits_to_ico(data, size);
    return 0;
}
