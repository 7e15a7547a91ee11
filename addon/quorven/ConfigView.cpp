#include "ConfigView.h"

#include "PanelLayout.h"

ConfigView::ConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "Quorven Settings", resizingMode, flags)
{
    // The version line's numbers are fixed, not taken from the translator's version.
    PanelLayout layout(this, "Windows Icon Images", 0, 1, 0, QUORVEN_NOTICE);
    // The options only show how icons are written: both stay disabled.
    layout.AddDisabledCheckBox(20, "color", "Write 32 bit images on true color input", 0);
    layout.AddDisabledCheckBox(10, "size", "Enforce valid icon sizes", 1);
    layout.AddNote(15, "valid1", "Valid icon sizes are 16, 32, or 48");
    layout.AddNote(5, "valid2", "pixel in either direction.");
}

ConfigView::~ConfigView() {}
