// Facts about the running Windows of the port's toolbox services: the
// version tests (cached for the process), the dialog background colour and
// the window frame metrics; strings and message boxes from the host
// executable's string table.
#pragma once

#include <cstdint>

// 1 when GetVersion's major version (its low byte) is 4 or more.
int32_t IsWindows4OrLater();
// 1 on Windows NT (PortOSKind's rule: GetVersion's top bit clear).
int32_t IsWindowsNT();
// 1 when neither holds.
int32_t IsOldWindows();
// Windows 4 or later: the button-face colour (GetSysColor 15), each 8-bit
// component c as c x 257; otherwise white.
void GetDialogBackgroundColor(uint16_t* red, uint16_t* green, uint16_t* blue);
// The extra width and height a window frame adds (flag: a frame with a small
// caption on Windows 4, a dialog frame before), whether the screen is 480
// pixels high; answers the screen height.
int32_t GetFrameMetrics(uint16_t* extraWidth, uint16_t* extraHeight, int32_t flag, uint16_t* is480);

inline constexpr int32_t kHostStringMaxChars = 1999;
inline constexpr int32_t kHostBoxStringMaxChars = 511;
inline constexpr uint32_t kHostFallbackString = 3400;
inline constexpr int32_t kTextBoxMaxChars = 4047;

// Host string id converted for the library into buffer (maximum + 1 bytes):
// at most maximum characters and a NUL. Answers the length; 0 and the empty
// text when the string is absent.
int32_t LoadHostString(char* buffer, uint32_t id, int32_t maximum);
// Shows host string id, else string 3400, in a text box; nothing when
// neither exists.
void ShowHostStringBox(uint32_t id);
// Shows text (at most 4047 characters, converted for a message box) in a
// Windows message box without owner or caption, with the exclamation icon.
void ShowTextBox(const char* text);
