// The animated cursor translator: a Windows animated cursor (.ani) decoded at its first frame,
// or the frame the caller's extension message names, at that frame's largest image; a frame
// written out as the cursor or icon file it is.
#ifndef ANI_CURSOR_TRANSLATOR_H
#define ANI_CURSOR_TRANSLATOR_H

#include <TranslatorAddOn.h>

#include "BaseTranslator.h"

#define ANI_CURSOR_TYPE 'ANI '
#define ANI_CURSOR_ICO_TYPE 'ICO '
#define ANI_CURSOR_CUR_TYPE 'CUR '
#define ANI_CURSOR_TRANSLATOR_VERSION 0x010 // 0.1.0

extern "C" {
extern const translation_format sInputFormats[];
extern const translation_format sOutputFormats[];
}

class AniCursorTranslator : public BaseTranslator {
public:
    AniCursorTranslator();

protected:
    virtual ~AniCursorTranslator();

    virtual status_t DerivedIdentify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    virtual status_t DerivedTranslate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind);
    virtual BView* NewConfigView(TranslatorSettings* settings);
};

#endif
