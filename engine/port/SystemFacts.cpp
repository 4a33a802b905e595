/*
 * Answers questions about the running Windows and brings the host's string resources to the screen
 * or to a caller's buffer. The version tests store their answers in the process-wide toolbox
 * state, and the colour and frame functions choose their rules by them. Strings pass through
 * HostString, then through a toolbox text conversion whose returned length is clamped before it
 * places the closing NUL.
 */
#include "engine/port/SystemFacts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/port/PortEnvironment.h"
#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32System.h"

namespace {

constexpr uint32_t kVersionMajorMask = 0xFF;
constexpr uint32_t kFirstWindows4Major = 4;
// Widens 8 bits to 16 by repeating the byte: 0xC0 * 257 = 0xC0C0, and 255 reaches exactly 65535.
constexpr uint16_t kComponentScale = 257;
constexpr uint16_t kWhite = 0xFFFF;
constexpr int32_t kSmallScreenHeight = 480;

PortToolboxState& Facts() { return GetPortProcessState().toolbox; }

int32_t Metric(int32_t index) { return GetSystemMetrics(index); }

uint16_t Short(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value)); }

// A host string of at most maxChars characters; empty when absent.
std::vector<char> HostString(uint32_t id, int32_t maxChars) {
    // The buffer size given to LoadStringA counts the NUL, but its result does not. The vector is
    // cut to the text plus one NUL, so a size of 1 means an absent or empty string; callers rely
    // on that.
    std::vector<char> text(static_cast<size_t>(maxChars) + 1, '\0');
    const int32_t n = LoadStringA(nullptr, id, text.data(), maxChars + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)) + 1);
    return text;
}

}  // namespace

int32_t IsWindows4OrLater() {
    // A reference, so the assignment below fills the shared cache. Negative means not yet
    // determined; the cache must start out that way for the test to run at all.
    int16_t& cached = Facts().windows4OrLater;
    if (cached < 0) cached = (GetVersion() & kVersionMajorMask) >= kFirstWindows4Major ? 1 : 0;
    return cached;
}

int32_t IsWindowsNT() {
    int16_t& cached = Facts().windowsNT;
    if (cached < 0) cached = PortOSKind() == kPortOSWindowsNT ? 1 : 0;
    return cached;
}

int32_t IsOldWindows() { return !IsWindows4OrLater() && !IsWindowsNT() ? 1 : 0; }

void GetDialogBackgroundColor(uint16_t* red, uint16_t* green, uint16_t* blue) {
    uint16_t rgb[3] = {kWhite, kWhite, kWhite};
    if (IsWindows4OrLater()) {
        const uint32_t color = GetSysColor(COLOR_BTNFACE);
        // GetSysColor keeps red in the lowest byte, then green, then blue, so shifting by 0, 8 and
        // 16 fills rgb in order.
        for (int32_t i = 0; i < 3; ++i) rgb[i] = static_cast<uint16_t>(((color >> (8 * i)) & 0xFF) * kComponentScale);
    }
    if (red) *red = rgb[0];
    if (green) *green = rgb[1];
    if (blue) *blue = rgb[2];
}

int32_t GetFrameMetrics(uint16_t* extraWidth, uint16_t* extraHeight, int32_t flag, uint16_t* is480) {
    const bool windows4 = IsWindows4OrLater() != 0;
    const int32_t width = windows4 ? Metric(SM_CXFRAME) + Metric(SM_CXEDGE) : 2 * Metric(SM_CXFRAME);
    int32_t height = 0;
    // True for Windows 4 with flag zero and for earlier systems with flag nonzero, so these two
    // share a formula. The branches below take Windows 4 with flag set, then earlier systems with
    // flag zero.
    if (windows4 == (flag == 0)) {
        height = Metric(SM_CYMENU) + 2 * (Metric(SM_CYFRAME) + Metric(SM_CYCAPTION));
    } else if (windows4) {
        height = Metric(SM_CYSMCAPTION) + Metric(SM_CYFRAME) + Metric(SM_CYMENU) + Metric(SM_CYBORDER) +
                 Metric(SM_CYCAPTION) + Metric(SM_CYEDGE);
    } else {
        height = Metric(SM_CYFRAME) + Metric(SM_CYMENU) + Metric(SM_CXBORDER) + Metric(SM_CYCAPTION);
    }
    const int32_t screenHeight = Metric(SM_CYSCREEN);
    if (extraWidth) *extraWidth = Short(width);
    if (extraHeight) *extraHeight = Short(height);
    if (is480) *is480 = screenHeight == kSmallScreenHeight ? 1 : 0;
    return screenHeight;
}

int32_t LoadHostString(char* buffer, uint32_t id, int32_t maximum) {
    if (!buffer) return 0;
    const std::vector<char> text = HostString(id, kHostStringMaxChars);
    const int32_t length = static_cast<int32_t>(text.size()) - 1;
    // Written before maximum is examined, so the buffer needs room for one byte even when maximum
    // is 0.
    buffer[0] = '\0';
    if (length == 0 || maximum < 1) return 0;
    const int16_t converted = ToolboxConvertTextIn(text.data(), buffer, std::min(length, maximum));
    // Bounds the converter's 16-bit result, so a negative count gives an empty text and the NUL
    // stays within the maximum + 1 bytes.
    const int32_t n = std::clamp<int32_t>(converted, 0, maximum);
    buffer[n] = '\0';
    return n;
}

void ShowHostStringBox(uint32_t id) {
    std::vector<char> text = HostString(id, kHostBoxStringMaxChars);
    // Size 1 is the lone NUL, so an empty string falls back just as a missing one does.
    if (text.size() == 1) text = HostString(kHostFallbackString, kHostBoxStringMaxChars);
    if (text.size() == 1) return;
    ShowTextBox(text.data());
}

void ShowTextBox(const char* text) {
    // Null counts as length 0; the conversion is then skipped and the box still appears, with no
    // text.
    const int32_t length = static_cast<int32_t>(text ? std::min<size_t>(std::strlen(text), kTextBoxMaxChars) : 0);
    std::vector<char> work(static_cast<size_t>(kTextBoxMaxChars) + 1, '\0');
    const int16_t n = length > 0 ? ToolboxConvertText(text, work.data(), length, kConvertTextForMessageBox) : 0;
    work[static_cast<size_t>(std::clamp<int32_t>(n, 0, kTextBoxMaxChars))] = '\0';
    MessageBoxA(nullptr, work.data(), nullptr, MB_ICONEXCLAMATION);
}
