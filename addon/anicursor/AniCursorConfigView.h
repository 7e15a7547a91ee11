// The animated cursor translator's configuration panel: name, version, maker, and what it
// reads and writes. It only displays.
#ifndef ANI_CURSOR_CONFIG_VIEW_H
#define ANI_CURSOR_CONFIG_VIEW_H

#include <View.h>

// The maker's notice line.
#define ANI_CURSOR_TRANSLATOR_NOTICE "Copyright 2026 Marnoc"

class AniCursorConfigView : public BView {
public:
    AniCursorConfigView(const BRect& frame, uint32 resizingMode, uint32 flags);
    virtual ~AniCursorConfigView();
};

#endif
