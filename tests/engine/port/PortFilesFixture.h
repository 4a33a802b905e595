// Fixture of the port's file tests: a fresh port state, a temporary folder
// mapped to drive T:, and fresh catalogue and resource-file state. The host
// executable is "T:\App\host.exe" and the temporary folder "T:\Temp".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/platform/win32/Win32TestFolder.h"

class PortFilesTest : public ::testing::Test {
protected:
    // The test folder resets all process state when it is made (the port
    // state scope stays current).
    void SetUp() override {
        folder_.MakeFile("App/host.exe");
        folder_.MakeFolder("Temp");
        Win32SetModuleFileName(folder_.Win("App\\host.exe").c_str());
        Win32SetTempPath(folder_.Win("Temp").c_str());
    }
    void TearDown() override { ResetAllProcessState(); }

    PortStateScope state_;
    Win32TestFolder folder_;
};
