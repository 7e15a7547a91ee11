// Reading an animated cursor's chunks. The form, each list and each chunk end where their
// sizes say or where their container ends, whichever is first; a pad byte follows data of
// odd size. The frame list's "icon" chunks are noted, not read: a frame's data is read when
// it is asked for.
#include "ANI.h"

#include "CodecStreams.h"
#include "CodecWords.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>

namespace ANI {

namespace {

// The longest INFO string kept: titles and artists are short.
const uint32 kMaxInfoText = 256;

using Codec::count_of;
using Codec::with_separators;

// The four characters of an id have no terminating NUL, and the size field follows them directly,
// so exactly four bytes are compared.
bool is_id(const chunk_header& header, const char* id)
{
    return memcmp(header.id, id, 4) == 0;
}

// One chunk as a walk finds it: where its data is, the size its header gives and how much of
// it lies inside its container.
struct Chunk {
    chunk_header header;
    // Offsets here count from the start of the cursor, not of the stream; ReadFile adds the start.
    uint64 dataAt;
    uint64 available;
    uint64 containerEnd;
};

// What a cut frame runs past the end of, in words, by FrameLimit.
const char* const kLimitWords[] = {"the file", "the RIFF form", "the frame list"};

// Reads and walks chunks for AnimatedCursor::Read. A single Reader serves the walk of the form and
// the walks its visitors start inside lists, so the chunk count and the first problem noted are
// shared by both levels.
class Reader {
public:
    Reader(BPositionIO& stream, off_t start) : stream(stream), start(start) {}

    // Reads bytes of the file; B_BAD_DATA when fewer are there than the walk found.
    [[nodiscard]] status_t ReadFile(uint64 offset, void* buffer, size_t size)
    {
        ssize_t got = Codec::read_at_fully(stream, start + (off_t)offset, buffer, size);
        if (got < 0)
            return (status_t)got;
        // The offsets asked for lie inside the size measured earlier, so a short read means that
        // the stream gives less than it claimed, which is reported as damage and not as a stream
        // error.
        return (size_t)got == size ? B_OK : Damaged("the file cannot be read in full");
    }

    // Visits each chunk that begins in [from, end).
    [[nodiscard]] status_t Walk(uint64 from, uint64 end,
        const std::function<status_t(const Chunk&)>& visit)
    {
        // Fewer than 8 bytes left at the end cannot hold a header and are ignored. This test also
        // keeps dataAt at or below end, so the subtraction that gives available cannot wrap below
        // zero.
        while (from + sizeof(chunk_header) <= end) {
            if (++chunks > kMaxChunks)
                return Damaged(
                    "the file holds more than " + with_separators(kMaxChunks) + " chunks");
            Chunk chunk;
            status_t status = ReadFile(from, &chunk.header, sizeof(chunk.header));
            if (status != B_OK)
                return status;
            chunk.dataAt = from + sizeof(chunk.header);
            uint64 dataEnd = chunk.dataAt + chunk.header.size;
            // With a container ending at 120, a chunk at 100 that claims 50 bytes has its data at
            // 108 and would end at 158, so 12 bytes are available.
            chunk.available = std::min(dataEnd, end) - chunk.dataAt;
            chunk.containerEnd = end;
            status = visit(chunk);
            if (status != B_OK)
                return status;
            // The step uses the claimed size, not the available one, so a cut chunk ends the walk.
            // Data of 5 bytes at 20 ends at 25 and the next header is at 26. Even a chunk of size
            // 0 moves on by its 8-byte header, so the loop always advances.
            from = dataEnd + (chunk.header.size & 1);
        }
        return B_OK;
    }

    status_t Damaged(const std::string& what)
    {
        // The first problem is kept. The status is returned so that a caller can note the damage
        // and stop the walk in one statement.
        if (problem.empty())
            problem = what;
        return B_BAD_DATA;
    }

