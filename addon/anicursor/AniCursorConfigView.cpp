/*
 * Builds the whole panel in the constructor through a layout helper on the stack, and keeps no
 * state of its own afterwards.
 */
#include "AniCursorConfigView.h"

#include "PanelLayout.h"

AniCursorConfigView::AniCursorConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "Animated Cursor Settings", resizingMode, flags)
{
    // 0, 1, 0 repeats ANI_CURSOR_TRANSLATOR_VERSION by hand, so the two change together.
    PanelLayout layout(this, "Animated Cursors", 0, 1, 0, ANI_CURSOR_TRANSLATOR_NOTICE);
    layout.AddNote(20, "reads", "Reads Windows animated cursors:");
    layout.AddNote(5, "reads2", "any frame, at its largest image.");
    layout.AddNote(15, "writes", "Writes a frame as the cursor");
    layout.AddNote(5, "writes2", "or icon file it holds.");
}

AniCursorConfigView::~AniCursorConfigView() {}
