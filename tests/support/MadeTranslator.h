// The translator that the add-on linked into a test program hands out first, released at the
// end of the scope.
#ifndef MADE_TRANSLATOR_H
#define MADE_TRANSLATOR_H

#include <Translator.h>
#include <TranslatorAddOn.h>

namespace test {

struct Made {
    Made() : translator(make_nth_translator(0, 0, 0)) {}
    ~Made()
    {
        if (translator != NULL)
            translator->Release();
    }
    BTranslator* operator->() { return translator; }
    BTranslator* translator;

private:
    Made(const Made&);
    Made& operator=(const Made&);
};

} // namespace test

#endif
