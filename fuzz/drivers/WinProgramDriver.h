// The Windows program translator's fuzz target: what it does with one input. The same
// function replays the kept seeds and findings in the normal test suite.
#ifndef WIN_PROGRAM_DRIVER_H
#define WIN_PROGRAM_DRIVER_H

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Any bytes as a Windows program: identified for every output type, decoded at the image it
// chooses, at every image and every group by index (up to eight of each), and written as an
// icon and a cursor, by default and of each group. A fault plan at the end of the input
// applies as for the other targets.
void drive_winprogram(const uint8_t* data, size_t size);

} // namespace fuzz

#endif
