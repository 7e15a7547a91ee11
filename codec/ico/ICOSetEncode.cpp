// Writing one bitmap as an icon of several sizes: the bitmap's colours are read once, each
// size is downscaled from them (or taken as they are at the bitmap's own size) and written
// into memory, as a bitmap image up to kMaxBitmapSide at the depth the one-image encoder's
// rules choose, or as a PNG above it; then header, directory and images go to the target.
#include "ICOSet.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "ICOColor.h"
#include "ICOPixels.h"
#include "ICOPrivate.h"
#include "ICOSetPrivate.h"
#include "PNG.h"

namespace ICO {

namespace {

const int32 kMaxImages = kMaxIconSide;

// One image of the icon as it will be written.
struct Frame {
    uint32 width;
    uint32 height;
    uint16 depth;
    uint8 colorCount; // the directory entry's: the palette's size, 0 for 256 and above
    BMallocIO data;
};

// The colours of every source pixel, top row first: each row read where it lies, and
// turned into colour words by the one-image encoder's rules for its colour space.
[[nodiscard]] status_t read_source(BPositionIO& source, const TranslatorBitmap& header, int32 width,
    int32 height, uint32* colors)
{
    off_t start = source.Position();
    if (start < 0)
        return (status_t)start;
    uint64 rowBytes = source_row_bytes(header.colorSpace, width);
    HeapBuffer row = allocate_buffer(rowBytes);
    if (!row)
        return B_NO_MEMORY;
    SourcePixels pixels = {row.get(), rowBytes, (uint32)rowBytes, header.colorSpace};
    for (int32 y = 0; y < height; y++) {
        ssize_t got =
            read_at_fully(source, start + (off_t)y * header.rowBytes, row.get(), (size_t)rowBytes);
        if (got < 0)
            return (status_t)got;
        if ((uint64)got != rowBytes)
            return B_BAD_DATA;
        // Partial alpha is looked for in each frame; the row's answer is not needed here.
        (void)source_row_colors(pixels, 0, width, colors + (size_t)y * width);
    }
    return B_OK;
}

// The sizes to write, smallest first, none twice and none above longer. B_BAD_VALUE for a
// size out of range, or when none of the sizes asked for fits.
[[nodiscard]] status_t choose_sizes(const uint16* asked, int32 count, int32 longer, uint16* sizes,
    int32& chosen)
{
    bool defaults = count == 0;
    if (defaults) {
        asked = kDefaultIconSizes;
        count = kDefaultIconSizeCount;
    }
    chosen = 0;
    for (int32 i = 0; i < count && i < kMaxImages; i++) {
        if (asked[i] < 1 || asked[i] > kMaxIconSide)
            return B_BAD_VALUE;
        if (asked[i] <= longer && std::find(sizes, sizes + chosen, asked[i]) == sizes + chosen)
            sizes[chosen++] = asked[i];
    }
    if (chosen == 0 && !defaults)
        return B_BAD_VALUE;
    if (chosen == 0)
        sizes[chosen++] = (uint16)longer;
    std::sort(sizes, sizes + chosen);
    return B_OK;
}

// One side of the frame whose longer side is size, rounded, at least 1.
uint32 scaled_side(int32 side, int32 longer, uint16 size)
{
    uint32 scaled = (uint32)(((uint64)side * size * 2 + (uint64)longer) / (2 * (uint64)longer));
    return scaled < 1 ? 1 : scaled;
}

// A downscaled frame of a bitmap without an alpha channel of its own stays opaque or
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

// The depth the one-image encoder's rules give a frame whose colour space starts at
// startDepth (32, 24 or 16): 32 for partial alpha at 32; 1, 4 or 8 for up to 2, 16 or 256
// colours (blue, green and red; alpha plays no part), which then fill table; else the
// starting depth.
uint16 choose_depth(const uint32* colors, uint32 width, uint32 height, uint16 startDepth,
    ColorTable& table)
{
    if (startDepth == 32) {
        for (uint32 y = 0; y < height; y++) {
            if (has_partial_alpha(colors + (size_t)y * width, (int32)width))
                return 32;
        }
    }
    for (uint64 i = 0; i < (uint64)width * height; i++) {
        if (table.Add(colors[i]) < 0)
            return startDepth;
    }
    if (table.Count() > 16)
        return 8;
    return table.Count() <= 2 ? 1 : 4;
}

[[nodiscard]] status_t append(BMallocIO& data, const void* bytes, size_t size)
{
    ssize_t written = data.Write(bytes, size);
    if (written < 0)
        return (status_t)written;
    return (size_t)written == size ? B_OK : B_NO_MEMORY;
}

// The bitmap image of a frame: bitmap header, palette, XOR rows and AND mask rows, both
// bottom row first, every depth with its mask.
[[nodiscard]] status_t write_bitmap_frame(const uint32* colors, uint16 startDepth, Frame& frame)
{
    ColorTable table((int32)(frame.width * frame.height));
    frame.depth = choose_depth(colors, frame.width, frame.height, startDepth, table);
    uint32 paletteCount = palette_entry_count(frame.depth);
    frame.colorCount = (uint8)paletteCount;

    ico_bitmap_header header;
    memset(&header, 0, sizeof(header));
    header.header_size = sizeof(header);
    header.width = (int32)frame.width;
    header.height = 2 * (int32)frame.height;
    header.planes = 1;
    header.bits_per_pixel = frame.depth;
    header.colors_used = paletteCount;
    header.SwapFromHost();
    status_t status = append(frame.data, &header, sizeof(header));
    if (status == B_OK && paletteCount > 0) {
        rgba32_color palette[ColorTable::kMaxColors];
        table.CopyPalette(palette);
        status = append(frame.data, palette, 4 * paletteCount);
    }

    uint32 xorBytes = xor_row_bytes(frame.depth, frame.width);
    uint32 maskBytes = mask_row_bytes(frame.width);
    HeapBuffer row = allocate_buffer(std::max(xorBytes, frame.width));
    HeapBuffer indices = allocate_buffer(frame.width);
    if (!row || !indices)
        return B_NO_MEMORY;
    for (uint32 y = frame.height; status == B_OK && y-- > 0;) {
        const uint32* line = colors + (size_t)y * frame.width;
        if (paletteCount > 0) {
            // Every colour is in the table already, so no index is refused.
            (void)table.AddRow(line, (int32)frame.width, indices.get());
            pack_indices(indices.get(), (int32)frame.width, frame.depth, row.get(), xorBytes);
        } else {
            pack_colors(line, (int32)frame.width, frame.depth, row.get(), xorBytes);
        }
        status = append(frame.data, row.get(), xorBytes);
    }
    for (uint32 y = frame.height; status == B_OK && y-- > 0;) {
        pack_mask(colors + (size_t)y * frame.width, (int32)frame.width, row.get(), maskBytes);
        status = append(frame.data, row.get(), maskBytes);
    }
    return status;
}

[[nodiscard]] status_t write_png_frame(const uint32* colors, Frame& frame)
{
    frame.depth = 32;
    frame.colorCount = 0;
    return PNG::encode_rgba32_pixels(reinterpret_cast<const uint8*>(colors), frame.width,
        frame.height, frame.width * 4, frame.data);
}

// Frame of the given size from the source colours: taken as they are at the source's own
// size, else downscaled.
[[nodiscard]] status_t make_frame(const uint32* colors, int32 width, int32 height,
    uint16 startDepth, uint16 size, Frame& frame)
{
    int32 longer = std::max(width, height);
    frame.width = scaled_side(width, longer, size);
    frame.height = scaled_side(height, longer, size);
    const uint32* pixels = colors;
    HeapBuffer scaled;
    if (size != longer) {
        uint64 count = (uint64)frame.width * frame.height;
        scaled = allocate_buffer(count * 4);
        if (!scaled)
            return B_NO_MEMORY;
        uint32* words = reinterpret_cast<uint32*>(scaled.get());
        status_t status = downscale_colors(colors, (uint32)width, (uint32)height, words,
            frame.width, frame.height);
        if (status != B_OK)
            return status;
        if (startDepth != 32)
            threshold_alpha(words, count);
        pixels = words;
    }
    if (std::max(frame.width, frame.height) > kMaxBitmapSide)
        return write_png_frame(pixels, frame);
    return write_bitmap_frame(pixels, startDepth, frame);
}

// The depth a frame starts from: the source's own alpha channel gives 32, 16-bit colour 16,
// everything else 24.
uint16 frame_start_depth(color_space space)
{
    int32 depth = starting_depth(space);
    return depth == 32 || depth == 16 ? (uint16)depth : 24;
}

// A write of exactly size bytes; a short one is an I/O error.
[[nodiscard]] status_t write_all(BPositionIO& target, const void* data, size_t size)
{
    ssize_t written = target.Write(data, size);
    if (written < 0)
        return (status_t)written;
    return (size_t)written == size ? B_OK : B_IO_ERROR;
}

// Header and directory in one write, then each image's data in one write.
[[nodiscard]] status_t write_icon(Frame* frames, int32 count, BPositionIO& target)
{
    size_t directoryEnd = sizeof(ico_header) + count * sizeof(ico_dir_entry);
    HeapBuffer head = allocate_buffer(directoryEnd);
    if (!head)
        return B_NO_MEMORY;
    ico_header header = {0, kIconFile, (uint16)count};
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
        entry.planes = 1;
        entry.bits_per_pixel = frames[i].depth;
        entry.data_size = (uint32)frames[i].data.BufferLength();
        entry.data_offset = (uint32)offset;
        offset += entry.data_size;
        entry.SwapFromHost();
        memcpy(head.get() + sizeof(header) + i * sizeof(entry), &entry, sizeof(entry));
    }
    status_t status = write_all(target, head.get(), directoryEnd);
    for (int32 i = 0; status == B_OK && i < count; i++)
        status = write_all(target, frames[i].data.Buffer(), frames[i].data.BufferLength());
    return status;
}

// B_OK when the header describes a bitmap the set encoder can write.
[[nodiscard]] status_t check_source(const TranslatorBitmap& header, int32 width, int32 height)
{
    if (width < 1 || height < 1 || width > kMaxIconSetSource || height > kMaxIconSetSource ||
        starting_depth(header.colorSpace) == 0 ||
        header.rowBytes < source_row_bytes(header.colorSpace, width))
        return B_BAD_VALUE;
    return B_OK;
}

} // namespace

