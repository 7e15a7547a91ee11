// The translator's configuration panel: name, version, maker, two fixed options and the
// valid icon sizes. It only displays; both check boxes are disabled.
#ifndef CONFIG_VIEW_H
#define CONFIG_VIEW_H

#include <View.h>

// The maker's notice line, shown in the panel and carried in the program's version record.
#define QUORVEN_NOTICE "Copyright 2026 Marnoc"

class ConfigView : public BView {
public:
    ConfigView(const BRect& frame, uint32 resizingMode, uint32 flags);
    virtual ~ConfigView();
};

#endif
