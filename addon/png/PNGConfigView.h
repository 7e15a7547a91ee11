// The PNG translator's configuration panel: name, version, maker, and what it reads and
// writes. It only displays.
#ifndef PNG_CONFIG_VIEW_H
#define PNG_CONFIG_VIEW_H

#include <View.h>

// The maker's notice line.
#define PNG_TRANSLATOR_NOTICE "Copyright 2026 Marnoc"

class PNGConfigView : public BView {
public:
    PNGConfigView(const BRect& frame, uint32 resizingMode, uint32 flags);
    virtual ~PNGConfigView();
};

#endif
