// Estimating the memory of a conversion, and sharing a budget between conversions.

#include "MemoryBudget.h"

#include "Conversion.h"
#include "Input.h"

#include <ByteOrder.h>
#include <Message.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

const uint64 kMiB = 1024 * 1024;
const uint64 kDefaultCeiling = 1024 * kMiB;
// The largest bitmap a translator makes: 256 MiB of B_RGBA32 pixels.
const uint64 kLargestPixelBytes = 256 * kMiB;
// What a conversion holds besides its bitmaps: the input's first reads, rows, tables.
const uint64 kConversionOverhead = 4 * kMiB;

uint64 memory_for_pixels(double pixels)
{
    double bytes = pixels * 4;
    if (!(bytes >= 0) || bytes > (double)kLargestPixelBytes)
        bytes = (double)kLargestPixelBytes;
    return kConversionOverhead + 2 * (uint64)bytes;
}

uint64 memory_for_unknown_size()
{
    return memory_for_pixels(HUGE_VAL);
}

// The largest image that identification reports (every image of an icon, every frame of an
// animated cursor, every image of a program's groups); 0 pixels when none is reported.
double largest_reported_image(const BMessage& reported)
{
    double largest = 0;
    int32 width = 0, height = 0;
    for (int32 i = 0; reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, i, &width) == B_OK &&
         reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_HEIGHT, i, &height) == B_OK;
         i++) {
        largest = std::max(largest, (double)std::max(width, 0) * std::max(height, 0));
    }
    return largest;
}

uint32 load_u32be(const uint8* bytes)
{
    return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
}

// The pixels of a bitmap stream, as its header's bounds give them.
bool bitmap_stream_pixels(BPositionIO& input, double& pixels)
{
    TranslatorBitmap header;
    if (input.ReadAt(0, &header, sizeof(header)) != (ssize_t)sizeof(header) ||
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) != B_OK ||
        header.magic != B_TRANSLATOR_BITMAP)
        return false;
    double width = ceil((double)header.bounds.right - header.bounds.left) + 1;
    double height = ceil((double)header.bounds.bottom - header.bounds.top) + 1;
    pixels = width > 0 && height > 0 ? width * height : 0;
    return true;
}

// The pixels of a PNG, from its IHDR chunk: the PNG translator reports no image fields on
// identification, and a PNG of a few hundred bytes may decode to the largest bitmap.
bool png_pixels(BPositionIO& input, double& pixels)
{
    static const uint8 kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',
        'H', 'D', 'R'};
    uint8 bytes[24];
    if (input.ReadAt(0, bytes, sizeof(bytes)) != (ssize_t)sizeof(bytes) ||
        memcmp(bytes, kStart, sizeof(kStart)) != 0)
        return false;
    pixels = (double)load_u32be(bytes + 16) * load_u32be(bytes + 20);
    return true;
}

} // namespace

uint64 default_memory_budget()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kDefaultCeiling;
    return std::min(kDefaultCeiling, (uint64)pages * (uint64)pageSize / 4);
}

bool parse_memory_size(const std::string& text, uint64& bytes)
{
    if (text.empty() || !isdigit((unsigned char)text[0]))
        return false;
    char* end = NULL;
    double number = strtod(text.c_str(), &end);
    std::string unit(end);
    if (!unit.empty() && (unit.back() == 'B' || unit.back() == 'b'))
        unit.pop_back();
    if (unit.size() == 1)
        unit[0] = (char)tolower((unsigned char)unit[0]);
    static const struct {
        const char* name;
        double scale;
    } kUnits[] = {{"", 1}, {"k", 1024.0}, {"m", 1024.0 * 1024}, {"g", 1024.0 * 1024 * 1024}};
    for (const auto& known : kUnits) {
        if (unit != known.name)
            continue;
        double value = number * known.scale;
        if (!(value >= 1) || value > 1.0e18)
            return false;
        bytes = (uint64)value;
        return true;
    }
    return false;
}

uint64 conversion_memory(BTranslatorRoster& roster, const Conversion& conversion)
{
    // Only a file is looked into beforehand: a pipe read now would be gone for the run.
    struct stat info;
    if (stat(conversion.in.c_str(), &info) != 0)
        return kConversionOverhead;
    if (!S_ISREG(info.st_mode))
        return memory_for_unknown_size() + kStreamInputLimit;
    Input input;
    Failure failure;
    if (open_input(conversion.in, input, failure) != B_OK)
        return kConversionOverhead;
    Identification identified;
    identify_for(roster, input, conversion.request, identified);
    return identified_memory(identified, *input.stream);
}

uint64 identified_memory(const Identification& identified, BPositionIO& input)
{
    if (identified.status != B_OK)
        return kConversionOverhead;
    double pixels = largest_reported_image(identified.reported);
    if (pixels > 0 || bitmap_stream_pixels(input, pixels) || png_pixels(input, pixels))
        return memory_for_pixels(pixels);
    return memory_for_unknown_size();
}

void MemoryBudget::Reserve(uint64 bytes)
{
    std::unique_lock<std::mutex> guard(lock);
    released.wait(guard, [&] { return inUse == 0 || bytes <= total - std::min(total, inUse); });
    inUse += bytes;
    peak = std::max(peak, inUse);
}

void MemoryBudget::Release(uint64 bytes)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        inUse -= std::min(inUse, bytes);
    }
    released.notify_all();
}

uint64 MemoryBudget::Peak() const
{
    std::lock_guard<std::mutex> guard(lock);
    return peak;
}
