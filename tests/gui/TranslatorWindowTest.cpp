// The settings window as the platform sees it, before it is shown: its type, flags and
// workspace decide what the window manager offers (see WindowFlagsTest for the display).
#include <Window.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include "TranslatorWindow.h"

namespace {

TEST(TranslatorWindow, IsATitledWindowThatCannotBeResizedOrZoomed)
{
    ASSERT_EQ(getenv("DISPLAY"), nullptr) << "runs without a display";
    TranslatorWindow window(BRect(0, 0, 225, 175), "ICO Settings");
    EXPECT_EQ(window.Type(), B_TITLED_WINDOW);
    EXPECT_EQ(window.Flags(), (uint32)(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
    EXPECT_EQ(window.Flags(), 0x42u);
    EXPECT_EQ(window.Workspaces(), (uint32)B_CURRENT_WORKSPACE);
    EXPECT_STREQ(window.Title(), "ICO Settings");
    EXPECT_EQ(window.Frame(), BRect(0, 0, 225, 175));
}

} // namespace
