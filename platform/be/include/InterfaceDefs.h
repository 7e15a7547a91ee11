// Constants and colours shared by the interface kit.
#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

// The user interface's standard colours.
typedef enum {
    B_PANEL_BACKGROUND_COLOR = 1,
    B_MENU_BACKGROUND_COLOR = 2,
    B_WINDOW_TAB_COLOR = 3,
    B_KEYBOARD_NAVIGATION_COLOR = 4,
    B_DESKTOP_COLOR = 5,
    B_CONTROL_BACKGROUND_COLOR = 10,
    B_CONTROL_BORDER_COLOR = 11,
    B_PANEL_TEXT_COLOR = 12,
    B_CONTROL_TEXT_COLOR = 14,
    B_CONTROL_HIGHLIGHT_COLOR = 15,
} color_which;

rgb_color ui_color(color_which which);

// Alert looks and button widths.
enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_width {
    B_WIDTH_AS_USUAL = 0,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL,
};

// Key bytes delivered in B_KEY_DOWN messages.
enum {
    B_BACKSPACE = 0x08,
    B_TAB = 0x09,
    B_ENTER = 0x0a,
    B_RETURN = 0x0a,
    B_SPACE = 0x20,
    B_ESCAPE = 0x1b,
};

// Mouse buttons, as a bit set.
enum {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};

#endif
