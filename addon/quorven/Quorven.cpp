#include "Quorven.h"

#include <TranslatorFormats.h>

#include <string.h>

#include "ConfigView.h"
#include "ICO.h"

extern "C" {
const translation_format sInputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 1.0f, "x-be-bitmap", "Be Bitmap image"},
};

const translation_format sOutputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 0.9f, "x-be-bitmap", "Be Bitmap image"},
};
}

static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
};

static const int32 kInputFormatCount = sizeof(sInputFormats) / sizeof(sInputFormats[0]);
static const int32 kOutputFormatCount = sizeof(sOutputFormats) / sizeof(sOutputFormats[0]);
static const int32 kDefaultSettingsCount = sizeof(sDefaultSettings) / sizeof(sDefaultSettings[0]);

Quorven::Quorven()
    : BaseTranslator("Windows Icon Images", "Windows Icon Translator", QUORVEN_VERSION,
          sInputFormats, kInputFormatCount, sOutputFormats, kOutputFormatCount,
          "Quorven_Settings", sDefaultSettings, kDefaultSettingsCount, B_TRANSLATOR_BITMAP,
          ICO_TYPE)
{
}

Quorven::~Quorven() {}

// "Windows Icon N bit image", cut to size as snprintf cuts it: identify answers every
// stream with this name, and formatting it by hand costs a fraction of snprintf.
static void format_icon_name(char* name, size_t size, int32 bitsPerPixel)
{
    static const char kPrefix[] = "Windows Icon ";
    static const char kSuffix[] = " bit image";
    char text[sizeof(kPrefix) + 11 + sizeof(kSuffix)];
    char digits[11];
    int count = 0;
    uint32 magnitude = bitsPerPixel < 0 ? 0u - (uint32)bitsPerPixel : (uint32)bitsPerPixel;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = sizeof(kPrefix) - 1;
    memcpy(text, kPrefix, length);
    if (bitsPerPixel < 0)
        text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    memcpy(text + length, kSuffix, sizeof(kSuffix));
    length += sizeof(kSuffix) - 1;
    if (size == 0)
        return;
    if (length >= size)
        length = size - 1;
    memcpy(name, text, length);
    name[length] = '\0';
}

// True for the two output types this translator writes; 0 counts as the bitmap format.
static bool accepts_output_type(uint32& outputType)
{
    if (outputType == 0)
        outputType = B_TRANSLATOR_BITMAP;
    return outputType == B_TRANSLATOR_BITMAP || outputType == ICO_TYPE;
}

status_t Quorven::DerivedIdentify(BPositionIO* source, const translation_format*, BMessage*,
    translator_info* info, uint32 outputType)
{
    if (!accepts_output_type(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    // An icon that lists no images reports depth 0.
    int32 bitsPerPixel = 0;
    if (ICO::identify(*source, bitsPerPixel) != B_OK)
        return B_NO_TRANSLATOR;
    if (info != NULL) {
        info->type = ICO_TYPE;
        info->group = B_TRANSLATOR_BITMAP;
        info->quality = 0.5f;
        info->capability = 0.5f;
        format_icon_name(info->name, sizeof(info->name), bitsPerPixel);
        strcpy(info->MIME, "image/x-ico");
    }
    return B_OK;
}

status_t Quorven::DerivedTranslate(BPositionIO* source, const translator_info*, BMessage*,
    uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    if (!accepts_output_type(outputType))
        return B_NO_TRANSLATOR;
    // A missing stream is a bad argument only on the two routes that convert; every other
    // route refuses before it would touch a stream.
    bool streamsGiven = source != NULL && destination != NULL;
    if (sourceKind == kSourceOther) {
        if (outputType != B_TRANSLATOR_BITMAP)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        return ICO::convert_ico_to_bits(*source, *destination);
    }
    if (sourceKind == kSourceBitmapStream) {
        if (outputType != ICO_TYPE)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        TranslatorBitmap header;
        status_t status = identify_bits_header(source, NULL, &header);
        if (status != B_OK)
            return status;
        return ICO::convert_bits_to_ico(*source, header, *destination);
    }
    return B_NO_TRANSLATOR;
}

BView* Quorven::NewConfigView(TranslatorSettings* settings)
{
    BView* view = new ConfigView(BRect(0, 0, 225, 175), B_FOLLOW_ALL, B_WILL_DRAW);
    // The panel reads no settings, so the reference it was handed goes back at once.
    if (settings != NULL)
        settings->Release();
    return view;
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    if (n == 0)
        return new Quorven();
    return NULL;
}
