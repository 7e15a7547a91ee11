// Windows as a window manager sees them on a real X server: the size hints that the
// resizing flags give, a resizable window whose views follow a new size, the settings
// window's flags, and the alert of a translator without a view, compared pixel for pixel
// with the alert it has to be.
#include <InterfaceDefs.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ProgramTest.h"

using guitest::ChildProcess;
using guitest::Geometry;
using guitest::Image;
using guitest::XClient;

namespace {

// The probe's window: 200 x 100 pixels, filled by a view of this colour.
const char* const kProbeTitle = "Probe Window";
const int kProbeWidth = 200;
const int kProbeHeight = 100;
const uint8_t kProbeColor[3] = {40, 90, 200};
// Motif's window functions.
const long kResizeFunction = 0x02;
const long kMaximizeFunction = 0x10;

std::string flag_text(uint32 flags)
{
    return std::to_string(flags);
}

// A direction is fixed when the hints pin its minimum and maximum to the size; free when
// they allow both a smaller and a larger one.
void expect_direction(const XClient::SizeHints& hints, bool fixed, int size, int minimum,
    int maximum, const char* direction)
{
    SCOPED_TRACE(direction);
    if (fixed) {
        EXPECT_TRUE(hints.hasMinimum && hints.hasMaximum);
        EXPECT_EQ(minimum, size);
        EXPECT_EQ(maximum, size);
    } else {
        EXPECT_TRUE(!hints.hasMinimum || minimum < size) << "minimum " << minimum;
        EXPECT_TRUE(!hints.hasMaximum || maximum > size) << "maximum " << maximum;
    }
}

struct HintCase {
    const char* name;
    uint32 flags;
    bool fixedWidth;
    bool fixedHeight;
};

const HintCase kHintCases[] = {
    {"no flags", 0, false, false},
    {"B_NOT_RESIZABLE", B_NOT_RESIZABLE, true, true},
    {"B_NOT_H_RESIZABLE", B_NOT_H_RESIZABLE, true, false},
    {"B_NOT_V_RESIZABLE", B_NOT_V_RESIZABLE, false, true},
    {"both directions", B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE, true, true},
    {"B_NOT_ZOOMABLE alone", B_NOT_ZOOMABLE, false, false},
    {"the settings window's", B_NOT_RESIZABLE | B_NOT_ZOOMABLE, true, true},
};

using WindowFlagsTest = guitest::ProgramTest;

TEST_F(WindowFlagsTest, SizeHintsFollowTheResizingFlags)
{
    for (const HintCase& test : kHintCases) {
        SCOPED_TRACE(test.name);
        Window window = Launch({QUORVEN_PROBE_PATH, "window", flag_text(test.flags)}, kProbeTitle);
        ASSERT_NE(window, 0u) << program->Stderr();
        XClient::SizeHints hints;
        ASSERT_TRUE(x.GetSizeHints(window, &hints));
        expect_direction(hints, test.fixedWidth, kProbeWidth, hints.minWidth, hints.maxWidth,
            "width");
        expect_direction(hints, test.fixedHeight, kProbeHeight, hints.minHeight, hints.maxHeight,
            "height");
        // A window fixed both ways is offered neither resizing nor maximizing.
        bool fixed = test.fixedWidth && test.fixedHeight;
        long functions = x.GetMotifFunctions(window);
        EXPECT_EQ((functions & kResizeFunction) == 0, fixed) << std::hex << functions;
        if (fixed) {
            EXPECT_EQ(functions & kMaximizeFunction, 0) << std::hex << functions;
        }
        CloseAndExpectSuccess(window, kProbeTitle);
    }
}

bool filled_with(const Image& shot, const uint8_t color[3])
{
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            const uint8_t* pixel = shot.At(x, y);
            if (pixel[0] != color[0] || pixel[1] != color[1] || pixel[2] != color[2])
                return false;
        }
    }
    return true;
}

