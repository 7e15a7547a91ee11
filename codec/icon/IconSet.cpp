// The icon set's reading policy on the container reader: every entry whose data reads is
// an image, apart from those that begin inside an image before them; the largest is
// preferred; and a file that lost images says in words what it lost.
#include "IconSet.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace ICO {

namespace {

using Codec::byte_count;
using Codec::Failure;
using Codec::grouped;
using Codec::Result;

// What the entries of a directory showed, for the words of IconSet::Problem.
struct Survey {
    // One entry that is too small, too large or inside the directory turns this false for good,
    // and the file is then not called damaged. A cut entry leaves it true.
    bool allPlausible = true;
    int32 cutCount = 0;
    uint16 firstCut = 0;
    uint64 firstCutExcess = 0; // the bytes of its data past the end of the file
    EntryImage first = {kReadable, 0, 0, 0, kBitmapImage, 0, 0};
    ico_dir_entry firstEntry;

    void Note(uint16 index, const ico_dir_entry& entry, const EntryImage& image, uint64 fileSize)
    {
        if (index == 0) {
            first = image;
            firstEntry = entry;
        }
        if (image.fault == kTooSmall || image.fault == kTooLarge || image.fault == kInsideDirectory)
            allPlausible = false;
        if (image.fault != kCut)
            return;
        if (cutCount++ == 0) {
            firstCut = index;
            // Widened before adding, since offset and size can together pass 32 bits. An entry at
            // 1,000 of 500 bytes in a file of 1,200 gives 300.
            firstCutExcess = (uint64)entry.data_offset + entry.data_size - fileSize;
        }
    }
};

// Names the first cut image and only counts the rest. Needs at least one cut entry in the survey,
// because firstCut and firstCutExcess mean nothing before that.
Failure cut_failure(const char* kind, const Survey& survey)
{
    char more[96] = "";
    int32 others = survey.cutCount - 1;
    if (others == 1)
        snprintf(more, sizeof(more), " (and 1 more image is cut)");
    else if (others > 1)
        snprintf(more, sizeof(more), " (and %s more images are cut)", grouped((uint64)others).text);
    return Failure(B_BAD_DATA, "damaged %s: image %u ends %s past the end of the file%s", kind,
        (unsigned)survey.firstCut, byte_count(survey.firstCutExcess).text, more);
}

// What was wrong with the first entry, in words that follow "image 0".
void fault_words(const Survey& survey, uint64 fileSize, uint64 directoryEnd, char* text,
    size_t size)
{
    const ico_dir_entry& entry = survey.firstEntry;
    switch (survey.first.fault) {
    case kTooSmall:
        snprintf(text, size, "holds %s, fewer than the %u of the smallest image",
            byte_count(entry.data_size).text, (unsigned)kMinImageBytes);
        return;
    case kTooLarge:
        snprintf(text, size, "holds %s, more than the %s an image may take",
            byte_count(entry.data_size).text, grouped(kMaxImageDataBytes).text);
        return;
    case kInsideDirectory:
        snprintf(text, size,
            "begins at byte %s, inside the header and directory, which end at byte %s",
            grouped(entry.data_offset).text, grouped(directoryEnd).text);
        return;
    // A cut first entry is described here only when no image is readable and some other entry is
    // implausible; otherwise ReadEntries reports through cut_failure.
    case kCut:
        snprintf(text, size, "ends %s past the end of the file",
            byte_count((uint64)entry.data_offset + entry.data_size - fileSize).text);
        return;
    case kDamagedPNG:
        snprintf(text, size, "is a PNG whose header is damaged");
        return;
    case kLargePNG:
        snprintf(text, size, "is a PNG of %s x %s pixels, more than %s a side",
            grouped(survey.first.width).text, grouped(survey.first.height).text,
            grouped(kMaxImageSide).text);
        return;
    case kNoHeader:
        snprintf(text, size, "begins with neither a PNG signature nor a bitmap header");
        return;
    case kOtherBitmap:
        snprintf(text, size, "has a bitmap header the reader does not take");
        return;
    case kUnreadable:
    // Not expected here: drop_overlapping keeps at least one image of those it is given, so a
    // count of 0 means no entry was readable.
    case kReadable:
        break;
    }
    snprintf(text, size, "cannot be read");
}

bool by_offset(const SetImage& a, const SetImage& b)
{
    if (a.dataOffset != b.dataOffset)
        return a.dataOffset < b.dataOffset;
    // std::sort is not stable, so equal offsets need this tie-break for the earlier directory
    // entry to win.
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
        // Only a kept image moves the end. With data at 100 to 200, 150 to 400 and 250 to 300, the
        // second is dropped and the third stays, as it is measured against 200 and not 400.
        end = (uint64)images[i].dataOffset + images[i].dataSize;
        // Compacts in place: kept never passes i, so no image still to be looked at is
        // overwritten.
        images[kept++] = images[i];
    }
    std::sort(images, images + kept, by_directory_index);
    return kept;
}

} // namespace

