// The PNG translator: identity, format tables and default settings, and the hooks that
// recognise PNG images and route conversions to the PNG codec.
#ifndef PNG_TRANSLATOR_H
#define PNG_TRANSLATOR_H

#include <TranslatorAddOn.h>

#include "BaseTranslator.h"

#define PNG_TYPE 'PNG '
#define PNG_TRANSLATOR_VERSION 0x010 // 0.1.0

extern "C" {
extern const translation_format sInputFormats[];
extern const translation_format sOutputFormats[];
}

class PNGTranslator : public BaseTranslator {
public:
    PNGTranslator();

protected:
    virtual ~PNGTranslator();

    virtual status_t DerivedIdentify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    virtual status_t DerivedTranslate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind);
    virtual BView* NewConfigView(TranslatorSettings* settings);
};

#endif
