// Conversions of bytes in memory, each choice the one translate makes for a file.

#include "MemoryConversion.h"

#include <DataIO.h>
#include <Errors.h>
#include <Message.h>
#include <OutputFile.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <new>
#include <string.h>

namespace {

// Each type code is four characters packed into a uint32, and the trailing space is one of them:
// 'PNG ' with the space is the value compared with info.type below.
const uint32 kIconType = 'ICO ';
const uint32 kPNGType = 'PNG ';
const uint32 kCursorType = 'CUR ';

// Returns a string that owns its characters, so nothing a caller keeps points into the local
// buffer.
std::string type_text(uint32 type)
{
    char text[B_TYPE_CODE_TEXT_LENGTH];
    return BTranslatorRoster::TypeCodeText(type, text);
}

// A 251-byte text field of a translator record, taken even when unterminated.
std::string field_text(const char* field)
{
    return std::string(field, strnlen(field, B_MIME_STRING_LENGTH));
}

// Puts in only what was asked for. A negative image means no single image was chosen, so the field
// stays absent rather than carrying -1. Sizes repeat under one field name in the order given, and
// the two hotspot coordinates go in together or not at all.
void add_request(const MemoryRequest& request, BMessage& message)
{
    if (request.image >= 0)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, request.image);
    for (int32 size : request.sizes)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, size);
    if (request.hotspotGiven) {
        (void)message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X, request.hotspotX);
        (void)message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y, request.hotspotY);
    }
}

// Can be called repeatedly on the same input, since it rewinds first and does not depend on where
// an earlier read stopped. The message works both ways: it carries the request in and brings the
// translator's report back, which reported_count and read_images then read.
status_t identify(BTranslatorRoster& roster, BPositionIO& input, BMessage& message,
    translator_info& info)
{
    memset(&info, 0, sizeof(info));
    input.Seek(0, SEEK_SET);
    return roster.Identify(&input, &message, &info);
}

int32 reported_count(const BMessage& message)
{
    int32 count = 1;
    (void)message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count);
    return count;
}

// Image 3 of an input with 3 images gives "there is no image 3: it holds 3 images, counted from
// 0", the last valid index being 2.
std::string lacking_image_words(int32 image, int32 count)
{
    return "there is no image " + std::to_string(image) + ": it holds " + std::to_string(count) +
        (count == 1 ? " image" : " images") + ", counted from 0";
}

// An input of the output type already, asked for as a whole, is handed back as it is.
bool is_own_format(BTranslatorRoster& roster, BPositionIO& input, const MemoryRequest& request)
{
    // Each of these choices can change the output, so handing the input back would ignore it. A
    // bitmap request goes through Translate even when the input is a bitmap already.
    if (request.image >= 0 || !request.sizes.empty() || request.hotspotGiven ||
        request.type == B_TRANSLATOR_BITMAP)
        return false;
    BMessage message;
    add_request(request, message);
    translator_info info;
    return identify(roster, input, message, info) == B_OK && info.type == request.type;
}

// What translate says of bytes that no translator recognises.
const char kUnrecognisedWords[] = "no loaded translator recognises this file";

// The words of a failure that the translators gave none for, as translate says them.
std::string untold_failure_words(BTranslatorRoster& roster, BPositionIO& input,
    const MemoryRequest& request, status_t status)
{
    // Only B_NO_TRANSLATOR is ambiguous: either nothing recognises the input, or something does
    // but cannot write the wanted type. Identifying once more tells the two apart, and a fresh
    // message keeps what Translate left in the old one out of it.
    if (status != B_NO_TRANSLATOR)
        return "cannot translate to " + type_text(request.type) + ": " + status_description(status);
    BMessage message;
    add_request(request, message);
    translator_info info;
    if (identify(roster, input, message, info) != B_OK)
        return kUnrecognisedWords;
    return "no loaded translator converts " + type_text(info.type) + " to " +
        type_text(request.type);
}

// Dropping the bytes keeps a failed result from carrying partial output, such as the buffer
// already sized for a copy whose read then fell short. The other fields keep what they had, so
// status has to be looked at first.
void fail(MemoryResult& result, status_t status, const std::string& words)
{
    result.status = status;
    result.words = words;
    result.bytes.clear();
}

