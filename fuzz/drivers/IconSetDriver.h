// The icon set translator's fuzz target: what it does with one input. The same function
// replays the kept seeds and findings in the normal test suite.
#ifndef ICON_SET_DRIVER_H
#define ICON_SET_DRIVER_H

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Any bytes as an icon or cursor: identified, decoded at the image the translator chooses
// and at every image by index, and translated to 'ICO '. An input that starts with 0xFD is
// a bitmap instead: the next two bytes give its width and height (1 to 96), the fourth
// its colour space, the rest its pixels; it is written as an icon of several sizes and read
// back. A fault plan at the end of the input applies as for the other targets.
void drive_iconset(const uint8_t* data, size_t size);

} // namespace fuzz

#endif
