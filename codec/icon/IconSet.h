// Icon and cursor files with any number of images, as current programs write them: bitmap
// images with 40-, 108- or 124-byte headers (uncompressed, or through bit-field masks at 16
// and 32 bits), PNG-compressed images, images of 256 pixels and more. Reading is a policy on
// the container reader (IconContainer.h): every entry that reads is taken, and the largest
// image preferred. Writing makes one icon of several sizes from one bitmap.
//
// Every entry point answers a Codec::Result whose failure says in words what went wrong:
//   B_NO_TRANSLATOR  the stream does not start with an icon or cursor header
//   B_BAD_DATA       an icon or cursor of which no image can be read, or an image whose data
//                    turns out to be damaged while it is decoded
//   B_BAD_INDEX      an image index beyond the readable images
//   B_BAD_VALUE      a bitmap that cannot be written as an icon: size, colour space, row
//                    bytes, or sizes asked for that are out of range or larger than it
//   B_NO_MEMORY      a buffer could not be had
//   B_IO_ERROR       the target took fewer bytes than offered
//   a negative status from a stream call, passed on unchanged
#ifndef ICON_SET_H
#define ICON_SET_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

#include <memory>

#include "CodecResult.h"
#include "IconContainer.h"

namespace ICO {

// One image that can be read, as its own header (not its directory entry) describes it.
struct SetImage {
    uint32 width;
    uint32 height;
    uint16 depth;          // bits per pixel; a PNG's channels times their bit depth
    uint8 encoding;        // an ImageEncoding
    uint16 directoryIndex; // its place in the file's directory
    uint32 dataOffset;     // from the start of the file
    uint32 dataSize;
    int32 hotspotX; // a cursor image's hotspot, from its directory entry; -1 in an icon
    int32 hotspotY;
};

// The readable images of one icon or cursor file, in directory order. Directory entries
// whose data lies outside the file, overlaps the header, the directory or another image's
// data, or does not begin with a header the reader takes are left out.
class IconSet {
public:
    IconSet();

    // Reads the header, the directory and each image's own header of the file that runs
    // from the stream's position to its end; reads no pixels. Also finds what is wrong with
    // a damaged file, for IsDamaged, Problem and CutImageCount. The stream must outlive the
    // set's use: DecodeImage reads from it.
    [[nodiscard]] Codec::Result<> Read(BPositionIO& stream);
    // The same for an icon of size bytes at start within a stream of another format, and for
    // one held in memory (which must outlive the set's use).
    [[nodiscard]] Codec::Result<> Read(BPositionIO& stream, off_t start, uint64 size);
    [[nodiscard]] Codec::Result<> Read(const void* data, size_t size);

    // True when the stream holds an icon or cursor that has been damaged: its header sound
    // (reserved 0, type 1 or 2, at least one entry), its whole directory inside the file and
    // every entry plausible (data beginning at or behind the directory's end, of 33 bytes to
    // 256 MiB), yet the data of some image ends past the end of the file, or no image can
    // be read. Read gives B_BAD_DATA for such a file when no image is left, and B_OK with
    // the readable ones otherwise.
    bool IsDamaged() const { return damaged; }
    // What Read found wrong, as a failure in one line of words, images counted from 0 in the
    // directory: why Read failed ("damaged icon: image 0 ends 1,128 bytes past the end of
    // the file (and 3 more images are cut)", "no image of the cursor can be read: image 0
    // holds 20 bytes, fewer than the 33 of the smallest image", "the icon's directory of 4
    // images ends 1 byte past the end of the file"), or after B_OK (then with B_BAD_DATA)
    // the images left out because the file ends inside their data. Success when nothing was
    // wrong, and for a stream that is no icon or cursor.
    const Codec::Result<>& Problem() const { return problem; }
    // The directory entries left out because their data ends past the end of the file.
    int32 CutImageCount() const { return cutImageCount; }

    // Where the file starts in the stream: image offsets count from here.
    off_t Start() const { return container.Start(); }
    // kIconFile or kCursorFile after Read succeeded, or found the file damaged; else 0.
    uint16 FileType() const { return fileType; }
    int32 CountImages() const { return imageCount; }
    const SetImage& ImageAt(int32 index) const { return images.get()[index]; }
    // The largest image by area, then the deepest; the first in the directory on a tie.
    int32 PreferredImage() const;

