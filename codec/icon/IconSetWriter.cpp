// Writing one bitmap as an icon of several sizes, largest first: the bitmap's colours are
// read once; the own-size image takes them as they are (or downscaled to fit 256 pixels),
// every smaller image is downscaled to fit its size and centred on a transparent square.
// Each is written into memory, as a bitmap image below 256 pixels at the depth the
// one-image encoder's rules choose, or as an 8-bit RGBA PNG at 256; then header, directory
// and images go to the target.
#include "IconSet.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "BMPWriting.h"
#include "BitmapStream.h"
#include "CodecBuffers.h"
#include "CodecStreams.h"
#include "ColorSpaces.h"
#include "IconResample.h"
#include "PNG.h"

namespace ICO {

namespace {

using Codec::allocate_buffer;
using Codec::Failure;
using Codec::HeapBuffer;
using Codec::Result;

const uint32 kOpaqueAlpha = 0xFF000000;
const int32 kMaxImages = kMaxIconSide;
static_assert(kMaxIconSetSourceSide == PNG::kMaxSide &&
        kMaxIconSetSourceBytes == PNG::kMaxPixelBytes,
    "the writer takes bitmaps up to the PNG codec's limits");
// pixman weighs each source pixel by the product of its two axes' weights rounded to 16.16
// bits, so a downscaling step that shrinks the area more than 256 times (16 times a side)
// may turn a flat colour a level off, and opaque pixels 254 (at 256 x 256 times every
// weight is 0, and the image black). A step that would shrink more starts from a reduction
// of the bitmap instead: a quarter of it a side, or of the reduction before, made when first
// needed and kept for the smaller images. Each image then comes from a picture 4 to 16 times
// its size a side (or the bitmap itself), reaching less than a third of a pixel further than
// a box straight from the bitmap, and the largest bitmaps are downscaled in full once or
// twice rather than once for every size.
const uint64 kMaxStepArea = 256;
const uint32 kReductionStep = 4;
// Room for the bitmap and its reductions from 16384 pixels down to 1.
const int32 kMaxReductions = 8;

// One image of the icon as it will be written.
struct Frame {
    uint32 width;
    uint32 height;
    uint16 depth;
    uint8 colorCount; // the directory entry's: the palette's size, 0 for 256 and above
    uint16 hotspotX;  // a cursor's, in this image's pixels
    uint16 hotspotY;
    BMallocIO data;
};

// The pixel data ends after present bytes, short of what the header declares.
Failure missing_pixels(const TranslatorBitmap& header, uint64 present)
{
    uint64 declared = header.dataSize;
    if (present >= declared)
        return Failure(B_BAD_DATA, "the pixel data ends before its last row");
    return Failure(B_BAD_DATA,
        "the pixel data is %llu bytes short of the %llu bytes its header declares",
        (unsigned long long)(declared - present), (unsigned long long)declared);
}

// The colours of every source pixel, top row first: each row read where it lies, and
// turned into colour words by the one-image encoder's rules for its colour space;
// premultiplied when asked, while the row is at hand.
[[nodiscard]] Result<> read_source(BPositionIO& source, const TranslatorBitmap& header, int32 width,
    int32 height, bool premultiply, uint32* colors)
{
    off_t start = source.Position();
    if (start < 0)
        return Failure((status_t)start);
    uint64 rowBytes = Codec::row_bytes(header.colorSpace, (uint64)width);
    HeapBuffer row = allocate_buffer(rowBytes);
    if (!row)
        return Failure(B_NO_MEMORY);
    for (int32 y = 0; y < height; y++) {
        ssize_t got = Codec::read_at_fully(source, start + (off_t)y * header.rowBytes, row.get(),
            (size_t)rowBytes);
        if (got < 0)
            return Failure((status_t)got);
        if ((uint64)got != rowBytes)
            return missing_pixels(header, (uint64)y * header.rowBytes + (uint64)got);
        uint32* line = colors + (size_t)y * width;
        // Partial alpha is looked for in each frame; the row's answer is not needed here.
        (void)Codec::row_colors(header.colorSpace, row.get(), (uint32)width, line);
        if (premultiply)
            premultiply_colors(line, (uint64)width);
    }
    return Result<>();
}

// What the writer makes of one bitmap: the own-size image's size and the sizes of the
// images, largest first.
struct Plan {
    uint32 width; // the bitmap's
    uint32 height;
    uint32 ownWidth; // the own-size image's: the bitmap's, or fitted to kMaxIconSide
    uint32 ownHeight;
    uint16 ownSide; // its longer side
    uint16 sizes[kMaxImages];
    int32 count;
};

bool larger(uint16 a, uint16 b)
{
    return a > b;
}

// The sizes to write, largest first, none twice and none above the own-size image's longer
// side. B_BAD_VALUE for a size out of range, or when none of the sizes asked for fits.
[[nodiscard]] Result<> choose_sizes(const uint16* asked, int32 count, Plan& plan)
{
    plan.count = 0;
    if (count == 0) {
        plan.sizes[plan.count++] = plan.ownSide;
        for (int32 i = 0; i < kDefaultIconSizeCount; i++) {
            if (kDefaultIconSizes[i] < plan.ownSide)
                plan.sizes[plan.count++] = kDefaultIconSizes[i];
        }
        return Result<>();
    }
    uint16* sizes = plan.sizes;
    for (int32 i = 0; i < count && i < kMaxImages; i++) {
        if (asked[i] < 1 || asked[i] > kMaxIconSide)
            return Failure(B_BAD_VALUE, "icon images are 1 to 256 pixels a side, not %u",
                (unsigned)asked[i]);
        if (asked[i] <= plan.ownSide &&
            std::find(sizes, sizes + plan.count, asked[i]) == sizes + plan.count)
            sizes[plan.count++] = asked[i];
    }
    if (plan.count == 0)
        return Failure(B_BAD_VALUE, "every size asked for is larger than this %lu x %lu bitmap",
            (unsigned long)plan.width, (unsigned long)plan.height);
    std::sort(sizes, sizes + plan.count, larger);
    return Result<>();
}

// One side of the image that fits size, the bitmap's shape kept: rounded, at least 1.
uint32 scaled_side(uint32 side, uint32 longer, uint32 size)
{
    uint32 scaled = (uint32)(((uint64)side * size * 2 + (uint64)longer) / (2 * (uint64)longer));
    return scaled < 1 ? 1 : scaled;
}

// A downscaled image of a bitmap without an alpha channel of its own stays opaque or
// transparent: alpha from 128 up is opaque, below it transparent.
void threshold_alpha(uint32* colors, uint64 count)
{
    for (uint64 i = 0; i < count; i++) {
        if (colors[i] >> 24 >= 128)
            colors[i] |= kOpaqueAlpha;
        else
            colors[i] = 0;
    }
}

[[nodiscard]] Result<> write_png_frame(const uint32* colors, Frame& frame)
{
    frame.depth = 32;
    frame.colorCount = 0;
    return PNG::encode_rgba32_pixels(reinterpret_cast<const uint8*>(colors), frame.width,
        frame.height, frame.width * 4, frame.data, PNG::kEncodeRGBA);
}

// The frame of width x height colours: a bitmap image below kMaxIconSide, else a PNG.
[[nodiscard]] Result<> encode_frame(const uint32* colors, uint32 width, uint32 height,
    uint16 startDepth, Frame& frame)
{
    frame.width = width;
    frame.height = height;
    if (std::max(width, height) > kMaxBitmapSide)
        return write_png_frame(colors, frame);
    CODEC_TRY(BMP::encode_image(colors, width, height, startDepth, frame.data, frame.depth));
    frame.colorCount = (uint8)BMP::palette_entry_count(frame.depth);
    return Result<>();
}

// Downscaled premultiplied colours, count of them, as the frame's colours: straight alpha,
// and opaque or transparent for a bitmap without an alpha channel of its own.
void finish_downscaled(uint32* colors, uint64 count, uint16 startDepth)
{
    unpremultiply_colors(colors, count);
    if (startDepth != 32)
        threshold_alpha(colors, count);
}

// One image of the bitmap's picture, premultiplied: the bitmap or a reduction of it.
struct Picture {
    const uint32* colors;
    uint32 width;
    uint32 height;
};

// The bitmap and its reductions by quarters, made as the images need them.
class Reductions {
public:
    Reductions(const uint32* bitmap, const Plan& plan) : plan(plan), count(1)
    {
        pictures[0] = {bitmap, plan.width, plan.height};
    }