// Expects request.type to be settled already; convert_memory replaces 0 before calling. The order
// is: refuse an image index out of range, copy an input that is already of the wanted type, and
// otherwise translate.
void convert(BTranslatorRoster& roster, BPositionIO& input, const MemoryRequest& request,
    MemoryResult& result)
{
    // Checked ahead of Translate so that the message can name the index and the count. When the
    // input is not recognised, or the count is not positive, there is nothing to compare with and
    // the later steps decide.
    if (request.image >= 0) {
        BMessage counted;
        add_request(request, counted);
        translator_info info;
        if (identify(roster, input, counted, info) == B_OK) {
            int32 count = reported_count(counted);
            if (count > 0 && request.image >= count)
                return fail(result, B_BAD_INDEX, lacking_image_words(request.image, count));
        }
    }
    result.copied = is_own_format(roster, input, request);
    if (result.copied) {
        off_t size = 0;
        (void)input.GetSize(&size);
        result.bytes.resize((size_t)size);
        // ReadAt takes its own offset, so the position identify left behind does not matter.
        ssize_t got = input.ReadAt(0, &result.bytes[0], result.bytes.size());
        if (got != size) {
            // A negative result is itself the error code; a short read has none, so it becomes
            // B_IO_ERROR.
            status_t status = got < 0 ? (status_t)got : B_IO_ERROR;
            fail(result, status, std::string("cannot read: ") + status_description(status));
        }
        return;
    }
    BMessage message;
    add_request(request, message);
    BMallocIO output;
    // The buffer grows in steps of 64 KiB, so a translator making many small writes does not
    // reallocate at each one. BufferLength below still gives the bytes written, not the rounded
    // allocation.
    output.SetBlockSize(64 * 1024);
    // The identifications above may have moved the position.
    input.Seek(0, SEEK_SET);
    status_t status = roster.Translate(&input, NULL, &message, &output, request.type);
    if (status != B_OK) {
        // A translator's own explanation is preferred, and an empty one counts as none. The text
        // belongs to the message, so fail copies it into the result before the message goes away.
        const char* text = NULL;
        if (message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) == B_OK && text != NULL &&
            *text != '\0')
            return fail(result, status, text);
        return fail(result, status, untold_failure_words(roster, input, request, status));
    }
    // Warnings are gathered only on success, one per index until the first index that has none.
    const char* text = NULL;
    for (int32 i = 0; message.FindString(B_TRANSLATOR_EXT_WARNING_TEXT, i, &text) == B_OK; i++)
        result.warnings.push_back(text);
    result.bytes.assign(static_cast<const char*>(output.Buffer()), output.BufferLength());
}

// Returns the fallback itself on failure, so the answer does not depend on what FindInt32 leaves
// in value.
int32 int_at(const BMessage& message, const char* field, int32 index, int32 otherwise)
{
    int32 value = otherwise;
    return message.FindInt32(field, index, &value) == B_OK ? value : otherwise;
}

// The images of the report: each image's own fields, its group's kind for a program's.
void read_images(const BMessage& message, Identification& found)
{
    // The width field decides how many images there are: the first index without one ends the
    // list. The other fields run parallel to it and fall back singly, to -1 where 0 is a
    // meaningful value, as for a group or a hotspot.
    for (int32 i = 0;; i++) {
        IdentifiedImage image;
        if (message.FindInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, i, &image.width) != B_OK)
            break;
        image.index = i;
        image.height = int_at(message, B_TRANSLATOR_EXT_IMAGE_HEIGHT, i, 0);
        image.depth = int_at(message, B_TRANSLATOR_EXT_IMAGE_DEPTH, i, 0);
        image.group = int_at(message, B_TRANSLATOR_EXT_IMAGE_GROUP, i, -1);
        image.hotspotX = int_at(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, i, -1);
        image.hotspotY = int_at(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, i, -1);
        // The kind is stored once per group, so it is looked up by group number and not by image
        // index: image 5 in group 2 reads entry 2. Without a group, the type of the whole input or
        // the presence of a hotspot decides, which is why found.type must be set before this runs.
        if (image.group >= 0)
            image.cursor =
                (uint32)int_at(message, B_TRANSLATOR_EXT_GROUP_KIND, image.group, 0) == kCursorType;
        else
            image.cursor = found.type == kCursorType || image.hotspotX >= 0;
        found.images.push_back(image);
    }
}

