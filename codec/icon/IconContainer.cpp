// The container reader: the header and the directory checked against the file, and each
// entry's data described by its own header, every field of the directory distrusted.
#include "IconContainer.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "CodecStreams.h"
#include "PNGHeader.h"

namespace ICO {

namespace {

using Codec::byte_count;
using Codec::Failure;
using Codec::grouped;
using Codec::Result;

// A buffer shorter than the signature is no PNG; the size test comes first so that memcmp stays
// inside the data.
bool is_png(const uint8* data, size_t size)
{
    return size >= sizeof(PNG::kSignature) &&
        memcmp(data, PNG::kSignature, sizeof(PNG::kSignature)) == 0;
}

// Whether the data begins with the size of a bitmap header a reader knows.
bool is_bitmap_header_size(const uint8* data, size_t size)
{
    if (size < 4)
        return false;
    // Put together byte by byte, so neither the host's byte order nor the buffer's alignment
    // matters: 28 00 00 00 gives 40.
    uint32 headerSize =
        (uint32)data[0] | (uint32)data[1] << 8 | (uint32)data[2] << 16 | (uint32)data[3] << 24;
    return headerSize == BMP::kHeaderSize || headerSize == BMP::kV4HeaderSize ||
        headerSize == BMP::kV5HeaderSize;
}

// The image an entry's first bytes describe, or why they describe none the reader takes.
void describe_image(const uint8* head, size_t size, const ico_dir_entry& entry, EntryImage& image)
{
    if (is_png(head, size)) {
        PNG::ImageInfo info;
        // Only the entry's first bytes are at hand, so damage further into the PNG is not noticed
        // here.
        if (PNG::identify_png_buffer(head, size, info) != B_OK) {
            image.fault = kDamagedPNG;
            return;
        }
        // Stored before the limit is tested, so that a PNG found too large still tells its size.
        // Its depth and encoding keep the caller's starting values, 0 and kBitmapImage.
        image.width = info.width;
        image.height = info.height;
        if (info.width > kMaxImageSide || info.height > kMaxImageSide) {
            image.fault = kLargePNG;
            return;
        }
        image.depth = PNG::bits_per_pixel(info);
        image.encoding = kPNGImage;
        image.fault = kReadable;
        return;
    }
    if (!is_bitmap_header_size(head, size)) {
        image.fault = kNoHeader;
        return;
    }
    // Takes both the number of bytes at hand and the entry's full data size, since head is often
    // only the beginning of the data. ImageHeight has already turned a stored 0 into 256.
    Result<BMP::Layout> layout = BMP::read_layout(head, size, entry.data_size, entry.ImageHeight());
    if (!layout.IsOk()) {
        image.fault = kOtherBitmap;
        return;
    }
    image.width = layout.Value().width;
    image.height = layout.Value().height;
    image.depth = layout.Value().depth;
    image.encoding = kBitmapImage;
    image.fault = kReadable;
}

// Whether the entry's data size and offset are ones an icon's writer gives: at or behind the
// directory's end, no fewer bytes than the smallest image and no more than the largest, and
// inside the file.
EntryFault judge_fields(const ico_dir_entry& entry, uint64 fileSize, uint64 directoryEnd)
{
    // The first test that fails names the fault: 20 bytes that also run past the file's end are
    // kTooSmall, not kCut.
    if (entry.data_size < kMinImageBytes)
        return kTooSmall;
    if (entry.data_size > kMaxImageDataBytes)
        return kTooLarge;
    // Data may begin right at the directory's end: with one entry that is 6 + 16 = 22, so offset
    // 22 passes and 21 does not.
    if (entry.data_offset < directoryEnd)
        return kInsideDirectory;
    // Added in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus size 0x40 would wrap to 0x30 and seem
    // to lie inside the file.
    if ((uint64)entry.data_offset + entry.data_size > fileSize)
        return kCut;
    return kReadable;
}

// A record in one Read: B_BAD_DATA with words when the stream ends inside it, which name
// the record as what does, with index.
template<typename Record>
Result<Record> read_in_order(BPositionIO& stream, const char* what, uint32 index)
{
    Record record;
    // A short count is taken as the end of the stream and not read on, unlike the reads through
    // read_at_fully; a count of 0 ends up in the same failure.
    ssize_t got = stream.Read(&record, sizeof(record));
    if (got < 0)
        return Failure((status_t)got);
    if ((size_t)got != sizeof(record)) {
        char name[48];
        // what is itself the format: a directory entry's has one %lu for index, the header's has
        // none and leaves index unused.
        snprintf(name, sizeof(name), what, (unsigned long)index);
        return Failure(B_BAD_DATA, "the file ends inside %s, after %s of its %s", name,
            byte_count((uint64)got).text, grouped(sizeof(record)).text);
    }
    record.SwapToHost();
    return record;
}

} // namespace

Result<ico_header> read_icon_header(BPositionIO& stream)
{
    return read_in_order<ico_header>(stream, "the icon's header", 0);
}

// Index only serves the failure's words. Nothing seeks, so the caller must have read the header
// and the earlier entries first.
Result<ico_dir_entry> read_dir_entry(BPositionIO& stream, uint32 index)
{
    return read_in_order<ico_dir_entry>(stream, "directory entry %lu", index);
}

// Until a Read succeeds there is no stream and there are no entries, so EntryAt, Stream,
// DescribeEntry and ReadImageData must wait for one.
IconContainer::IconContainer() : header{0, 0, 0}, stream(NULL), start(0), fileSize(0) {}

// Counted from the file's start, not the stream's, like the entries' data offsets: three entries
// give 6 + 3 * 16 = 54.
uint64 IconContainer::DirectoryEnd() const
{
    return sizeof(ico_header) + (uint64)header.entry_count * sizeof(ico_dir_entry);
}

Result<> IconContainer::Read(BPositionIO& from)
{
    off_t position = from.Position();
    if (position < 0)
        return Failure((status_t)position);
    uint64 size;
    status_t status = Codec::bytes_after(from, position, size);
    if (status != B_OK)
        return Failure(status);
    return Read(from, position, size);
}

Result<> IconContainer::Read(const void* data, size_t size)
{
    // The container owns this stream but not the bytes under it. The nothrow form gives NULL
    // instead of throwing, which becomes B_NO_MEMORY.
    memory.reset(new (std::nothrow) BMemoryIO(data, size));
    if (!memory)
        return Failure(B_NO_MEMORY);
    return Read(*memory, 0, size);
}

Result<> IconContainer::Read(BPositionIO& from, off_t at, uint64 size)
{
    // Forgets any file read before, so that a header that is refused leaves a count of 0 and no
    // old entries.
    header = ico_header{0, 0, 0};
    entries.reset();
    stream = &from;
    start = at;
    fileSize = size;

    ico_header read;
    ssize_t got = Codec::read_at_fully(from, start, reinterpret_cast<uint8*>(&read), sizeof(read));
    if (got < 0)
        return Failure((status_t)got);
    // Both are tested because a file inside another may be said to be shorter than what the stream
    // still holds.
    if ((size_t)got != sizeof(read) || fileSize < sizeof(read))
        return Failure(B_NO_TRANSLATOR);
    read.SwapToHost();
    if (read.reserved != 0 || (read.type != kIconFile && read.type != kCursorFile))
        return Failure(B_NO_TRANSLATOR);
    // Set before the directory is read because DirectoryEnd and Kind work from it. The count
    // therefore vouches for the entries only once Read has succeeded.
    header = read;

    // The directory must be there in full before it is read.
    uint64 directoryBytes = (uint64)header.entry_count * sizeof(ico_dir_entry);
    // Also bounds the allocation below by the file's size. Three entries in a file of 40 bytes end
    // at 54, 14 past its end.
    if (DirectoryEnd() > fileSize)
        return Failure(B_BAD_DATA, "the %s's directory of %s %s ends %s past the end of the file",
            Kind(), grouped(header.entry_count).text, header.entry_count == 1 ? "image" : "images",
            byte_count(DirectoryEnd() - fileSize).text);
    // Leaves before malloc(0), which may return NULL and would pass for a lack of memory.
    if (header.entry_count == 0)
        return Result<>();
    entries.reset(static_cast<ico_dir_entry*>(malloc((size_t)directoryBytes)));
    if (!entries)
        return Failure(B_NO_MEMORY);
    got = Codec::read_at_fully(from, start + (off_t)sizeof(ico_header),
        reinterpret_cast<uint8*>(entries.get()), (size_t)directoryBytes);
    if (got < 0)
        return Failure((status_t)got);
    // The size came from the caller or from measuring, so the stream may still end early.
    if ((uint64)got != directoryBytes)
        return Failure(B_BAD_DATA, "the %s's directory cannot be read in full", Kind());
    for (uint16 index = 0; index < header.entry_count; index++)
        entries.get()[index].SwapToHost();
    return Result<>();
}

Result<EntryImage> IconContainer::DescribeEntry(uint16 index) const
{
    // The index is not checked: it must be below EntryCount().
    const ico_dir_entry& entry = EntryAt(index);
    EntryImage image = {kReadable, 0, 0, 0, kBitmapImage, entry.data_offset, entry.data_size};
    image.fault = judge_fields(entry, fileSize, DirectoryEnd());
    if (image.fault != kReadable)
        return image;
    uint8 head[BMP::kMaxHeaderBytes];
    size_t wanted = std::min((size_t)entry.data_size, sizeof(head));
    ssize_t got = Codec::read_at_fully(*stream, start + (off_t)entry.data_offset, head, wanted);
    if (got < 0)
        return Failure((status_t)got);
    // A short read is this entry's fault and not a failure, so a caller can go on to the other
    // entries.
    if ((size_t)got != wanted)
        image.fault = kUnreadable;
    else
        describe_image(head, wanted, entry, image);
    return image;
}

Result<> IconContainer::ReadImageData(const EntryImage& image, Codec::HeapBuffer& data) const
{
    // Only for images whose fault is kReadable: judge_fields has then held dataSize to
    // kMaxImageDataBytes. Whatever data held before is replaced, even when the read then fails.
    data = Codec::allocate_buffer(image.dataSize);
    if (!data)
        return Failure(B_NO_MEMORY);
    ssize_t got =
        Codec::read_at_fully(*stream, start + (off_t)image.dataOffset, data.get(), image.dataSize);
    if (got < 0)
        return Failure((status_t)got);
    if ((size_t)got != image.dataSize)
        return Failure(B_BAD_DATA, "the %s's image data at byte %s cannot be read in full", Kind(),
            grouped(image.dataOffset).text);
    return Result<>();
}

} // namespace ICO
