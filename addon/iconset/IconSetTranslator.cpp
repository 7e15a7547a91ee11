#include "IconSetTranslator.h"

#include <Message.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>

#include "IconSet.h"
#include "IconSetConfigView.h"
#include "PanelLayout.h"
#include "TranslatorReports.h"

// Both icon rows rank below the one-image translator's (0.5 x 0.5) and the bitmap row below
// its (1.0 x 1.0): the roster tries this translator when that one refuses.
extern "C" {
constexpr translation_format sInputFormats[] = {
    {ICON_SET_ICO_TYPE, B_TRANSLATOR_BITMAP, 0.4f, 0.4f, "image/x-icon", "Windows icon"},
    {ICON_SET_CURSOR_TYPE, B_TRANSLATOR_BITMAP, 0.4f, 0.4f, "image/x-win-bitmap", "Windows cursor"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};

constexpr translation_format sOutputFormats[] = {
    {ICON_SET_ICO_TYPE, B_TRANSLATOR_BITMAP, 0.7f, 0.7f, "image/x-icon", "Windows icon"},
    {ICON_SET_CURSOR_TYPE, B_TRANSLATOR_BITMAP, 0.7f, 0.7f, "image/x-win-bitmap", "Windows cursor"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};
}

namespace {

// An icon or cursor file starts with a reserved zero word and its type, 1 or 2; even a
// damaged one is recognised only past those. Bitmap streams are read too.
constexpr translator_signature kSignatures[] = {
    signature_at(0, "\0\0\1\0"),
    signature_at(0, "\0\0\2\0"),
    kBitsStreamSignature,
};

constexpr TranslatorIdentity kIdentity = {"Windows Icon Sets", "Windows icon set translator",
    ICON_SET_TRANSLATOR_VERSION, sInputFormats, count_of(sInputFormats), sOutputFormats,
    count_of(sOutputFormats), kSignatures, count_of(kSignatures)};

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

} // namespace

// The image index, the sizes and a cursor's hotspot are read from each request's message;
// their rows say that this translator reads them (-1: the largest image; 0: the default
// sizes; 0, 0: the top left pixel).
static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_IMAGE_INDEX, kSettingTypeInt32, -1},
    {B_TRANSLATOR_EXT_IMAGE_SIZES, kSettingTypeInt32, 0},
    {B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X, kSettingTypeInt32, 0},
    {B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y, kSettingTypeInt32, 0},
};

// When the caller names an image, or the file holds several, this translator's answer ranks
// above the one-image translator's, which reads only the first image: a user gets the
// largest image of a file of several, or the one named.
static const float kChosenImageQuality = 0.6f;

IconSetTranslator::IconSetTranslator()
    : BaseTranslator(kIdentity, kNote.description.info, "IconSetTranslator_Settings",
          sDefaultSettings, count_of(sDefaultSettings), B_TRANSLATOR_BITMAP, ICON_SET_ICO_TYPE)
{
}

IconSetTranslator::~IconSetTranslator() {}

namespace {

// The image index the message names, if it names one.
bool named_image(const BMessage* message, int32& index)
{
    return message != NULL && message->FindInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, &index) == B_OK;
}

// "Windows icon, 4 images, 256 × 256 32 bit": the count, and the image decoding takes.
void describe(const ICO::IconSet& set, int32 index, char* text, size_t size)
{
    const ICO::SetImage& image = set.ImageAt(index);
    int32 count = set.CountImages();
    snprintf(text, size, "Windows %s, %ld image%s, %lu \u00d7 %lu %u bit",
        set.FileType() == ICO::kCursorFile ? "cursor" : "icon", (long)count, count == 1 ? "" : "s",
        (unsigned long)image.width, (unsigned long)image.height, (unsigned)image.depth);
}