// What an output's error says could not be done, as translate says it.
std::string failed_step_words(output_file_step step, status_t status)
{
    const char* what;
    switch (step) {
    case B_OUTPUT_STEP_OPEN:
        what = "cannot open";
        break;
    case B_OUTPUT_STEP_CHECK:
        what = "cannot replace";
        break;
    case B_OUTPUT_STEP_READ_ONLY:
        // This case and the one for a FIFO return whole sentences, as the status text would add
        // nothing to them.
        return "is read-only; give force=True to replace it";
    case B_OUTPUT_STEP_WRITE:
        what = "cannot write";
        break;
    case B_OUTPUT_STEP_PLACE:
        what = "cannot put the output in place";
        break;
    case B_OUTPUT_STEP_FLUSH_FOLDER:
        what = "cannot flush the folder";
        break;
    case B_OUTPUT_STEP_NO_READER:
        return "no process reads this FIFO, so nothing can be written to it";
    default:
        what = "cannot create";
        break;
    }
    return std::string(what) + ": " + status_description(status);
}

// An animation's frames, each with the images of its icon in order, and its steps.
void read_animation(const BMessage& message, Identification& found)
{
    int32 frames = int_at(message, B_TRANSLATOR_EXT_FRAME_COUNT, 0, 0);
    // Runs on across frames while i restarts, because the image fields form one flat list. With
    // frames of 2 and 3 images, the second frame reads entries 2, 3 and 4, yet its images get the
    // indexes 0, 1 and 2.
    int32 at = 0; // the images of every frame, frame after frame
    for (int32 frame = 0; frame < frames; frame++) {
        std::vector<IdentifiedImage> images;
        int32 count = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT, frame, 0);
        for (int32 i = 0; i < count; i++, at++) {
            IdentifiedImage image;
            image.index = i;
            image.width = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH, at, 0);
            image.height = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT, at, 0);
            image.depth = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH, at, 0);
            image.hotspotX = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X, at, -1);
            image.hotspotY = int_at(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y, at, -1);
            image.cursor = image.hotspotX >= 0;
            images.push_back(image);
        }
        found.frames.push_back(images);
    }
    // Steps have a count of their own, independent of the number of frames. A missing count gives
    // 0 and an empty list, as it does for frames.
    int32 steps = int_at(message, B_TRANSLATOR_EXT_STEP_COUNT, 0, 0);
    for (int32 i = 0; i < steps; i++) {
        IdentifiedStep step;
        step.frame = int_at(message, B_TRANSLATOR_EXT_STEP_FRAME, i, 0);
        step.rate = int_at(message, B_TRANSLATOR_EXT_STEP_RATE, i, 0);
        found.steps.push_back(step);
    }
}

} // namespace

// Returns 0 for an unknown name and sets words only then. A caller must stop at 0, since a request
// with type 0 means "choose a default" to convert_memory.
uint32 output_type_named(const BTranslatorRoster& roster, const std::string& name,
    std::string& words)
{
    uint32 type = roster.FindFormat(name.c_str());
    if (type == 0)
        words = "unknown output type \"" + name + "\"";
    return type;
}

// Sets words only on failure. The list is checked before the type, and the first size out of range
// is the one named: 1 and 256 pass, 0 and 257 do not.
status_t check_sizes(const BTranslatorRoster& roster, uint32 type, const std::vector<int32>& sizes,
    std::string& words)
{
    if (sizes.empty()) {
        words = "sizes: give at least one size";
        return B_BAD_VALUE;
    }
    for (int32 size : sizes) {
        if (size < 1 || size > 256) {
            words = "sizes: " + std::to_string(size) + " is not a size from 1 to 256";
            return B_BAD_VALUE;
        }
    }
    if (!roster.WritesAtSizes(type)) {
        words = "sizes: no translator writes " + type_text(type) + " at several sizes";
        return B_BAD_VALUE;
    }
    return B_OK;
}

