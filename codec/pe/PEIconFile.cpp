// A group of a program, or one image of it, as an icon or cursor file: the header and the
// directory are made here, the images' bytes are read from the program as the file is read,
// so that neither identifying a program of many groups nor writing a group out holds more
// than a directory in memory.
#include "CodecStreams.h"
#include "CodecWords.h"
#include "PE.h"

#include <Errors.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace PE {

namespace {

using Codec::count_of;
using Codec::with_separators;

const size_t kCopyChunk = 64 * 1024;

} // namespace

status_t IconFile::SetToGroup(BPositionIO& program, const ProgramIcons& icons, int32 group)
{
    if (group < 0 || group >= icons.CountGroups())
        return B_BAD_INDEX;
    const IconGroup& chosen = icons.GroupAt(group);
    // imageCount covers the images that were found and no others, so a group with missing ones
    // gets a shorter directory without gaps. Its images lie side by side in the program's list
    // from firstImage on.
    return Build(program, icons, chosen.kind, chosen.firstImage, chosen.imageCount);
}

status_t IconFile::CheckSize(std::string* why) const
{
    // The head is the 6-byte header and 16 bytes for each image, so the rest is image data. In a
    // program of 1,000 bytes, a group that lists one 400-byte image three times comes to 1,200 and
    // is refused.
    uint64 data = size - head.size();
    if (data <= programSize)
        return B_OK;
    if (why != NULL) {
        *why = "the images of the group take " + count_of(data, "byte", "bytes") +
            ", more than the " + with_separators(programSize) +
            " of the file: it lists an image more than once";
    }
    return B_BAD_DATA;
}

status_t IconFile::SetToImage(BPositionIO& program, const ProgramIcons& icons, int32 image)
{
    if (image < 0 || image >= icons.CountImages())
        return B_BAD_INDEX;
    return Build(program, icons, icons.GroupAt(icons.ImageAt(image).group).kind, image, 1);
}

status_t IconFile::Build(BPositionIO& program, const ProgramIcons& icons, uint8 kind, int32 first,
    int32 count)
{
    // The stream is kept by pointer and not owned: it must outlive the reads of this object, since
    // ReadAt fetches the image bytes from it.
    source = &program;
    sourceStart = icons.Start();
    status_t status = Codec::bytes_after(program, sourceStart, programSize);
    if (status != B_OK)
        return status;
    fileType = kind;
    firstImage = first;
    position = 0;
    try {
        // Two images need 6 + 2 * 16 = 38 bytes of head. If they hold 100 and 50 bytes, they start
        // at 38 and 138 and the whole file has 188.
        head.assign(sizeof(group_header) + (size_t)count * sizeof(icon_file_entry), 0);
        pieces.clear();
        pieces.reserve((size_t)count);
        group_header header = {0, kind, (uint16)count};
        memcpy(head.data(), &header, sizeof(header));
        uint64 at = head.size();
        for (int32 i = 0; i < count; i++) {
            const GroupImage& image = icons.ImageAt(first + i);
            // An icon file's offsets are 32 bits wide.
            if (at + image.dataSize > 0xFFFFFFFFu)
                return B_BAD_DATA;
            icon_file_entry entry = image.entry;
            entry.size = image.dataSize;
            entry.offset = (uint32)at;
            memcpy(head.data() + sizeof(header) + (size_t)i * sizeof(entry), &entry, sizeof(entry));
            pieces.push_back(Piece{at, image.dataOffset, image.dataSize});
            at += image.dataSize;
        }
        size = at;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

ssize_t IconFile::ReadAt(off_t at, void* buffer, size_t wanted)
{
    if (at < 0)
        return B_BAD_VALUE;
    uint8* out = static_cast<uint8*>(buffer);
    uint64 from = (uint64)at;
    size_t done = 0;
    while (done < wanted && from < size) {
        size_t take;
        // One read may cross from the head into the images and from one image into the next, so
        // each turn takes no more than is left of the part that holds from.
        if (from < head.size()) {
            take = std::min(wanted - done, (size_t)(head.size() - from));
            memcpy(out + done, head.data() + from, take);
        } else {
            // The piece that holds the byte: the last one that starts at or before it.
            auto piece = std::upper_bound(pieces.begin(), pieces.end(), from,
                [](uint64 value, const Piece& p) { return value < p.at; });
            // The step back stays inside the list because the first piece starts at head.size(),
            // which from has reached. An empty image shares its start with the one after it, and
            // the last of equal starts is the one with bytes. With pieces at 38 and 138, byte 140
            // is 2 bytes into the second.
            --piece;
            uint64 inside = from - piece->at;
            take = (size_t)std::min((uint64)(wanted - done), piece->size - inside);
            ssize_t got =
                source->ReadAt(sourceStart + (off_t)(piece->fileOffset + inside), out + done, take);
            // Bytes already copied are reported before the error; a caller that goes on from there
            // meets it on the next call.
            if (got < 0)
                return done > 0 ? (ssize_t)done : got;
            if (got == 0)
                break;
            take = (size_t)got;
        }
        done += take;
        from += take;
    }
    return (ssize_t)done;
}

ssize_t IconFile::WriteAt(off_t, const void*, size_t)
{
    return B_NOT_ALLOWED;
}

off_t IconFile::Seek(off_t to, uint32 seekMode)
{
    // An unknown mode takes the end as its base here, but is refused below before position
    // changes.
    off_t base = seekMode == SEEK_SET ? 0 : seekMode == SEEK_CUR ? position : (off_t)size;
    if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
        return B_BAD_VALUE;
    if (base + to < 0)
        return B_BAD_VALUE;
    // A position past the end is accepted; ReadAt gives 0 bytes there.
    position = base + to;
    return position;
}

off_t IconFile::Position() const
{
    return position;
}

status_t IconFile::GetSize(off_t* result) const
{
    if (result == NULL)
        return B_BAD_VALUE;
    *result = (off_t)size;
    return B_OK;
}

status_t copy_stream(BPositionIO& source, BPositionIO& target)
{
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[kCopyChunk]);
    if (!buffer)
        return B_NO_MEMORY;
    // ReadAt leaves the source's own position alone, while Write goes on from where the target's
    // stands. A short read is not taken for the end, so the offset advances by what was really
    // read.
    for (off_t at = 0;;) {
        ssize_t got = source.ReadAt(at, buffer.get(), kCopyChunk);
        if (got < 0)
            return (status_t)got;
        if (got == 0)
            return B_OK;
        ssize_t put = target.Write(buffer.get(), (size_t)got);
        if (put < 0)
            return (status_t)put;
        if (put != got)
            return B_IO_ERROR;
        at += got;
    }
}

} // namespace PE
