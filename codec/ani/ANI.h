// Windows animated cursors (.ani): a RIFF form of type ACON holding an "anih" header, an
// optional "rate" chunk (each step's display time) and "seq " chunk (each step's frame), and a
// "LIST" of type "fram" whose "icon" chunks are the frames, each a whole icon or cursor file.
// Chunks are read as the RIFF rules have them: an 8-byte header (a four-character id and a
// little-endian size), the data, and a pad byte after data of odd size; a form or list ends
// where its size says or where the file ends, whichever is first, and a chunk that runs past
// the end of its form or list is cut there. Every size is checked in 64 bits before anything
// is read or allocated, and the chunks, frames and steps are bounded by the limits below.
//
// Statuses:
//   B_OK             an animated cursor with at least one frame that is whole
//   B_NO_TRANSLATOR  the stream does not start with a RIFF header of form type ACON
//   B_BAD_DATA       an animated cursor that is damaged: no anih chunk, frames stored as raw
//                    bitmaps, no frames, or every frame cut off (AnimatedCursor::Problem says
//                    what); a frame that is cut off, asked for
//   B_BAD_INDEX      a frame index beyond the frames
//   B_NO_MEMORY      a buffer could not be had
//   a negative status from a stream call, passed on unchanged
#ifndef ANI_H
#define ANI_H

#include <stddef.h>

#include <DataIO.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

// The records are read as raw little-endian bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "the ANI reader needs a little-endian host");

namespace ANI {

// The header of every chunk.
struct chunk_header {
    char id[4];
    uint32 size; // bytes of data, without the pad byte
};
static_assert(sizeof(chunk_header) == 8, "chunk_header is its file layout");

// The data of the "anih" chunk.
struct ani_header {
    uint32 header_size; // 36
    uint32 frame_count;
    uint32 step_count;
    uint32 width;  // of raw-bitmap frames only
    uint32 height; // of raw-bitmap frames only
    uint32 bit_count;
    uint32 planes;
    uint32 display_rate; // the time each step shows, in jiffies (1/60 s), without a rate chunk
    uint32 flags;        // kIconFrames, kSequenced
};
static_assert(sizeof(ani_header) == 36, "ani_header is its file layout");

const uint32 kIconFrames = 1; // the frames are icon or cursor files, not raw bitmaps
const uint32 kSequenced = 2;  // a "seq " chunk gives the order of the frames

// The limits that bound the work whatever the file claims.
const uint32 kMaxChunks = 1u << 20; // chunks read, at every level
const uint32 kMaxFrames = 65535;
const uint32 kMaxSteps = 65535;
// A frame's data is read into memory whole: no icon file of a cursor is larger.
const uint32 kMaxFrameBytes = 256u << 20;

// One frame: the data of an "icon" chunk of the frame list.
struct Frame {
    uint64 offset;  // from the start of the file
    uint32 size;    // as the chunk's header gives it
    uint64 missing; // bytes of it past the end of its list, form or file: 0 when whole
    uint8 cutBy;    // what ends it when it is cut: a FrameLimit
};

// What a cut frame runs past the end of.
enum FrameLimit {
    kEndOfFile,
    kEndOfForm, // the RIFF form's size
    kEndOfList, // the frame list's size
};

// An animated cursor's header, steps and frames.
class AnimatedCursor {
public:
    AnimatedCursor() : start(0), recognised(false), sequenced(false), rated(false)
    {
        header = ani_header();
    }

    // Reads the chunks from the stream's position, taken as the start of the file, and the
    // anih, rate and seq chunks and the title and artist of an INFO list; reads no frame's
    // data.
    [[nodiscard]] status_t Read(BPositionIO& stream);

    // True after Read found a RIFF header of form type ACON, even when the rest is damaged.
    bool IsAnimatedCursor() const { return recognised; }
    // What Read found damaged, in one line of words: why it gave B_BAD_DATA ("the animated
    // cursor has no anih chunk"), or after B_OK what is cut or wrong ("frame 3 ends 1,204 bytes
    // past the end of the file (and 1 more frame is cut)"). "" when nothing was wrong.
    const char* Problem() const { return problem.c_str(); }

    const ani_header& Header() const { return header; }
    off_t Start() const { return start; }

    int32 CountFrames() const { return (int32)frames.size(); }
    const Frame& FrameAt(int32 index) const { return frames[index]; }
    // Frames whose chunk is cut off.
    int32 CountCutFrames() const;

    // The steps of the animation: those of the seq chunk when there is one, else one step for
    // each frame in turn.
    int32 CountSteps() const { return (int32)steps.size(); }
    // The frame a step shows, as the file gives it (which may be beyond the frames: Problem
    // then says so).
    uint32 StepFrame(int32 step) const { return steps[step]; }
    // How long a step shows, in jiffies (1/60 s): the rate chunk's value for it, else the
    // header's display rate.
    uint32 StepRate(int32 step) const { return rates[step]; }
    bool HasSequence() const { return sequenced; }
    bool HasRates() const { return rated; }

    // The INAM and IART strings of an INFO list, when there are.
    const std::string& Title() const { return title; }
    const std::string& Artist() const { return artist; }

    // The data of a frame, an icon or cursor file, read whole from the stream that Read read.
    // B_BAD_INDEX beyond the frames, B_BAD_DATA for a frame cut off (and why, when asked).
    [[nodiscard]] status_t ReadFrame(BPositionIO& stream, int32 index, std::vector<uint8>& data,
        std::string* why = NULL) const;

private:
    status_t Damage(const std::string& what);
    void NoteDamage();

    off_t start;
    bool recognised;
    bool sequenced;
    bool rated;
    ani_header header;
    std::vector<Frame> frames;
    std::vector<uint32> steps;
    std::vector<uint32> rates;
    std::string title;
    std::string artist;
    std::string problem;
};

// The type of an icon or cursor file held in memory, and each directory entry's hotspot (a
// cursor's planes and bit-count fields; 0 for an icon), as many entries as lie in the data.
// False when the data does not start with an icon or cursor header.
struct IconDirectory {
    uint16 type = 0; // 1 icon, 2 cursor
    std::vector<uint16> hotspotX;
    std::vector<uint16> hotspotY;
};
bool read_icon_directory(const uint8* data, size_t size, IconDirectory& directory);

} // namespace ANI

#endif
