// The directory of an icon or cursor file with any number of images, every field of it
// distrusted: each entry's data must lie inside the file, behind the directory, apart from
// every other image's data, and begin with a bitmap header or PNG header the codec can read.
// Sizes are bounded by the file before anything is allocated.
#include "ICOSet.h"

#include <string.h>

#include <algorithm>
#include <string>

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

// Whether the data begins with the size of a bitmap header the reader knows.
bool is_bitmap_header_size(const uint8* data, size_t size)
{
    if (size < 4)
        return false;
    uint32 headerSize =
        (uint32)data[0] | (uint32)data[1] << 8 | (uint32)data[2] << 16 | (uint32)data[3] << 24;
    return headerSize == kBitmapHeaderSize || headerSize == kBitmapV4HeaderSize ||
        headerSize == kBitmapV5HeaderSize;
}

// Why an entry's image cannot be read, if it cannot.
enum EntryFault {
    kReadable,
    kTooSmall,        // fewer data bytes than any image takes
    kTooLarge,        // more data bytes than an image may take
    kInsideDirectory, // data beginning inside the header or the directory
    kCut,             // data ending past the end of the file
    kUnreadable,      // the stream held fewer bytes than its size said
    kDamagedPNG,      // a PNG signature, but no IHDR chunk that reads
    kLargePNG,        // a PNG above kMaxSetImageSide a side
    kNoHeader,        // neither a PNG signature nor a bitmap header's size
    kOtherBitmap,     // a bitmap header the reader does not take
};

// An entry's fault, with the sides of a PNG too large.
struct Verdict {
    EntryFault fault;
    uint32 width;
    uint32 height;
};

// The image an entry's first bytes describe, or why they describe none the codec reads.
EntryFault describe_image(const uint8* head, size_t size, const ico_dir_entry& entry,
    SetImage& image, Verdict& verdict)
{
    if (is_png(head, size)) {
        PNG::ImageInfo info;
        if (PNG::identify_png_buffer(head, size, info) != B_OK)
            return kDamagedPNG;
        verdict.width = info.width;
        verdict.height = info.height;
        if (info.width > kMaxSetImageSide || info.height > kMaxSetImageSide)
            return kLargePNG;
        image.width = info.width;
        image.height = info.height;
        image.depth = png_depth(info);
        image.encoding = kPNGImage;
        return kReadable;
    }
    if (!is_bitmap_header_size(head, size))
        return kNoHeader;
    BitmapLayout layout;
    uint32 entryHeight = entry.height == 0 ? 256 : entry.height;
    if (!read_bitmap_layout(head, size, entry.data_size, entryHeight, layout))
        return kOtherBitmap;
    image.width = layout.width;
    image.height = layout.height;
    image.depth = layout.depth;
    image.encoding = kBitmapImage;
    return kReadable;
}

// Whether the entry's data size and offset are ones an icon's writer gives: at or behind the
// directory's end, no fewer bytes than the smallest image and no more than the largest.
EntryFault judge_fields(const ico_dir_entry& entry, uint64 fileSize, uint64 directoryEnd)
{
    if (entry.data_size < kMinImageBytes)
        return kTooSmall;
    if (entry.data_size > kMaxImageDataBytes)
        return kTooLarge;
    if (entry.data_offset < directoryEnd)
        return kInsideDirectory;
    if ((uint64)entry.data_offset + entry.data_size > fileSize)
        return kCut;
    return kReadable;
}

// Judges the entry: its data must lie within the file behind the directory and start with a
// header the codec takes, and image is then filled. B_OK with the verdict; a negative
// status of the stream is passed on.
[[nodiscard]] status_t probe_entry(BPositionIO& stream, off_t start, uint64 fileSize,
    uint64 directoryEnd, const ico_dir_entry& entry, SetImage& image, Verdict& verdict)
{
    verdict.fault = judge_fields(entry, fileSize, directoryEnd);
    if (verdict.fault != kReadable)
        return B_OK;
    uint8 head[kMaxBitmapHeaderBytes];
    size_t wanted = std::min((size_t)entry.data_size, sizeof(head));
    ssize_t got = read_at_fully(stream, start + (off_t)entry.data_offset, head, wanted);
    if (got < 0)
        return (status_t)got;
    verdict.fault =
        (size_t)got != wanted ? kUnreadable : describe_image(head, wanted, entry, image, verdict);
    image.dataOffset = entry.data_offset;
    image.dataSize = entry.data_size;
    return B_OK;
}

// What the entries of a directory showed, for the words of IconSet::Problem.
struct Survey {
    bool allPlausible = true;
    int32 cutCount = 0;
    uint16 firstCut = 0;
    uint64 firstCutExcess = 0; // the bytes of its data past the end of the file
    Verdict first = {kReadable, 0, 0};
    ico_dir_entry firstEntry;

    void Note(uint16 index, const ico_dir_entry& entry, const Verdict& verdict, uint64 fileSize)
    {
        if (index == 0) {
            first = verdict;
            firstEntry = entry;
        }
        if (verdict.fault == kTooSmall || verdict.fault == kTooLarge ||
            verdict.fault == kInsideDirectory)
            allPlausible = false;
        if (verdict.fault != kCut)
            return;
        if (cutCount++ == 0) {
            firstCut = index;
            firstCutExcess = (uint64)entry.data_offset + entry.data_size - fileSize;
        }
    }
};

