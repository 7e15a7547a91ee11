// Icon and cursor files with any number of images, as current programs write them: bitmap
// images with 40-, 108- or 124-byte headers (uncompressed, or through bit-field masks at 16
// and 32 bits), PNG-compressed images, images of 256 pixels and more. Reading distrusts every
// field of the directory; writing makes one icon of several sizes from one bitmap.
//
// Statuses, on every entry point:
//   B_OK             success
//   B_NO_TRANSLATOR  the stream does not start with an icon or cursor header
//   B_BAD_DATA       an icon or cursor of which no image can be read (IconSet::Problem says
//                    why), or an image whose data turns out to be damaged while it is
//                    decoded; a write that the target takes only in part while decoding
//   B_BAD_INDEX      an image index beyond the readable images
//   B_BAD_VALUE      a bitmap that cannot be written as an icon: size, colour space, row
//                    bytes, or sizes asked for that are out of range or larger than it
//   B_NO_MEMORY      a buffer could not be had
//   B_IO_ERROR       the target took fewer bytes than offered while encoding
//   a negative status from a stream call, passed on unchanged
#ifndef ICO_SET_H
#define ICO_SET_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

#include <memory>
#include <string>

#include "ICO.h"

namespace ICO {

// The header's type field.
const uint16 kIconFile = 1;
const uint16 kCursorFile = 2;

// How an image's data is stored.
enum ImageEncoding {
    kBitmapImage, // bitmap header, palette, XOR rows, AND mask rows
    kPNGImage,    // a whole PNG stream
};

// One image that can be read, as its own header (not its directory entry) describes it.
struct SetImage {
    uint32 width;
    uint32 height;
    uint16 depth;          // bits per pixel; a PNG's channels times their bit depth
    uint8 encoding;        // an ImageEncoding
    uint16 directoryIndex; // its place in the file's directory
    uint32 dataOffset;     // from the start of the file
    uint32 dataSize;
};

struct SetImagesFree {
    void operator()(SetImage* images) const;
};

// The readable images of one icon or cursor file, in directory order. Directory entries
// whose data lies outside the file, overlaps the header, the directory or another image's
// data, or does not begin with a header the codec can read are left out.
class IconSet {
public:
    IconSet() : start(0), fileType(0), imageCount(0), cutImageCount(0), damaged(false) {}

    // Reads the header, the directory and each image's own header from the stream's
    // position, which is taken as the start of the file; reads no pixels. Also finds what
    // is wrong with a damaged file, for IsDamaged, Problem and CutImageCount.
    [[nodiscard]] status_t Read(BPositionIO& stream);

    // True when the stream holds an icon or cursor that has been damaged: its header sound
    // (reserved 0, type 1 or 2, at least one entry), its whole directory inside the file and
    // every entry plausible (data beginning at or behind the directory's end, of 33 bytes to
    // 256 MiB), yet the data of some image ends past the end of the file, or no image can
    // be read. Read gives B_BAD_DATA for such a file when no image is left, and B_OK with
    // the readable ones otherwise.
    bool IsDamaged() const { return damaged; }
    // What Read found wrong, in one line of words, images counted from 0 in the directory:
    // why it gave B_BAD_DATA ("damaged icon: image 0 ends 1,128 bytes past the end of the
    // file (and 3 more images are cut)", "no image of the cursor can be read: image 0 holds
    // 20 bytes, fewer than the 33 of the smallest image", "the icon's directory of 4
    // images ends 1 byte past the end of the file"), or after B_OK the images left out
    // because the file ends inside their data. "" when nothing was wrong, and for a stream
    // that is no icon or cursor.
    const char* Problem() const { return problem.c_str(); }
    // The directory entries left out because their data ends past the end of the file.
    int32 CutImageCount() const { return cutImageCount; }

    // Where the file starts in the stream: image offsets count from here.
    off_t Start() const { return start; }
    // kIconFile or kCursorFile after Read succeeded, or found the file damaged; else 0.
    uint16 FileType() const { return fileType; }
    int32 CountImages() const { return imageCount; }
    const SetImage& ImageAt(int32 index) const { return images.get()[index]; }
    // The largest image by area, then the deepest; the first in the directory on a tie.
    int32 PreferredImage() const;

private:
    [[nodiscard]] status_t ReadEntries(BPositionIO& stream, const uint8* directory,
        uint16 entryCount, uint64 fileSize);

    std::unique_ptr<SetImage, SetImagesFree> images;
    off_t start;
    uint16 fileType;
    int32 imageCount;
    int32 cutImageCount;
    bool damaged;
    std::string problem;
};

// Writes image index of a set that Read has filled from the same stream to target as a
// B_RGBA32 translator bitmap stream, top row first. Transparent pixels become
// kMagicTransparentColor. A 32-bit image whose alpha is 0 throughout takes its
// transparency from the AND mask. Nothing is written unless the image decoded.
[[nodiscard]] status_t convert_set_image_to_bits(BPositionIO& source, const IconSet& set,
    int32 index, BPositionIO& target);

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
// refusal comes before the first byte is written, and says in problem (when given) why:
// "every size asked for is larger than this 32 x 32 bitmap".
[[nodiscard]] status_t convert_bits_to_icon_set(BPositionIO& source, const TranslatorBitmap& header,
    const uint16* sizes, int32 count, BPositionIO& target, std::string* problem = NULL);

} // namespace ICO

#endif
