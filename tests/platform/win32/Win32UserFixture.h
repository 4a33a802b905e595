// Fixture of the user-side stand-in tests: every window, screen, input,
// clipboard, module and system setting (all process state) starts and ends
// at its default.
#pragma once

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Window.h"

class Win32UserTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};
