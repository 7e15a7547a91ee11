// The translator interface implemented once for every translator: identity, format tables,
// settings, and for the bitmap group the translator bitmap stream itself (its recognition,
// description and pass-through copy); everything else goes to the three hooks.
#include "BaseTranslator.h"

#include "TranslatorReports.h"

#include <ByteOrder.h>
#include <GraphicsDefs.h>
#include <View.h>

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// "Mmm dd yyyy", the day right-aligned in two characters: the date of a translator whose
// info text is not described.
const char kBuildDate[] = __DATE__;
static_assert(sizeof(kBuildDate) == 12, "the build date is 11 characters");

// The version's three numbers, their separators and the date.
const size_t kInfoExtraBytes = 41;

const size_t kCopyChunkSize = 1024;
const size_t kBitsHeaderSize = sizeof(TranslatorBitmap);

// The header is converted as eight 32-bit words in one swap_data call, so every field must
// be one whole word at its stream offset.
static_assert(offsetof(TranslatorBitmap, magic) == 0, "magic at 0");
static_assert(offsetof(TranslatorBitmap, bounds) == 4 && sizeof(BRect) == 16,
    "bounds as four floats at 4");
static_assert(offsetof(TranslatorBitmap, rowBytes) == 20, "rowBytes at 20");
static_assert(offsetof(TranslatorBitmap, colorSpace) == 24 && sizeof(color_space) == 4,
    "colorSpace as one word at 24");
static_assert(offsetof(TranslatorBitmap, dataSize) == 28, "dataSize at 28");

const uint32 kAcceptedColorSpaces[] = {
    B_GRAY1,
    B_GRAY8,
    B_RGB24,
    B_CMAP8,
    B_RGB16,
    B_RGB32,
    B_RGB15,
    B_RGB24_BIG,
    B_RGB16_BIG,
    B_RGB32_BIG,
    B_RGB15_BIG,
    B_RGBA32,
    B_RGBA15,
    B_RGBA32_BIG,
    B_RGBA15_BIG,
    B_CMY24,
    B_CMY32,
    B_CMYK32,
    B_CMYA32,
};

char* build_info_text(const char* info, int32 version)
{
    if (info == NULL)
        info = "";
    size_t size = strlen(info) + kInfoExtraBytes;
    char* text = new char[size];
    build_described_info(text, size, info, version, kBuildDate);
    return text;
}

char* copy_text(const char* text)
{
    if (text == NULL)
        text = "";
    size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

// Copies a text of at most B_MIME_STRING_LENGTH bytes (terminated or not) into a field of
// that size, always terminated.
void copy_field(char* field, const char* text)
{
    size_t length = strnlen(text, B_MIME_STRING_LENGTH - 1);
    memcpy(field, text, length);
    field[length] = '\0';
}

} // namespace

bool is_accepted_bits_color_space(uint32 colorSpace)
{
    for (uint32 accepted : kAcceptedColorSpaces) {
        if (accepted == colorSpace)
            return true;
    }
    return false;
}

bool bits_data_size_matches(const TranslatorBitmap& header)
{
    // Evaluated in double precision exactly as written, so a NaN edge never matches.
    double rowBytes = (double)header.rowBytes;
    double rows = (double)header.bounds.bottom - (double)header.bounds.top;
    return rowBytes + rows * rowBytes == (double)header.dataSize;
}

BaseTranslator::BaseTranslator(const TranslatorIdentity& identity, const char* describedInfo,
    const char* settingsFile, const TranSetting* defaultSettings, int32 defaultCount, uint32 group,
    uint32 type)
    : BTranslator(), settingsStore(NULL), version(0), nameText(NULL), infoText(NULL),
      inputFormats(NULL), inputFormatCount(0), outputFormats(NULL), outputFormatCount(0),
      groupCode(0), typeCode(0)
{
    settingsStore = new TranslatorSettings(settingsFile, defaultSettings, defaultCount);
    // A missing or unreadable file leaves the defaults in force, which is all a translator
    // needs; nothing here could do better with the status.
    (void)settingsStore->LoadSettings();

    version = identity.version;
    nameText = copy_text(identity.name);
    infoText = describedInfo != NULL ? copy_text(describedInfo)
                                     : build_info_text(identity.info, identity.version);

    inputFormats = identity.inputs;
    inputFormatCount = identity.inputs != NULL ? identity.inputCount : 0;
    outputFormats = identity.outputs;
    outputFormatCount = identity.outputs != NULL ? identity.outputCount : 0;
    groupCode = group;
    typeCode = type;
}

