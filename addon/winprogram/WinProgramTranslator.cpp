/*
 * Finds the icon and cursor groups inside a Windows program and converts them to a bitmap or to an
 * icon or cursor file. Each request parses the source afresh into a PE::ProgramIcons, which the
 * helpers share by reference. Identification surveys every image, picks a default and puts the
 * survey into the caller's message. Translation first checks that a named image or group exists,
 * because later steps index with it unchecked, then decodes one image or copies out a rebuilt
 * file. Image numbers count through the program's whole list, not within a group.
 */
#include "WinProgramTranslator.h"

#include <Message.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "EmbeddedIcon.h"
#include "PE.h"
#include "PanelLayout.h"
#include "Reports.h"
#include "TranslatorReports.h"
#include "WinProgramConfigView.h"

// No other translator reads programs; the bitmap row ranks as the other icon readers' do.
extern "C" {
// fill_info copies type, quality, capability and MIME from row 0, so the program row must stay
// first.
constexpr translation_format sInputFormats[] = {
    {WIN_PROGRAM_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f,
        "application/vnd.microsoft.portable-executable", "Windows program"},
};

// is_output tests for these same three types by hand; a row added here needs a matching case
// there, or requests for it are turned away.
constexpr translation_format sOutputFormats[] = {
    {WIN_PROGRAM_ICO_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-icon", "Windows icon"},
    {WIN_PROGRAM_CURSOR_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-win-bitmap",
        "Windows cursor"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};
}

namespace {

// A program, damaged or not, starts with the DOS header's "MZ".
constexpr translator_signature kSignatures[] = {
    signature_at(0, "MZ"),
};

constexpr TranslatorIdentity kIdentity = {"Windows Programs", "Windows program icon translator",
    WIN_PROGRAM_TRANSLATOR_VERSION, sInputFormats, count_of(sInputFormats), sOutputFormats,
    count_of(sOutputFormats), kSignatures, count_of(kSignatures)};

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

} // namespace

// The image and the group are read from each request's message; their rows say that this
// translator reads them (-1: none named).
static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_IMAGE_INDEX, kSettingTypeInt32, -1},
    {B_TRANSLATOR_EXT_GROUP_INDEX, kSettingTypeInt32, -1},
};

// The translator reads no bitmap streams, so it is of no group that the base routes them
// for: every request goes to its hooks.
WinProgramTranslator::WinProgramTranslator()
    : BaseTranslator(kIdentity, kNote.description.info, "WinProgramTranslator_Settings",
          sDefaultSettings, count_of(sDefaultSettings), 0, WIN_PROGRAM_TYPE)
{
}

WinProgramTranslator::~WinProgramTranslator() {}

