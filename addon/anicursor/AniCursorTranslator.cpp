/*
 * Recognises Windows animated cursors, describes them, and converts one frame to a bitmap or to
 * the icon or cursor file it holds. Both hooks parse the stream afresh into an ANI::AnimatedCursor
 * and then take frames from it by number, so nothing parsed is kept between identifying and
 * translating. Identification reads every frame to fill the caller's message; translation reads
 * just the one asked for. A bitmap goes through the icon codec, while icon and cursor output
 * copies the frame's bytes unchanged.
 */
#include "AniCursorTranslator.h"

#include <Message.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "ANI.h"
#include "AniCursorConfigView.h"
#include "EmbeddedIcon.h"
#include "PanelLayout.h"
#include "Reports.h"
#include "TranslatorReports.h"

// No other translator reads animated cursors; the bitmap row ranks as the other icon readers'
// do.
extern "C" {
constexpr translation_format sInputFormats[] = {
    {ANI_CURSOR_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "application/x-navi-animation",
        "Windows animated cursor"},
};

// is_output accepts just these three types, so a row added here needs a case there too.
constexpr translation_format sOutputFormats[] = {
    {ANI_CURSOR_CUR_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-win-bitmap", "Windows cursor"},
    {ANI_CURSOR_ICO_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-icon", "Windows icon"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};
}

namespace {

// An animated cursor, damaged or not, is a RIFF form of type ACON; the form's size may be
// anything.
constexpr translator_signature kSignatures[] = {
    signature_at(0, "RIFF????ACON", "xxxx????xxxx"),
};

constexpr TranslatorIdentity kIdentity = {"Animated Cursors", "Windows animated cursor translator",
    ANI_CURSOR_TRANSLATOR_VERSION, sInputFormats, count_of(sInputFormats), sOutputFormats,
    count_of(sOutputFormats), kSignatures, count_of(kSignatures)};

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

} // namespace

// The frame is read from each request's message; its row says that this translator reads it
// (-1: the first frame).
static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_IMAGE_INDEX, kSettingTypeInt32, -1},
};

// The translator reads no bitmap streams, so it is of no group that the base routes them
// for: every request goes to its hooks.
AniCursorTranslator::AniCursorTranslator()
    : BaseTranslator(kIdentity, kNote.description.info, "AniCursorTranslator_Settings",
          sDefaultSettings, count_of(sDefaultSettings), 0, ANI_CURSOR_TYPE)
{
}

AniCursorTranslator::~AniCursorTranslator() {}

namespace {

using embedded::asked_index;
using embedded::no_such;

// Takes the type by reference because 0 means no preference: it becomes B_TRANSLATOR_BITMAP in the
// caller's variable, and DerivedTranslate then compares that with real types.
bool is_output(uint32& type)
{
    if (type == 0)
        type = B_TRANSLATOR_BITMAP;
    return type == B_TRANSLATOR_BITMAP || type == ANI_CURSOR_CUR_TYPE ||
        type == ANI_CURSOR_ICO_TYPE;
}

// One frame's icon as the icon codec reads it, with each image's hotspot.
struct FrameReport {
    // The hotspot vectors run parallel to icon.images, so one index, such as icon.preferred,
    // serves all three.
    embedded::Icon icon;
    std::vector<int32> hotspotX; // of icon.images, -1 for an icon's
    std::vector<int32> hotspotY;

    // The pointer leads into icon.images, so it holds only while the report is left unchanged;
    // NULL for a frame without a readable image.
    const embedded::Image* Chosen() const
    {
        return icon.preferred >= 0 ? &icon.images[icon.preferred] : NULL;
    }
};

// Reads a frame's icon. A frame that is cut or holds no icon the codec reads gives an empty
// report, and B_OK: it is reported as holding no images.
status_t read_frame(BPositionIO& source, const ANI::AnimatedCursor& cursor, int32 frame,
    FrameReport& report)
{
    report = FrameReport();
    std::vector<uint8> data;
    status_t status = cursor.ReadFrame(source, frame, data);
    // One cut frame must not stop the others from being reported, so bad data counts as success
    // here, while other errors end the identification.
    if (status == B_BAD_DATA)
        return B_OK;
    if (status != B_OK)
        return status;
    BMemoryIO file(data.data(), data.size());
    status = embedded::read_icon(file, report.icon);
    // After either of the two data errors report.icon has no images, so the loop below adds no
    // hotspots and the frame counts as empty.
    if (status < 0 && status != B_BAD_DATA && status != B_NO_TRANSLATOR)
        return status;
    ANI::IconDirectory directory;
    bool cursorFile =
        ANI::read_icon_directory(data.data(), data.size(), directory) && directory.type == 2;
    for (const embedded::Image& image : report.icon.images) {
        // The codec leaves out images it cannot read, so a place in images may differ from the
        // directory entry: with entry 0 left out, images[0] has directoryIndex 1 and takes
        // hotspotX[1].
        bool known = cursorFile && image.directoryIndex < directory.hotspotX.size();
        report.hotspotX.push_back(known ? directory.hotspotX[image.directoryIndex] : -1);
        report.hotspotY.push_back(known ? directory.hotspotY[image.directoryIndex] : -1);
    }
    return B_OK;
}

// Fills the message with parallel arrays: repeated AddInt32 calls on one field append, so the n-th
// value of each image field belongs to frame n.
void report(BMessage* message, const ANI::AnimatedCursor& cursor,
    const std::vector<FrameReport>& frames, int32 chosen)
{
    if (message == NULL)
        return;
    // The old report goes first, since appending to it in a reused message would mix the values of
    // two files.
    clear_image_report(message);
    (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, cursor.CountFrames());
    for (size_t i = 0; i < frames.size(); i++) {
        const embedded::Image* image = frames[i].Chosen();
        // A frame without a readable image still adds a row of zeros; leaving it out would shift
        // the values of later frames to the wrong index.
        embedded::Image none = {0, 0, 0, 0, 0, 0};
        const embedded::Image& shown = image != NULL ? *image : none;
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, (int32)shown.width);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HEIGHT, (int32)shown.height);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEPTH, shown.depth);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_STORAGE, (int32)shown.storage);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_BYTES, (int32)shown.bytes);
        int32 preferred = frames[i].icon.preferred;
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X,
            preferred >= 0 ? frames[i].hotspotX[preferred] : -1);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y,
            preferred >= 0 ? frames[i].hotspotY[preferred] : -1);
    }
    (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEFAULT, chosen);
    (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_COUNT, cursor.CountFrames());
    (void)message->AddInt32(B_TRANSLATOR_EXT_STEP_COUNT, cursor.CountSteps());
    // Steps have their own count and may outnumber the frames, as one frame can be shown more than
    // once; value i of both fields belongs to step i.
    for (int32 i = 0; i < cursor.CountSteps(); i++) {
        (void)message->AddInt32(B_TRANSLATOR_EXT_STEP_FRAME, (int32)cursor.StepFrame(i));
        (void)message->AddInt32(B_TRANSLATOR_EXT_STEP_RATE, (int32)cursor.StepRate(i));
    }
    // The images of all frames lie end to end in the same fields, and the counts divide them: with
    // counts 2, 0 and 3, frame 2 owns values 2 to 4.
    for (const FrameReport& frame : frames) {
        (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT,
            (int32)frame.icon.images.size());
        for (size_t j = 0; j < frame.icon.images.size(); j++) {
            const embedded::Image& image = frame.icon.images[j];
            (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH, (int32)image.width);
            (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT, (int32)image.height);
            (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH, image.depth);
            (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X, frame.hotspotX[j]);
            (void)message->AddInt32(B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y, frame.hotspotY[j]);
        }
    }
}

