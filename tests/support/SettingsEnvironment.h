// Points the user settings directory at a fresh temporary folder for one test.
#ifndef SETTINGS_ENVIRONMENT_H
#define SETTINGS_ENVIRONMENT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::string SettingsFile(const char* name) const { return dir.File(name); }

    test::TempDir dir;
};

#endif