    // Writes image index to target as a B_RGBA32 translator bitmap stream, top row first.
    // Transparent pixels become the magic transparent colour; a 32-bit image whose alpha is
    // 0 throughout takes its transparency from the AND mask. Nothing is written unless the
    // image decoded. B_BAD_INDEX, with words, for an index beyond the images.
    [[nodiscard]] Codec::Result<> DecodeImage(int32 index, BPositionIO& target) const;

private:
    struct ImagesFree {
        void operator()(SetImage* images) const { free(images); }
    };

    // Takes what the container read, or gives why it read nothing.
    [[nodiscard]] Codec::Result<> Take(const Codec::Result<>& read);
    [[nodiscard]] Codec::Result<> ReadEntries();

    IconContainer container;
    std::unique_ptr<SetImage, ImagesFree> images;
    uint16 fileType;
    int32 imageCount;
    int32 cutImageCount;
    bool damaged;
    Codec::Result<> problem;
};

// The sides an icon is written at by default below the own-size image, of which those not
// smaller than that image's longer side are left out.
const uint16 kDefaultIconSizes[] = {128, 64, 48, 32, 24, 16};
const int32 kDefaultIconSizeCount = 6;
// The largest bitmap that is written as an icon: the PNG codec's limits, pixels a side and
// bytes of 4-byte pixels.
const uint32 kMaxIconSetSourceSide = 16384;
const uint64 kMaxIconSetSourceBytes = (uint64)256 << 20;
// The largest image side.
const uint16 kMaxIconSide = 256;
// Images whose longer side is up to this are written as bitmaps, larger ones (256) as PNG.
const uint16 kMaxBitmapSide = 255;

// A cursor's hotspot: the pixel of the source bitmap, from its top left, that points.
struct CursorHotspot {
    uint32 x;
    uint32 y;
};

// Writes the bitmap whose host-order header has been read from source (which stands at its
// first pixel byte) as an icon, the largest image first in the directory and the data, as
// readers that take the first entry want it. The bitmap may have up to
// kMaxIconSetSourceSide pixels a side and kMaxIconSetSourceBytes of 4-byte pixels, checked
// before anything is read or allocated.
//
// The own-size image is the bitmap's pixels as they are when neither side is above 256,
// else the bitmap downscaled to fit 256 with its shape kept. Every other image is square,
// size x size: the bitmap downscaled to fit size (shape kept, the other side rounded, at
// least 1) and centred on a transparent square, so that no image is a sliver. With no sizes
// (count 0), the own-size image and each of kDefaultIconSizes smaller than its longer side;
// else one image per size in sizes (count of them, each 1 to 256, in any order; repeats
// count once), a size equal to the own-size image's longer side giving that image, larger
// ones left out, and B_BAD_VALUE when none remains. Downscaling uses pixman's separable
// convolution with box filters (each pixel the average of the source pixels under it), in
// premultiplied alpha; a bitmap without an alpha channel of its own gives images that are
// opaque (alpha from 128 up) or transparent. Images below 256 pixels are bitmaps at the
// depth the one-image encoder's rules give; images of 256 are 8-bit RGBA PNGs. Every
// refusal comes before the first byte is written, and says why: "every size asked for is
// larger than this 32 x 32 bitmap".
//
// With a hotspot the file is a cursor (type 2) of the same images, each entry's planes and
// bit-count fields holding the hotspot scaled with its image: the pixel of the image that
// covers the source's hotspot pixel. A hotspot outside the bitmap is B_MISMATCHED_VALUES
// ("the hotspot 40,40 lies outside this 32 x 32 bitmap"), before anything is read.
[[nodiscard]] Codec::Result<> convert_bits_to_icon_set(BPositionIO& source,
    const TranslatorBitmap& header, const uint16* sizes, int32 count, BPositionIO& target,
    const CursorHotspot* hotspot = NULL);

} // namespace ICO

#endif
