// The records of the icon and cursor container: the six-byte header and the directory that
// follows it, one entry per image, laid out as in the file. Every multi-byte value is
// little-endian; the records are read and written as raw bytes and converted in place by
// SwapToHost and SwapFromHost.
#ifndef ICON_RECORDS_H
#define ICON_RECORDS_H

#include <stddef.h>

#include <SupportDefs.h>

namespace ICO {

// The header's type field.
const uint16 kIconFile = 1;
const uint16 kCursorFile = 2;

// The six bytes at the start of every icon file.
struct ico_header {
    uint16 reserved;    // 0
    uint16 type;        // 1 for an icon, 2 for a cursor
    uint16 entry_count; // number of directory entries that follow

    void SwapToHost();
    void SwapFromHost();
    // reserved 0, type 1 and at most 31 entries: the one-image codec's test.
    [[nodiscard]] bool IsAcceptable() const;
};
static_assert(sizeof(ico_header) == 6, "ico_header is its file layout");
// Converted as 16-bit units: bytes 0-5.
static_assert(offsetof(ico_header, reserved) == 0, "ico_header.reserved at 0");
static_assert(offsetof(ico_header, type) == 2, "ico_header.type at 2");
static_assert(offsetof(ico_header, entry_count) == 4, "ico_header.entry_count at 4");

// One directory entry per image, right after the header.
struct ico_dir_entry {
    uint8 width;  // pixels; 0 means 256
    uint8 height; // pixels, not doubled; 0 means 256
    uint8 color_count;
    uint8 reserved;
    uint16 planes;         // a cursor's hotspot x
    uint16 bits_per_pixel; // a cursor's hotspot y
    uint32 data_size;      // bytes of the image's data
    uint32 data_offset;    // from the start of the file

    void SwapToHost();
    void SwapFromHost();
    // The image's size in pixels, 1 to 256: a byte of 0 stands for 256, as the format has it.
    uint32 ImageWidth() const { return width == 0 ? 256 : width; }
    uint32 ImageHeight() const { return height == 0 ? 256 : height; }
};
static_assert(sizeof(ico_dir_entry) == 16, "ico_dir_entry is its file layout");
// Bytes 0-3 are single bytes; 4-7 are converted as 16-bit units, 8-15 as 32-bit units.
static_assert(offsetof(ico_dir_entry, width) == 0, "ico_dir_entry.width at 0");
static_assert(offsetof(ico_dir_entry, height) == 1, "ico_dir_entry.height at 1");
static_assert(offsetof(ico_dir_entry, color_count) == 2, "ico_dir_entry.color_count at 2");
static_assert(offsetof(ico_dir_entry, reserved) == 3, "ico_dir_entry.reserved at 3");
static_assert(offsetof(ico_dir_entry, planes) == 4, "ico_dir_entry.planes at 4");
static_assert(offsetof(ico_dir_entry, bits_per_pixel) == 6, "ico_dir_entry.bits_per_pixel at 6");
static_assert(offsetof(ico_dir_entry, data_size) == 8, "ico_dir_entry.data_size at 8");
static_assert(offsetof(ico_dir_entry, data_offset) == 12, "ico_dir_entry.data_offset at 12");

} // namespace ICO

#endif
