// Fixture of the user-side stand-in tests: every window, screen, input,
// clipboard, module and system setting starts and ends at its default.
#pragma once

#include <gtest/gtest.h>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Window.h"

inline void Win32ResetUserState() {
    Win32ResetWindowState();
    Win32ResetScreenState();
    Win32ResetInputState();
    Win32ResetClipboardState();
    Win32ResetModuleState();
    Win32ResetSystemState();
    Win32ResetDrawDibState();
}

class Win32UserTest : public ::testing::Test {
protected:
    void SetUp() override { Win32ResetUserState(); }
    void TearDown() override { Win32ResetUserState(); }
};