BaseTranslator::BaseTranslator(const char* name, const char* info, int32 versionNumber,
    const translation_format* inputTable, int32 inputCount, const translation_format* outputTable,
    int32 outputCount, const char* settingsFile, const TranSetting* defaultSettings,
    int32 defaultCount, uint32 group, uint32 type)
    : BaseTranslator(TranslatorIdentity{name, info, versionNumber, inputTable, inputCount,
                         outputTable, outputCount, NULL, 0},
          NULL, settingsFile, defaultSettings, defaultCount, group, type)
{
}

BaseTranslator::~BaseTranslator()
{
    settingsStore->Release();
    delete[] nameText;
    delete[] infoText;
}

const char* BaseTranslator::TranslatorName() const
{
    return nameText;
}

const char* BaseTranslator::TranslatorInfo() const
{
    return infoText;
}

int32 BaseTranslator::TranslatorVersion() const
{
    return version;
}

const translation_format* BaseTranslator::InputFormats(int32* count) const
{
    if (count == NULL)
        return NULL;
    *count = inputFormatCount;
    return inputFormats;
}

const translation_format* BaseTranslator::OutputFormats(int32* count) const
{
    if (count == NULL)
        return NULL;
    *count = outputFormatCount;
    return outputFormats;
}

TranslatorSettings* BaseTranslator::AcquireSettings()
{
    return settingsStore->Acquire();
}

status_t BaseTranslator::Identify(BPositionIO* source, const translation_format* format,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    if (groupCode == B_TRANSLATOR_BITMAP)
        return BitsIdentify(source, format, settingsMessage, info, outputType);
    return DerivedIdentify(source, format, settingsMessage, info, outputType);
}

status_t BaseTranslator::Translate(BPositionIO* source, const translator_info* info,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination)
{
    if (groupCode == B_TRANSLATOR_BITMAP)
        return BitsTranslate(source, info, settingsMessage, outputType, destination);
    return DerivedTranslate(source, info, settingsMessage, outputType, destination,
        kSourceNotExamined);
}

bool BaseTranslator::AcceptsOutputType(uint32& outputType) const
{
    if (outputType == 0)
        outputType = B_TRANSLATOR_BITMAP;
    return outputType == B_TRANSLATOR_BITMAP || outputType == typeCode;
}

status_t BaseTranslator::BitsCheck(BPositionIO* source, BMessage* settingsMessage,
    uint32& outputType)
{
    if (!AcceptsOutputType(outputType) || source == NULL)
        return B_NO_TRANSLATOR;

    uint8 magic[4];
    ssize_t got = source->Read(magic, sizeof(magic));
    if (got < (ssize_t)sizeof(magic))
        return B_NO_TRANSLATOR;
    source->Seek(-(off_t)sizeof(magic), SEEK_CUR);

    if (settingsMessage != NULL)
        (void)settingsStore->LoadSettings(settingsMessage); // takes what it has; cannot fail

    static const uint8 kBitsMagic[4] = {0x62, 0x69, 0x74, 0x73};
    return memcmp(magic, kBitsMagic, sizeof(magic)) == 0 ? 0 : 1;
}

status_t BaseTranslator::BitsIdentify(BPositionIO* source, const translation_format* format,
    BMessage* settingsMessage, translator_info* info, uint32 outputType)
{
    status_t result = BitsCheck(source, settingsMessage, outputType);
    if (result == 0)
        return identify_bits_header(source, info, NULL);
    if (result == 1)
        return DerivedIdentify(source, format, settingsMessage, info, outputType);
    return result;
}

status_t BaseTranslator::BitsTranslate(BPositionIO* source, const translator_info* info,
    BMessage* settingsMessage, uint32 outputType, BPositionIO* destination)
{
    status_t result = BitsCheck(source, settingsMessage, outputType);
    if (result == 0 && outputType == B_TRANSLATOR_BITMAP) {
        uint32 owed = 0, declared = 0;
        status_t status = CopyBitsStream(source, B_TRANSLATOR_BITMAP, destination, owed, declared);
        if (status == B_ERROR && owed > 0) {
            char words[160];
            snprintf(words, sizeof(words),
                "the pixel data is %lu bytes short of the %lu bytes its header declares",
                (unsigned long)owed, (unsigned long)declared);
            report_failure_words(settingsMessage, words);
        }
        return status;
    }
    if (result < 0)
        return result;
    return DerivedTranslate(source, info, settingsMessage, outputType, destination,
        result == 0 ? kSourceBitmapStream : kSourceOther);
}

