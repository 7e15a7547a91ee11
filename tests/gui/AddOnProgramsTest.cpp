// Every add-on file is also its translator's settings program: started on a real X server,
// the PNG and icon set add-ons open their own titled windows, of their panels' sizes, that
// show exactly the panel their translator hands a host, and end with status 0 when the
// window manager closes them; without a display they say so in one line. An add-on whose
// translator gives no view gets the alert, and one that makes no translator says so.
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <View.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ProgramTest.h"

using guitest::artifact_path;
using guitest::ChildProcess;
using guitest::Geometry;
using guitest::Image;
using guitest::kAppearTimeout;
using guitest::XClient;

namespace {

// The test's Xvfb screen, and the inset that keeps a window's corner off its edges.
const float kScreenRight = 799, kScreenBottom = 599;
const float kInsetX = 10, kInsetY = 23;

struct ProgramCase {
    const char* path;
    const char* title;
    const char* artifact; // the screenshot left in the artifacts folder, or NULL
};

// The add-ons that became programs beside the icon translator.
const ProgramCase kNewPrograms[] = {
    {QUORVEN_PNG_ADDON_PATH, "PNG Settings", "png-settings.png"},
    {QUORVEN_ICONSET_ADDON_PATH, "Icon Set Settings", "iconset-settings.png"},
    {QUORVEN_WINPROGRAM_ADDON_PATH, "Windows Program Settings", "winprogram-settings.png"},
    {QUORVEN_ANICURSOR_ADDON_PATH, "Animated Cursor Settings", "anicursor-settings.png"},
};

// All of them, for what every program shares.
const ProgramCase kAllPrograms[] = {
    {QUORVEN_ADDON_PATH, "ICO Settings", NULL},
    kNewPrograms[0],
    kNewPrograms[1],
    kNewPrograms[2],
    kNewPrograms[3],
};

std::string file_name(const char* path)
{
    std::string text(path);
    return text.substr(text.rfind('/') + 1);
}

bool same_pixel(const uint8_t* pixel, int red, int green, int blue)
{
    return pixel[0] == red && pixel[1] == green && pixel[2] == blue;
}

// The bounds of the view that translator 0 of the add-on hands a host, asked as the roster
// asks. The add-on stays loaded, as it does in a host.
bool panel_bounds(const char* path, BRect* bounds)
{
    void* addon = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (addon == NULL)
        return false;
    make_nth_translator_func make =
        (make_nth_translator_func)dlsym(addon, B_MAKE_NTH_TRANSLATOR_SYMBOL);
    BTranslator* translator = make != NULL ? make(0, 0, 0) : NULL;
    if (translator == NULL)
        return false;
    BView* view = NULL;
    bool made = translator->MakeConfigurationView(NULL, &view, bounds) == B_OK && view != NULL;
    delete view;
    translator->Release();
    return made;
}

// The pixel that holds the window's left-top corner when it is centred on the mouse and
// kept inside the inset screen.
void expected_corner(const BRect& bounds, float mouseX, float mouseY, int* x, int* y)
{
    float left = mouseX - bounds.Width() * 0.5f;
    float top = mouseY - bounds.Height() * 0.5f;
    left = fminf(fmaxf(left, kInsetX), kScreenRight - kInsetX);
    top = fminf(fmaxf(top, kInsetY), kScreenBottom - kInsetY);
    *x = (int)floorf(left);
    *y = (int)floorf(top);
}

class AddOnSettingsPrograms : public guitest::ProgramTest {
protected:
    // Starts argv with the mouse at 400, 300 and waits for its window.
    Window Start(const std::vector<std::string>& argv, const char* title)
    {
        x.WarpPointer(400, 300);
        return Launch(argv, title);
    }

