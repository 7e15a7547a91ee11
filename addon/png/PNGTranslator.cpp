#include "PNGTranslator.h"

#include <TranslatorFormats.h>

#include <string.h>

#include "PNG.h"
#include "PNGConfigView.h"

// A PNG is read and written without loss. The bitmap rows rank below those of the icon
// translator, which stays the one that describes and copies bitmap streams.
extern "C" {
const translation_format sInputFormats[] = {
    {PNG_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/png", "PNG image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "x-be-bitmap", "Be Bitmap image"},
};

const translation_format sOutputFormats[] = {
    {PNG_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/png", "PNG image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "x-be-bitmap", "Be Bitmap image"},
};
}

static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
};

static const int32 kInputFormatCount = sizeof(sInputFormats) / sizeof(sInputFormats[0]);
static const int32 kOutputFormatCount = sizeof(sOutputFormats) / sizeof(sOutputFormats[0]);
static const int32 kDefaultSettingsCount = sizeof(sDefaultSettings) / sizeof(sDefaultSettings[0]);

PNGTranslator::PNGTranslator()
    : BaseTranslator("PNG Images", "PNG image translator", PNG_TRANSLATOR_VERSION,
          sInputFormats, kInputFormatCount, sOutputFormats, kOutputFormatCount,
          "PNGTranslator_Settings", sDefaultSettings, kDefaultSettingsCount,
          B_TRANSLATOR_BITMAP, PNG_TYPE)
{
}

PNGTranslator::~PNGTranslator() {}

// True for the two output types this translator writes; 0 counts as the bitmap format.
static bool accepts_output_type(uint32& outputType)
{
    if (outputType == 0)
        outputType = B_TRANSLATOR_BITMAP;
    return outputType == B_TRANSLATOR_BITMAP || outputType == PNG_TYPE;
}

status_t PNGTranslator::DerivedIdentify(BPositionIO* source, const translation_format*,
    BMessage*, translator_info* info, uint32 outputType)
{
    if (!accepts_output_type(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    PNG::ImageInfo image;
    if (PNG::identify(*source, image) != B_OK)
        return B_NO_TRANSLATOR;
    if (info != NULL) {
        info->type = PNG_TYPE;
        info->group = B_TRANSLATOR_BITMAP;
        info->quality = sInputFormats[0].quality;
        info->capability = sInputFormats[0].capability;
        PNG::describe(image, info->name, sizeof(info->name));
        strcpy(info->MIME, "image/png");
    }
    return B_OK;
}

status_t PNGTranslator::DerivedTranslate(BPositionIO* source, const translator_info*,
    BMessage*, uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    if (!accepts_output_type(outputType))
        return B_NO_TRANSLATOR;
    // A missing stream is a bad argument only on the two routes that convert, as for icons.
    bool streamsGiven = source != NULL && destination != NULL;
    if (sourceKind == kSourceOther) {
        if (outputType != B_TRANSLATOR_BITMAP)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        return PNG::convert_png_to_bits(*source, *destination);
    }
    if (sourceKind == kSourceBitmapStream) {
        if (outputType != PNG_TYPE)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        TranslatorBitmap header;
        status_t status = identify_bits_header(source, NULL, &header);
        if (status != B_OK)
            return status;
        return PNG::convert_bits_to_png(*source, header, *destination);
    }
    return B_NO_TRANSLATOR;
}

BView* PNGTranslator::NewConfigView(TranslatorSettings* settings)
{
    BView* view = new PNGConfigView(BRect(0, 0, 225, 175), B_FOLLOW_ALL, B_WILL_DRAW);
    // The panel reads no settings, so the reference it was handed goes back at once.
    if (settings != NULL)
        settings->Release();
    return view;
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    if (n == 0)
        return new PNGTranslator();
    return NULL;
}
