// The Windows icon translator: identity, format tables and default settings.
#ifndef QUORVEN_H
#define QUORVEN_H

#include <TranslatorAddOn.h>

#include "BaseTranslator.h"

// Four characters make the 32-bit type code, so the trailing space counts.
#define ICO_TYPE 'ICO '
// Four bits each for minor and revision, major above them: 0.1.1 would be 0x011.
#define QUORVEN_VERSION 0x010 // 0.1.0

extern "C" {
// In C++ a const array is local to its source file unless declared extern first, as here.
extern const translation_format sInputFormats[];
extern const translation_format sOutputFormats[];
}

class Quorven : public BaseTranslator {
public:
    Quorven();

protected:
    virtual ~Quorven();

    [[nodiscard]] virtual status_t DerivedIdentify(BPositionIO* source,
        const translation_format* format, BMessage* settingsMessage, translator_info* info,
        uint32 outputType);
    [[nodiscard]] virtual status_t DerivedTranslate(BPositionIO* source,
        const translator_info* info, BMessage* settingsMessage, uint32 outputType,
        BPositionIO* destination, int32 sourceKind);
    [[nodiscard]] virtual BView* NewConfigView(TranslatorSettings* settings);
};

#endif
