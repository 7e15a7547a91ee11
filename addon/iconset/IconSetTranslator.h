// The icon set translator: every icon and cursor that the one-image icon translator
// refuses (any number of images, PNG images, 256-pixel images, larger bitmap headers and
// bit-field masks), decoded at the largest and deepest image or at the one the caller's
// extension message names, and bitmaps of up to 16384 pixels a side written as icons or
// cursors of several sizes. It ranks below the one-image translator, so that the roster asks
// it only for what that one refuses, or for an image the caller names.
#ifndef ICON_SET_TRANSLATOR_H
#define ICON_SET_TRANSLATOR_H

#include <TranslatorAddOn.h>

#include "BaseTranslator.h"

#define ICON_SET_ICO_TYPE 'ICO '
#define ICON_SET_CURSOR_TYPE 'CUR '
#define ICON_SET_TRANSLATOR_VERSION 0x010 // 0.1.0

extern "C" {
extern const translation_format sInputFormats[];
extern const translation_format sOutputFormats[];
}

class IconSetTranslator : public BaseTranslator {
public:
    IconSetTranslator();

    // An icon, or a cursor ('CUR ') with the hotspot the message asks for, from a bitmap.
    [[nodiscard]] virtual status_t Identify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    [[nodiscard]] virtual status_t Translate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination);

protected:
    virtual ~IconSetTranslator();

    virtual status_t DerivedIdentify(BPositionIO* source, const translation_format* format,
        BMessage* settingsMessage, translator_info* info, uint32 outputType);
    virtual status_t DerivedTranslate(BPositionIO* source, const translator_info* info,
        BMessage* settingsMessage, uint32 outputType, BPositionIO* destination, int32 sourceKind);
    virtual BView* NewConfigView(TranslatorSettings* settings);

private:
    // The bitmap stream at source's position (its header not yet read) as an icon or a cursor
    // of the sizes, and the hotspot, that the message asks for.
    [[nodiscard]] status_t WriteFromBits(BPositionIO& source, BMessage* settingsMessage,
        bool cursor, BPositionIO& destination);
};

#endif
