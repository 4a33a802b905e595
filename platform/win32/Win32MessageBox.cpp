/*
 * Records message boxes and beeps in one per-process state instead of showing or sounding them,
 * and keeps the colour table there too. Every call reaches that state through MessageBoxes(),
 * which loads the default colours on first use. The test functions read the records back or change
 * a colour.
 */
#include "platform/win32/Win32MessageBox.h"

#include "base/ProcessState.h"
#include "platform/win32/Win32MessageBoxTesting.h"

namespace {

// The classic Windows palette of display elements, 0x00BBGGRR.
constexpr uint32_t kDefaultSysColors[kWin32SysColorCount] = {
    0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0,
    0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xDFDFDF, 0x000000,
    0xE1FFFF, 0x000000, 0x800000, 0xD08410, 0xB5B5B5, 0x800000, 0xC0C0C0};

struct Win32MessageBoxState {
    int32_t boxes = 0;
    Win32MessageBoxShown last;
    int32_t beeps = 0;
    uint32_t lastBeep = 0;
    uint32_t colors[kWin32SysColorCount] = {};
    bool colorsSet = false;
};

// The flag makes the defaults load once per state, so a colour set by a test survives later calls.
// Setting a colour as the very first call also works, as the defaults are in place before it is
// stored.
Win32MessageBoxState& MessageBoxes() {
    Win32MessageBoxState& state = ProcessState<Win32MessageBoxState>::Current();
    if (!state.colorsSet) {
        for (int32_t i = 0; i < kWin32SysColorCount; ++i) state.colors[i] = kDefaultSysColors[i];
        state.colorsSet = true;
    }
    return state;
}

}  // namespace

int32_t MessageBoxA(HWND owner, const char* text, const char* caption, uint32_t type) {
    Win32MessageBoxState& state = MessageBoxes();
    ++state.boxes;
    // Starting from an empty record keeps nothing of the previous box. hasCaption tells a null
    // caption from an empty one, which the text alone cannot.
    state.last = Win32MessageBoxShown();
    state.last.text = text ? text : "";
    state.last.caption = caption ? caption : "";
    state.last.hasCaption = caption != nullptr;
    state.last.hasOwner = owner != nullptr;
    state.last.type = type;
    return 1;
}

bool MessageBeep(uint32_t type) {
    ++MessageBoxes().beeps;
    MessageBoxes().lastBeep = type;
    return true;
}

uint32_t GetSysColor(int32_t index) {
    // Valid indexes are 0 to 30. An answer of 0 may also be a real black, as index 6 is by
    // default.
    return index >= 0 && index < kWin32SysColorCount ? MessageBoxes().colors[index] : 0;
}

int32_t Win32MessageBoxCount() { return MessageBoxes().boxes; }
Win32MessageBoxShown Win32LastMessageBox() { return MessageBoxes().last; }
int32_t Win32BeepCount() { return MessageBoxes().beeps; }
uint32_t Win32LastBeepType() { return MessageBoxes().lastBeep; }

void Win32SetSysColor(int32_t index, uint32_t color) {
    if (index >= 0 && index < kWin32SysColorCount) MessageBoxes().colors[index] = color;
}
