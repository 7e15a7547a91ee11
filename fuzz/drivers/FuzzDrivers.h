// What each fuzz target does with one input. The same functions replay the kept
// regression inputs in the normal test suite.
#ifndef FUZZ_DRIVERS_H
#define FUZZ_DRIVERS_H

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Any bytes: the translator identifies them, then translates them to 'bits' and to 'ICO '.
void drive_translator(const uint8_t* data, size_t size);

// A bitmap stream header followed by any bytes, translated to 'ICO '. The first byte picks
// one of a set of valid headers, or (when it is 0xFF) the next 32 bytes are the header.
void drive_bits_to_ico(const uint8_t* data, size_t size);

// Any bytes as a flattened message, read from memory and from a stream, and as the
// settings file that a settings store loads.
void drive_settings(const uint8_t* data, size_t size);

// Any bytes as a file with resources: read as they are (a resource file or an ELF file),
// and as the resource section of a small 64-bit little-endian and a 32-bit big-endian ELF
// file. Resources that were read must write out and read back the same.
void drive_resources(const uint8_t* data, size_t size);

} // namespace fuzz

#endif