    std::string problem;

private:
    BPositionIO& stream;
    off_t start;
    uint64 chunks = 0;
};

// The text of an INFO string: up to its first NUL, at most kMaxInfoText bytes.
std::string info_text(const uint8* data, size_t size)
{
    // A text that fills its buffer has no NUL, so the size has to stop the scan as well.
    size_t length = 0;
    while (length < size && data[length] != 0)
        length++;
    return std::string(reinterpret_cast<const char*>(data), length);
}

} // namespace

int32 AnimatedCursor::CountCutFrames() const
{
    int32 count = 0;
    for (const Frame& frame : frames)
        count += frame.missing > 0 ? 1 : 0;
    return count;
}

status_t AnimatedCursor::Read(BPositionIO& stream)
{
    // Everything from an earlier Read is dropped first, so one object can read several cursors and
    // a failure leaves no frames of the previous one.
    recognised = sequenced = rated = false;
    header = ani_header();
    frames.clear();
    steps.clear();
    rates.clear();
    title.clear();
    artist.clear();
    problem.clear();
    start = stream.Position();
    if (start < 0)
        return (status_t)start;
    uint64 fileSize;
    status_t status = Codec::bytes_after(stream, start, fileSize);
    if (status != B_OK)
        return status;

    uint8 form[12];
    ssize_t got = Codec::read_at_fully(stream, start, form, sizeof(form));
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != sizeof(form) || memcmp(form, "RIFF", 4) != 0 ||
        memcmp(form + 8, "ACON", 4) != 0)
        return B_NO_TRANSLATOR;
    recognised = true;
    uint32 formSize;
    memcpy(&formSize, form + 4, 4);
    // The RIFF size leaves out the 8 bytes of id and size, so a size of 992 ends the form at 1000.
    // The sum is made in 64 bits because a size near the 32-bit maximum would otherwise wrap to a
    // tiny form.
    uint64 formEnd = std::min((uint64)8 + formSize, fileSize);
    FrameLimit formLimit = (uint64)8 + formSize > fileSize ? kEndOfFile : kEndOfForm;

