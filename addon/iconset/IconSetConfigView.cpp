/*
 * Fills the icon set panel once, in the constructor, through a PanelLayout that lives only that
 * long.
 */
#include "IconSetConfigView.h"

#include "PanelLayout.h"

IconSetConfigView::IconSetConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "Icon Set Settings", resizingMode, flags)
{
    // The version is written out as 0, 1, 0 and must be changed along with
    // ICON_SET_TRANSLATOR_VERSION.
    PanelLayout layout(this, "Windows Icon Sets", 0, 1, 0, ICON_SET_TRANSLATOR_NOTICE);
    layout.AddNote(20, "reads", "Reads icons and cursors of any size,");
    layout.AddNote(5, "reads2", "bitmap or PNG, the largest image first.");
    layout.AddNote(15, "writes", "Writes 16, 32, 48 and 256 pixel images,");
    layout.AddNote(5, "writes2", "PNG above 48 pixels.");
}

IconSetConfigView::~IconSetConfigView() {}
