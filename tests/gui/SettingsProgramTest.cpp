// The add-on started as a program, watched from the outside on a real X server: the
// window appears where the mouse asks, shows the panel, ignores Escape and clicks on the
// disabled options, and ends the program when the window manager closes it. A translator
// without a view gets an alert instead.
#include <Font.h>

#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>

#include <string>

#include "GuiTestSupport.h"
#include "ProgramTest.h"

using guitest::artifact_path;
using guitest::ChildProcess;
using guitest::Geometry;
using guitest::Image;
using guitest::kAppearTimeout;
using guitest::XClient;

namespace {

const char* const kTitle = "ICO Settings";
const int kWidth = 226;
const int kHeight = 176;

float line_height(const BFont* font)
{
    font_height height;
    font->GetHeight(&height);
    return height.ascent + height.descent + height.leading;
}

// The top edges of the panel's rows, as the panel lays them out.
float row_top(int row)
{
    const float offsets[] = {10, 20, 25, 45, 55, 70, 75};
    const int plainCounts[] = {0, 0, 1, 2, 3, 4, 5};
    if (row == 0)
        return 10;
    return offsets[row] + line_height(be_bold_font) + plainCounts[row] * line_height(be_plain_font);
}

bool same_pixel(const uint8_t* pixel, int red, int green, int blue)
{
    return pixel[0] == red && pixel[1] == green && pixel[2] == blue;
}

class SettingsProgramTest : public guitest::ProgramTest {
protected:
    // Starts the program with the mouse at x, y and waits for its window.
    Window Launch(int mouseX, int mouseY, ChildProcess** started)
    {
        x.WarpPointer(mouseX, mouseY);
        Window window = ProgramTest::Launch({QUORVEN_ADDON_PATH}, kTitle);
        *started = program.get();
        return window;
    }

