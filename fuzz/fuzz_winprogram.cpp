/*
 * Gives the fuzzer its entry point, passing each input to drive_winprogram.
 */
#include "WinProgramDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::drive_winprogram(data, size);
    return 0;
}
