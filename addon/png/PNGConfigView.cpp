/*
 * Fills the PNG panel once, in the constructor; the limits shown are formatted from the codec's
 * own constants, so they follow any change there.
 */
#include "PNGConfigView.h"

#include <stdio.h>

#include "PNG.h"
#include "PanelLayout.h"

PNGConfigView::PNGConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "PNG Settings", resizingMode, flags)
{
    PanelLayout layout(this, "PNG Images", 0, 1, 0, PNG_TRANSLATOR_NOTICE);
    layout.AddNote(20, "reads", "Reads every kind of PNG.");
    layout.AddNote(5, "writes", "Writes the smallest lossless PNG.");

    char limits[64];
    snprintf(limits, sizeof(limits), "Up to %u pixels a side", (unsigned)PNG::kMaxSide);
    layout.AddNote(15, "limits", limits);
    char pixels[64];
    // Shifting right by 20 turns bytes into whole MiB, dropping any remainder: 1,572,864 bytes
    // would show as 1.
    snprintf(pixels, sizeof(pixels), "and %u MiB of pixels.",
        (unsigned)(PNG::kMaxPixelBytes >> 20));
    layout.AddNote(5, "limits2", pixels);
}

PNGConfigView::~PNGConfigView() {}
