// The configuration panel that a translator hands out when it only displays: its name in
// bold, its version with the build date, the maker's notice line, then check boxes and notes,
// each one line below the last. The panel reads and writes no settings.
#ifndef PANEL_LAYOUT_H
#define PANEL_LAYOUT_H

#include <Rect.h>
#include <View.h>

#include <stddef.h>

#include "TranslatorSettings.h"

// Lays out the children of a panel from the top down, every child at left 10 in a frame 190
// wide and one bold line high, moved down by each step alone (never by the preferred size of
// a child already placed). Every child follows the left and top edges, takes its preferred
// size and is owned by the panel.
class PanelLayout {
public:
    // Gives the panel the panel colour and adds "title" (in the bold font, at top 10),
    // "version" ("Version major.middle.minor, " and the build date, a bold line and 10 below)
    // and "copyright" (the notice, a plain line and 5 below). The plain line is the height
    // of the panel's own font, read once, after the version line.
    PanelLayout(BView* panel, const char* title, int major, int middle, int minor,
        const char* notice);

    // A string view, a plain line and gap below the child before it.
    void AddNote(float gap, const char* name, const char* text);
    // A check box that only shows an option: disabled, with no message, on when value is not
    // 0; a plain line and gap below the child before it.
    void AddDisabledCheckBox(float gap, const char* name, const char* label, int32 value);

private:
    void MoveDown(float gap);

    BView* panel;
    BRect frame;
    float plainHeight;
};

// What NewConfigView answers with a panel that reads no settings: a new Panel of the frame
// (0, 0, 225, 175) that follows every side of its parent and draws; the settings reference
// the hook was handed goes back at once.
template<class Panel>
BView* make_panel_without_settings(TranslatorSettings* settings)
{
    BView* view = new Panel(BRect(0, 0, 225, 175), B_FOLLOW_ALL, B_WILL_DRAW);
    if (settings != NULL)
        settings->Release();
    return view;
}

#endif
