// Test-side builders for animated cursors, written from the RIFF layout alone: the form
// header, the anih chunk (36 bytes), optional rate and seq chunks, other chunks, a LIST of
// type fram of icon chunks, an INFO list; each chunk padded to an even size as the rules say
// (or not, for fixtures that break them). Every chunk's place is kept.
#ifndef ANI_CURSOR_FIXTURES_H
#define ANI_CURSOR_FIXTURES_H

#include <SupportDefs.h>

#include <string>
#include <vector>

#include "IconSetFixtures.h"

namespace test {

struct AniOptions {
    uint32 frameCount = 0xFFFFFFFF; // the anih's; by default the frames given
    uint32 stepCount = 0xFFFFFFFF;  // by default the sequence's length, or the frames'
    uint32 displayRate = 10;
    uint32 flags = 1; // icon frames; the sequence flag is added when there is a sequence
    uint32 anihSize = 36;
    std::vector<uint32> rates;    // a rate chunk when not empty
    std::vector<uint32> sequence; // a seq chunk when not empty
    std::string title, artist;    // an INFO list when either is given
    Bytes before;                 // chunks put between the anih and the frame list
    bool anih = true;
    bool frameList = true;
};

struct AniFile {
    Bytes bytes;
    size_t anihAt = 0;           // each chunk's header
    size_t listAt = 0;           // the frame list's
    std::vector<size_t> frameAt; // each icon chunk's header
};

AniFile ani_file(const std::vector<Bytes>& frames, const AniOptions& options = AniOptions());

// One chunk: its id, size and data, and the pad byte when the size is odd.
Bytes riff_chunk(const char* id, const Bytes& data);

// A cursor of one image of the bitmap, its hotspot x and y in the directory.
Bytes cursor_of(const IconBitmap& bitmap, uint16 hotspotX, uint16 hotspotY);

void put_u32_at(Bytes& bytes, size_t at, uint32 value);

} // namespace test

#endif
