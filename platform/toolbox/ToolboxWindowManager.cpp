/*
 * Stands in for a window manager: the entry points do no window work, but log their name and
 * arguments and return an answer set beforehand, or 0. Those that take a window message go through
 * Message, the others call Record directly. Log and answers live in the current ToolboxState, so
 * they are shared by all entry points and vanish with a fresh state. A test sets answers, runs the
 * code that makes the calls, then collects the log with ToolboxTakeWindowManagerCalls.
 */
#include "platform/toolbox/ToolboxWindowManager.h"

#include <initializer_list>

#include "platform/toolbox/ToolboxState.h"
#include "platform/toolbox/ToolboxWindowManagerTesting.h"

namespace {

ToolboxWindowManagerState& Manager() { return ToolboxCurrentState().windowManager; }

// The two overloads bring pointers and unsigned values to the one integer type of the log, so a
// test compares a window argument as the number of its address.
intptr_t Word(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }
intptr_t Word(uintptr_t value) { return static_cast<intptr_t>(value); }

// The call is logged before the answer is looked up, so one without an answer is recorded too. An
// answer is not used up: it is returned again on each call until it is replaced or cleared. A null
// text is logged as an empty one.
intptr_t Record(const char* name, std::initializer_list<intptr_t> arguments, const char* text = nullptr) {
    Manager().calls.push_back(ToolboxWindowManagerCall{name, arguments, text ? text : ""});
    // find, unlike the index operator, adds no entry for a name without an answer.
    const auto answer = Manager().answers.find(name);
    return answer == Manager().answers.end() ? 0 : answer->second;
}

intptr_t Message(const char* name, HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return Record(name, {Word(window), intptr_t{message}, Word(first), second});
}

}  // namespace

// __func__ is the name of the function it stands in, so it has to be passed from here; inside
// Message it would name Message. The same name is the key for an answer, so renaming an entry
// point also changes what tests must ask for.
intptr_t ToolboxMouseMessage(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxKeyMessage(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxOwnerDrawFrame(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxOwnerDrawChild(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxNonClientMessage(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxMenuSelect(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxEnterIdle(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxWindowGeometryMessage(HWND w, uint32_t m, WPARAM f, LPARAM s) {
    return Message(__func__, w, m, f, s);
}
intptr_t ToolboxActivateMessage(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxChildCommand(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxChildColor(HWND w, uint32_t m, WPARAM f, LPARAM s) { return Message(__func__, w, m, f, s); }
intptr_t ToolboxMenuCommand(uint32_t command) { return Record(__func__, {intptr_t{command}}); }
// The arguments are logged in the order of the parameters, so fromFrame is at position 0, the
// window at 1 and the command at 2.
intptr_t ToolboxSystemCommand(int32_t fromFrame, HWND window, uint32_t command) {
    return Record(__func__, {fromFrame, Word(window), intptr_t{command}});
}
intptr_t ToolboxPaintWindow(HWND window) { return Record(__func__, {Word(window)}); }
intptr_t ToolboxWantsWhiteBackground(HWND window) { return Record(__func__, {Word(window)}); }
intptr_t ToolboxMinMaxInfo(HWND window, LPARAM info) { return Record(__func__, {Word(window), info}); }
intptr_t ToolboxInitMenu(WPARAM menu) { return Record(__func__, {Word(menu)}); }
intptr_t ToolboxInitChildMenu(HWND window, WPARAM menu) { return Record(__func__, {Word(window), Word(menu)}); }
intptr_t ToolboxActivateApp(int32_t active) { return Record(__func__, {active}); }
intptr_t ToolboxSetQuitting(int32_t quitting) { return Record(__func__, {quitting}); }
intptr_t ToolboxAfterQuitQuery() { return Record(__func__, {}); }
intptr_t ToolboxColorsChanged() { return Record(__func__, {}); }
intptr_t ToolboxSettingsChanged(LPARAM section) { return Record(__func__, {section}); }
intptr_t ToolboxClipboardChanged() { return Record(__func__, {}); }
intptr_t ToolboxQueryPalette(HWND window) { return Record(__func__, {Word(window)}); }
intptr_t ToolboxPaletteChanged(HWND window, WPARAM changer) { return Record(__func__, {Word(window), Word(changer)}); }
intptr_t ToolboxResizeWindow(void* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    return Record(__func__, {Word(window), x, y, width, height});
}
intptr_t ToolboxUpdateWindows(WPARAM first, LPARAM second) { return Record(__func__, {Word(first), second}); }
intptr_t ToolboxFindWindowRecord(HWND window) { return Record(__func__, {Word(window)}); }
// The answer is a plain number turned back into a handle; with no answer set, the result is a null
// handle.
HWND ToolboxWindowHandle(void* window) { return reinterpret_cast<HWND>(Record(__func__, {Word(window)})); }
intptr_t ToolboxBeginDrop() { return Record(__func__, {}); }
// The file name is logged as text, so it can be read after the caller's buffer is gone. Of work
// only the address is logged, as the sixth argument; nothing is written to it.
intptr_t ToolboxOpenDroppedFile(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* name, char* work) {
    return Record(__func__, {a, b, c, d, e, Word(work)}, name);
}

// The swap empties the log, so the next take returns only calls made after this one. The answers
// stay set.
std::vector<ToolboxWindowManagerCall> ToolboxTakeWindowManagerCalls() {
    std::vector<ToolboxWindowManagerCall> taken;
    taken.swap(Manager().calls);
    return taken;
}

// Setting a name again replaces its answer. The name must match the entry point's exactly, as in
// "ToolboxPaintWindow"; another spelling is stored but not found by a call.
void ToolboxSetWindowManagerAnswer(const char* name, intptr_t answer) { Manager().answers[name ? name : ""] = answer; }

// Afterwards the entry points return 0 again; calls already logged are kept.
void ToolboxClearWindowManagerAnswers() { Manager().answers.clear(); }
