/*
 * Connects the PNG codec to the translator base class: tables and identity say what is handled,
 * and the hooks recognise a PNG and convert in either direction. The constructor hands the tables,
 * signatures and default settings to the base. DerivedIdentify fills in the answer for a PNG
 * source, and DerivedTranslate wraps the two codec calls for RouteConversion, which picks between
 * them. The class adds no state of its own.
 */
#include "PNGTranslator.h"

#include <TranslatorFormats.h>

#include <string.h>

#include "PNG.h"
#include "PNGConfigView.h"
#include "PanelLayout.h"
#include "TranslatorReports.h"

// A PNG is read and written without loss. The bitmap rows rank below those of the icon
// translator, which stays the one that describes and copies bitmap streams.
extern "C" {
// The header's extern declarations give both tables external linkage, which constexpr alone would
// not. DerivedIdentify takes its quality and capability from row 0, so the PNG row must stay
// first.
constexpr translation_format sInputFormats[] = {
    {PNG_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/png", "PNG image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};

constexpr translation_format sOutputFormats[] = {
    {PNG_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/png", "PNG image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/x-be-bitmap", "Be Bitmap image"},
};
}

namespace {

// Every PNG starts with its eight-byte signature; bitmap streams are read too.
constexpr translator_signature kSignatures[] = {
    signature_at(0, "\x89PNG\r\n\x1a\n"),
    kBitsStreamSignature,
};

constexpr TranslatorIdentity kIdentity = {"PNG Images", "PNG image translator",
    PNG_TRANSLATOR_VERSION, sInputFormats, count_of(sInputFormats), sOutputFormats,
    count_of(sOutputFormats), kSignatures, count_of(kSignatures)};

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

} // namespace

static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
};

PNGTranslator::PNGTranslator()
    : BaseTranslator(kIdentity, kNote.description.info, "PNGTranslator_Settings", sDefaultSettings,
          count_of(sDefaultSettings), B_TRANSLATOR_BITMAP, PNG_TYPE)
{
}

PNGTranslator::~PNGTranslator() {}

status_t PNGTranslator::DerivedIdentify(BPositionIO* source, const translation_format*, BMessage*,
    translator_info* info, uint32 outputType)
{
    // The type is tested before the source is touched, so an unsupported output costs no reading.
    if (!AcceptsOutputType(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    PNG::ImageInfo image;
    // Every failure of the codec, a read error included, becomes B_NO_TRANSLATOR here, so other
    // translators can still be asked.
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
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    // Both lambdas pass the codec's result through report_result with the caller's message, so a
    // failure in either direction is reported the same way.
    auto decode = [settingsMessage](BPositionIO& from, BPositionIO& to) {
        return report_result(settingsMessage, PNG::convert_png_to_bits(from, to));
    };
    auto encode = [settingsMessage](BPositionIO& from, TranslatorBitmap& header, BPositionIO& to) {
        return report_result(settingsMessage, PNG::convert_bits_to_png(from, header, to));
    };
    return RouteConversion(source, outputType, destination, sourceKind, decode, encode);
}

BView* PNGTranslator::NewConfigView(TranslatorSettings* settings)
{
    return make_panel_without_settings<PNGConfigView>(settings);
}

// The Translation Kit calls this with n counting up from 0 until it gets NULL; the add-on holds
// one translator.
extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return make_only_translator<PNGTranslator>(n);
}
