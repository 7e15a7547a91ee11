// The one reader of icon and cursor files (ICO and CUR): the header, the directory, and what
// each entry's data holds by its own header, a bitmap image (codec/bmp) or a PNG image
// (codec/png's PNGHeader). Nothing of the file is trusted: the directory and every entry's
// data are checked against the file's size before anything is read or allocated.
//
// Readers are policies on top of it: the icon set (IconSet.h) takes every entry it can read
// and the largest image; the one-image codec (codec/ico) goes through a file in order with
// read_icon_header and read_dir_entry. Containers that carry icons inside other files (the
// icon groups of Windows programs, the frames of animated cursors) hand the icon's bytes to
// the same reader: IconContainer::Read from memory, or from their own stream at an offset.
#ifndef ICON_CONTAINER_H
#define ICON_CONTAINER_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <memory>

#include "BMPLayout.h"
#include "CodecBuffers.h"
#include "CodecResult.h"
#include "IconRecords.h"

namespace ICO {

// The header at the stream's position, in one Read, converted to host order. A stream
// that ends inside it gives B_BAD_DATA with words, a failing read its status.
[[nodiscard]] Codec::Result<ico_header> read_icon_header(BPositionIO& stream);
// Directory entry index at the stream's position, in one Read, the same way.
[[nodiscard]] Codec::Result<ico_dir_entry> read_dir_entry(BPositionIO& stream, uint32 index);

// How an image's data is stored.
enum ImageEncoding {
    kBitmapImage, // bitmap header, palette, XOR rows, AND mask rows
    kPNGImage,    // a whole PNG stream
};

// The fewest bytes an image can take: a PNG signature and its IHDR chunk.
const uint32 kMinImageBytes = 33;
// The most an image's data may take; an entry that says more is not read.
const uint32 kMaxImageDataBytes = (uint32)256 << 20;
// The largest side of an image (PNG images are held to the PNG codec's limits as well).
const uint32 kMaxImageSide = BMP::kMaxSide;

// Why an entry's data is no image the reader takes, if it is not.
enum EntryFault {
    kReadable,
    kTooSmall,        // fewer data bytes than any image takes
    kTooLarge,        // more data bytes than an image may take
    kInsideDirectory, // data beginning inside the header or the directory
    kCut,             // data ending past the end of the file
    kUnreadable,      // the stream held fewer bytes than its size said
    kDamagedPNG,      // a PNG signature, but no IHDR chunk that reads
    kLargePNG,        // a PNG above kMaxImageSide a side
    kNoHeader,        // neither a PNG signature nor a bitmap header's size
    kOtherBitmap,     // a bitmap header the reader does not take
};

// What one entry's data holds, as its own header (not the directory entry) says.
struct EntryImage {
    EntryFault fault;
    uint32 width; // of the image, or of a PNG too large
    uint32 height;
    uint16 depth;      // bits per pixel; a PNG's channels times their bit depth
    uint8 encoding;    // an ImageEncoding
    uint32 dataOffset; // from the start of the file
    uint32 dataSize;
};

class IconContainer {
public:
    IconContainer();

    // Reads the header and the directory of the file that runs from the stream's position
    // to its end; image offsets count from that position. The stream must outlive the
    // container's use.
    [[nodiscard]] Codec::Result<> Read(BPositionIO& stream);
    // The same for a file of size bytes that starts at start within a stream of another
    // format.
    [[nodiscard]] Codec::Result<> Read(BPositionIO& stream, off_t start, uint64 size);
    // The same for a file held in memory, which must outlive the container's use.
    [[nodiscard]] Codec::Result<> Read(const void* data, size_t size);
    // Statuses: B_NO_TRANSLATOR for a stream that begins with no icon or cursor header
    // (reserved 0, type 1 or 2); B_BAD_DATA, with words, for a directory that does not lie
    // inside the file; a failing read's status. A directory of no entries is read.

    uint16 FileType() const { return header.type; } // kIconFile or kCursorFile
    uint16 EntryCount() const { return header.entry_count; }
    // Entry index in host order.
    const ico_dir_entry& EntryAt(uint16 index) const { return entries.get()[index]; }
    off_t Start() const { return start; }
    uint64 FileSize() const { return fileSize; }
    uint64 DirectoryEnd() const;
    BPositionIO& Stream() const { return *stream; }
    // "icon" or "cursor", for the words of failures.
    const char* Kind() const { return header.type == kCursorFile ? "cursor" : "icon"; }

    // What entry index's data holds: its place against the file first (no data is read
    // unless it lies inside the file, behind the directory, of kMinImageBytes to
    // kMaxImageDataBytes), then its first bytes. A failing read's status, else B_OK with
    // the fault (kReadable when it is an image).
    [[nodiscard]] Codec::Result<EntryImage> DescribeEntry(uint16 index) const;

    // Reads the whole data of an image that DescribeEntry found readable into data.
    [[nodiscard]] Codec::Result<> ReadImageData(const EntryImage& image,
        Codec::HeapBuffer& data) const;

private:
    struct EntriesFree {
        void operator()(ico_dir_entry* entries) const { free(entries); }
    };

    ico_header header;
    std::unique_ptr<ico_dir_entry, EntriesFree> entries;
    BPositionIO* stream;
    std::unique_ptr<BMemoryIO> memory; // the stream of a file held in memory
    off_t start;
    uint64 fileSize;
};

} // namespace ICO

#endif
