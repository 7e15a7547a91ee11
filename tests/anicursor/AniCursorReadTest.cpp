// The ANI reader: the header, steps, rates and frames it finds, chunks of odd size and their
// pad bytes, sizes that lie, what it says of a damaged file, files cut at each chunk and at
// every length, and a file of more frames than it keeps.
#include <gtest/gtest.h>

#include <DataIO.h>

#include <functional>
#include <string>
#include <vector>

#include "ANI.h"
#include "AniCursorFixtures.h"

using namespace test;

namespace {

// The frames differ in depth, size or file type, so a reader that mixes them up fails the byte
// comparisons. The third is an icon of two images rather than a cursor.
std::vector<Bytes> three_frames()
{
    return {cursor_of(patterned_bitmap(32, 32, 32, 1), 3, 4),
        cursor_of(patterned_bitmap(32, 32, 8, 2), 5, 6),
        icon_file({bitmap_entry(patterned_bitmap(16, 16, 4, 3)),
            bitmap_entry(patterned_bitmap(24, 24, 32, 4))})};
}

// The stream ends with this call, so this suits tests that check only what Read found. Those that
// go on to ReadFrame keep a stream of their own.
status_t read_cursor(const Bytes& bytes, ANI::AnimatedCursor& cursor)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return cursor.Read(stream);
}

// Gathers the frame index of every step, so that a test compares count and order in one
// expectation.
std::vector<uint32> steps_of(const ANI::AnimatedCursor& cursor)
{
    std::vector<uint32> steps;
    for (int32 i = 0; i < cursor.CountSteps(); i++)
        steps.push_back(cursor.StepFrame(i));
    return steps;
}

std::vector<uint32> rates_of(const ANI::AnimatedCursor& cursor)
{
    std::vector<uint32> rates;
    for (int32 i = 0; i < cursor.CountSteps(); i++)
        rates.push_back(cursor.StepRate(i));
    return rates;
}