namespace {

using embedded::asked_index;
using embedded::no_such;

// Changes the caller's variable: an output type of 0 means no preference and becomes the bitmap
// type. DerivedTranslate relies on that when it later compares outputType with
// B_TRANSLATOR_BITMAP.
bool is_output(uint32& type)
{
    if (type == 0)
        type = B_TRANSLATOR_BITMAP;
    return type == B_TRANSLATOR_BITMAP || type == WIN_PROGRAM_ICO_TYPE ||
        type == WIN_PROGRAM_CURSOR_TYPE;
}

// Anything but the cursor type counts as an icon, the bitmap type too; write_icon_file calls this
// only after bitmap output has gone to decode.
uint8 kind_of(uint32 type)
{
    return type == WIN_PROGRAM_CURSOR_TYPE ? PE::kCursorGroup : PE::kIconGroup;
}

const char* kind_word(uint8 kind)
{
    return kind == PE::kCursorGroup ? "cursor" : "icon";
}

const char* article_kind(uint8 kind)
{
    return kind == PE::kCursorGroup ? "a cursor" : "an icon";
}

const char* type_words(uint8 kind)
{
    return kind == PE::kCursorGroup ? "'CUR '" : "'ICO '";
}

// "icon group MAINICON", "cursor group 7"
std::string group_words(const PE::IconGroup& group)
{
    return std::string(kind_word(group.kind)) + " group " +
        (group.named ? group.name : std::to_string(group.id));
}

// One image as the report gives it: as its own header says when the icon codec reads it,
// else as its group's directory entry says.
struct ImageReport {
    uint32 width;
    uint32 height;
    uint16 depth;
    uint32 storage; // 0 when it cannot be read
    uint32 bytes;
};

// The largest image of a group (an index of the program's list), or -1 with why none can be
// read.
status_t group_preferred(BPositionIO& source, const PE::ProgramIcons& icons, int32 group,
    int32& image, std::string& problem, std::vector<ImageReport>* reports = NULL)
{
    // Set before anything can fail, so a caller that sees -1 with B_OK knows that the group holds
    // no readable image and that problem may say why.
    image = -1;
    PE::IconFile file;
    status_t status = file.SetToGroup(source, icons, group);
    if (status != B_OK)
        return status;
    embedded::Icon icon;
    status = embedded::read_icon(file, icon);
    // Bad data or an unrecognised image spoils only this group, so the survey of the others goes
    // on. Other errors, such as a failed read, end the whole request.
    if (status < 0 && status != B_BAD_DATA && status != B_NO_TRANSLATOR)
        return status;
    problem = icon.problem;
    for (const embedded::Image& read : icon.images) {
        // Entries are replaced by index, not appended, so the caller must already have filled the
        // vector with one entry for each image of the program.
        if (reports != NULL) {
            (*reports)[file.FirstImage() + read.directoryIndex] =
                ImageReport{read.width, read.height, read.depth, read.storage, read.bytes};
        }
    }
    // The images of a group lie together in the program's list, so a position in the group's
    // directory is added to the group's first index: first image 4 and directory position 2 give
    // image 6.
    if (icon.preferred >= 0)
        image = file.FirstImage() + icon.images[icon.preferred].directoryIndex;
    return B_OK;
}

// The group a request reads: the one named, else the first icon group, else the first
// cursor group; -1 when there is none (or the one named is not there).
int32 chosen_group(const PE::ProgramIcons& icons, const BMessage* message)
{
    // A named group that is out of range gives -1 and does not fall back to the first group, so
    // the caller never gets a group it did not ask for.
    int32 group = -1;
    if (asked_index(message, B_TRANSLATOR_EXT_GROUP_INDEX, group))
        return group >= 0 && group < icons.CountGroups() ? group : -1;
    group = icons.FirstGroupOf(PE::kIconGroup);
    return group >= 0 ? group : icons.FirstGroupOf(PE::kCursorGroup);
}

// Every image as the report gives it, and the largest of each group.
status_t survey(BPositionIO& source, const PE::ProgramIcons& icons,
    std::vector<ImageReport>& reports, std::vector<int32>& preferred)
{
    // Two passes: the first gives every image an entry from its directory, with storage 0, and the
    // second lets group_preferred overwrite those the codec can read. An unreadable image thus
    // keeps its place, and the indices of reports match those of the program's list.
    reports.clear();
    for (int32 i = 0; i < icons.CountImages(); i++) {
        const PE::GroupImage& image = icons.ImageAt(i);
        bool cursor = icons.GroupAt(image.group).kind == PE::kCursorGroup;
        // A directory writes a side of 256 as 0, so an entry of 0 × 0 is reported as 256 × 256. A
        // cursor's depth starts at 0, as its directory's bit count is not used.
        reports.push_back(ImageReport{image.entry.width == 0 ? 256u : image.entry.width,
            image.entry.height == 0 ? 256u : image.entry.height,
            (uint16)(cursor ? 0 : image.entry.bit_count), 0, image.dataSize});
    }
    // One slot for each group; -1 stays where no image of the group can be read.
    preferred.assign(icons.CountGroups(), -1);
    for (int32 group = 0; group < icons.CountGroups(); group++) {
        std::string problem;
        status_t status =
            group_preferred(source, icons, group, preferred[group], problem, &reports);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// Writes the survey as parallel arrays: each field gets one value for each image or group, in list
// order, so value i of every image field belongs to image i. Skipping a value for one image would
// shift all later ones, which is why icons get a hotspot of -1 and numbered groups an empty name.
void report(BMessage* message, const PE::ProgramIcons& icons,
    const std::vector<ImageReport>& reports, int32 chosen)
{
    if (message == NULL)
        return;
    // AddInt32 appends to a field that is already there, so an earlier report in a reused message
    // has to go first.
    clear_image_report(message);
    (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, icons.CountImages());
    for (int32 i = 0; i < icons.CountImages(); i++) {
        const PE::GroupImage& image = icons.ImageAt(i);
        bool cursor = icons.GroupAt(image.group).kind == PE::kCursorGroup;
        const ImageReport& read = reports[i];
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, (int32)read.width);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HEIGHT, (int32)read.height);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEPTH, read.depth);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_STORAGE, (int32)read.storage);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_BYTES, (int32)read.bytes);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_GROUP, image.group);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, cursor ? image.hotspotX : -1);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, cursor ? image.hotspotY : -1);
    }
    // Without a readable default the field is left out; a reader must expect it to be missing.
    if (chosen >= 0)
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEFAULT, chosen);
    (void)message->AddInt32(B_TRANSLATOR_EXT_GROUP_COUNT, icons.CountGroups());
    for (int32 i = 0; i < icons.CountGroups(); i++) {
        const PE::IconGroup& group = icons.GroupAt(i);
        (void)message->AddInt32(B_TRANSLATOR_EXT_GROUP_KIND,
            group.kind == PE::kCursorGroup ? (int32)WIN_PROGRAM_CURSOR_TYPE
                                           : (int32)WIN_PROGRAM_ICO_TYPE);
        (void)message->AddInt32(B_TRANSLATOR_EXT_GROUP_ID, group.named ? -1 : group.id);
        (void)message->AddString(B_TRANSLATOR_EXT_GROUP_NAME,
            group.named ? group.name.c_str() : "");
        (void)message->AddInt32(B_TRANSLATOR_EXT_GROUP_LANGUAGE, group.language);
    }
}

