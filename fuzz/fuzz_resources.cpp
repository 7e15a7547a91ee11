/*
 * Passes one fuzzer input to drive_resources and then returns 0.
 */
#include "FuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::drive_resources(data, size);
    return 0;
}
