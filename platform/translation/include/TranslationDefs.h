// Records of the translation protocol.
#ifndef _TRANSLATION_DEFS_H
#define _TRANSLATION_DEFS_H

#include <SupportDefs.h>

typedef uint32 translator_id;

#define B_MIME_STRING_LENGTH 251

// One row of a translator's input or output format table.
struct translation_format {
    uint32 type;
    uint32 group;
    float quality;
    float capability;
    char MIME[B_MIME_STRING_LENGTH];
    char name[B_MIME_STRING_LENGTH];
};

// A translator's description of a stream it recognised.
struct translator_info {
    uint32 type;
    translator_id translator; // filled in by the roster, never by a translator
    uint32 group;
    float quality;
    float capability;
    char name[B_MIME_STRING_LENGTH];
    char MIME[B_MIME_STRING_LENGTH];
};

// Setting names that every translator may understand in its settings message.
extern const char B_TRANSLATOR_EXT_HEADER_ONLY[];
extern const char B_TRANSLATOR_EXT_DATA_ONLY[];
extern const char B_TRANSLATOR_EXT_COMMENT[];
extern const char B_TRANSLATOR_EXT_TIME[];
extern const char B_TRANSLATOR_EXT_FRAME[];
extern const char B_TRANSLATOR_EXT_BITMAP_RECT[];
extern const char B_TRANSLATOR_EXT_BITMAP_COLOR_SPACE[];
// For files that hold several images (int32 fields): the image to read, counted from 0 in
// the file's order; the number of images, which identification reports; the sizes of the
// images to write, one value each.
extern const char B_TRANSLATOR_EXT_IMAGE_INDEX[];
extern const char B_TRANSLATOR_EXT_IMAGE_COUNT[];
extern const char B_TRANSLATOR_EXT_IMAGE_SIZES[];
// What identification reports of each image (int32 fields, one value per image in the
// file's order): width and height in pixels, bits per pixel, how it is stored (a type code:
// 'BMP ' or 'PNG '), the bytes it takes; and the index of the image a translation gives
// when none is named (one value).
extern const char B_TRANSLATOR_EXT_IMAGE_WIDTH[];
extern const char B_TRANSLATOR_EXT_IMAGE_HEIGHT[];
extern const char B_TRANSLATOR_EXT_IMAGE_DEPTH[];
extern const char B_TRANSLATOR_EXT_IMAGE_STORAGE[];
extern const char B_TRANSLATOR_EXT_IMAGE_BYTES[];
extern const char B_TRANSLATOR_EXT_IMAGE_DEFAULT[];
// Why a translation failed, in words (a string field): a translator adds it to the extension
// message beside its failing status, "damaged icon: image 2 ends 1,204 bytes past the end of
// the file", and the roster hands back the text of the translator whose status it returns.
extern const char B_TRANSLATOR_EXT_FAILURE_TEXT[];

#endif