status_t BaseTranslator::identify_bits_header(BPositionIO* source, translator_info* info,
    TranslatorBitmap* header)
{
    if (source == NULL)
        return B_NO_TRANSLATOR;
    TranslatorBitmap bits;
    ssize_t got = source->Read(&bits, kBitsHeaderSize);
    if (got < (ssize_t)kBitsHeaderSize)
        return B_NO_TRANSLATOR;
    if (swap_data(B_UINT32_TYPE, &bits, kBitsHeaderSize, B_SWAP_BENDIAN_TO_HOST) != B_OK)
        return B_ERROR;
    if (!is_accepted_bits_color_space(bits.colorSpace))
        return B_NO_TRANSLATOR;
    if (!bits_data_size_matches(bits))
        return B_NO_TRANSLATOR;

    if (info != NULL) {
        info->type = B_TRANSLATOR_BITMAP;
        info->group = B_TRANSLATOR_BITMAP;
        info->quality = 0.2f;
        info->capability = 0.2f;
        copy_field(info->name, "Be Bitmap Format");
        copy_field(info->MIME, "image/x-be-bitmap");
        for (int32 i = 0; i < inputFormatCount; i++) {
            const translation_format& row = inputFormats[i];
            if (row.type == B_TRANSLATOR_BITMAP && row.group == B_TRANSLATOR_BITMAP) {
                info->quality = row.quality;
                info->capability = row.capability;
                copy_field(info->name, row.name);
                break;
            }
        }
    }
    if (header != NULL)
        *header = bits;
    return B_OK;
}

status_t BaseTranslator::translate_from_bits_to_bits(BPositionIO* source, uint32 outputType,
    BPositionIO* destination)
{
    uint32 owed = 0, declared = 0;
    return CopyBitsStream(source, outputType, destination, owed, declared);
}

status_t BaseTranslator::CopyBitsStream(BPositionIO* source, uint32 outputType,
    BPositionIO* destination, uint32& owed, uint32& declared)
{
    owed = declared = 0;
    TranslatorBitmap header;
    status_t status = identify_bits_header(source, NULL, &header);
    if (status != B_OK)
        return status;
    if (outputType != B_TRANSLATOR_BITMAP)
        return B_NO_TRANSLATOR;
    if (destination == NULL)
        return B_BAD_VALUE;

    const uint32 total = header.dataSize;
    uint32 left = total;
    if (swap_data(B_UINT32_TYPE, &header, kBitsHeaderSize, B_SWAP_HOST_TO_BENDIAN) != B_OK)
        return B_ERROR;
    // A destination that fails says why (a full disk, say); one that comes up short does not.
    ssize_t put = destination->Write(&header, kBitsHeaderSize);
    if (put != (ssize_t)kBitsHeaderSize)
        return put < 0 ? (status_t)put : B_ERROR;

    uint8 buffer[kCopyChunkSize];
    // A short write is not tried again, and the copy goes on behind it; but bytes that the
    // destination did not take are lost, so the copy can no longer succeed, even when
    // bytes behind the data make up the count.
    bool lostBytes = false;
    ssize_t got = source->Read(buffer, left < kCopyChunkSize ? left : kCopyChunkSize);
    while (got > 0) {
        put = destination->Write(buffer, got);
        if (put < 0)
            return (status_t)put;
        lostBytes = lostBytes || put < got;
        // A destination that reports more than it was given cannot take the count below 0.
        left -= (uint32)put < left ? (uint32)put : left;
        got = source->Read(buffer, left < kCopyChunkSize ? left : kCopyChunkSize);
    }
    // The data is short only when the source ended before it, not when a read failed or
    // the destination lost bytes.
    if (got == 0 && !lostBytes && left > 0) {
        owed = left;
        declared = total;
    }
    return left == 0 && !lostBytes ? B_OK : B_ERROR;
}

status_t BaseTranslator::MakeConfigurationView(BMessage* settingsMessage, BView** view,
    BRect* extent)
{
    if (view == NULL || extent == NULL)
        return B_BAD_VALUE;
    if (settingsMessage != NULL)
        (void)settingsStore->LoadSettings(settingsMessage); // takes what it has; cannot fail
    BView* made = NewConfigView(AcquireSettings());
    if (made == NULL)
        return BTranslator::MakeConfigurationView(settingsMessage, view, extent);
    *view = made;
    *extent = made->Bounds();
    return B_OK;
}

status_t BaseTranslator::GetConfigurationMessage(BMessage* message)
{
    return settingsStore->GetConfigurationMessage(message);
}

status_t BaseTranslator::DerivedIdentify(BPositionIO*, const translation_format*, BMessage*,
    translator_info*, uint32)
{
    return B_NO_TRANSLATOR;
}

status_t BaseTranslator::DerivedTranslate(BPositionIO*, const translator_info*, BMessage*, uint32,
    BPositionIO*, int32)
{
    return B_NO_TRANSLATOR;
}

BView* BaseTranslator::NewConfigView(TranslatorSettings* settings)
{
    settings->Release();
    return NULL;
}
