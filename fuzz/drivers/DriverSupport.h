// What the fuzz drivers share: a settings folder of their own, one translation through
// planned faults and what it did, and the valid bitmap streams that bytes of an input
// choose.
#ifndef DRIVER_SUPPORT_H
#define DRIVER_SUPPORT_H

#include <Message.h>
#include <Translator.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FaultPlan.h"

namespace fuzz {

typedef std::vector<uint8_t> Bytes;

// Points the user settings folder at a fresh one under $TMPDIR (or /tmp) whose name starts
// with prefix, so that no user's settings file is read, and removes it with everything in it
// when the process ends; gives its path (the parent folder when none can be made).
std::string use_own_settings_folder(const char* prefix);

// What one translation did: its status, what the target holds, and whether a planned fault
// changed a read or a write.
struct Outcome {
    status_t status = B_ERROR;
    Bytes output;
    bool readFault = false;
    bool writeFault = false;
};

// Translates the bytes to type, source and target both faulting as planned.
Outcome translate_planned(BTranslator* translator, const uint8_t* data, size_t size, uint32 type,
    BMessage* message, const FaultPlan& plan);

// The big-endian header of a bitmap stream of width x height in one of the encoder's colour
// spaces (B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1, B_RGB24), chosen by
// selector modulo 7, its rows without padding and its data exactly those rows.
Bytes bitmap_header(uint32 width, uint32 height, uint8_t selector);

// The header that a selector byte chooses for a side of 16, 32 or 48 pixels: the space by
// selector % 7, the width by selector / 7 % 3 and the height by selector / 21 % 3.
Bytes selected_header(uint8_t selector);

// A bitmap stream of the size and colour space whose pixels are the bytes given, cut or
// padded with zeros to the rows the header declares.
Bytes bitmap_stream(uint32 width, uint32 height, uint8_t selector, const uint8_t* pixels,
    size_t size);

} // namespace fuzz

#endif
