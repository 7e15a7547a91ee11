// The Windows program translator: the icon and cursor groups of a Windows program or library
// (a PE32 or PE32+ file, whatever its name), decoded at the largest image of the first icon
// group or at the image or group the caller's extension message names, and each group
// written out as the icon or cursor file it was made from.
#ifndef WIN_PROGRAM_TRANSLATOR_H
#define WIN_PROGRAM_TRANSLATOR_H

#include <TranslatorAddOn.h>

#include "BaseTranslator.h"

#define WIN_PROGRAM_TYPE 'PEXE'
#define WIN_PROGRAM_ICO_TYPE 'ICO '
#define WIN_PROGRAM_CURSOR_TYPE 'CUR '
#define WIN_PROGRAM_TRANSLATOR_VERSION 0x010 // 0.1.0

extern "C" {
extern const translation_format sInputFormats[];
extern const translation_format sOutputFormats[];
}

class WinProgramTranslator : public BaseTranslator {
public:
    WinProgramTranslator();

protected:
    virtual ~WinProgramTranslator();

    virtual status_t DerivedIdentify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    virtual status_t DerivedTranslate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind);
    virtual BView* NewConfigView(TranslatorSettings* settings);
};

#endif