TEST_F(WindowFlagsTest, AResizableWindowsViewsFollowANewSize)
{
    Window window = Launch({QUORVEN_PROBE_PATH, "window", "0"}, kProbeTitle);
    ASSERT_NE(window, 0u) << program->Stderr();
    guitest::pause_for(0.3);
    Image shot;
    ASSERT_TRUE(x.Capture(window, &shot));
    EXPECT_TRUE(filled_with(shot, kProbeColor));

    // The view follows all four sides, so it fills the window at any size.
    const Geometry kSizes[] = {{0, 0, 320, 180}, {0, 0, 120, 60}};
    for (const Geometry& size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        x.Resize(window, size.width, size.height);
        bool filled = false;
        for (int attempt = 0; attempt < 50 && !filled; attempt++) {
            guitest::pause_for(0.1);
            filled = x.Capture(window, &shot) && shot.width == size.width &&
                shot.height == size.height && filled_with(shot, kProbeColor);
        }
        EXPECT_TRUE(filled) << shot.width << " x " << shot.height;
    }
    CloseAndExpectSuccess(window, kProbeTitle);
}

TEST_F(WindowFlagsTest, TheSettingsWindowKeepsItsSizeAndOffersNoMaximizing)
{
    Window window = Launch({QUORVEN_ADDON_PATH}, "ICO Settings");
    ASSERT_NE(window, 0u) << program->Stderr();
    XClient::SizeHints hints;
    ASSERT_TRUE(x.GetSizeHints(window, &hints));
    expect_direction(hints, true, 226, hints.minWidth, hints.maxWidth, "width");
    expect_direction(hints, true, 176, hints.minHeight, hints.maxHeight, "height");
    long functions = x.GetMotifFunctions(window);
    EXPECT_EQ(functions & (kResizeFunction | kMaximizeFunction), 0) << std::hex << functions;
    CloseAndExpectSuccess(window, "ICO Settings");
}

// #pragma mark - the alert of a translator without a view

struct AlertCase {
    const char* name;
    const char* text;
    const char* button;
    button_width width;
    alert_type type;
    bool same; // as the alert of the settings program
};

const AlertCase kAlerts[] = {
    {"the alert it has to be", "Unable to create the view.", "OK", B_WIDTH_AS_USUAL, B_INFO_ALERT,
        true},
    {"another text", "Unable to create a view.", "OK", B_WIDTH_AS_USUAL, B_INFO_ALERT, false},
    {"another label", "Unable to create the view.", "Ok", B_WIDTH_AS_USUAL, B_INFO_ALERT, false},
    {"width from the label", "Unable to create the view.", "OK", B_WIDTH_FROM_LABEL, B_INFO_ALERT,
        false},
    {"a warning", "Unable to create the view.", "OK", B_WIDTH_AS_USUAL, B_WARNING_ALERT, false},
};

TEST_F(WindowFlagsTest, TheNoViewAlertIsTheErrorAlertWithItsTextAndOneOKButton)
{
    x.WarpPointer(5, 5);
    Window alert = Launch({QUORVEN_PROBE_PATH, "no-view"}, "Error");
    ASSERT_NE(alert, 0u) << program->Stderr();
    guitest::pause_for(0.5);
    Image expected;
    ASSERT_TRUE(x.Capture(alert, &expected));
    PressEnterIn(alert);
    EXPECT_EQ(program->Wait(10), 1) << program->Stderr();
    ASSERT_TRUE(x.WaitUntilGone("Error", 5));

    for (const AlertCase& test : kAlerts) {
        SCOPED_TRACE(test.name);
        Window reference =
            Launch({QUORVEN_PROBE_PATH, "alert", "Error", test.text, test.button,
                       std::to_string((int)test.width), std::to_string((int)test.type)},
                "Error");
        ASSERT_NE(reference, 0u) << program->Stderr();
        guitest::pause_for(0.5);
        Image shot;
        ASSERT_TRUE(x.Capture(reference, &shot));
        EXPECT_EQ(shot == expected, test.same) << shot.width << " x " << shot.height << " against "
                                               << expected.width << " x " << expected.height;
        PressEnterIn(reference);
        // The only button is the default one, index 0.
        EXPECT_EQ(program->Wait(10), 0) << program->Stderr();
        ASSERT_TRUE(x.WaitUntilGone("Error", 5));
    }
}

} // namespace