// Reports the images in the caller's message, in place of any report there was: their
// count, each one's size, depth, storage and bytes, and the one a translation gives (the
// one named, else the preferred one).
void report_images(BMessage* message, const ICO::IconSet& set, int32 preferred)
{
    if (message == NULL)
        return;
    clear_image_report(message);
    (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, set.CountImages());
    for (int32 i = 0; i < set.CountImages(); i++) {
        const ICO::SetImage& image = set.ImageAt(i);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, (int32)image.width);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HEIGHT, (int32)image.height);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEPTH, image.depth);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_STORAGE,
            image.encoding == ICO::kPNGImage ? (int32)'PNG ' : (int32)'BMP ');
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_BYTES, (int32)image.dataSize);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, image.hotspotX);
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, image.hotspotY);
    }
    if (set.CountImages() > 0)
        (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_DEFAULT, preferred);
}

// The sizes the message asks for, at most 256 of them; none when it asks for none or for
// 0 alone. B_BAD_VALUE for a field of another type or a size outside 1 to 256.
Codec::Result<> asked_sizes(const BMessage* message, uint16* sizes, int32& count)
{
    count = 0;
    type_code type;
    int32 values = 0;
    if (message == NULL || message->GetInfo(B_TRANSLATOR_EXT_IMAGE_SIZES, &type, &values) != B_OK)
        return Codec::Result<>();
    if (type != B_INT32_TYPE || values > 256)
        return Codec::Failure(B_BAD_VALUE, "the sizes asked for are not up to 256 whole numbers");
    for (int32 i = 0; i < values; i++) {
        int32 size = 0;
        if (message->FindInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, i, &size) != B_OK)
            return Codec::Failure(B_BAD_VALUE, "size %ld of those asked for cannot be read",
                (long)i);
        if (size == 0 && values == 1)
            return Codec::Result<>();
        if (size < 1 || size > ICO::kMaxIconSide)
            return Codec::Failure(B_BAD_VALUE, "icon images are 1 to 256 pixels a side, not %ld",
                (long)size);
        sizes[count++] = (uint16)size;
    }
    return Codec::Result<>();
}

// The hotspot of the cursor the message asks for: 0, 0 unless it names one. B_BAD_VALUE for
// a field of another type or a value below 0.
Codec::Result<> asked_hotspot(const BMessage* message, ICO::CursorHotspot& hotspot)
{
    const char* const fields[2] = {B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X,
        B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y};
    uint32* values[2] = {&hotspot.x, &hotspot.y};
    for (int32 i = 0; i < 2; i++) {
        *values[i] = 0;
        type_code type;
        if (message == NULL || message->GetInfo(fields[i], &type) != B_OK)
            continue;
        int32 value = -1;
        if (type != B_INT32_TYPE || message->FindInt32(fields[i], &value) != B_OK || value < 0)
            return Codec::Failure(B_BAD_VALUE,
                "a cursor's hotspot is two whole numbers of 0 or more");
        *values[i] = (uint32)value;
    }
    return Codec::Result<>();
}

Codec::Result<> decode_icon_set(BPositionIO& source, BMessage* message, BPositionIO& target)
{
    ICO::IconSet set;
    CODEC_TRY(set.Read(source));
    int32 index = set.PreferredImage();
    named_image(message, index);
    return set.DecodeImage(index, target);
}

// "Windows icon, damaged: image 0 ends 1,128 bytes past the end of the file": a file that
// is an icon or cursor, none of whose images can be read.
void describe_damage(const ICO::IconSet& set, uint16 type, char* text, size_t size)
{
    const char* kind = type == ICO::kCursorFile ? "cursor" : "icon";
    const char* problem = set.Problem().Reason();
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "damaged %s: ", kind);
    if (strncmp(problem, prefix, strlen(prefix)) == 0)
        problem += strlen(prefix);
    snprintf(text, size, "Windows %s, damaged: %s", kind, problem);
}

} // namespace