std::string count_words(int32 count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Windows library (PE32+), 2 icon groups, 1 cursor group, 256 × 256 32 bit"
std::string describe(const PE::ProgramIcons& icons, const std::vector<ImageReport>& reports,
    int32 chosen)
{
    std::string text = std::string("Windows ") + (icons.IsLibrary() ? "library" : "program") +
        (icons.IsPE32Plus() ? " (PE32+)" : " (PE32)");
    int32 iconGroups = icons.CountGroupsOf(PE::kIconGroup);
    int32 cursorGroups = icons.CountGroupsOf(PE::kCursorGroup);
    if (iconGroups + cursorGroups == 0)
        return text + ", no icons";
    if (iconGroups > 0)
        text += ", " + count_words(iconGroups, "icon group", "icon groups");
    if (cursorGroups > 0)
        text += ", " + count_words(cursorGroups, "cursor group", "cursor groups");
    if (chosen < 0)
        return text + ", no image that can be read";
    // The longest text is 36 bytes: two numbers of 10 digits, a depth of 5, and the multiplication
    // sign as two bytes of UTF-8. Chosen must be a valid index of reports by now.
    char image[64];
    snprintf(image, sizeof(image), ", %lu \u00d7 %lu %u bit", (unsigned long)reports[chosen].width,
        (unsigned long)reports[chosen].height, (unsigned)reports[chosen].depth);
    return text + image;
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
    // A name too long for the field is cut and still ends in a null.
    snprintf(info->name, sizeof(info->name), "%s", name.c_str());
    strcpy(info->MIME, row.MIME);
}

// The index the message names, checked against a count: B_OK when none is named or it is
// there, B_BAD_INDEX with the words otherwise.
status_t check_named(BMessage* message, const char* field, const char* what, int32 count)
{
    int32 index = -1;
    // With a count of 3, indices 0 to 2 pass, while 3 fails with B_BAD_INDEX.
    if (!asked_index(message, field, index) || (index >= 0 && index < count))
        return B_OK;
    return report_failure(message, B_BAD_INDEX, no_such(what, index, count));
}

// Expects a program with at least one group and indices that check_named has passed. A named image
// wins over a named group; without one, the group's preferred image is used, the same choice that
// identification makes.
status_t decode(BPositionIO& source, const PE::ProgramIcons& icons, BMessage* message,
    BPositionIO& target)
{
    int32 image = -1;
    std::string problem;
    if (!asked_index(message, B_TRANSLATOR_EXT_IMAGE_INDEX, image)) {
        int32 group = chosen_group(icons, message);
        status_t status = group_preferred(source, icons, group, image, problem);
        if (status != B_OK)
            return status;
        if (image < 0) {
            return report_failure(message, B_BAD_DATA,
                group_words(icons.GroupAt(group)) + ": " + problem);
        }
    }
    PE::IconFile file;
    status_t status = file.SetToImage(source, icons, image);
    if (status != B_OK)
        return status;
    // The file was built from a single image, so the image sits at position 0 in it whatever its
    // number in the program.
    status = embedded::icon_image_to_bits(file, 0, target, problem);
    // The number in the message is the index in the program's list, which is the one the caller
    // can name. A failure that comes without words is passed on as it is.
    if (status != B_OK && !problem.empty())
        return report_failure(message, status, "image " + std::to_string(image) + ": " + problem);
    return status;
}

// The group, or the one image, written as the icon or cursor file of the output type.
status_t write_icon_file(BPositionIO& source, const PE::ProgramIcons& icons, BMessage* message,
    uint32 outputType, BPositionIO& target)
{
    // The output type decides which kind of group will do. A named image or group of the other
    // kind is refused with the type it does convert to; with none named, the first group of the
    // right kind is taken, without the fallback from icons to cursors that chosen_group has.
    uint8 kind = kind_of(outputType);
    PE::IconFile file;
    int32 index = -1;
    status_t status;
    if (asked_index(message, B_TRANSLATOR_EXT_IMAGE_INDEX, index)) {
        // An image has no kind of its own; it takes that of the group it belongs to.
        uint8 imageKind = icons.GroupAt(icons.ImageAt(index).group).kind;
        if (imageKind != kind) {
            return report_failure(message, B_BAD_INDEX,
                "image " + std::to_string(index) + " is " + article_kind(imageKind) +
                    " image, which converts to " + type_words(imageKind));
        }
        status = file.SetToImage(source, icons, index);
    } else {
        int32 group = -1;
        if (asked_index(message, B_TRANSLATOR_EXT_GROUP_INDEX, group)) {
            uint8 groupKind = icons.GroupAt(group).kind;
            if (groupKind != kind) {
                return report_failure(message, B_BAD_INDEX,
                    "group " + std::to_string(group) + " is " + article_kind(groupKind) +
                        " group, which converts to " + type_words(groupKind));
            }
        } else {
            group = icons.FirstGroupOf(kind);
            if (group < 0) {
                return report_failure(message, B_NO_TRANSLATOR,
                    kind == PE::kCursorGroup ? "has no cursors" : "has no icons");
            }
        }
        const PE::IconGroup& chosen = icons.GroupAt(group);
        // A group can list images that the program does not hold; with none left there is nothing
        // to write.
        if (chosen.imageCount == 0) {
            return report_failure(message, B_BAD_DATA,
                group_words(chosen) + " holds none of the images it lists");
        }
        status = file.SetToGroup(source, icons, group);
    }
    if (status != B_OK)
        return status;
    std::string problem;
    // Checked before the copy, so a file that fails here leaves the target untouched.
    status = file.CheckSize(&problem);
    if (status != B_OK)
        return report_failure(message, status, problem);
    return PE::copy_stream(file, target);
}

} // namespace

