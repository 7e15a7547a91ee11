#include "HandBuiltIcons.h"

namespace test {

namespace {

Bytes bytes_of(std::initializer_list<uint8> bytes)
{
    return Bytes(bytes);
}

} // namespace

Bytes sixteen_bit_icon()
{
    return bytes_of({
        0, 0,          // reserved
        1, 0,          // type: icon
        1, 0,          // entry_count
        3,             // width
        2,             // height
        0,             // color_count
        0,             // reserved
        1, 0,          // planes
        16, 0,         // bits_per_pixel
        64, 0, 0, 0,   // data_size: 40 + 2 x 8 + 2 x 4
        22, 0, 0, 0,   // data_offset
        40, 0, 0, 0,   // header_size
        3, 0, 0, 0,    // width
        4, 0, 0, 0,    // height: colour rows plus mask rows
        1, 0,          // planes
        16, 0,         // bits_per_pixel
        0, 0, 0, 0,    // compression
        0, 0, 0, 0,    // image_size
        0, 0, 0, 0,    // x_pixels_per_meter
        0, 0, 0, 0,    // y_pixels_per_meter
        0, 0, 0, 0,    // colors_used
        0, 0, 0, 0,    // colors_important
        0x00, 0x02,    // bottom row, pixel 0: 0x0200, green 16 << 3
        0x01, 0x00,    // pixel 1: 0x0001, blue 1 << 3
        0x34, 0x12,    // pixel 2: 0x1234, masked below
        0, 0,          // padding to 8 bytes
        0xFF, 0x7F,    // top row, pixel 0: 0x7FFF, white
        0x00, 0x7C,    // pixel 1: 0x7C00, red
        0xFF, 0xFF,    // pixel 2: 0xFFFF, bit 15 set
        0, 0,          // padding
        0x20, 0, 0, 0, // bottom mask row: pixel 2 transparent
        0x00, 0, 0, 0, // top mask row: all opaque
    });
}

Bytes partial_alpha_icon()
{
    return bytes_of({
        0, 0,            // reserved
        1, 0,            // type: icon
        1, 0,            // entry_count
        2,               // width
        1,               // height
        0,               // color_count
        0,               // reserved
        1, 0,            // planes
        32, 0,           // bits_per_pixel
        48, 0, 0, 0,     // data_size: 40 + 8
        22, 0, 0, 0,     // data_offset
        40, 0, 0, 0,     // header_size
        2, 0, 0, 0,      // width
        1, 0, 0, 0,      // height: the colour rows alone
        1, 0,            // planes
        32, 0,           // bits_per_pixel
        0, 0, 0, 0,      // compression
        0, 0, 0, 0,      // image_size
        0, 0, 0, 0,      // x_pixels_per_meter
        0, 0, 0, 0,      // y_pixels_per_meter
        0, 0, 0, 0,      // colors_used
        0, 0, 0, 0,      // colors_important
        10, 20, 30, 128, // pixel 0: blue, green, red, alpha 128
        1, 2, 3, 0,      // pixel 1: alpha 0
    });
}

Bytes partial_alpha_icon_with_mask()
{
    return bytes_of({
        0, 0,            // reserved
        1, 0,            // type: icon
        1, 0,            // entry_count
        2,               // width
        1,               // height
        0,               // color_count
        0,               // reserved
        1, 0,            // planes
        32, 0,           // bits_per_pixel
        52, 0, 0, 0,     // data_size: 40 + 8 + 4
        22, 0, 0, 0,     // data_offset
        40, 0, 0, 0,     // header_size
        2, 0, 0, 0,      // width
        2, 0, 0, 0,      // height: colour rows plus mask rows
        1, 0,            // planes
        32, 0,           // bits_per_pixel
        0, 0, 0, 0,      // compression
        0, 0, 0, 0,      // image_size
        0, 0, 0, 0,      // x_pixels_per_meter
        0, 0, 0, 0,      // y_pixels_per_meter
        0, 0, 0, 0,      // colors_used
        0, 0, 0, 0,      // colors_important
        10, 20, 30, 128, // pixel 0: blue, green, red, alpha 128
        1, 2, 3, 0,      // pixel 1: alpha 0
        0xC0, 0, 0, 0,   // mask row: both pixels marked, not consulted
    });
}

Bytes few_colors_used_icon()
{
    Bytes icon = bytes_of({
        0, 0,         // reserved
        1, 0,         // type: icon
        1, 0,         // entry_count
        2,            // width
        1,            // height
        3,            // color_count
        0,            // reserved
        1, 0,         // planes
        4, 0,         // bits_per_pixel
        112, 0, 0, 0, // data_size: 40 + 64 + 4 + 4
        22, 0, 0, 0,  // data_offset
        40, 0, 0, 0,  // header_size
        2, 0, 0, 0,   // width
        2, 0, 0, 0,   // height
        1, 0,         // planes
        4, 0,         // bits_per_pixel
        0, 0, 0, 0,   // compression
        0, 0, 0, 0,   // image_size
        0, 0, 0, 0,   // x_pixels_per_meter
        0, 0, 0, 0,   // y_pixels_per_meter
        3, 0, 0, 0,   // colors_used: 3 of 16
        0, 0, 0, 0,   // colors_important
    });
    // Palette entries 0-15 (blue, green, red, reserved): entry n is (n, 2n, 3n, 0xEE).
    for (uint8 n = 0; n < 16; n++) {
        icon.push_back(n);
        icon.push_back((uint8)(2 * n));
        icon.push_back((uint8)(3 * n));
        icon.push_back(0xEE);
    }
    const uint8 rows[] = {
        0x2F, 0, 0, 0, // XOR row: pixel 0 index 2, pixel 1 index 15
        0x00, 0, 0, 0, // mask row: opaque
    };
    icon.insert(icon.end(), rows, rows + sizeof(rows));
    return icon;
}

Bytes first_image_smallest_icon()
{
    return bytes_of({
        0, 0,                       // reserved
        1, 0,                       // type: icon
        2, 0,                       // entry_count
        1,                          // entry 0: width
        1,                          // height
        0,                          // color_count
        0,                          // reserved
        1, 0,                       // planes
        24, 0,                      // bits_per_pixel
        48, 0, 0, 0,                // data_size: 40 + 4 + 4
        38, 0, 0, 0,                // data_offset: after both entries
        2,                          // entry 1: width
        2,                          // height
        0,                          // color_count
        0,                          // reserved
        1, 0,                       // planes
        32, 0,                      // bits_per_pixel
        64, 0, 0, 0,                // data_size: 40 + 2 x 8 + 2 x 4
        86, 0, 0, 0,                // data_offset: 38 + 48
        40, 0, 0, 0,                // image 0: header_size
        1, 0, 0, 0,                 // width
        2, 0, 0, 0,                 // height
        1, 0,                       // planes
        24, 0,                      // bits_per_pixel
        0, 0, 0, 0,                 // compression
        0, 0, 0, 0,                 // image_size
        0, 0, 0, 0,                 // x_pixels_per_meter
        0, 0, 0, 0,                 // y_pixels_per_meter
        0, 0, 0, 0,                 // colors_used
        0, 0, 0, 0,                 // colors_important
        0x11, 0x22, 0x33, 0,        // XOR row: blue 0x11, green 0x22, red 0x33, padding
        0x00, 0, 0, 0,              // mask row: opaque
        40, 0, 0, 0,                // image 1: header_size
        2, 0, 0, 0,                 // width
        4, 0, 0, 0,                 // height
        1, 0,                       // planes
        32, 0,                      // bits_per_pixel
        0, 0, 0, 0,                 // compression
        0, 0, 0, 0,                 // image_size
        0, 0, 0, 0,                 // x_pixels_per_meter
        0, 0, 0, 0,                 // y_pixels_per_meter
        0, 0, 0, 0,                 // colors_used
        0, 0, 0, 0,                 // colors_important
        9, 9, 9, 255, 9, 9, 9, 255, // bottom XOR row
        9, 9, 9, 255, 9, 9, 9, 255, // top XOR row
        0, 0, 0, 0,                 // bottom mask row
        0, 0, 0, 0,                 // top mask row
    });
}

Bytes png_entry_icon()
{
    return bytes_of({
        0, 0,                                        // reserved
        1, 0,                                        // type: icon
        1, 0,                                        // entry_count
        16,                                          // width
        16,                                          // height
        0,                                           // color_count
        0,                                           // reserved
        1, 0,                                        // planes
        32, 0,                                       // bits_per_pixel
        45, 0, 0, 0,                                 // data_size
        22, 0, 0, 0,                                 // data_offset
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, // PNG signature
        0, 0, 0, 13, 'I', 'H', 'D', 'R',             // IHDR chunk: length, type
        0, 0, 0, 16, 0, 0, 0, 16,                    // width 16, height 16
        8, 6, 0, 0, 0,          // depth 8, RGBA, compression, filter, interlace
        0x1F, 0xF3, 0xFF, 0x61, // CRC
        0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82, // IEND chunk
    });
}

Bytes zero_entries_then_image_icon()
{
    return bytes_of({
        0, 0,                // reserved
        1, 0,                // type: icon
        0, 0,                // entry_count: none declared
        1,                   // width
        1,                   // height
        0,                   // color_count
        0,                   // reserved
        1, 0,                // planes
        24, 0,               // bits_per_pixel
        48, 0, 0, 0,         // data_size
        22, 0, 0, 0,         // data_offset
        40, 0, 0, 0,         // header_size
        1, 0, 0, 0,          // width
        2, 0, 0, 0,          // height
        1, 0,                // planes
        24, 0,               // bits_per_pixel
        0, 0, 0, 0,          // compression
        0, 0, 0, 0,          // image_size
        0, 0, 0, 0,          // x_pixels_per_meter
        0, 0, 0, 0,          // y_pixels_per_meter
        0, 0, 0, 0,          // colors_used
        0, 0, 0, 0,          // colors_important
        0x44, 0x55, 0x66, 0, // XOR row: blue, green, red, padding
        0x00, 0, 0, 0,       // mask row: opaque
    });
}

namespace {

Bytes one_row_24_bit_icon(uint8 width, uint8 height)
{
    return bytes_of({
        0, 0,        // reserved
        1, 0,        // type: icon
        1, 0,        // entry_count
        width,       // width
        height,      // height
        0,           // color_count
        0,           // reserved
        1, 0,        // planes
        24, 0,       // bits_per_pixel
        48, 0, 0, 0, // data_size
        22, 0, 0, 0, // data_offset
        40, 0, 0, 0, // header_size
        1, 0, 0, 0,  // width
        2, 0, 0, 0,  // height
        1, 0,        // planes
        24, 0,       // bits_per_pixel
        0, 0, 0, 0,  // compression
        0, 0, 0, 0,  // image_size
        0, 0, 0, 0,  // x_pixels_per_meter
        0, 0, 0, 0,  // y_pixels_per_meter
        0, 0, 0, 0,  // colors_used
        0, 0, 0, 0,  // colors_important
        1, 2, 3, 0,  // one XOR row, as if the image were 1 x 1
        0, 0, 0, 0,  // one mask row
    });
}

} // namespace

Bytes zero_width_icon()
{
    return one_row_24_bit_icon(0, 1);
}

Bytes zero_height_icon()
{
    return one_row_24_bit_icon(1, 0);
}

} // namespace test