status_t IconSetTranslator::DerivedIdentify(BPositionIO* source, const translation_format*,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    if (!AcceptsOutputType(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    ICO::IconSet set;
    status_t status = set.Read(*source).Status();
    // A damaged icon is recognised, so that its translation can say what is damaged.
    if (status != B_OK && set.IsDamaged()) {
        uint16 type = set.FileType();
        report_images(settingsMessage, set, -1);
        if (info != NULL) {
            const translation_format& row = sInputFormats[type == ICO::kCursorFile ? 1 : 0];
            info->type = row.type;
            info->group = B_TRANSLATOR_BITMAP;
            info->quality = info->capability = kChosenImageQuality;
            describe_damage(set, type, info->name, sizeof(info->name));
            strcpy(info->MIME, row.MIME);
        }
        return B_OK;
    }
    if (status != B_OK)
        return B_NO_TRANSLATOR;
    int32 index = set.PreferredImage();
    bool named = named_image(settingsMessage, index);
    if (index < 0 || index >= set.CountImages())
        index = set.PreferredImage();
    report_images(settingsMessage, set, index);
    if (info != NULL) {
        bool cursor = set.FileType() == ICO::kCursorFile;
        const translation_format& row = sInputFormats[cursor ? 1 : 0];
        info->type = row.type;
        info->group = B_TRANSLATOR_BITMAP;
        // Cut images are told of by this translator, which also reads the whole ones.
        bool choice = named || set.CountImages() > 1 || set.CutImageCount() > 0;
        info->quality = choice ? kChosenImageQuality : row.quality;
        info->capability = choice ? kChosenImageQuality : row.capability;
        describe(set, index, info->name, sizeof(info->name));
        strcpy(info->MIME, row.MIME);
    }
    return B_OK;
}

status_t IconSetTranslator::DerivedTranslate(BPositionIO* source, const translator_info*,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    if (!AcceptsOutputType(outputType))
        return B_NO_TRANSLATOR;
    if (source == NULL || destination == NULL)
        return B_BAD_VALUE;
    if (sourceKind == kSourceOther) {
        // Icons are not copied to icons.
        if (outputType != B_TRANSLATOR_BITMAP)
            return B_NO_TRANSLATOR;
        return report_result(settingsMessage,
            decode_icon_set(*source, settingsMessage, *destination));
    }
    if (sourceKind == kSourceBitmapStream) {
        if (outputType != ICON_SET_ICO_TYPE)
            return B_NO_TRANSLATOR;
        return WriteFromBits(*source, settingsMessage, false, *destination);
    }
    return B_NO_TRANSLATOR;
}

status_t IconSetTranslator::WriteFromBits(BPositionIO& source, BMessage* settingsMessage,
    bool cursor, BPositionIO& destination)
{
    // Sizes and hotspot are looked at before the header, so that a request that cannot be met
    // reads nothing.
    uint16 sizes[256];
    int32 count = 0;
    Codec::Result<> asked = asked_sizes(settingsMessage, sizes, count);
    ICO::CursorHotspot hotspot = {0, 0};
    if (asked.IsOk() && cursor)
        asked = asked_hotspot(settingsMessage, hotspot);
    if (!asked.IsOk())
        return report_result(settingsMessage, asked);
    TranslatorBitmap header;
    status_t status = identify_bits_header(&source, NULL, &header);
    if (status != B_OK)
        return status;
    return report_result(settingsMessage,
        ICO::convert_bits_to_icon_set(source, header, sizes, count, destination,
            cursor ? &hotspot : NULL));
}

// The base routes a bitmap-group translator's own type alone, and a cursor is an icon with a
// hotspot: it is asked of the same sources, and written from bitmap streams only (a cursor
// asked for as a cursor is not made over).
status_t IconSetTranslator::Identify(BPositionIO* source, const translation_format* format,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    if (outputType == ICON_SET_CURSOR_TYPE)
        outputType = ICON_SET_ICO_TYPE;
    return BaseTranslator::Identify(source, format, settingsMessage, info, outputType);
}

status_t IconSetTranslator::Translate(BPositionIO* source, const translator_info* info,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination)
{
    if (outputType != ICON_SET_CURSOR_TYPE)
        return BaseTranslator::Translate(source, info, settingsMessage, outputType, destination);
    uint32 iconType = ICON_SET_ICO_TYPE;
    status_t kind = BitsCheck(source, settingsMessage, iconType);
    if (kind < 0)
        return kind;
    if (kind != 0)
        return B_NO_TRANSLATOR;
    if (destination == NULL)
        return B_BAD_VALUE;
    return WriteFromBits(*source, settingsMessage, true, *destination);
}

BView* IconSetTranslator::NewConfigView(TranslatorSettings* settings)
{
    return make_panel_without_settings<IconSetConfigView>(settings);
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return make_only_translator<IconSetTranslator>(n);
}
