// The translator bitmap stream and other group formats.
#ifndef _TRANSLATOR_FORMATS_H
#define _TRANSLATOR_FORMATS_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <TranslationDefs.h>

enum {
    B_TRANSLATOR_BITMAP = BPrivate::four_char_code("bits"),
    B_TRANSLATOR_PICTURE = BPrivate::four_char_code("pict"),
    B_TRANSLATOR_SOUND = BPrivate::four_char_code("nois"),
    B_TRANSLATOR_TEXT = BPrivate::four_char_code("TEXT"),
    B_TRANSLATOR_MIDI = BPrivate::four_char_code("midi"),
    B_TRANSLATOR_MEDIA = BPrivate::four_char_code("mhi!"),
    B_TRANSLATOR_NONE = BPrivate::four_char_code("none"),
    B_TRANSLATOR_ANY_TYPE = 0,
};

// Header of a translator bitmap stream. In the stream every word is big-endian (the
// floats by their bit patterns); in memory it is in host order. Followed by dataSize
// bytes of pixel rows, each rowBytes long.
struct TranslatorBitmap {
    uint32 magic; // B_TRANSLATOR_BITMAP
    BRect bounds;
    uint32 rowBytes;
    color_space colorSpace;
    uint32 dataSize;
};
static_assert(sizeof(TranslatorBitmap) == 32, "TranslatorBitmap is its stream layout");

#endif
