// What a translator add-on exports. The roster looks these up by their plain names.
#ifndef _TRANSLATOR_ADD_ON_H
#define _TRANSLATOR_ADD_ON_H

#include <TranslationDefs.h>

class BTranslator;

extern "C" {
// Returns a new translator (one reference, owned by the caller) for index n, or NULL when
// the add-on has no translator of that index.
BTranslator* make_nth_translator(int32 n, image_id you, uint32 flags, ...);
}

typedef BTranslator* (*make_nth_translator_func)(int32 n, image_id you, uint32 flags, ...);

#define B_MAKE_NTH_TRANSLATOR_SYMBOL "make_nth_translator"

#endif