std::string count_words(int32 count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Windows animated cursor, 4 frames, 6 steps, 32 × 32 32 bit"
std::string describe(const ANI::AnimatedCursor& cursor, const FrameReport& chosen, int32 index)
{
    std::string text =
        "Windows animated cursor, " + count_words(cursor.CountFrames(), "frame", "frames");
    if (cursor.CountCutFrames() > 0)
        text += " (" + std::to_string(cursor.CountCutFrames()) + " cut)";
    text += ", " + count_words(cursor.CountSteps(), "step", "steps");
    const embedded::Image* image = chosen.Chosen();
    if (image == NULL)
        return text + ", frame " + std::to_string(index) + " cannot be read";
    char size[64];
    // Two sides of 10 digits and a depth of 5 make 36 bytes in UTF-8, so the buffer holds even the
    // largest values.
    snprintf(size, sizeof(size), ", %lu \u00d7 %lu %u bit", (unsigned long)image->width,
        (unsigned long)image->height, (unsigned)image->depth);
    return text + size;
}

void fill_info(translator_info* info, const std::string& name)
{
    if (info == NULL)
        return;
    const translation_format& row = sInputFormats[0];
    info->type = row.type;
    info->group = B_TRANSLATOR_BITMAP;
    info->quality = row.quality;
    info->capability = row.capability;
    // A name may carry a damage text of no fixed length; snprintf cuts it to the field and still
    // terminates it.
    snprintf(info->name, sizeof(info->name), "%s", name.c_str());
    // Unlike the name, this is copied without a bound, so a MIME string in the table must fit the
    // field.
    strcpy(info->MIME, row.MIME);
}

// Holds the frame in memory and reads it twice: once to find its preferred image, once to decode
// that image into target.
status_t decode(BPositionIO& source, const ANI::AnimatedCursor& cursor, int32 frame,
    BMessage* message, BPositionIO& target)
{
    std::vector<uint8> data;
    std::string why;
    status_t status = cursor.ReadFrame(source, frame, data, &why);
    if (status != B_OK)
        return report_failure(message, status, why);
    BMemoryIO file(data.data(), data.size());
    embedded::Icon icon;
    status = embedded::read_icon(file, icon);
    // B_NO_TRANSLATOR from the codec speaks of the frame alone, while the file is a recognised
    // animated cursor, so it becomes B_BAD_DATA. Other errors keep their status.
    if (status != B_OK || icon.preferred < 0) {
        return report_failure(message,
            status == B_NO_TRANSLATOR || status == B_OK ? B_BAD_DATA : status,
            "frame " + std::to_string(frame) + " cannot be read: " +
                (icon.problem.empty() ? "it is no icon or cursor" : icon.problem));
    }
    // read_icon has moved the stream, and the second read starts from the current position.
    file.Seek(0, SEEK_SET);
    std::string problem;
    // The codec wants the entry in the file's directory, not the place in images, which can differ
    // when images were left out.
    status = embedded::icon_image_to_bits(file, icon.images[icon.preferred].directoryIndex, target,
        problem);
    if (status != B_OK && !problem.empty())
        return report_failure(message, status,
            "frame " + std::to_string(frame) + " cannot be read: " + problem);
    return status;
}

// The frame's icon or cursor file as it is, when it is of the output type.
status_t write_frame(BPositionIO& source, const ANI::AnimatedCursor& cursor, int32 frame,
    bool named, uint32 outputType, BMessage* message, BPositionIO& target)
{
    // The frame is read whole and its kind checked before the first write, so a refused request
    // leaves target untouched.
    std::vector<uint8> data;
    std::string why;
    status_t status = cursor.ReadFrame(source, frame, data, &why);
    if (status != B_OK)
        return report_failure(message, status, why);
    ANI::IconDirectory directory;
    if (!ANI::read_icon_directory(data.data(), data.size(), directory)) {
        return report_failure(message, B_BAD_DATA,
            "frame " + std::to_string(frame) + " is no icon or cursor");
    }
    uint32 type = directory.type == 2 ? ANI_CURSOR_CUR_TYPE : ANI_CURSOR_ICO_TYPE;
    if (type != outputType) {
        const char* kind = directory.type == 2 ? "a cursor" : "an icon";
        const char* code = directory.type == 2 ? "'CUR '" : "'ICO '";
        // For a frame the caller named, the choice of index is what fails; for the default frame,
        // the conversion itself is refused. Asking for an icon from a cursor frame 2 by name gives
        // B_BAD_INDEX, and without naming a frame B_NO_TRANSLATOR.
        return report_failure(message, named ? B_BAD_INDEX : B_NO_TRANSLATOR,
            "frame " + std::to_string(frame) + " is " + kind + ", which converts to " + code);
    }
    ssize_t put = target.Write(data.data(), data.size());
    if (put < 0)
        return (status_t)put;
    // A short write is an error too, since target would hold a cut file.
    return (size_t)put == data.size() ? B_OK : B_IO_ERROR;
}

} // namespace

