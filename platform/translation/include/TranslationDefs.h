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
// Files whose images come in groups (a program's icon and cursor groups; int32 fields unless
// said): for each image, the index of its group; for each cursor image its hotspot, -1 for an
// icon's; the number of groups; for each group its kind (a type code: 'ICO ' or 'CUR '), its
// resource id (-1 for a named group), its name (a string field, empty for a group with an id)
// and its language id. And the group to read, counted from 0 in the report's order.
extern const char B_TRANSLATOR_EXT_IMAGE_GROUP[];
extern const char B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X[];
extern const char B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y[];
extern const char B_TRANSLATOR_EXT_GROUP_COUNT[];
extern const char B_TRANSLATOR_EXT_GROUP_KIND[];
extern const char B_TRANSLATOR_EXT_GROUP_ID[];
extern const char B_TRANSLATOR_EXT_GROUP_NAME[];
extern const char B_TRANSLATOR_EXT_GROUP_LANGUAGE[];
extern const char B_TRANSLATOR_EXT_GROUP_INDEX[];
// In a request to write a cursor (int32 fields, one value each): its hotspot, the pixel of the
// source bitmap that points, from its top left; 0 when not given. A request field of its own,
// since identification replaces the report's per-image hotspots, and the roster identifies
// with the caller's message before it translates.
extern const char B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X[];
extern const char B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y[];
// Animations whose frames are icons or cursors (int32 fields): the number of frames (the
// images that B_TRANSLATOR_EXT_IMAGE_INDEX names); the number of steps, and for each step the
// frame it shows and how long, in jiffies (1/60 s); for each frame the number of images its
// icon holds, and for every image of every frame, frame after frame, its width, height, bits
// per pixel and hotspot (-1 for an icon's).
extern const char B_TRANSLATOR_EXT_FRAME_COUNT[];
extern const char B_TRANSLATOR_EXT_STEP_COUNT[];
extern const char B_TRANSLATOR_EXT_STEP_FRAME[];
extern const char B_TRANSLATOR_EXT_STEP_RATE[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X[];
extern const char B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y[];
// Why a translation failed, in words (a string field): a translator adds it to the extension
// message beside its failing status, "damaged icon: image 2 ends 1,204 bytes past the end of
// the file", and the roster hands back the text of the translator whose status it returns.
extern const char B_TRANSLATOR_EXT_FAILURE_TEXT[];
// What a translation that succeeded all the same warns of, in words (string fields, one
// value each): "the pixel data is 10 bytes short of the 1,024 bytes its header declares".
// The roster clears the field before each attempt.
extern const char B_TRANSLATOR_EXT_WARNING_TEXT[];

#endif
