/*
 * Defines the colour that marks a view as having no background fill.
 */
#include <GraphicsDefs.h>

const rgb_color B_TRANSPARENT_COLOR = {0xFF, 0x00, 0xFF, 0x00};
