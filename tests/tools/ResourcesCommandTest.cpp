// The help of the resources command.
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ResourcesHelp, GoesToStandardOutputWithSuccess)
{
    for (const char* option : {"--help", "-h"}) {
        test::ProcessResult result = test::run_process({RESOURCES_COMMAND, option});
        EXPECT_EQ(result.exitStatus, 0) << option;
        EXPECT_EQ(result.out, "usage: resources FILE\n"
                              "Lists the resources of a program, library or resource file.\n");
        EXPECT_EQ(result.err, "");
    }
    // Wrong use still goes to standard error.
    test::ProcessResult wrong = test::run_process({RESOURCES_COMMAND, "--bogus"});
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("usage: resources FILE"), std::string::npos);
}
