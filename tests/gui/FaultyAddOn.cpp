// An add-on built as a settings program whose translator gives no view, or, with
// FAULTY_ADDON_NO_TRANSLATOR set, that makes no translator at all: what the program's entry
// does when it cannot show the settings window.
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <stdlib.h>

#include "ViewlessTranslator.h"

// Rows of a format that nothing reads, so that the add-on exports what every add-on does.
extern "C" {
const translation_format sInputFormats[] = {
    {'FLTY', B_TRANSLATOR_BITMAP, 0.1f, 0.1f, "application/x-faulty", "Faulty image"},
};
const translation_format sOutputFormats[] = {
    {'FLTY', B_TRANSLATOR_BITMAP, 0.1f, 0.1f, "application/x-faulty", "Faulty image"},
};
}

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    if (n != 0 || getenv("FAULTY_ADDON_NO_TRANSLATOR") != NULL)
        return NULL;
    return new ViewlessTranslator();
}
