// Fixture of the port's start-up, environment and input tests: a fresh port
// state, and every window, screen, input, clipboard, module, system and
// toolbox setting at its default on both ends (ResetAllProcessState). The toolbox finds the port
// resource file built from data/ (its folder is configured).
//
// The toolbox keeps pointers into the port state's start-up records, so it
// is reset before the port state goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortStartup.h"
#include "engine/port/PortStartupTesting.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "tests/platform/win32/Win32UserFixture.h"

inline std::string PortResourceFolder() {
    return std::filesystem::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string();
}

class PortPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
    }
    void TearDown() override { ResetAllProcessState(); }

    PortStateScope state_;
    PortStartupScope startup_;
};