    void CloseAndExpectSuccess(Window window)
    {
        ProgramTest::CloseAndExpectSuccess(window, kTitle);
    }
};

struct PlacementCase {
    float mouseX;
    float mouseY;
    // Where the window's left-top corner lands on the platform's plane; the X server
    // gets the pixel that holds that point.
    float left;
    float top;
};

const PlacementCase kPlacements[] = {
    {400, 300, 287.5f, 212.5f},
    {0, 0, 10, 23},
    {799, 599, 686.5f, 511.5f},
};

TEST_F(SettingsProgramTest, WindowAppearsCentredOnTheMouseInsideTheInsetScreen)
{
    for (const PlacementCase& placement : kPlacements) {
        SCOPED_TRACE("mouse at " + std::to_string((int)placement.mouseX) + ", " +
            std::to_string((int)placement.mouseY));
        ChildProcess* started;
        Window window = Launch((int)placement.mouseX, (int)placement.mouseY, &started);
        ASSERT_NE(window, 0u) << started->Stderr();
        Geometry geometry;
        EXPECT_TRUE(x.WaitForPosition(window, (int)floorf(placement.left),
            (int)floorf(placement.top), 5, &geometry))
            << "at " << geometry.x << ", " << geometry.y;
        EXPECT_EQ(geometry.width, kWidth);
        EXPECT_EQ(geometry.height, kHeight);
        CloseAndExpectSuccess(window);
    }
}

TEST_F(SettingsProgramTest, WindowShowsThePanelsText)
{
    ChildProcess* started;
    Window window = Launch(400, 300, &started);
    ASSERT_NE(window, 0u) << started->Stderr();
    Geometry geometry;
    ASSERT_TRUE(x.WaitForPosition(window, 287, 212, 5, &geometry));
    // Give the first paint a moment, then look.
    guitest::pause_for(0.5);
    Image shot;
    ASSERT_TRUE(x.Capture(window, &shot));
    EXPECT_TRUE(shot.SavePng(artifact_path("ico-settings.png")));
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    // The panel colour fills the margins.
    EXPECT_TRUE(same_pixel(shot.At(2, 2), 216, 216, 216));
    EXPECT_TRUE(same_pixel(shot.At(kWidth - 3, kHeight - 3), 216, 216, 216));
    // Each row carries ink from its left edge at 10; the margin left of it carries none.
    float plain = line_height(be_plain_font);
    for (int row = 0; row < 7; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        int top = (int)floorf(row_top(row));
        int bottom = top + (int)ceilf(row == 0 ? line_height(be_bold_font) : plain) - 1;
        EXPECT_GT(shot.CountDark(10, top, kWidth - 1, bottom, 160), 20);
        EXPECT_EQ(shot.CountDark(0, top, 9, bottom, 160), 0);
    }
    // Below the last row the panel is empty.
    int lastBottom = (int)ceilf(row_top(6) + plain);
    EXPECT_EQ(shot.CountDark(0, lastBottom + 1, kWidth - 1, kHeight - 1, 200), 0);
    CloseAndExpectSuccess(window);
}

TEST_F(SettingsProgramTest, EscapeAndClicksOnTheDisabledOptionsChangeNothing)
{
    ChildProcess* started;
    Window window = Launch(400, 300, &started);
    ASSERT_NE(window, 0u) << started->Stderr();
    Geometry geometry;
    ASSERT_TRUE(x.WaitForPosition(window, 287, 212, 5, &geometry));
    guitest::pause_for(0.5);
    Image before;
    ASSERT_TRUE(x.Capture(window, &before));

    for (int row : {3, 4}) {
        int boxY = geometry.y + (int)floorf(row_top(row)) + 5;
        x.Click(geometry.x + 14, boxY);
        x.Click(geometry.x + 60, boxY);
    }
    x.WarpPointer(geometry.x + 100, geometry.y + 100);
    x.PressKey("Escape");
    guitest::pause_for(0.7);

    EXPECT_TRUE(started->IsRunning());
    EXPECT_EQ(x.FindWindow(kTitle), window);
    Image after;
    ASSERT_TRUE(x.Capture(window, &after));
    EXPECT_TRUE(after == before);
    CloseAndExpectSuccess(window);
}

TEST_F(SettingsProgramTest, WindowFollowsTheViewNotTheRectanglePassedIn)
{
    x.WarpPointer(400, 300);
    program.reset(new ChildProcess({QUORVEN_PROBE_PATH, "rect", "0", "0", "499", "399"}));
    Window window = x.WaitForWindow(kTitle, kAppearTimeout);
    ASSERT_NE(window, 0u) << program->Stderr();
    Geometry geometry;
    EXPECT_TRUE(x.WaitForPosition(window, 287, 212, 5, &geometry));
    EXPECT_EQ(geometry.width, kWidth);
    EXPECT_EQ(geometry.height, kHeight);
    CloseAndExpectSuccess(window);
}

struct AlertCase {
    const char* name;
    bool click; // else the Enter key
};

TEST_F(SettingsProgramTest, ATranslatorWithoutAViewGetsAnAlertAndExitStatusOne)
{
    const AlertCase cases[] = {{"click on OK", true}, {"Enter", false}};
    for (const AlertCase& dismissal : cases) {
        SCOPED_TRACE(dismissal.name);
        x.WarpPointer(5, 5);
        program.reset(new ChildProcess({QUORVEN_PROBE_PATH, "no-view"}));
        Window alert = x.WaitForWindow("Error", kAppearTimeout);
        ASSERT_NE(alert, 0u) << program->Stderr();
        guitest::pause_for(0.5);
        EXPECT_EQ(x.FindWindow(kTitle), 0u);
        Geometry geometry;
        ASSERT_TRUE(x.GetGeometry(alert, &geometry));
        Image shot;
        ASSERT_TRUE(x.Capture(alert, &shot));
        if (dismissal.click) {
            EXPECT_TRUE(shot.SavePng(artifact_path("no-view-alert.png")));
        }
        // The message line, right of the icon, and the button's label carry ink.
        EXPECT_GT(shot.CountDark(62, 10, geometry.width - 11, 30, 128), 20);
        EXPECT_GT(shot.CountDark(geometry.width - 85, geometry.height - 33, geometry.width - 11,
                      geometry.height - 11, 128),
            20);
        // Still waiting for its button.
        EXPECT_TRUE(program->IsRunning());

        if (dismissal.click) {
            // The only button stands 10 pixels in from the right and bottom edges.
            x.Click(geometry.x + geometry.width - 48, geometry.y + geometry.height - 22);
        } else {
            x.WarpPointer(geometry.x + 20, geometry.y + 20);
            x.PressKey("Return");
        }
        EXPECT_EQ(program->Wait(10), 1) << program->Stderr();
        EXPECT_TRUE(x.WaitUntilGone("Error", 5));
        EXPECT_EQ(x.FindWindow(kTitle), 0u);
        EXPECT_EQ(program->Stderr(), "");
    }
}

} // namespace