    try {
        Reader reader(stream, start);
        bool haveHeader = false, haveFrames = false;
        std::vector<uint32> sequence, stepRates;
        auto readWords = [&](const Chunk& chunk, std::vector<uint32>& words) {
            // Only whole words count: 10 available bytes give 2 words. Words past kMaxSteps are
            // dropped without an error.
            uint64 count = std::min(chunk.available / 4, (uint64)kMaxSteps);
            words.resize((size_t)count);
            return count == 0 ? B_OK : reader.ReadFile(chunk.dataAt, words.data(), 4 * count);
        };
        // The list's data begins with its four-character type, so the walk starts 4 bytes in. The
        // caller has checked that those 4 bytes are there.
        auto visitFrames = [&](const Chunk& listChunk, FrameLimit listLimit) {
            uint64 listEnd = listChunk.dataAt + listChunk.available;
            return reader.Walk(listChunk.dataAt + 4, listEnd, [&](const Chunk& chunk) {
                if (!is_id(chunk.header, "icon"))
                    return (status_t)B_OK;
                if (frames.size() >= kMaxFrames)
                    return reader.Damaged("the frame list holds more than " +
                        with_separators(kMaxFrames) + " frames");
                uint64 dataEnd = chunk.dataAt + chunk.header.size;
                // A cut frame is still recorded, because the seq chunk refers to frames by
                // position and leaving one out would shift those after it. A frame at 5000 of 3000
                // bytes in a list that ends at 7000 is missing 1000.
                frames.push_back(Frame{chunk.dataAt, chunk.header.size,
                    dataEnd > listEnd ? dataEnd - listEnd : 0, (uint8)listLimit});
                return (status_t)B_OK;
            });
        };
        auto visitInfo = [&](const Chunk& listChunk) {
            uint64 listEnd = listChunk.dataAt + listChunk.available;
            return reader.Walk(listChunk.dataAt + 4, listEnd, [&](const Chunk& chunk) {
                bool isTitle = is_id(chunk.header, "INAM"), isArtist = is_id(chunk.header, "IART");
                if (!isTitle && !isArtist)
                    return (status_t)B_OK;
                uint8 text[kMaxInfoText];
                size_t size = (size_t)std::min(chunk.available, (uint64)kMaxInfoText);
                status_t status = reader.ReadFile(chunk.dataAt, text, size);
                // When a string occurs more than once, the last one read replaces the earlier
                // ones.
                if (status == B_OK)
                    (isTitle ? title : artist) = info_text(text, size);
                return status;
            });
        };
        // The first anih, rate, seq and frame list are used. A repeated one fails its test, falls
        // through the remaining ones and is skipped like an unknown chunk.
        status = reader.Walk(sizeof(form), formEnd, [&](const Chunk& chunk) -> status_t {
            if (is_id(chunk.header, "anih") && !haveHeader) {
                if (chunk.available < sizeof(header)) {
                    return reader.Damaged("the anih chunk holds " +
                        count_of(chunk.available, "byte", "bytes") +
                        ", fewer than the 36 of "
                        "its header");
                }
                haveHeader = true;
                return reader.ReadFile(chunk.dataAt, &header, sizeof(header));
            }
            if (is_id(chunk.header, "rate") && !rated) {
                // Set by the chunk's presence, even if it holds no whole word; the steps then take
                // the header's display rate.
                rated = true;
                return readWords(chunk, stepRates);
            }
            if (is_id(chunk.header, "seq ") && !sequenced) {
                sequenced = true;
                return readWords(chunk, sequence);
            }
            if (!is_id(chunk.header, "LIST") || chunk.available < 4)
                return B_OK;
            char type[4];
            status_t status = reader.ReadFile(chunk.dataAt, type, sizeof(type));
            if (status != B_OK)
                return status;
            if (memcmp(type, "fram", 4) == 0 && !haveFrames) {
                haveFrames = true;
                uint64 declaredEnd = chunk.dataAt + chunk.header.size;
                // If the list's claimed end lies within the form, its own size is what cuts a
                // frame. Otherwise the list was itself clipped at the form's end, and the frame is
                // blamed on whatever ended the form: its size or the file.
                return visitFrames(chunk, declaredEnd <= formEnd ? kEndOfList : formLimit);
            }
            if (memcmp(type, "INFO", 4) == 0)
                return visitInfo(chunk);
            return B_OK;
        });
        // Copied before the status is tested, so that the reason for a failed walk reaches
        // Problem. It stays empty when a stream call failed.
        problem = reader.problem;
        if (status != B_OK)
            return status;
        // This test must come before the one on the flags: without an anih chunk the header is all
        // zeros and would be reported as holding raw bitmaps.
        if (!haveHeader)
            return Damage("the animated cursor has no anih chunk");
        if ((header.flags & kIconFrames) == 0) {
            return Damage("the animated cursor stores its frames as raw bitmaps (its anih flags "
                          "lack the icon bit), which are not read");
        }
        if (frames.empty()) {
            return Damage(haveFrames ? "the animated cursor's frame list holds no frames"
                                     : "the animated cursor has no frame list");
        }
        // The presence of the chunk decides, not the kSequenced flag, and the header's step_count
        // is not consulted.
        if (sequenced) {
            steps = sequence;
        } else {
            for (size_t i = 0; i < frames.size() && i < kMaxSteps; i++)
                steps.push_back((uint32)i);
        }
        // Exactly one rate is stored for each step, so an index valid for StepFrame is valid for
        // StepRate. With 5 steps and 3 stored rates, steps 3 and 4 get the display rate; surplus
        // rates are ignored.
        for (size_t i = 0; i < steps.size(); i++)
            rates.push_back(i < stepRates.size() ? stepRates[i] : header.display_rate);
        NoteDamage();
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // There is at least one frame here, so equal counts mean that every frame is cut. NoteDamage
    // has already put the reason in problem.
    return CountCutFrames() == CountFrames() ? B_BAD_DATA : B_OK;
}

status_t AnimatedCursor::Damage(const std::string& what)
{
    problem = what;
    return B_BAD_DATA;
}

// The first cut frame and the count of the others, or else the first step beyond the frames.
void AnimatedCursor::NoteDamage()
{
    int32 cut = CountCutFrames();
    for (size_t i = 0; i < frames.size(); i++) {
        if (frames[i].missing == 0)
            continue;
        problem = "frame " + std::to_string(i) + " ends " +
            count_of(frames[i].missing, "byte", "bytes") + " past the end of " +
            kLimitWords[frames[i].cutBy];
        // The frame just named is left out of the count: with 3 cut frames the text adds that 2
        // more are cut.
        if (cut > 1)
            problem +=
                " (and " + count_of(cut - 1, "more frame is cut", "more frames are cut") + ")";
        return;
    }
    for (size_t i = 0; i < steps.size(); i++) {
        // Frames count from 0, so a step equal to the number of frames is already beyond them. The
        // step is reported but kept, and FrameAt does not check its index, so callers must compare
        // StepFrame with CountFrames first.
        if (steps[i] >= frames.size()) {
            problem = "step " + std::to_string(i) + " shows frame " + std::to_string(steps[i]) +
                ", beyond the " + count_of(frames.size(), "frame", "frames");
            return;
        }
    }
}

status_t AnimatedCursor::ReadFrame(BPositionIO& stream, int32 index, std::vector<uint8>& data,
    std::string* why) const
{
    if (index < 0 || index >= CountFrames())
        return B_BAD_INDEX;
    const Frame& frame = frames[index];
    // Both conditions are tested before the buffer is sized, so a size claimed by the file cannot
    // cause a larger allocation than kMaxFrameBytes.
    if (frame.missing > 0 || frame.size > kMaxFrameBytes) {
        if (why != NULL) {
            *why = "frame " + std::to_string(index) +
                (frame.missing > 0
                        ? " is cut: it ends " + count_of(frame.missing, "byte", "bytes") +
                            " past the end of " + kLimitWords[frame.cutBy]
                        : " holds " + count_of(frame.size, "byte", "bytes") +
                            ", more than a cursor's icon may");
        }
        return B_BAD_DATA;
    }
    try {
        data.resize(frame.size);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // The offset is relative to the start that Read stored, so this must be the same stream, with
    // its contents unchanged. The contents of data are meaningful only when B_OK is returned.
    ssize_t got =
        Codec::read_at_fully(stream, start + (off_t)frame.offset, data.data(), frame.size);
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != frame.size) {
        if (why != NULL)
            *why = "frame " + std::to_string(index) + " cannot be read in full";
        return B_BAD_DATA;
    }
    return B_OK;
}

bool read_icon_directory(const uint8* data, size_t size, IconDirectory& directory)
{
    directory = IconDirectory();
    // The size is tested first, so the bytes after it can be indexed. Bytes 2 and 3 are the
    // little-endian type, hence the high byte must be 0.
    if (size < 6 || data[0] != 0 || data[1] != 0 || data[3] != 0 || (data[2] != 1 && data[2] != 2))
        return false;
    directory.type = data[2];
    size_t count = (size_t)(data[4] | data[5] << 8);
    // An entry is taken only if its 16 bytes fit. With a count of 3 and 38 bytes of data, the
    // second entry ends exactly at 38 and the third would need 54, so two are kept.
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; i++) {
        const uint8* entry = data + 6 + 16 * i;
        bool cursor = directory.type == 2;
        // Icons get a 0 in place of these fields, so both vectors stay the same length and their
        // index is the entry's place in the directory.
        directory.hotspotX.push_back(cursor ? (uint16)(entry[4] | entry[5] << 8) : 0);
        directory.hotspotY.push_back(cursor ? (uint16)(entry[6] | entry[7] << 8) : 0);
    }
    return true;
}

} // namespace ANI
