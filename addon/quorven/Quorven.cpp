#include "Quorven.h"

#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>

#include "ConfigView.h"
#include "ICO.h"
#include "PanelLayout.h"
#include "TranslatorReports.h"

extern "C" {
constexpr translation_format sInputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 1.0f, "x-be-bitmap", "Be Bitmap image"},
};

constexpr translation_format sOutputFormats[] = {
    {ICO_TYPE, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/x-icon", "Windows Icon image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 1.0f, 0.9f, "x-be-bitmap", "Be Bitmap image"},
};
}

namespace {

// An icon file starts with a reserved zero word and the type 1; bitmap streams are read too.
constexpr translator_signature kSignatures[] = {
    signature_at(0, "\0\0\1\0"),
    kBitsStreamSignature,
};

constexpr TranslatorIdentity kIdentity = {"Windows Icon Images", "Windows Icon Translator",
    QUORVEN_VERSION, sInputFormats, count_of(sInputFormats), sOutputFormats,
    count_of(sOutputFormats), kSignatures, count_of(kSignatures)};

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

} // namespace

static const TranSetting sDefaultSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
    {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
};

Quorven::Quorven()
    : BaseTranslator(kIdentity, kNote.description.info, "Quorven_Settings", sDefaultSettings,
          count_of(sDefaultSettings), B_TRANSLATOR_BITMAP, ICO_TYPE)
{
}

Quorven::~Quorven() {}

// "Windows Icon N bit image", cut to size as snprintf cuts it: identify answers every
// stream with this name, and formatting it by hand costs a fraction of snprintf.
static void format_icon_name(char* name, size_t size, int32 bitsPerPixel)
{
    static const char kPrefix[] = "Windows Icon ";
    static const char kSuffix[] = " bit image";
    // Room for the longest result: 13 characters of prefix, a sign and ten digits, 10 of suffix
    // and the terminator make 35, and the two sizeof terms count a terminator each, giving 36.
    char text[sizeof(kPrefix) + 11 + sizeof(kSuffix)];
    char digits[11];
    int count = 0;
    // Negating as unsigned keeps the lowest int32 defined: its magnitude, 2147483648, does not fit
    // an int32.
    uint32 magnitude = bitsPerPixel < 0 ? 0u - (uint32)bitsPerPixel : (uint32)bitsPerPixel;
    // Digits come out lowest first, so 32 is stored as '2', '3' and copied backwards below. The
    // test at the end lets 0 yield one digit.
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
    // Must come before the cut, where size - 1 would wrap around for a size of 0.
    if (size == 0)
        return;
    // Leaves one byte for the terminator: "Windows Icon 32 bit image" has 25 characters, and a
    // size of 10 keeps 9, "Windows I".
    if (length >= size)
        length = size - 1;
    memcpy(name, text, length);
    name[length] = '\0';
}

status_t Quorven::DerivedIdentify(BPositionIO* source, const translation_format*, BMessage*,
    translator_info* info, uint32 outputType)
{
    if (!AcceptsOutputType(outputType) || source == NULL)
        return B_NO_TRANSLATOR;
    // An icon that lists no images reports depth 0.
    int32 bitsPerPixel = 0;
    if (ICO::identify(*source, bitsPerPixel) != B_OK)
        return B_NO_TRANSLATOR;
    if (info != NULL) {
        info->type = ICO_TYPE;
        info->group = B_TRANSLATOR_BITMAP;
        // These repeat the ratings of the icon row in sInputFormats, so a change to one needs the
        // same change to the other.
        info->quality = 0.5f;
        info->capability = 0.5f;
        format_icon_name(info->name, sizeof(info->name), bitsPerPixel);
        strcpy(info->MIME, "image/x-ico");
    }
    return B_OK;
}

// A bitmap whose pixel data ended early was written all the same, the bytes that never came
// counting as zero; the caller hears how many.
static void warn_of_missing_pixels(BMessage* message, uint64 missing,
    const TranslatorBitmap& header)
{
    char words[160];
    snprintf(words, sizeof(words),
        "the pixel data is %llu bytes short of the %llu bytes its header declares",
        (unsigned long long)missing, (unsigned long long)header.dataSize);
    report_warning_words(message, words);
}

// The codec's own entry points' statuses and stream calls, with the words of a failure put
// into the caller's message.
status_t Quorven::DerivedTranslate(BPositionIO* source, const translator_info*,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind)
{
    auto decode = [settingsMessage](BPositionIO& from, BPositionIO& to) {
        return report_result(settingsMessage, ICO::decode_icon(from, to));
    };
    auto encode = [settingsMessage](BPositionIO& from, TranslatorBitmap& header, BPositionIO& to) {
        uint64 missing = 0;
        status_t status =
            report_result(settingsMessage, ICO::encode_icon(from, header, to, &missing));
        if (status == B_OK && missing > 0)
            warn_of_missing_pixels(settingsMessage, missing, header);
        return status;
    };
    return RouteConversion(source, outputType, destination, sourceKind, decode, encode);
}

BView* Quorven::NewConfigView(TranslatorSettings* settings)
{
    return make_panel_without_settings<ConfigView>(settings);
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return make_only_translator<Quorven>(n);
}