status_t AniCursorTranslator::DerivedIdentify(BPositionIO* source, const translation_format*,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    if (!is_output(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    ANI::AnimatedCursor cursor;
    status_t status = cursor.Read(*source);
    // Past this test a failure can only mean a file known to be an animated cursor but damaged.
    if (status == B_NO_TRANSLATOR || (status != B_OK && !cursor.IsAnimatedCursor()))
        return status;
    // A damaged animated cursor is recognised, so that its translation can say what is
    // damaged.
    if (status != B_OK) {
        clear_image_report(settingsMessage);
        fill_info(info, std::string("Windows animated cursor, damaged: ") + cursor.Problem());
        return B_OK;
    }
    // All frames are read before the message is touched, so a stream error part of the way leaves
    // no half report, and report can go over them twice.
    std::vector<FrameReport> frames(cursor.CountFrames());
    for (int32 i = 0; i < cursor.CountFrames(); i++) {
        status = read_frame(*source, cursor, i, frames[i]);
        if (status != B_OK)
            return status;
    }
    int32 chosen = 0;
    // An index past the end falls back to frame 0 here, while DerivedTranslate refuses it: with 4
    // frames, index 7 is identified as frame 0 but translates to B_BAD_INDEX.
    if (asked_index(settingsMessage, B_TRANSLATOR_EXT_IMAGE_INDEX, chosen) &&
        chosen >= cursor.CountFrames())
        chosen = 0;
    report(settingsMessage, cursor, frames, chosen);
    fill_info(info, describe(cursor, frames[chosen], chosen));
    return B_OK;
}

status_t AniCursorTranslator::DerivedTranslate(BPositionIO* source, const translator_info*,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32)
{
    if (!is_output(outputType))
        return B_NO_TRANSLATOR;
    if (source == NULL || destination == NULL)
        return B_BAD_VALUE;
    ANI::AnimatedCursor cursor;
    status_t status = cursor.Read(*source);
    if (status != B_OK) {
        // Only a recognised file gets a text about its damage; for others the bare status goes
        // back.
        return cursor.IsAnimatedCursor()
            ? report_failure(settingsMessage, status,
                  std::string("damaged animated cursor: ") + cursor.Problem())
            : status;
    }
    // Stays 0 when the message names no frame or a negative one; named lets write_frame tell that
    // default from a 0 the caller asked for.
    int32 frame = 0;
    bool named = asked_index(settingsMessage, B_TRANSLATOR_EXT_IMAGE_INDEX, frame);
    if (frame >= cursor.CountFrames()) {
        return report_failure(settingsMessage, B_BAD_INDEX,
            no_such("frame", frame, cursor.CountFrames()));
    }
    if (outputType == B_TRANSLATOR_BITMAP)
        return decode(*source, cursor, frame, settingsMessage, *destination);
    return write_frame(*source, cursor, frame, named, outputType, settingsMessage, *destination);
}

BView* AniCursorTranslator::NewConfigView(TranslatorSettings* settings)
{
    return make_panel_without_settings<AniCursorConfigView>(settings);
}

// The Translation Kit calls this with n counting up from 0 until it gets NULL.
extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return make_only_translator<AniCursorTranslator>(n);
}
