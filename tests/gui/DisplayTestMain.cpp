// Runs the tests on an Xvfb server of their own, started before the first test.
#include <gtest/gtest.h>

#include <string.h>

#include "GuiTestSupport.h"

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; i++)
        listing = listing || strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    if (!listing)
        guitest::start_display_or_exit();
    return RUN_ALL_TESTS();
}
