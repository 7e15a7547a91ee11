// The animated cursor translator's fuzz target: what it does with one input. The same
// function replays the kept seeds and findings in the normal test suite.
#ifndef ANI_CURSOR_DRIVER_H
#define ANI_CURSOR_DRIVER_H

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Any bytes as an animated cursor: identified for every output type, decoded at its first
// frame and at every frame by index (up to eight), and written as a cursor and an icon. A
// fault plan at the end of the input applies as for the other targets.
void drive_anicursor(const uint8_t* data, size_t size);

} // namespace fuzz

#endif
