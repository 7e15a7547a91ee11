/*
 * Builds animated cursor files in memory, chunk by chunk, for tests to read whole or to damage.
 * ani_file starts with a form header of size zero, appends each requested part through riff_chunk
 * and notes where the header, the frame list and the frames begin. The form's size goes in last,
 * through put_u32_at, once the length is known. cursor_of supplies single-image frames to pass in.
 */
#include "AniCursorFixtures.h"

namespace test {

// Overwrites four bytes in little-endian order; the bytes must already be there, since indexing
// doesn't grow the vector.
void put_u32_at(Bytes& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (uint8)(value >> (8 * i));
}

Bytes riff_chunk(const char* id, const Bytes& data)
{
    // Exactly four characters are taken, so a shorter id carries its own space, as "seq " does.
    Bytes chunk(id, id + 4);
    append_u32le(chunk, (uint32)data.size());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The size field leaves the pad byte out: 5 bytes of data give a size of 5 and a chunk of 14
    // bytes.
    if (data.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

namespace {

Bytes words(const std::vector<uint32>& values)
{
    Bytes data;
    for (uint32 value : values)
        append_u32le(data, value);
    return data;
}

} // namespace

AniFile ani_file(const std::vector<Bytes>& frames, const AniOptions& options)
{
    AniFile file;
    Bytes& out = file.bytes;
    out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'};
    if (!options.title.empty() || !options.artist.empty()) {
        Bytes info = {'I', 'N', 'F', 'O'};
        Bytes title = riff_chunk("INAM", Bytes(options.title.begin(), options.title.end()));
        Bytes artist = riff_chunk("IART", Bytes(options.artist.begin(), options.artist.end()));
        info.insert(info.end(), title.begin(), title.end());
        info.insert(info.end(), artist.begin(), artist.end());
        Bytes list = riff_chunk("LIST", info);
        out.insert(out.end(), list.begin(), list.end());
    }
    if (options.anih) {
        // 0xFFFFFFFF stands for "not set", so a test can claim any other count, even 0.
        uint32 steps = options.stepCount != 0xFFFFFFFF ? options.stepCount
            : !options.sequence.empty()                ? (uint32)options.sequence.size()
                                                       : (uint32)frames.size();
        uint32 flags = options.flags | (options.sequence.empty() ? 0 : 2);
        Bytes header = words({options.anihSize,
            options.frameCount != 0xFFFFFFFF ? options.frameCount : (uint32)frames.size(), steps, 0,
            0, 0, 0, options.displayRate, flags});
        // The first word still states anihSize as given; only the stored data is capped at the
        // nine words, 36 bytes.
        header.resize(options.anihSize < 36 ? options.anihSize : 36);
        file.anihAt = out.size();
        Bytes chunk = riff_chunk("anih", header);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    if (!options.rates.empty()) {
        Bytes chunk = riff_chunk("rate", words(options.rates));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    if (!options.sequence.empty()) {
        Bytes chunk = riff_chunk("seq ", words(options.sequence));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    out.insert(out.end(), options.before.begin(), options.before.end());
    if (options.frameList) {
        Bytes list = {'f', 'r', 'a', 'm'};
        std::vector<size_t> inList;
        for (const Bytes& frame : frames) {
            // Places are relative to the list's data and start at 4, after "fram"; the LIST header
            // adds 8 more below.
            inList.push_back(list.size());
            Bytes chunk = riff_chunk("icon", frame);
            list.insert(list.end(), chunk.begin(), chunk.end());
        }
        file.listAt = out.size();
        for (size_t at : inList)
            file.frameAt.push_back(file.listAt + 8 + at);
        Bytes chunk = riff_chunk("LIST", list);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // The RIFF size doesn't count the 8 bytes of its own id and size field.
    put_u32_at(out, 4, (uint32)(out.size() - 8));
    return file;
}

Bytes cursor_of(const IconBitmap& bitmap, uint16 hotspotX, uint16 hotspotY)
{
    IconEntry entry = bitmap_entry(bitmap);
    // A cursor's directory entry keeps the hotspot where an icon's keeps planes and bit depth;
    // type 2 marks the file as a cursor.
    entry.planes = hotspotX;
    entry.bitsPerPixel = hotspotY;
    return icon_file({entry}, 2);
}

} // namespace test
