// The translator interface implemented once for every concrete translator: identity,
// format tables, settings, and for bitmap-group translators the translator bitmap stream
// itself. A concrete translator overrides DerivedIdentify, DerivedTranslate and NewConfigView.
#ifndef BASE_TRANSLATOR_H
#define BASE_TRANSLATOR_H

#include <Errors.h>
#include <Translator.h>
#include <TranslatorFormats.h>

#include <stddef.h>

#include "DescribedTranslator.h"
#include "TranslatorSettings.h"

class BaseTranslator : public BTranslator {
public:
    // The name, version and tables come from identity, the info text from the translator's
    // note (DESCRIBE_TRANSLATOR), which is made from the same identity: what the roster reads
    // of the translator from its add-on file is what the translator says once loaded. A
    // translator without a note (describedInfo NULL) has its info text made here, dated by
    // the framework's build.
    BaseTranslator(const TranslatorIdentity& identity, const char* describedInfo,
        const char* settingsFile, const TranSetting* defaultSettings, int32 defaultCount,
        uint32 groupCode, uint32 typeCode);
    // A translator without a note, its identity given field by field.
    BaseTranslator(const char* name, const char* info, int32 version,
        const translation_format* inputFormats, int32 inputCount,
        const translation_format* outputFormats, int32 outputCount, const char* settingsFile,
        const TranSetting* defaultSettings, int32 defaultCount, uint32 groupCode, uint32 typeCode);

    virtual const char* TranslatorName() const;
    virtual const char* TranslatorInfo() const;
    virtual int32 TranslatorVersion() const;

    virtual const translation_format* InputFormats(int32* count) const;
    virtual const translation_format* OutputFormats(int32* count) const;

    [[nodiscard]] virtual status_t Identify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    [[nodiscard]] virtual status_t Translate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination);
    [[nodiscard]] virtual status_t MakeConfigurationView(BMessage* settingsMessage, BView** view,
        BRect* extent);
    [[nodiscard]] virtual status_t GetConfigurationMessage(BMessage* message);

    // One more reference to the settings store; the caller gives it back with Release.
    [[nodiscard]] TranslatorSettings* AcquireSettings();

    // Source kinds handed to DerivedTranslate.
    enum {
        kSourceNotExamined = -1,
        kSourceOther = 0,
        kSourceBitmapStream = 1,
    };

    // 0: the source is a translator bitmap stream; 1: it is not; negative: an error.
    // An output type of 0 becomes 'bits'.
    [[nodiscard]] status_t BitsCheck(BPositionIO* source, BMessage* settingsMessage,
        uint32& outputType);
    [[nodiscard]] status_t BitsIdentify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    [[nodiscard]] status_t BitsTranslate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination);
    // Reads and accepts a 32-byte bitmap stream header; info and header may be NULL.
    // Leaves the source just after the header.
    [[nodiscard]] status_t identify_bits_header(BPositionIO* source, translator_info* info,
        TranslatorBitmap* header);
    // The pass-through copy of a bitmap stream.
    [[nodiscard]] status_t translate_from_bits_to_bits(BPositionIO* source, uint32 outputType,
        BPositionIO* destination);

protected:
    virtual ~BaseTranslator();

    // The hooks. Every status they return is the request's answer, and a view they make is
    // the caller's to own, so none of the three may be dropped.
    [[nodiscard]] virtual status_t DerivedIdentify(BPositionIO* source,
        const translation_format* format, BMessage* settingsMessage, translator_info* info,
        uint32 outputType);
    [[nodiscard]] virtual status_t DerivedTranslate(BPositionIO* source,
        const translator_info* info, BMessage* settingsMessage, uint32 outputType,
        BPositionIO* destination, int32 sourceKind);
    // Receives one reference to the settings store and owns it.
    [[nodiscard]] virtual BView* NewConfigView(TranslatorSettings* settings);

    // True for the bitmap type and the translator's own type; 0 counts as the bitmap type
    // and becomes it.
    [[nodiscard]] bool AcceptsOutputType(uint32& outputType) const;

    // DerivedTranslate of a translator that reads its own type into bitmap streams and
    // writes bitmap streams as its own type: decode(source, destination) for a source that
    // is not a bitmap stream, to the bitmap type; encode(source, header, destination) for a
    // bitmap stream whose header was read and accepted, to the translator's type. Every
    // other request is refused before a stream is touched, and a missing stream is a bad
    // argument only on the two routes that convert.
    template<class Decode, class Encode>
    [[nodiscard]] status_t RouteConversion(BPositionIO* source, uint32 outputType,
        BPositionIO* destination, int32 sourceKind, Decode decode, Encode encode);

    TranslatorSettings* settingsStore;

private:
    // The copy of translate_from_bits_to_bits; owed says how many bytes of the declared pixel
    // data the source did not deliver.
    [[nodiscard]] status_t CopyBitsStream(BPositionIO* source, uint32 outputType,
        BPositionIO* destination, uint32& owed, uint32& declared);

    int32 version;
    char* nameText;
    char* infoText;
    const translation_format* inputFormats;
    int32 inputFormatCount;
    const translation_format* outputFormats;
    int32 outputFormatCount;
    uint32 groupCode;
    uint32 typeCode;
};

template<class Decode, class Encode>
status_t BaseTranslator::RouteConversion(BPositionIO* source, uint32 outputType,
    BPositionIO* destination, int32 sourceKind, Decode decode, Encode encode)
{
    if (!AcceptsOutputType(outputType))
        return B_NO_TRANSLATOR;
    bool streamsGiven = source != NULL && destination != NULL;
    if (sourceKind == kSourceOther) {
        if (outputType != B_TRANSLATOR_BITMAP)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        return decode(*source, *destination);
    }
    if (sourceKind == kSourceBitmapStream) {
        if (outputType != typeCode)
            return B_NO_TRANSLATOR;
        if (!streamsGiven)
            return B_BAD_VALUE;
        TranslatorBitmap header;
        status_t status = identify_bits_header(source, NULL, &header);
        if (status != B_OK)
            return status;
        return encode(*source, header, *destination);
    }
    return B_NO_TRANSLATOR;
}

// The number of rows of a table, for the counts the constructor takes.
template<class Row, size_t Count>
constexpr int32 count_of(const Row (&)[Count])
{
    return (int32)Count;
}

// What the entry point of an add-on of one translator answers: a new Translator for index
// 0, null for every other index.
template<class Translator>
BTranslator* make_only_translator(int32 n)
{
    return n == 0 ? new Translator() : NULL;
}

// True when colorSpace is one that a bitmap stream header may carry.
bool is_accepted_bits_color_space(uint32 colorSpace);
// The header's data size matches bottom - top + 1 rows of rowBytes, in double precision.
bool bits_data_size_matches(const TranslatorBitmap& header);

#endif