[[nodiscard]] status_t convert_bits_to_icon_set(BPositionIO& source, const TranslatorBitmap& header,
    const uint16* sizes, int32 count, BPositionIO& target)
{
    int32 width = edge_length(header.bounds.left, header.bounds.right);
    int32 height = edge_length(header.bounds.top, header.bounds.bottom);
    status_t status = check_source(header, width, height);
    if (status != B_OK)
        return status;
    uint16 chosen[kMaxImages];
    int32 frameCount = 0;
    status = choose_sizes(sizes, count, std::max(width, height), chosen, frameCount);
    if (status != B_OK)
        return status;

    HeapBuffer colors = allocate_buffer((uint64)width * height * 4);
    if (!colors)
        return B_NO_MEMORY;
    uint32* words = reinterpret_cast<uint32*>(colors.get());
    status = read_source(source, header, width, height, words);
    if (status != B_OK)
        return status;

    uint16 startDepth = frame_start_depth(header.colorSpace);
    std::unique_ptr<Frame[]> frames(new (std::nothrow) Frame[frameCount]);
    if (!frames)
        return B_NO_MEMORY;
    for (int32 i = 0; i < frameCount; i++) {
        status = make_frame(words, width, height, startDepth, chosen[i], frames[i]);
        if (status != B_OK)
            return status;
    }
    return write_icon(frames.get(), frameCount, target);
}

} // namespace ICO
