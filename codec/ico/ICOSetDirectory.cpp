// The directory of an icon or cursor file with any number of images, every field of it
// distrusted: each entry's data must lie inside the file, behind the directory, apart from
// every other image's data, and begin with a bitmap header or PNG header the codec can read.
// Sizes are bounded by the file before anything is allocated.
#include "ICOSet.h"

#include <string.h>

#include <algorithm>

#include "ICOPrivate.h"
#include "ICOSetPrivate.h"
#include "PNG.h"

namespace ICO {

namespace {

const uint8 kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG's bits per pixel: its channels times their bit depth.
uint16 png_depth(const PNG::ImageInfo& info)
{
    switch (info.colorType) {
    case PNG::kColorRGB:
        return (uint16)(3 * info.bitDepth);
    case PNG::kColorGreyAlpha:
        return (uint16)(2 * info.bitDepth);
    case PNG::kColorRGBA:
        return (uint16)(4 * info.bitDepth);
    default:
        return info.bitDepth;
    }
}

bool is_png(const uint8* data, size_t size)
{
    return size >= sizeof(kPNGSignature) && memcmp(data, kPNGSignature, sizeof(kPNGSignature)) == 0;
}

// The image an entry's first bytes describe; false when they describe none the codec reads.
bool describe_image(const uint8* head, size_t size, const ico_dir_entry& entry, SetImage& image)
{
    if (is_png(head, size)) {
        PNG::ImageInfo info;
        if (PNG::identify_png_buffer(head, size, info) != B_OK || info.width > kMaxSetImageSide ||
            info.height > kMaxSetImageSide)
            return false;
        image.width = info.width;
        image.height = info.height;
        image.depth = png_depth(info);
        image.encoding = kPNGImage;
        return true;
    }
    BitmapLayout layout;
    uint32 entryHeight = entry.height == 0 ? 256 : entry.height;
    if (!read_bitmap_layout(head, size, entry.data_size, entryHeight, layout))
        return false;
    image.width = layout.width;
    image.height = layout.height;
    image.depth = layout.depth;
    image.encoding = kBitmapImage;
    return true;
}

// B_OK when the entry's data can be read: it lies within the file behind the directory and
// starts with a header the codec takes. B_BAD_DATA when it cannot; a negative status of the
// stream is passed on.
[[nodiscard]] status_t probe_entry(BPositionIO& stream, off_t start, uint64 fileSize,
    uint64 directoryEnd, const ico_dir_entry& entry, SetImage& image)
{
    if (entry.data_size < kMinImageBytes || entry.data_size > kMaxImageDataBytes ||
        entry.data_offset < directoryEnd || (uint64)entry.data_offset + entry.data_size > fileSize)
        return B_BAD_DATA;
    uint8 head[kMaxBitmapHeaderBytes];
    size_t wanted = std::min((size_t)entry.data_size, sizeof(head));
    ssize_t got = read_at_fully(stream, start + (off_t)entry.data_offset, head, wanted);
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != wanted || !describe_image(head, wanted, entry, image))
        return B_BAD_DATA;
    image.dataOffset = entry.data_offset;
    image.dataSize = entry.data_size;
    return B_OK;
}

bool by_offset(const SetImage& a, const SetImage& b)
{
    if (a.dataOffset != b.dataOffset)
        return a.dataOffset < b.dataOffset;
    return a.directoryIndex < b.directoryIndex;
}

bool by_directory_index(const SetImage& a, const SetImage& b)
{
    return a.directoryIndex < b.directoryIndex;
}

// Leaves out every image whose data begins inside the data of one that begins before it
// (or at the same place, earlier in the directory); keeps directory order. Returns how many
// remain.
int32 drop_overlapping(SetImage* images, int32 count)
{
    std::sort(images, images + count, by_offset);
    int32 kept = 0;
    uint64 end = 0;
    for (int32 i = 0; i < count; i++) {
        if (kept > 0 && images[i].dataOffset < end)
            continue;
        end = (uint64)images[i].dataOffset + images[i].dataSize;
        images[kept++] = images[i];
    }
    std::sort(images, images + kept, by_directory_index);
    return kept;
}

} // namespace

void SetImagesFree::operator()(SetImage* images) const
{
    free(images);
}

status_t IconSet::Read(BPositionIO& stream)
{
    images.reset();
    imageCount = 0;
    fileType = 0;
    start = stream.Position();
    if (start < 0)
        return (status_t)start;
    off_t end;
    status_t status = stream.GetSize(&end);
    if (status != B_OK)
        return status;
    uint64 fileSize = end > start ? (uint64)(end - start) : 0;

    ico_header header;
    ssize_t got = read_at_fully(stream, start, reinterpret_cast<uint8*>(&header), sizeof(header));
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != sizeof(header))
        return B_NO_TRANSLATOR;
    header.SwapToHost();
    if (header.reserved != 0 || (header.type != kIconFile && header.type != kCursorFile))
        return B_NO_TRANSLATOR;

    // The directory must be there in full before it is read.
    uint64 directoryBytes = (uint64)header.entry_count * sizeof(ico_dir_entry);
    uint64 directoryEnd = sizeof(header) + directoryBytes;
    if (header.entry_count == 0 || directoryEnd > fileSize)
        return B_BAD_DATA;
    HeapBuffer directory = allocate_buffer(directoryBytes);
    std::unique_ptr<SetImage, SetImagesFree> found(
        static_cast<SetImage*>(malloc(header.entry_count * sizeof(SetImage))));
    if (!directory || !found)
        return B_NO_MEMORY;
    got = read_at_fully(stream, start + (off_t)sizeof(header), directory.get(),
        (size_t)directoryBytes);
    if (got < 0)
        return (status_t)got;
    if ((uint64)got != directoryBytes)
        return B_BAD_DATA;

    int32 count = 0;
    for (uint16 index = 0; index < header.entry_count; index++) {
        ico_dir_entry entry;
        memcpy(&entry, directory.get() + index * sizeof(entry), sizeof(entry));
        entry.SwapToHost();
        SetImage& image = found.get()[count];
        status = probe_entry(stream, start, fileSize, directoryEnd, entry, image);
        if (status == B_BAD_DATA)
            continue;
        if (status != B_OK)
            return status;
        image.directoryIndex = index;
        count++;
    }
    count = drop_overlapping(found.get(), count);
    if (count == 0)
        return B_BAD_DATA;
    images = std::move(found);
    imageCount = count;
    fileType = header.type;
    return B_OK;
}

int32 IconSet::PreferredImage() const
{
    int32 best = 0;
    for (int32 i = 1; i < imageCount; i++) {
        const SetImage& image = ImageAt(i);
        const SetImage& chosen = ImageAt(best);
        uint64 area = (uint64)image.width * image.height;
        uint64 chosenArea = (uint64)chosen.width * chosen.height;
        if (area > chosenArea || (area == chosenArea && image.depth > chosen.depth))
            best = i;
    }
    return best;
}

} // namespace ICO