IconSet::IconSet() : fileType(0), imageCount(0), cutImageCount(0), damaged(false) {}

Result<> IconSet::Read(BPositionIO& stream)
{
    return Take(container.Read(stream));
}

Result<> IconSet::Read(BPositionIO& stream, off_t start, uint64 size)
{
    return Take(container.Read(stream, start, size));
}

Result<> IconSet::Read(const void* data, size_t size)
{
    return Take(container.Read(data, size));
}

Result<> IconSet::Take(const Result<>& read)
{
    // Everything from an earlier Read is cleared first, so a failed Read leaves an empty set
    // rather than old images beside a new container.
    images.reset();
    imageCount = 0;
    fileType = 0;
    cutImageCount = 0;
    damaged = false;
    problem = Result<>();
    if (!read.IsOk()) {
        // A failure without words is still returned, but problem stays a success.
        if (read.Error().HasReason())
            problem = read;
        return read;
    }
    // Refused before ReadEntries, which relies on at least one entry: the survey needs a first
    // one, and malloc of 0 bytes may give null, which would pass for lack of memory.
    if (container.EntryCount() == 0) {
        problem = Failure(B_BAD_DATA, "the %s's directory lists no images", container.Kind());
        return problem;
    }
    fileType = container.FileType();
    Result<> result = ReadEntries();
    // A damaged file keeps its type, so that it can be told an icon or a cursor.
    if (!result.IsOk() && !damaged)
        fileType = 0;
    return result;
}

Result<> IconSet::ReadEntries()
{
    uint16 entryCount = container.EntryCount();
    // Room for every entry, held locally until the end; an early return frees it and leaves images
    // empty.
    std::unique_ptr<SetImage, ImagesFree> found(
        static_cast<SetImage*>(malloc(entryCount * sizeof(SetImage))));
    if (!found)
        return Failure(B_NO_MEMORY);
    Survey survey;
    int32 count = 0;
    for (uint16 index = 0; index < entryCount; index++) {
        Result<EntryImage> described = container.DescribeEntry(index);
        // A failed call ends the whole read, whereas a fault found in an entry only leaves that
        // entry out.
        if (!described.IsOk())
            return described.Error();
        const EntryImage& image = described.Value();
        // Noted before unreadable entries are skipped, since the survey is about those.
        survey.Note(index, container.EntryAt(index), image, container.FileSize());
        if (image.fault != kReadable)
            continue;
        const ico_dir_entry& entry = container.EntryAt(index);
        bool cursor = container.FileType() == kCursorFile;
        found.get()[count++] = SetImage{image.width, image.height, image.depth, image.encoding,
            index, image.dataOffset, image.dataSize, cursor ? (int32)entry.planes : -1,
            cursor ? (int32)entry.bits_per_pixel : -1};
    }
    count = drop_overlapping(found.get(), count);

    cutImageCount = survey.cutCount;
    // One cut entry beside two readable ones makes the file damaged, yet Read succeeds with two
    // images. A cut entry beside one that is too small does not.
    damaged = survey.allPlausible && (survey.cutCount > 0 || count == 0);
    // With images left, a cut is reported even if the file does not count as damaged. With none
    // left and an implausible entry, the fault of image 0 is given instead.
    if (survey.cutCount > 0 && (damaged || count > 0)) {
        problem = cut_failure(container.Kind(), survey);
    } else if (count == 0) {
        char words[Codec::Failure::kReasonBytes];
        fault_words(survey, container.FileSize(), container.DirectoryEnd(), words, sizeof(words));
        problem = Failure(B_BAD_DATA, "no image of the %s can be read: image 0 %s",
            container.Kind(), words);
    }
    // With a count of 0 one of the two branches above has set problem, so this returns a failure.
    if (count == 0)
        return problem;
    images = std::move(found);
    imageCount = count;
    return Result<>();
}

int32 IconSet::PreferredImage() const
{
    // An empty set also gives 0, which is then no valid index for ImageAt.
    int32 best = 0;
    for (int32 i = 1; i < imageCount; i++) {
        const SetImage& image = ImageAt(i);
        const SetImage& chosen = ImageAt(best);
        uint64 area = (uint64)image.width * image.height;
        uint64 chosenArea = (uint64)chosen.width * chosen.height;
        // Two 32 x 32 images tie at 1,024 pixels, so one of 32 bits beats one of 8. The strict
        // comparisons keep the earlier image on a full tie.
        if (area > chosenArea || (area == chosenArea && image.depth > chosen.depth))
            best = i;
    }
    return best;
}

} // namespace ICO
