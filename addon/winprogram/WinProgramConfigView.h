// The Windows program translator's configuration panel: name, version, maker, and what it
// reads and writes. It only displays.
#ifndef WIN_PROGRAM_CONFIG_VIEW_H
#define WIN_PROGRAM_CONFIG_VIEW_H

#include <View.h>

// The maker's notice line.
#define WIN_PROGRAM_TRANSLATOR_NOTICE "Copyright 2026 Marnoc"

class WinProgramConfigView : public BView {
public:
    WinProgramConfigView(const BRect& frame, uint32 resizingMode, uint32 flags);
    virtual ~WinProgramConfigView();
};

#endif
