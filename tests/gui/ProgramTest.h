// What the tests of programs on the test's X server share: a client of the server, the
// program under test, and how a window manager would close its window.
#ifndef PROGRAM_TEST_H
#define PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"

namespace guitest {

// How long a program may take to show its first window.
const double kAppearTimeout = 15;

// Where a test leaves a screenshot for people to look at.
inline std::string artifact_path(const char* name)
{
    mkdir(QUORVEN_ARTIFACTS_DIR, 0755);
    return std::string(QUORVEN_ARTIFACTS_DIR) + "/" + name;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.IsOpen()); }

    // Starts argv and waits for its window titled title.
    Window Launch(const std::vector<std::string>& argv, const char* title,
        const ChildProcess::Environment& environment = {})
    {
        program.reset(new ChildProcess(argv, environment));
        return x.WaitForWindow(title, kAppearTimeout);
    }

    // Closes the window the way a window manager does and expects a clean exit.
    void CloseAndExpectSuccess(Window window, const char* title)
    {
        x.SendDeleteRequest(window);
        EXPECT_EQ(program->Wait(10), 0) << program->Stderr();
        EXPECT_TRUE(x.WaitUntilGone(title, 5));
        EXPECT_EQ(program->Stderr(), "");
    }

    // Presses Enter in the alert: with no window manager, keys go to the window under the
    // pointer.
    void PressEnterIn(Window alert)
    {
        Geometry geometry;
        ASSERT_TRUE(x.GetGeometry(alert, &geometry));
        x.WarpPointer(geometry.x + 20, geometry.y + 20);
        x.PressKey("Return");
    }

    XClient x;
    std::unique_ptr<ChildProcess> program;
};

} // namespace guitest

#endif