// "1,204"
std::string separated(uint64 value)
{
    std::string digits = std::to_string(value), text;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes in where the digits left are a multiple of three: for 1204 that is at i =
        // 1, with 3 left. The test i > 0 keeps 204 from becoming ",204".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

Bytes cut(const Bytes& bytes, size_t size)
{
    // A size past the end gives the whole file instead of running beyond the vector.
    return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

} // namespace

struct StepsCase {
    const char* name;
    AniOptions options;
    // Both lists have one value per step, not per frame.
    std::vector<uint32> steps;
    std::vector<uint32> rates;
};

TEST(AniCursorRead, StepsShowTheSequencesFramesAtTheRatesGiven)
{
    AniOptions sequenced;
    // Four steps over three frames: frame 0 is shown twice, so the step count can't be mistaken
    // for the frame count.
    sequenced.sequence = {2, 0, 1, 0};
    sequenced.rates = {5, 10, 20, 40};
    AniOptions fewRates;
    // One rate for three steps: step 0 takes 7 from the rate chunk, and steps 1 and 2 fall back on
    // the header's display rate of 12.
    fewRates.rates = {7};
    fewRates.displayRate = 12;
    // With neither chunk, the steps are the frames in file order, each at the header's rate of 3.
    AniOptions plain;
    plain.displayRate = 3;
    const StepsCase cases[] = {
        {"a sequence and rates", sequenced, {2, 0, 1, 0}, {5, 10, 20, 40}},
        {"fewer rates than steps", fewRates, {0, 1, 2}, {7, 12, 12}},
        {"neither", plain, {0, 1, 2}, {3, 3, 3}},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> frames = three_frames();
        AniFile file = ani_file(frames, c.options);
        // Read and the ReadFrame calls below share this stream, as the frames' data is fetched
        // from it on request.
        BMemoryIO stream(file.bytes.data(), file.bytes.size());
        ANI::AnimatedCursor cursor;
        ASSERT_EQ(B_OK, cursor.Read(stream)) << cursor.Problem();
        EXPECT_STREQ("", cursor.Problem());
        EXPECT_TRUE(cursor.IsAnimatedCursor());
        EXPECT_EQ(c.steps, steps_of(cursor));
        EXPECT_EQ(c.rates, rates_of(cursor));
        EXPECT_EQ(!c.options.sequence.empty(), cursor.HasSequence());
        ASSERT_EQ(3, cursor.CountFrames());
        for (int32 i = 0; i < 3; i++) {
            std::vector<uint8> data;
            ASSERT_EQ(B_OK, cursor.ReadFrame(stream, i, data));
            EXPECT_EQ(frames[i], data) << i;
            // frameAt marks the icon chunk's header; the frame's data starts 8 bytes on, after the
            // id and the size.
            EXPECT_EQ(file.frameAt[i] + 8, cursor.FrameAt(i).offset);
        }
        std::vector<uint8> data;
        // Three frames are numbered 0 to 2, so 3 is the first index out of range.
        EXPECT_EQ(B_BAD_INDEX, cursor.ReadFrame(stream, 3, data));
    }
}

// Data of odd size is followed by a pad byte: an unknown chunk of 5 bytes before the frame
// list and a frame of odd size between two others are stepped over as the rules say.
TEST(AniCursorRead, OddSizesArePadded)
{
    std::vector<Bytes> frames = three_frames();
    frames[1].push_back(0xAB); // trailing data inside the icon chunk: an odd size
    AniOptions options;
    // The chunk states 5 bytes but takes 14 with its header and pad byte. A reader that goes by
    // the size alone would look for the next chunk one byte early.
    options.before = riff_chunk("junk", Bytes(5, 0x77));
    // Both texts have 7 letters, so the chunks inside the INFO list need pad bytes too, and the
    // pad must not show up in the text read back.
    options.title = "Spinner";
    options.artist = "Someone";
    AniFile file = ani_file(frames, options);
    ANI::AnimatedCursor cursor;
    BMemoryIO stream(file.bytes.data(), file.bytes.size());
    ASSERT_EQ(B_OK, cursor.Read(stream)) << cursor.Problem();
    ASSERT_EQ(3, cursor.CountFrames());
    // The frame's size is the odd one stated, without the pad byte.
    EXPECT_EQ(frames[1].size(), cursor.FrameAt(1).size);
    // Frame 2 is found at the right place only if the pad byte after frame 1 was skipped.
    EXPECT_EQ(file.frameAt[2] + 8, cursor.FrameAt(2).offset);
    std::vector<uint8> data;
    ASSERT_EQ(B_OK, cursor.ReadFrame(stream, 2, data));
    EXPECT_EQ(frames[2], data);
    EXPECT_EQ("Spinner", cursor.Title());
    EXPECT_EQ("Someone", cursor.Artist());
    // A form read at the stream's position.
    Bytes padded = file.bytes;
    // Nine bytes that belong to no form come first, so offsets counted from the form and from the
    // stream differ by 9.
    padded.insert(padded.begin(), 9, 1);
    BMemoryIO shifted(padded.data(), padded.size());
    shifted.Seek(9, SEEK_SET);
    // The same object reads a second time, and its results must now describe the shifted form.
    ASSERT_EQ(B_OK, cursor.Read(shifted));
    EXPECT_EQ(9, cursor.Start());
    // The test doesn't seek back first: ReadFrame has to find the frame wherever the last read
    // left the stream.
    ASSERT_EQ(B_OK, cursor.ReadFrame(shifted, 0, data));
    EXPECT_EQ(frames[0], data);
}

struct DamageCase {
    const char* name;
    std::function<Bytes()> make;
    status_t status;
    // Says whether the form was known as an animated cursor at all; it is true for a damaged one
    // as well, even when the status is B_BAD_DATA.
    bool recognised;
    // The complete message, compared word for word; empty where nothing is to be reported.
    std::string problem;
    int32 frames; // whole ones, after B_OK
};

// The statuses fall into three groups. B_NO_TRANSLATOR means the bytes are not this format,
// B_BAD_DATA means they are but give no usable frame, and B_OK with a problem text means some
// damage was found but whole frames remain.
TEST(AniCursorRead, WhatIsDamagedIsSaid)
{
    std::vector<Bytes> frames = three_frames();
    AniFile whole = ani_file(frames);
    // Builds the usual three-frame file with a single option changed, so that each case has one
    // fault.
    auto with = [&](std::function<void(AniOptions&)> change) {
        AniOptions options;
        change(options);
        return ani_file(frames, options).bytes;
    };
    const DamageCase cases[] = {
        {"no RIFF",
            [&] {
                Bytes b = whole.bytes;
                b[0] = 'X';
                return b;
            },
            B_NO_TRANSLATOR, false, "", 0},
        {"another form",
            [&] {
                Bytes b = whole.bytes;
                // Byte 11 is the last letter of the form type "ACON"; the RIFF id before it stays
                // intact.
                b[11] = 'X';
                return b;
            },
            B_NO_TRANSLATOR, false, "", 0},
        {"the form header alone", [&] { return cut(whole.bytes, 12); }, B_BAD_DATA, true,
            "the animated cursor has no anih chunk", 0},
        {"no anih", [&] { return with([](AniOptions& o) { o.anih = false; }); }, B_BAD_DATA, true,
            "the animated cursor has no anih chunk", 0},
        {"a short anih", [&] { return with([](AniOptions& o) { o.anihSize = 20; }); }, B_BAD_DATA,
            true, "the anih chunk holds 20 bytes, fewer than the 36 of its header", 0},
        {"raw bitmaps", [&] { return with([](AniOptions& o) { o.flags = 0; }); }, B_BAD_DATA, true,
            "the animated cursor stores its frames as raw bitmaps (its anih flags lack the icon "
            "bit), which are not read",
            0},
        {"no frame list", [&] { return with([](AniOptions& o) { o.frameList = false; }); },
            B_BAD_DATA, true, "the animated cursor has no frame list", 0},
        {"an empty frame list", [&] { return ani_file({}).bytes; }, B_BAD_DATA, true,
            "the animated cursor's frame list holds no frames", 0},
        {"a step beyond the frames",
            [&] { return with([](AniOptions& o) {
                      // Step 1 names frame 7 where only 0 to 2 exist. The file is still read and
                      // all three frames count as whole.
                      o.sequence = {0, 7};
                  }); }, B_OK, true,
            "step 1 shows frame 7, beyond the 3 frames", 3},
        {"a RIFF size beyond the file",
            [&] {
                Bytes b = whole.bytes;
                // The form claims far more than the file holds. No frame is cut by that, so no
                // problem is expected.
                put_u32_at(b, 4, 0x7FFFFFF0);
                return b;
            },
            B_OK, true, "", 3},
        {"the last frame cut by the file",
            [&] { return cut(whole.bytes, whole.bytes.size() - 100); }, B_OK, true,
            "frame 2 ends 100 bytes past the end of the file", 2},
        {"the last frame cut by the form",
            [&] {
                Bytes b = whole.bytes;
                // The size field leaves out its own 8 bytes, so this ends the form 100 bytes
                // before the file does. The frame's bytes are all still there, which is why the
                // message names the form and not the file.
                put_u32_at(b, 4, (uint32)(b.size() - 8 - 100));
                return b;
            },
            B_OK, true, "frame 2 ends 100 bytes past the end of the RIFF form", 2},
        {"the last frame cut by its list",
            [&] {
                Bytes b = whole.bytes;
                // The frame list is the last chunk, so its true size is all that follows its
                // 8-byte header; taking off 100 cuts only frame 2.
                put_u32_at(b, whole.listAt + 4, (uint32)(b.size() - whole.listAt - 8 - 100));
                return b;
            },
            B_OK, true, "frame 2 ends 100 bytes past the end of the frame list", 2},
        {"a list that ends inside frame 1",
            [&] {
                Bytes b = whole.bytes;
                // The list ends 20 bytes after the start of frame 1's chunk. Its header takes 8 of
                // them, leaving 12 bytes of data, hence the size less 12 in the message. Only
                // frame 0 is whole.
                put_u32_at(b, whole.listAt + 4, (uint32)(whole.frameAt[1] + 20 - whole.listAt - 8));
                return b;
            },
            B_OK, true,
            "frame 1 ends " + separated(frames[1].size() - 12) +
                " bytes past the end of the frame list",
            1},
        {"every frame cut", [&] { return cut(whole.bytes, whole.frameAt[0] + 30); }, B_BAD_DATA,
            true,
            "frame 0 ends " + separated(frames[0].size() - 22) + " bytes past the end of the file",
            0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.make();
        ANI::AnimatedCursor cursor;
        // An assertion, because the checks that follow mean little once the status is wrong.
        ASSERT_EQ(c.status, read_cursor(bytes, cursor)) << cursor.Problem();
        EXPECT_EQ(c.recognised, cursor.IsAnimatedCursor());
        EXPECT_EQ(c.problem, cursor.Problem());
        if (c.status == B_OK) {
            // Cut frames are included in CountFrames, so the whole ones are the difference.
            EXPECT_EQ(c.frames, cursor.CountFrames() - cursor.CountCutFrames());
        }
    }
}

TEST(AniCursorRead, ACutFrameSaysWhereItEnds)
{
    std::vector<Bytes> frames = three_frames();
    AniFile file = ani_file(frames);
    // Keeps frame 2's 8-byte chunk header and 10 bytes of its data, so the frame lacks its size
    // less 10.
    Bytes bytes = cut(file.bytes, file.frameAt[2] + 8 + 10);
    BMemoryIO stream(bytes.data(), bytes.size());
    ANI::AnimatedCursor cursor;
    ASSERT_EQ(B_OK, cursor.Read(stream));
    EXPECT_EQ("frame 2 ends " + separated(frames[2].size() - 10) +
            " bytes past the end of the file",
        std::string(cursor.Problem()));
    std::vector<uint8> data;
    std::string why;
    // Asking for the cut frame fails with a reason of its own, worded differently from Problem,
    // though Read itself succeeded.
    EXPECT_EQ(B_BAD_DATA, cursor.ReadFrame(stream, 2, data, &why));
    EXPECT_EQ("frame 2 is cut: it ends " + separated(frames[2].size() - 10) +
            " bytes past the end of the file",
        why);
    // A refused frame leaves the stream and the cursor fit for reading the others.
    EXPECT_EQ(B_OK, cursor.ReadFrame(stream, 1, data));
}

// Whatever the length, the reader ends with one of its statuses, and every frame it gives as
// whole lies in the file.
TEST(AniCursorRead, EveryLengthOfAnAnimatedCursor)
{
    // With a sequence, rates and a title, the cuts fall in every kind of chunk the builder makes.
    // The title's three letters add a pad byte, so one cut lands between data and pad.
    AniOptions options;
    options.sequence = {1, 0, 2};
    options.rates = {1, 2, 3};
    options.title = "odd";
    Bytes whole = ani_file(three_frames(), options).bytes;
    // Runs from the empty file up to and including the whole one.
    for (size_t size = 0; size <= whole.size(); size++) {
        Bytes bytes = cut(whole, size);
        BMemoryIO stream(bytes.data(), bytes.size());
        ANI::AnimatedCursor cursor;
        status_t status = cursor.Read(stream);
        ASSERT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_NO_TRANSLATOR) << size;
        for (int32 i = 0; i < cursor.CountFrames(); i++) {
            const ANI::Frame& frame = cursor.FrameAt(i);
            // A missing count of 0 marks a whole frame; a cut one may point past the end, so it
            // isn't held to the bounds below.
            if (frame.missing == 0) {
                ASSERT_LE(frame.offset + frame.size, size) << size;
                std::vector<uint8> data;
                ASSERT_EQ(B_OK, cursor.ReadFrame(stream, i, data)) << size;
            }
        }
        if (status == B_OK) {
            // Strictly fewer, so B_OK promises at least one whole frame and also rules out a
            // cursor without frames.
            ASSERT_LT(cursor.CountCutFrames(), cursor.CountFrames()) << size;
        }
    }
}

// 70,000 frames of eight bytes each: more than the reader keeps.
TEST(AniCursorRead, MoreFramesThanAreKept)
{
    // Each frame is empty, so its icon chunk is just the 8-byte header.
    std::vector<Bytes> frames(70000);
    ANI::AnimatedCursor cursor;
    // Too many frames refuse the file as a whole; the reader doesn't settle for the first 65,535.
    ASSERT_EQ(B_BAD_DATA, read_cursor(ani_file(frames).bytes, cursor));
    EXPECT_STREQ("the frame list holds more than 65,535 frames", cursor.Problem());
    // A header that claims four billion frames and steps allocates nothing for them.
    AniOptions options;
    // Not 0xFFFFFFFF, which ani_file takes as "not set" and would replace with the true counts.
    options.frameCount = options.stepCount = 0xFFFFFFF0;
    ASSERT_EQ(B_OK, read_cursor(ani_file(three_frames(), options).bytes, cursor));
    EXPECT_EQ(3, cursor.CountFrames());
    // Without a sequence, the steps follow the frames found, whatever the header claims.
    EXPECT_EQ(3, cursor.CountSteps());
}

TEST(AniCursorRead, TheIconDirectoryOfAFrame)
{
    ANI::IconDirectory directory;
    // Different x and y values show up a reader that swaps the two.
    Bytes cursor = cursor_of(patterned_bitmap(8, 8, 4), 6, 7);
    ASSERT_TRUE(ANI::read_icon_directory(cursor.data(), cursor.size(), directory));
    EXPECT_EQ(2, directory.type);
    EXPECT_EQ(std::vector<uint16>{6}, directory.hotspotX);
    EXPECT_EQ(std::vector<uint16>{7}, directory.hotspotY);
    Bytes icon = icon_file({bitmap_entry(patterned_bitmap(8, 8, 4))});
    ASSERT_TRUE(ANI::read_icon_directory(icon.data(), icon.size(), directory));
    EXPECT_EQ(1, directory.type);
    // An icon reports 0 for its hotspot. The single value also shows that the cursor's 6, left in
    // the same object by the call before, was replaced and not added to.
    EXPECT_EQ(std::vector<uint16>{0}, directory.hotspotX);
    // A directory cut short gives the entries that are there.
    ASSERT_TRUE(ANI::read_icon_directory(cursor.data(), 20, directory));
    // 20 bytes hold the 6-byte header and 14 of the entry's 16, so no entry is complete; the call
    // still succeeds, with empty lists.
    EXPECT_TRUE(directory.hotspotX.empty());
    // One byte short of the 6-byte header, so there is no directory to read.
    EXPECT_FALSE(ANI::read_icon_directory(cursor.data(), 5, directory));
    // A full header with one entry announced, but of type 3, which is neither icon (1) nor cursor
    // (2).
    Bytes other = {0, 0, 3, 0, 1, 0};
    EXPECT_FALSE(ANI::read_icon_directory(other.data(), other.size(), directory));
}