uint32 default_type_for(BTranslatorRoster& roster, const void* data, size_t size)
{
    BMemoryIO input(data, size);
    translator_info info;
    memset(&info, 0, sizeof(info));
    // An unrecognised input counts as type 0 and so gets PNG like any other non-PNG input; only
    // PNG itself turns into an icon. If no translator writes that choice, the bitmap format is
    // used.
    uint32 inType = roster.Identify(&input, NULL, &info) == B_OK ? info.type : 0;
    uint32 wanted = inType == kPNGType ? kIconType : kPNGType;
    return roster.WritesFormat(wanted) ? wanted : (uint32)B_TRANSLATOR_BITMAP;
}

MemoryResult convert_memory(BTranslatorRoster& roster, const void* data, size_t size,
    const MemoryRequest& asked)
{
    MemoryResult result;
    try {
        // A copy, because the type may be filled in below while the caller's request stays
        // unchanged.
        MemoryRequest request = asked;
        // As a run over many files: each input its own default, an icon when sizes are asked.
        if (request.type == 0)
            request.type = request.sizes.empty() ? default_type_for(roster, data, size) : kIconType;
        // Reads the caller's memory in place, so data must stay valid until the call returns.
        BMemoryIO input(data, size);
        convert(roster, input, request, result);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failed result; other exceptions pass through
        // to the caller.
        fail(result, B_NO_MEMORY,
            std::string("cannot translate: ") + status_description(B_NO_MEMORY));
    }
    return result;
}

Identification identify_memory(BTranslatorRoster& roster, const void* data, size_t size)
{
    Identification found;
    try {
        BMemoryIO input(data, size);
        BMessage message;
        translator_info info;
        found.status = identify(roster, input, message, info);
        if (found.status != B_OK) {
            found.words = kUnrecognisedWords;
            return found;
        }
        // Stands in when the roster supplies no name.
        const char* name = "?";
        (void)roster.GetTranslatorInfo(info.translator, &name, NULL, NULL);
        found.translator = name;
        found.type = info.type;
        found.group = info.group;
        found.quality = info.quality;
        found.capability = info.capability;
        found.name = field_text(info.name);
        found.mime = field_text(info.MIME);
        // Here -1 means the translator reported nothing, which keeps that apart from a reported 0.
        found.count = int_at(message, B_TRANSLATOR_EXT_IMAGE_COUNT, 0, -1);
        found.defaultImage = int_at(message, B_TRANSLATOR_EXT_IMAGE_DEFAULT, 0, -1);
        read_images(message, found);
        read_animation(message, found);
    } catch (const std::bad_alloc&) {
        found.status = B_NO_MEMORY;
        found.words = std::string("cannot identify: ") + status_description(B_NO_MEMORY);
    }
    return found;
}

status_t write_output_file(const std::string& path, const void* data, size_t size, bool force,
    std::string& words)
{
    BOutputFile file;
    // force adds only the flag for read-only files; the other three apply either way.
    uint32 flags = B_OUTPUT_FOLLOW_LINK | B_OUTPUT_KEEP_ATTRIBUTES |
        B_OUTPUT_WRITE_OTHERS_DIRECTLY | (force ? B_OUTPUT_REPLACE_READ_ONLY : 0);
    // The command's prefix: a temporary that a killed run of either left is swept by the other.
    status_t status = file.SetTo(path.c_str(), flags, 0666, ".translate-");
    if (status == B_OK) {
        ssize_t written = file.Stream()->Write(data, size);
        if (written != (ssize_t)size) {
            // The most specific cause wins: the error the file recorded, then a negative return
            // value, then B_IO_ERROR for a plain short write. Returning here skips Commit, so
            // incomplete output is not committed.
            status = file.WriteError() != B_OK ? file.WriteError()
                : written < 0                  ? (status_t)written
                                               : B_IO_ERROR;
            words = failed_step_words(B_OUTPUT_STEP_WRITE, status);
            return status;
        }
        status = file.Commit();
    }
    // Reached after a failure of either SetTo or Commit; FailedStep tells which stage it was, and
    // so which wording fits.
    if (status != B_OK)
        words = failed_step_words(file.FailedStep(), status);
    return status;
}
