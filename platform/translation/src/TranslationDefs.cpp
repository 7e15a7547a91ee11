/*
 * Defines the names under which options and results travel in the extension message passed to
 * translators. The roster finds, adds and removes fields by these strings, so both sides must use
 * the same spelling.
 */
#include <TranslationDefs.h>

const char B_TRANSLATOR_EXT_HEADER_ONLY[] = "/header-only";
const char B_TRANSLATOR_EXT_DATA_ONLY[] = "/data-only";
const char B_TRANSLATOR_EXT_COMMENT[] = "/comment";
const char B_TRANSLATOR_EXT_TIME[] = "/time";
const char B_TRANSLATOR_EXT_FRAME[] = "/frame";
const char B_TRANSLATOR_EXT_BITMAP_RECT[] = "bitmap/rect";
const char B_TRANSLATOR_EXT_BITMAP_COLOR_SPACE[] = "bitmap/color-space";
const char B_TRANSLATOR_EXT_IMAGE_INDEX[] = "/image-index";
const char B_TRANSLATOR_EXT_IMAGE_COUNT[] = "/image-count";
// Its presence in a request makes the roster use only translators whose configuration message also
// has this field.
const char B_TRANSLATOR_EXT_IMAGE_SIZES[] = "/image-sizes";
const char B_TRANSLATOR_EXT_IMAGE_WIDTH[] = "/image-width";
const char B_TRANSLATOR_EXT_IMAGE_HEIGHT[] = "/image-height";
const char B_TRANSLATOR_EXT_IMAGE_DEPTH[] = "/image-depth";
const char B_TRANSLATOR_EXT_IMAGE_STORAGE[] = "/image-storage";
const char B_TRANSLATOR_EXT_IMAGE_BYTES[] = "/image-bytes";
const char B_TRANSLATOR_EXT_IMAGE_DEFAULT[] = "/image-default";
const char B_TRANSLATOR_EXT_FAILURE_TEXT[] = "/failure-text";
