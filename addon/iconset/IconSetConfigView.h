// The icon set translator's configuration panel: name, version, maker, and what it reads
// and writes. It only displays.
#ifndef ICON_SET_CONFIG_VIEW_H
#define ICON_SET_CONFIG_VIEW_H

#include <View.h>

// The maker's notice line.
#define ICON_SET_TRANSLATOR_NOTICE "Copyright 2026 Marnoc"

class IconSetConfigView : public BView {
public:
    IconSetConfigView(const BRect& frame, uint32 resizingMode, uint32 flags);
    virtual ~IconSetConfigView();
};

#endif
