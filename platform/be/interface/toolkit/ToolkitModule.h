// Private to the toolkit module: its font files and its windows.
#ifndef BE_TOOLKIT_MODULE_H
#define BE_TOOLKIT_MODULE_H

#include "../Backend.h"

namespace BPrivate {

// Fonts measured with the file that fontconfig matches and FreeType reads; false when no
// font file can be had.
namespace FontFiles {
bool Height(const BFont& font, font_height* height);
bool Width(const BFont& font, const char* text, int32 length, float* width);
bool Resolve(const BFont& font, FontKey* key);
} // namespace FontFiles

// Main thread only: opens the toolkit's own display connection the first time, or ends
// the program with one line when it cannot.
void open_toolkit();

WindowPeer* new_fltk_window_peer(BLooper* events);

} // namespace BPrivate

#endif
