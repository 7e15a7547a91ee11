// Message codes that the application kit sends and understands.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

enum {
    B_QUIT_REQUESTED = '_QRQ',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_WINDOW_ACTIVATED = '_ACT',
    B_WINDOW_RESIZED = '_WRS',
};

#endif
