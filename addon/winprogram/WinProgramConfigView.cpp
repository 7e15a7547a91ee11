/*
 * Lays out the static panel of the Windows program translator.
 */
#include "WinProgramConfigView.h"

#include "PanelLayout.h"

WinProgramConfigView::WinProgramConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "Windows Program Settings", resizingMode, flags)
{
    // The numbers 0, 1, 0 are literals, so a change of WIN_PROGRAM_TRANSLATOR_VERSION does not
    // reach the panel by itself.
    PanelLayout layout(this, "Windows Programs", 0, 1, 0, WIN_PROGRAM_TRANSLATOR_NOTICE);
    layout.AddNote(20, "reads", "Reads the icons and cursors of");
    layout.AddNote(5, "reads2", "Windows programs and libraries.");
    layout.AddNote(15, "writes", "Writes a group as the icon or");
    layout.AddNote(5, "writes2", "cursor file it was made from.");
}

WinProgramConfigView::~WinProgramConfigView() {}
