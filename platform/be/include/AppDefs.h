// Message codes that the application kit sends and understands.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

// Gives the command codes for quit requests, mouse and key events and window changes, each made
// from a four-character text that stays readable when printed.
enum {
    B_QUIT_REQUESTED = BPrivate::four_char_code("_QRQ"),
    B_MOUSE_DOWN = BPrivate::four_char_code("_MDN"),
    B_MOUSE_UP = BPrivate::four_char_code("_MUP"),
    B_MOUSE_MOVED = BPrivate::four_char_code("_MMV"),
    B_KEY_DOWN = BPrivate::four_char_code("_KYD"),
    B_KEY_UP = BPrivate::four_char_code("_KYU"),
    B_WINDOW_ACTIVATED = BPrivate::four_char_code("_ACT"),
    B_WINDOW_RESIZED = BPrivate::four_char_code("_WRS"),
};

#endif
