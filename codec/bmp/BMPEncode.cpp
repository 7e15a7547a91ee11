// Bitmap images written whole into memory, for icons made of several images: the depth
// chosen from the colours, then header, palette, XOR rows and AND mask rows.
#include "BMPWriting.h"

#include <DataIO.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "CodecBuffers.h"

namespace BMP {

namespace {

using Codec::Failure;
using Codec::Result;

// The depth the one-image encoder's rules give colours whose colour space starts at
// startDepth (32, 24 or 16); the colours fill table when they are few enough.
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

// Memory streams take every byte or fail for want of memory.
[[nodiscard]] Result<> append(BMallocIO& data, const void* bytes, size_t size)
{
    ssize_t written = data.Write(bytes, size);
    if (written < 0)
        return Failure((status_t)written);
    if ((size_t)written != size)
        return Failure(B_NO_MEMORY);
    return Result<>();
}

ICO::ico_bitmap_header image_header(uint32 width, uint32 height, uint16 depth)
{
    ICO::ico_bitmap_header header;
    memset(&header, 0, sizeof(header));
    header.header_size = sizeof(header);
    header.width = (int32)width;
    header.height = 2 * (int32)height;
    header.planes = 1;
    header.bits_per_pixel = depth;
    header.colors_used = palette_entry_count(depth);
    return header;
}

// The palette index of pixel x of a stored row at 1, 4 or 8 bits a pixel.
uint8 stored_index(const uint8* row, uint32 x, uint16 depth)
{
    if (depth == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    if (depth == 4)
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    return row[x];
}

} // namespace

Result<> encode_image(const uint32* colors, uint32 width, uint32 height, uint16 startDepth,
    BMallocIO& data, uint16& depth)
{
    ColorTable table((int32)(width * height));
    depth = choose_depth(colors, width, height, startDepth, table);
    uint32 paletteCount = palette_entry_count(depth);

    ICO::ico_bitmap_header header = image_header(width, height, depth);
    header.SwapFromHost();
    CODEC_TRY(append(data, &header, sizeof(header)));
    if (paletteCount > 0) {
        ICO::rgba32_color palette[ColorTable::kMaxColors];
        table.CopyPalette(palette);
        CODEC_TRY(append(data, palette, 4 * paletteCount));
    }

    uint32 xorBytes = xor_row_bytes(depth, width);
    uint32 maskBytes = mask_row_bytes(width);
    Codec::HeapBuffer row = Codec::allocate_buffer(std::max(xorBytes, width));
    Codec::HeapBuffer indices = Codec::allocate_buffer(width);
    if (!row || !indices)
        return Failure(B_NO_MEMORY);
    for (uint32 y = height; y-- > 0;) {
        const uint32* line = colors + (size_t)y * width;
        if (paletteCount > 0) {
            // Every colour is in the table already, so no index is refused.
            (void)table.AddRow(line, (int32)width, indices.get());
            pack_indices(indices.get(), (int32)width, depth, row.get(), xorBytes);
        } else {
            pack_colors(line, (int32)width, depth, row.get(), xorBytes);
        }
        CODEC_TRY(append(data, row.get(), xorBytes));
    }
    for (uint32 y = height; y-- > 0;) {
        pack_mask(colors + (size_t)y * width, (int32)width, row.get(), maskBytes);
        CODEC_TRY(append(data, row.get(), maskBytes));
    }
    return Result<>();
}

Result<> deepen_palette(BMallocIO& data, uint32 width, uint32 height, uint16 fromDepth,
    uint16 toDepth)
{
    const uint8* old = static_cast<const uint8*>(data.Buffer());
    uint32 oldPalette = palette_entry_count(fromDepth);
    uint32 newPalette = palette_entry_count(toDepth);
    uint32 oldRow = xor_row_bytes(fromDepth, width);
    uint32 newRow = xor_row_bytes(toDepth, width);
    size_t xorOffset = sizeof(ICO::ico_bitmap_header) + 4 * (size_t)oldPalette;
    size_t maskOffset = xorOffset + (size_t)oldRow * height;
    size_t maskSize = data.BufferLength() - maskOffset;

    BMallocIO deeper;
    ICO::ico_bitmap_header header;
    memcpy(&header, old, sizeof(header));
    header.SwapToHost();
    header.bits_per_pixel = toDepth;
    header.colors_used = newPalette;
    header.SwapFromHost();
    ICO::rgba32_color palette[256];
    memset(palette, 0, sizeof(palette));
    memcpy(palette, old + sizeof(header), 4 * (size_t)oldPalette);
    CODEC_TRY(append(deeper, &header, sizeof(header)));
    CODEC_TRY(append(deeper, palette, 4 * (size_t)newPalette));
    Codec::HeapBuffer indices = Codec::allocate_buffer(width);
    Codec::HeapBuffer row = Codec::allocate_buffer(newRow);
    if (!indices || !row)
        return Failure(B_NO_MEMORY);
    for (uint32 y = 0; y < height; y++) {
        const uint8* stored = old + xorOffset + (size_t)y * oldRow;
        for (uint32 x = 0; x < width; x++)
            indices.get()[x] = stored_index(stored, x, fromDepth);
        pack_indices(indices.get(), (int32)width, toDepth, row.get(), newRow);
        CODEC_TRY(append(deeper, row.get(), newRow));
    }
    CODEC_TRY(append(deeper, old + maskOffset, maskSize));
    // A memory stream's size can always be taken back.
    (void)data.SetSize(0);
    data.Seek(0, SEEK_SET);
    return append(data, deeper.Buffer(), deeper.BufferLength());
}

} // namespace BMP
