/*
 * Offers the translation library one translator between Windows icons and Be bitmap streams. The
 * constructor hands BaseTranslator the tables defined here together with their lengths. The
 * identify, translate and panel hooks pass their arguments on unchanged, so their answers are the
 * base class's own.
 */
#include "Quorven.h"

#include <TranslatorFormats.h>

extern "C" {
const translation_format sInputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 1.0f, "x-be-bitmap", "Be Bitmap image"},
};

// Writing an icon rates 0.8 x 0.8 = 0.64, against 0.5 x 0.5 = 0.25 for reading one.
const translation_format sOutputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 0.9f, "x-be-bitmap", "Be Bitmap image"},
};
}

static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
};

// The counts follow the tables when rows are added. They must be taken here, where the arrays are
// complete: passed as arguments, the arrays decay to pointers and lose their length.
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

status_t Quorven::DerivedIdentify(BPositionIO* source, const translation_format* format,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    // The class qualifier is needed: an unqualified call would be virtual and recurse into this
    // method.
    return BaseTranslator::DerivedIdentify(source, format, settingsMessage, info, outputType);
}

status_t Quorven::DerivedTranslate(BPositionIO* source, const translator_info* info,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    return BaseTranslator::DerivedTranslate(source, info, settingsMessage, outputType,
        destination, sourceKind);
}

BView* Quorven::NewConfigView(TranslatorSettings* settings)
{
    return BaseTranslator::NewConfigView(settings);
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    // Index 0 makes a new object on each call; NULL for any other index ends the library's
    // enumeration.
    if (n == 0)
        return new Quorven();
    return NULL;
}
