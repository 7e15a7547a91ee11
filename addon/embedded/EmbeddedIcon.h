// The one place where the container translators (Windows programs, animated cursors) meet
// the icon codec: an icon or cursor file that a container holds, as a stream, read for its
// images and decoded to a bitmap stream. The containers' readers make the files; only this
// file knows how the icon codec reads them.
#ifndef EMBEDDED_ICON_H
#define EMBEDDED_ICON_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace embedded {

// One image of the file that the icon codec can read, as its own header gives it.
struct Image {
    uint16 directoryIndex; // its entry in the file's directory
    uint32 width;
    uint32 height;
    uint16 depth;   // bits per pixel; a PNG's channels times their bit depth
    uint32 storage; // 'BMP ' or 'PNG '
    uint32 bytes;   // of its data
};

struct Icon {
    uint16 fileType = 0;       // 1 icon, 2 cursor; 0 when the file is no icon or cursor
    std::vector<Image> images; // the readable ones, in directory order
    int32 preferred = -1;      // the largest by area, then depth, the first of equals; an index
                               // into images, -1 when there are none
    std::string problem;       // why none can be read, or what was left out
};

// Reads the icon or cursor file that starts at the stream's position. B_OK with at least one
// image; B_NO_TRANSLATOR for no icon or cursor header; B_BAD_DATA with icon.problem when no
// image can be read; a stream's negative status.
[[nodiscard]] status_t read_icon(BPositionIO& file, Icon& icon);

// Writes the image of the file's directory entry directoryIndex as a B_RGBA32 bitmap stream,
// transparent pixels the magic transparent colour; nothing is written unless it decodes.
// B_BAD_DATA with problem when the file has no readable image at that entry.
[[nodiscard]] status_t icon_image_to_bits(BPositionIO& file, uint16 directoryIndex,
    BPositionIO& target, std::string& problem);

} // namespace embedded

#endif
