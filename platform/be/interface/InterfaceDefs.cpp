/*
 * Maps colour roles to fixed, opaque colours, with no state behind them.
 */
#include <InterfaceDefs.h>

rgb_color ui_color(color_which which)
{
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
        return rgb_color{216, 216, 216, 255};
    case B_MENU_BACKGROUND_COLOR:
        return rgb_color{219, 219, 219, 255};
    case B_WINDOW_TAB_COLOR:
        return rgb_color{255, 203, 0, 255};
    case B_KEYBOARD_NAVIGATION_COLOR:
        return rgb_color{0, 0, 229, 255};
    case B_DESKTOP_COLOR:
        return rgb_color{51, 102, 152, 255};
    case B_CONTROL_BACKGROUND_COLOR:
        return rgb_color{255, 255, 255, 255};
    case B_CONTROL_BORDER_COLOR:
        return rgb_color{96, 96, 96, 255};
    case B_CONTROL_HIGHLIGHT_COLOR:
        return rgb_color{102, 152, 203, 255};
    case B_PANEL_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    // A role without a case of its own comes out as opaque black, the same as text, so callers
    // need no error path.
    default:
        return rgb_color{0, 0, 0, 255};
    }
}