// 1204 as "1,204".
std::string with_separators(uint64 value)
{
    std::string digits = std::to_string(value);
    for (size_t end = digits.size(); end > 3; end -= 3)
        digits.insert(end - 3, ",");
    return digits;
}

// "1 byte", "1,204 bytes".
std::string bytes_of(uint64 count)
{
    return with_separators(count) + (count == 1 ? " byte" : " bytes");
}

const char* kind_of(uint16 fileType)
{
    return fileType == kCursorFile ? "cursor" : "icon";
}

std::string cut_text(uint16 fileType, const Survey& survey)
{
    std::string text = std::string("damaged ") + kind_of(fileType) + ": image " +
        std::to_string(survey.firstCut) + " ends " + bytes_of(survey.firstCutExcess) +
        " past the end of the file";
    int32 more = survey.cutCount - 1;
    if (more == 1)
        text += " (and 1 more image is cut)";
    else if (more > 1)
        text += " (and " + with_separators((uint64)more) + " more images are cut)";
    return text;
}

// What was wrong with the first entry, in words that follow "image 0".
std::string fault_text(const Survey& survey, uint64 fileSize, uint64 directoryEnd)
{
    const ico_dir_entry& entry = survey.firstEntry;
    switch (survey.first.fault) {
    case kTooSmall:
        return "holds " + bytes_of(entry.data_size) + ", fewer than the " +
            std::to_string(kMinImageBytes) + " of the smallest image";
    case kTooLarge:
        return "holds " + bytes_of(entry.data_size) + ", more than the " +
            with_separators(kMaxImageDataBytes) + " an image may take";
    case kInsideDirectory:
        return "begins at byte " + with_separators(entry.data_offset) +
            ", inside the header and directory, which end at byte " + with_separators(directoryEnd);
    case kCut:
        return "ends " + bytes_of((uint64)entry.data_offset + entry.data_size - fileSize) +
            " past the end of the file";
    case kDamagedPNG:
        return "is a PNG whose header is damaged";
    case kLargePNG:
        return "is a PNG of " + with_separators(survey.first.width) + " x " +
            with_separators(survey.first.height) + " pixels, more than " +
            with_separators(kMaxSetImageSide) + " a side";
    case kNoHeader:
        return "begins with neither a PNG signature nor a bitmap header";
    case kOtherBitmap:
        return "has a bitmap header the reader does not take";
    case kUnreadable:
    case kReadable:
        break;
    }
    return "cannot be read";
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
    cutImageCount = 0;
    damaged = false;
    problem.clear();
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
    std::string kind = kind_of(header.type);
    uint64 directoryBytes = (uint64)header.entry_count * sizeof(ico_dir_entry);
    uint64 directoryEnd = sizeof(header) + directoryBytes;
    if (header.entry_count == 0) {
        problem = "the " + kind + "'s directory lists no images";
        return B_BAD_DATA;
    }
    if (directoryEnd > fileSize) {
        problem = "the " + kind + "'s directory of " + with_separators(header.entry_count) +
            (header.entry_count == 1 ? " image" : " images") + " ends " +
            bytes_of(directoryEnd - fileSize) + " past the end of the file";
        return B_BAD_DATA;
    }
    HeapBuffer directory = allocate_buffer(directoryBytes);
    if (!directory)
        return B_NO_MEMORY;
    got = read_at_fully(stream, start + (off_t)sizeof(header), directory.get(),
        (size_t)directoryBytes);
    if (got < 0)
        return (status_t)got;
    if ((uint64)got != directoryBytes) {
        problem = "the " + kind + "'s directory cannot be read in full";
        return B_BAD_DATA;
    }
    fileType = header.type;
    status = ReadEntries(stream, directory.get(), header.entry_count, fileSize);
    // A damaged file keeps its type, so that it can be told an icon or a cursor.
    if (status != B_OK && !damaged)
        fileType = 0;
    return status;
}

status_t IconSet::ReadEntries(BPositionIO& stream, const uint8* directory, uint16 entryCount,
    uint64 fileSize)
{
    uint64 directoryEnd = sizeof(ico_header) + (uint64)entryCount * sizeof(ico_dir_entry);
    std::unique_ptr<SetImage, SetImagesFree> found(
        static_cast<SetImage*>(malloc(entryCount * sizeof(SetImage))));
    if (!found)
        return B_NO_MEMORY;
    Survey survey;
    int32 count = 0;
    for (uint16 index = 0; index < entryCount; index++) {
        ico_dir_entry entry;
        memcpy(&entry, directory + index * sizeof(entry), sizeof(entry));
        entry.SwapToHost();
        SetImage& image = found.get()[count];
        Verdict verdict = {kReadable, 0, 0};
        status_t status = probe_entry(stream, start, fileSize, directoryEnd, entry, image, verdict);
        if (status != B_OK)
            return status;
        survey.Note(index, entry, verdict, fileSize);
        if (verdict.fault != kReadable)
            continue;
        image.directoryIndex = index;
        count++;
    }
    count = drop_overlapping(found.get(), count);

    cutImageCount = survey.cutCount;
    damaged = survey.allPlausible && (survey.cutCount > 0 || count == 0);
    if (survey.cutCount > 0 && (damaged || count > 0))
        problem = cut_text(fileType, survey);
    else if (count == 0)
        problem = std::string("no image of the ") + kind_of(fileType) + " can be read: image 0 " +
            fault_text(survey, fileSize, directoryEnd);
    if (count == 0)
        return B_BAD_DATA;
    images = std::move(found);
    imageCount = count;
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