    // The picture to downscale a width x height image from: the last made, reduced further
    // while one step from it would shrink the area more than kMaxStepArea times.
    [[nodiscard]] Result<> For(uint32 width, uint32 height, const Picture*& picture)
    {
        uint32 longer = std::max(plan.width, plan.height);
        while (count < kMaxReductions) {
            const Picture& last = pictures[count - 1];
            if ((uint64)last.width * last.height <= kMaxStepArea * width * height)
                break;
            uint32 side = (std::max(last.width, last.height) + kReductionStep - 1) / kReductionStep;
            Picture& next = pictures[count];
            next.width = scaled_side(plan.width, longer, side);
            next.height = scaled_side(plan.height, longer, side);
            owned[count] = allocate_buffer((uint64)next.width * next.height * 4);
            if (!owned[count])
                return Failure(B_NO_MEMORY);
            uint32* colors = reinterpret_cast<uint32*>(owned[count].get());
            CODEC_TRY(downscale_premultiplied(last.colors, last.width, last.height, colors,
                next.width, next.height, next.width));
            next.colors = colors;
            count++;
        }
        picture = &pictures[count - 1];
        return Result<>();
    }

private:
    const Plan& plan;
    Picture pictures[kMaxReductions];
    HeapBuffer owned[kMaxReductions];
    int32 count;
};

// The frame of the own-size image of a bitmap larger than kMaxIconSide.
[[nodiscard]] Result<> own_size_frame(Reductions& reductions, const Plan& plan, uint16 startDepth,
    Frame& frame)
{
    const Picture* from;
    CODEC_TRY(reductions.For(plan.ownWidth, plan.ownHeight, from));
    uint64 count = (uint64)plan.ownWidth * plan.ownHeight;
    HeapBuffer buffer = allocate_buffer(count * 4);
    if (!buffer)
        return Failure(B_NO_MEMORY);
    uint32* colors = reinterpret_cast<uint32*>(buffer.get());
    CODEC_TRY(downscale_premultiplied(from->colors, from->width, from->height, colors,
        plan.ownWidth, plan.ownHeight, plan.ownWidth));
    finish_downscaled(colors, count, startDepth);
    return encode_frame(colors, plan.ownWidth, plan.ownHeight, startDepth, frame);
}

// The frame of a size below the own-size image's: the bitmap downscaled to fit size and
// centred on a transparent size x size square.
[[nodiscard]] Result<> square_frame(Reductions& reductions, const Plan& plan, uint16 size,
    uint16 startDepth, Frame& frame)
{
    uint32 longer = std::max(plan.width, plan.height);
    uint32 width = scaled_side(plan.width, longer, size);
    uint32 height = scaled_side(plan.height, longer, size);
    const Picture* from;
    CODEC_TRY(reductions.For(width, height, from));
    uint64 count = (uint64)size * size;
    HeapBuffer canvas = allocate_buffer(count * 4);
    if (!canvas)
        return Failure(B_NO_MEMORY);
    uint32* colors = reinterpret_cast<uint32*>(canvas.get());
    memset(colors, 0, (size_t)count * 4);
    uint32* placed = colors + (size_t)(size - height) / 2 * size + (size - width) / 2;
    CODEC_TRY(downscale_premultiplied(from->colors, from->width, from->height, placed, width,
        height, size));
    finish_downscaled(colors, count, startDepth);
    return encode_frame(colors, size, size, startDepth, frame);
}

// How a reader that ranks an icon's images by the directory's colour count first (as
// gdk-pixbuf does) sees a depth: 1 and 4 bits carry a count, 8 bits and more none.
uint16 count_class(uint16 depth)
{
    return depth >= 8 ? 8 : depth;
}

// No bitmap image keeps a smaller palette than a smaller image's, so that readers that rank
// by the colour count before the size still show the largest bitmap image. Frames are
// largest first; PNG frames are passed over (such readers skip them).
[[nodiscard]] Result<> even_out_palettes(Frame* frames, int32 count)
{
    uint16 floor = 0;
    for (int32 i = count; i-- > 0;) {
        Frame& frame = frames[i];
        if (std::max(frame.width, frame.height) > kMaxBitmapSide)
            continue;
        if (count_class(frame.depth) < floor) {
            CODEC_TRY(
                BMP::deepen_palette(frame.data, frame.width, frame.height, frame.depth, floor));
            frame.depth = floor;
            frame.colorCount = (uint8)BMP::palette_entry_count(floor);
        }
        floor = std::max(floor, count_class(frame.depth));
    }
    return Result<>();
}

// Whether the own-size image is the bitmap's pixels as they are.
bool own_size_as_is(const Plan& plan)
{
    return plan.ownWidth == plan.width && plan.ownHeight == plan.height;
}

// Every frame of the plan, largest first, from the bitmap's colours: as they are when the
// own-size image takes them so (and then premultiplied here, in place), else premultiplied.
[[nodiscard]] Result<> make_frames(uint32* colors, const Plan& plan, uint16 startDepth,
    Frame* frames)
{
    int32 next = 0;
    if (own_size_as_is(plan)) {
        if (plan.sizes[0] == plan.ownSide) {
            CODEC_TRY(encode_frame(colors, plan.width, plan.height, startDepth, frames[0]));
            next = 1;
        }
        if (next < plan.count)
            premultiply_colors(colors, (uint64)plan.width * plan.height);
    }
    Reductions reductions(colors, plan);
    if (next == 0 && plan.sizes[0] == plan.ownSide) {
        CODEC_TRY(own_size_frame(reductions, plan, startDepth, frames[0]));
        next = 1;
    }
    for (int32 i = next; i < plan.count; i++)
        CODEC_TRY(square_frame(reductions, plan, plan.sizes[i], startDepth, frames[i]));
    return even_out_palettes(frames, plan.count);
}

// The depth a frame starts from: the source's own alpha channel gives 32, 16-bit colour 16,
// everything else 24.
uint16 frame_start_depth(color_space space)
{
    int32 depth = BMP::starting_depth(space);
    return depth == 32 || depth == 16 ? (uint16)depth : 24;
}

// The pixel of a side scaled to scaled pixels that covers pixel at of the side's side pixels.
uint32 scaled_pixel(uint32 at, uint32 side, uint32 scaled)
{
    uint32 pixel = (uint32)((uint64)at * scaled / side);
    return pixel < scaled ? pixel : scaled - 1;
}

// Each frame's hotspot: the source's hotspot where the frame's picture puts that pixel, the
// own-size image fitted to it, every smaller one centred on its square as square_frame
// places it.
void place_hotspots(const Plan& plan, const CursorHotspot& hotspot, Frame* frames)
{
    uint32 longer = std::max(plan.width, plan.height);
    for (int32 i = 0; i < plan.count; i++) {
        uint32 width = plan.ownWidth, height = plan.ownHeight, left = 0, top = 0;
        if (i > 0 || plan.sizes[0] != plan.ownSide) {
            uint16 size = plan.sizes[i];
            width = scaled_side(plan.width, longer, size);
            height = scaled_side(plan.height, longer, size);
            left = (size - width) / 2;
            top = (size - height) / 2;
        }
        frames[i].hotspotX = (uint16)(left + scaled_pixel(hotspot.x, plan.width, width));
        frames[i].hotspotY = (uint16)(top + scaled_pixel(hotspot.y, plan.height, height));
    }
}

// Header and directory in one write, then each image's data in one write. A cursor's entries
// hold each image's hotspot where an icon's hold its planes and bit count.
[[nodiscard]] Result<> write_icon(Frame* frames, int32 count, uint16 fileType, BPositionIO& target)
{
    size_t directoryEnd = sizeof(ico_header) + count * sizeof(ico_dir_entry);
    HeapBuffer head = allocate_buffer(directoryEnd);
    if (!head)
        return Failure(B_NO_MEMORY);
    ico_header header = {0, fileType, (uint16)count};
    header.SwapFromHost();
    memcpy(head.get(), &header, sizeof(header));
    uint64 offset = directoryEnd;
    for (int32 i = 0; i < count; i++) {
        ico_dir_entry entry;
        memset(&entry, 0, sizeof(entry));
        // A side of 256 is stored as 0.
        entry.width = (uint8)frames[i].width;
        entry.height = (uint8)frames[i].height;
        entry.color_count = frames[i].colorCount;
        bool cursor = fileType == kCursorFile;
        entry.planes = cursor ? frames[i].hotspotX : 1;
        entry.bits_per_pixel = cursor ? frames[i].hotspotY : frames[i].depth;
        entry.data_size = (uint32)frames[i].data.BufferLength();
        entry.data_offset = (uint32)offset;
        offset += entry.data_size;
        entry.SwapFromHost();
        memcpy(head.get() + sizeof(header) + i * sizeof(entry), &entry, sizeof(entry));
    }
    CODEC_TRY(Codec::write_all(target, head.get(), directoryEnd, B_IO_ERROR,
        "the icon's header and directory"));
    for (int32 i = 0; i < count; i++) {
        char what[32];
        snprintf(what, sizeof(what), "image %ld", (long)i);
        CODEC_TRY(Codec::write_all(target, frames[i].data.Buffer(), frames[i].data.BufferLength(),
            B_IO_ERROR, what));
    }
    return Result<>();
}

// B_OK when the header describes a bitmap the set encoder can write: within the PNG codec's
// limits, in a colour space it reads, with rows that hold the width.
[[nodiscard]] Result<> check_source(const TranslatorBitmap& header, int32 width, int32 height)
{
    if (width < 1 || height < 1 || (uint32)width > kMaxIconSetSourceSide ||
        (uint32)height > kMaxIconSetSourceSide)
        return Failure(B_BAD_VALUE,
            "icons are made from bitmaps of at most %u pixels a side, this bitmap is %ld x %ld",
            (unsigned)kMaxIconSetSourceSide, (long)width, (long)height);
    if ((uint64)width * height * 4 > kMaxIconSetSourceBytes)
        return Failure(B_BAD_VALUE,
            "icons are made from bitmaps of at most %llu MiB of pixels, this %ld x %ld bitmap "
            "takes more",
            (unsigned long long)(kMaxIconSetSourceBytes >> 20), (long)width, (long)height);
    if (BMP::starting_depth(header.colorSpace) == 0)
        return Failure(B_BAD_VALUE, "icons are not made from bitmaps of colour space 0x%lx",
            (unsigned long)header.colorSpace);
    if (header.rowBytes < Codec::row_bytes(header.colorSpace, (uint64)width))
        return Failure(B_BAD_VALUE, "the bitmap's rows of %lu bytes cannot hold %ld pixels",
            (unsigned long)header.rowBytes, (long)width);
    return Result<>();
}

// The plan's sizes, the own-size image fitted to kMaxIconSide with the shape kept.
void size_plan(int32 width, int32 height, Plan& plan)
{
    plan.width = (uint32)width;
    plan.height = (uint32)height;
    uint32 longer = std::max(plan.width, plan.height);
    uint32 own = std::min<uint32>(longer, kMaxIconSide);
    plan.ownWidth = scaled_side(plan.width, longer, own);
    plan.ownHeight = scaled_side(plan.height, longer, own);
    plan.ownSide = (uint16)own;
}

} // namespace

Result<> convert_bits_to_icon_set(BPositionIO& source, const TranslatorBitmap& header,
    const uint16* sizes, int32 count, BPositionIO& target, const CursorHotspot* hotspot)
{
    int32 width = Codec::edge_length(header.bounds.left, header.bounds.right);
    int32 height = Codec::edge_length(header.bounds.top, header.bounds.bottom);
    CODEC_TRY(check_source(header, width, height));
    if (hotspot != NULL && (hotspot->x >= (uint32)width || hotspot->y >= (uint32)height))
        return Failure(B_MISMATCHED_VALUES,
            "the hotspot %lu,%lu lies outside this %ld x %ld bitmap", (unsigned long)hotspot->x,
            (unsigned long)hotspot->y, (long)width, (long)height);
    Plan plan;
    size_plan(width, height, plan);
    CODEC_TRY(choose_sizes(sizes, count, plan));

    HeapBuffer colors = allocate_buffer((uint64)width * height * 4);
    if (!colors)
        return Failure(B_NO_MEMORY);
    uint32* words = reinterpret_cast<uint32*>(colors.get());
    CODEC_TRY(read_source(source, header, width, height, !own_size_as_is(plan), words));

    std::unique_ptr<Frame[]> frames(new (std::nothrow) Frame[plan.count]);
    if (!frames)
        return Failure(B_NO_MEMORY);
    CODEC_TRY(make_frames(words, plan, frame_start_depth(header.colorSpace), frames.get()));
    if (hotspot != NULL)
        place_hotspots(plan, *hotspot, frames.get());
    return write_icon(frames.get(), plan.count, hotspot != NULL ? kCursorFile : kIconFile, target);
}

} // namespace ICO
