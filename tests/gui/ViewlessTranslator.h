// A translator with nothing to offer, not even a view: what the settings window does when
// a translator's configuration view cannot be made.
#ifndef VIEWLESS_TRANSLATOR_H
#define VIEWLESS_TRANSLATOR_H

#include <Translator.h>

class ViewlessTranslator : public BTranslator {
public:
    const char* TranslatorName() const override { return "Viewless"; }
    const char* TranslatorInfo() const override { return "A translator without a view"; }
    int32 TranslatorVersion() const override { return 1; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }
    status_t Identify(BPositionIO*, const translation_format*, BMessage*, translator_info*,
        uint32) override
    {
        return B_NO_TRANSLATOR;
    }
    status_t Translate(BPositionIO*, const translator_info*, BMessage*, uint32,
        BPositionIO*) override
    {
        return B_NO_TRANSLATOR;
    }
};

#endif