status_t WinProgramTranslator::DerivedIdentify(BPositionIO* source, const translation_format*,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    if (!is_output(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    PE::ProgramIcons icons;
    status_t status = icons.Read(*source);
    // Only a source recognised as a program goes on after a failed read; for anything else the
    // status is returned unchanged.
    if (status == B_NO_TRANSLATOR || (status != B_OK && !icons.IsProgram()))
        return status;
    // A damaged program is recognised, so that its translation can say what is damaged.
    if (status != B_OK) {
        // Takes out what an earlier request left in the message, since no survey follows for a
        // damaged program.
        clear_image_report(settingsMessage);
        fill_info(info, std::string("Windows program, damaged: ") + icons.Problem());
        return B_OK;
    }
    std::vector<ImageReport> reports;
    std::vector<int32> preferred;
    status = survey(*source, icons, reports, preferred);
    if (status != B_OK)
        return status;
    int32 chosen = -1;
    // An image index out of range is no error here: the answer falls back to the group's preferred
    // image. DerivedTranslate refuses the same index with B_BAD_INDEX.
    if (!asked_index(settingsMessage, B_TRANSLATOR_EXT_IMAGE_INDEX, chosen) || chosen < 0 ||
        chosen >= icons.CountImages()) {
        int32 group = chosen_group(icons, settingsMessage);
        // With no group, or a named one that is not there, chosen stays -1, and the description
        // then mentions no image size.
        chosen = group >= 0 ? preferred[group] : -1;
    }
    report(settingsMessage, icons, reports, chosen);
    fill_info(info, describe(icons, reports, chosen));
    return B_OK;
}

status_t WinProgramTranslator::DerivedTranslate(BPositionIO* source, const translator_info*,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32)
{
    if (!is_output(outputType))
        return B_NO_TRANSLATOR;
    if (source == NULL || destination == NULL)
        return B_BAD_VALUE;
    PE::ProgramIcons icons;
    status_t status = icons.Read(*source);
    if (status != B_OK) {
        // A damaged program fails with words in the message; a source that is no program fails
        // with the bare status.
        return icons.IsProgram() ? report_failure(settingsMessage, status,
                                       std::string("damaged program: ") + icons.Problem())
                                 : status;
    }
    // Must come before decode, which takes the chosen group as an index without testing it for -1.
    if (icons.CountGroups() == 0)
        return report_failure(settingsMessage, B_NO_TRANSLATOR, "has no icons");
    status =
        check_named(settingsMessage, B_TRANSLATOR_EXT_IMAGE_INDEX, "image", icons.CountImages());
    // Both names are checked even though a named image overrides the group, so a wrong group index
    // fails the request in any case. The image is checked first and its failure is the one
    // reported.
    if (status == B_OK) {
        status = check_named(settingsMessage, B_TRANSLATOR_EXT_GROUP_INDEX, "group",
            icons.CountGroups());
    }
    if (status != B_OK)
        return status;
    if (outputType == B_TRANSLATOR_BITMAP)
        return decode(*source, icons, settingsMessage, *destination);
    return write_icon_file(*source, icons, settingsMessage, outputType, *destination);
}

BView* WinProgramTranslator::NewConfigView(TranslatorSettings* settings)
{
    return make_panel_without_settings<WinProgramConfigView>(settings);
}

// Entry point of the add-on for the Translation Kit, which asks for n from 0 upwards until it gets
// NULL.
extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return make_only_translator<WinProgramTranslator>(n);
}