    // A picture of the window once it stands at its place and has had a moment to paint.
    bool Photograph(Window window, const BRect& bounds, Image* shot)
    {
        int left, top;
        expected_corner(bounds, 400, 300, &left, &top);
        Geometry geometry;
        if (!x.WaitForPosition(window, left, top, 5, &geometry))
            return false;
        guitest::pause_for(0.5);
        return x.Capture(window, shot);
    }
};

TEST_F(AddOnSettingsPrograms, OpenTheirTitledWindowOfThePanelsSizeAndEndWithZeroWhenClosed)
{
    for (const ProgramCase& test : kNewPrograms) {
        SCOPED_TRACE(test.title);
        BRect bounds;
        ASSERT_TRUE(panel_bounds(test.path, &bounds)) << dlerror();
        int width = (int)bounds.Width() + 1;
        int height = (int)bounds.Height() + 1;

        Window window = Start({test.path}, test.title);
        ASSERT_NE(window, 0u) << program->Stderr();
        int left, top;
        expected_corner(bounds, 400, 300, &left, &top);
        Geometry geometry;
        EXPECT_TRUE(x.WaitForPosition(window, left, top, 5, &geometry))
            << "at " << geometry.x << ", " << geometry.y;
        EXPECT_EQ(geometry.width, width);
        EXPECT_EQ(geometry.height, height);

        guitest::pause_for(0.5);
        Image shot;
        ASSERT_TRUE(x.Capture(window, &shot));
        EXPECT_TRUE(shot.SavePng(artifact_path(test.artifact)));
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
        // The panel colour fills the margins; the title row, from its left edge at 10,
        // carries ink, and the margin left of it none.
        EXPECT_TRUE(same_pixel(shot.At(2, 2), 216, 216, 216));
        EXPECT_TRUE(same_pixel(shot.At(width - 3, height - 3), 216, 216, 216));
        EXPECT_GT(shot.CountDark(10, 10, width - 1, 22, 160), 20);
        EXPECT_EQ(shot.CountDark(0, 0, 9, height - 1, 160), 0);

        EXPECT_TRUE(program->IsRunning());
        CloseAndExpectSuccess(window, test.title);
    }
}

TEST_F(AddOnSettingsPrograms, EachShowsThePanelOfItsOwnTranslator)
{
    std::vector<Image> shots;
    for (const ProgramCase& test : kAllPrograms) {
        SCOPED_TRACE(test.title);
        BRect bounds;
        ASSERT_TRUE(panel_bounds(test.path, &bounds)) << dlerror();

        Window window = Start({test.path}, test.title);
        ASSERT_NE(window, 0u) << program->Stderr();
        Image fromProgram;
        ASSERT_TRUE(Photograph(window, bounds, &fromProgram));
        CloseAndExpectSuccess(window, test.title);

        // The same add-on loaded by a host, which shows translator 0's view.
        window = Start({QUORVEN_PROBE_PATH, "addon", test.path, test.title}, test.title);
        ASSERT_NE(window, 0u) << program->Stderr();
        Image fromHost;
        ASSERT_TRUE(Photograph(window, bounds, &fromHost));
        CloseAndExpectSuccess(window, test.title);

        EXPECT_TRUE(fromProgram == fromHost);
        shots.push_back(fromProgram);
    }
    // No two programs show the same panel.
    for (size_t i = 0; i < shots.size(); i++) {
        for (size_t j = i + 1; j < shots.size(); j++)
            EXPECT_FALSE(shots[i] == shots[j])
                << kAllPrograms[i].title << " and " << kAllPrograms[j].title;
    }
}

TEST_F(AddOnSettingsPrograms, AnAddOnWhoseTranslatorGivesNoViewGetsTheAlertAndExitStatusOne)
{
    x.WarpPointer(5, 5);
    program.reset(new ChildProcess({QUORVEN_FAULTY_ADDON_PATH}));
    Window alert = x.WaitForWindow("Error", kAppearTimeout);
    ASSERT_NE(alert, 0u) << program->Stderr();
    guitest::pause_for(0.5);
    EXPECT_EQ(x.FindWindow("Faulty Settings"), 0u);
    // Still waiting for its button.
    EXPECT_TRUE(program->IsRunning());
    PressEnterIn(alert);
    EXPECT_EQ(program->Wait(10), 1) << program->Stderr();
    EXPECT_TRUE(x.WaitUntilGone("Error", 5));
    EXPECT_EQ(x.FindWindow("Faulty Settings"), 0u);
    EXPECT_EQ(program->Stderr(), "");
}

TEST_F(AddOnSettingsPrograms, AnAddOnThatMakesNoTranslatorSaysSoInOneLineAndExitsWithOne)
{
    ChildProcess started({QUORVEN_FAULTY_ADDON_PATH},
        {{"FAULTY_ADDON_NO_TRANSLATOR", std::string("1")}});
    EXPECT_EQ(started.Wait(10), 1);
    EXPECT_EQ(started.Stderr(), "FaultyAddOn.so: the add-on makes no translator\n");
    EXPECT_EQ(started.Stdout(), "");
    EXPECT_EQ(x.FindWindow("Error"), 0u);
    EXPECT_EQ(x.FindWindow("Faulty Settings"), 0u);
}

struct NoDisplayCase {
    const char* name;
    ChildProcess::Environment environment;
    const char* says;
};

TEST(AddOnSettingsProgramsWithoutDisplay, SayWhyInOneLineAndExitWithOne)
{
    const NoDisplayCase cases[] = {
        {"DISPLAY unset", {{"DISPLAY", std::nullopt}}, "no X display (DISPLAY is not set)"},
        {"DISPLAY unreachable", {{"DISPLAY", std::string(":4093")}},
            "the X display \":4093\" cannot be opened"},
    };
    for (const ProgramCase& program : kAllPrograms) {
        for (const NoDisplayCase& test : cases) {
            SCOPED_TRACE(std::string(program.title) + ", " + test.name);
            ChildProcess started({program.path}, test.environment);
            EXPECT_EQ(started.Wait(10), 1);
            EXPECT_EQ(started.Stderr(),
                file_name(program.path) + ": cannot show a window: " + test.says + "\n");
            EXPECT_EQ(started.Stdout(), "");
        }
    }
}

} // namespace
