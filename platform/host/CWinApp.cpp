/*
 * Stores profile entries as text in the host state, in a map of sections that each map keys to
 * values, and counts nested wait cursors there. Both names are lower-cased on writing and on
 * reading, so the two sides must keep using the same folding. Integers are written and read as
 * decimal text in the same entries.
 */
#include "platform/host/CWinApp.h"

#include <string>

#include "base/LocaleFreeNumbers.h"
#include "platform/host/HostState.h"
#include "platform/host/HostUi.h"

namespace {

// Folds only A to Z, so the result does not depend on the locale; a null name becomes an empty
// one.
std::string LowerCase(const char* text) {
    std::string lower(text ? text : "");
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Uses find and not the index operator, so that reading never creates a section. The pointer leads
// into the stored map and must be used before the entry is changed or erased.
const std::string* FindEntry(const char* section, const char* entry) {
    const auto& profile = TheHostState().profile;
    const auto s = profile.find(LowerCase(section));
    if (s == profile.end()) return nullptr;
    const auto e = s->second.find(LowerCase(entry));
    return e == s->second.end() ? nullptr : &e->second;
}

}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int32_t defaultValue) {
    const std::string* value = FindEntry(section, entry);
    // A negative number wraps when converted: -1 comes back as 4294967295, and casting it to
    // int32_t restores it.
    return static_cast<UINT>(value ? TextToInt32(value->c_str()) : defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int32_t value) {
    // The longest value, -2147483648, takes 11 characters and a terminator, which fits in 16.
    char text[16];
    FormatText(text, sizeof text, "%d", value);
    return WriteProfileString(section, entry, text);
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    const std::string* value = FindEntry(section, entry);
    return value ? CString(value->c_str()) : CString(defaultValue);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    if (!section || !entry) return FALSE;
    auto& keys = TheHostState().profile[LowerCase(section)];
    if (value) {
        keys[LowerCase(entry)] = value;
    } else {
        keys.erase(LowerCase(entry));
    }
    return TRUE;
}

void CWinApp::BeginWaitCursor() {
    // Only the step from 0 to 1 reaches the user interface; deeper calls just raise the count.
    if (TheHostState().waitCursorDepth++ == 0) TheHostUi().WaitCursor(true);
}

void CWinApp::EndWaitCursor() {
    int32_t& depth = TheHostState().waitCursorDepth;
    if (depth == 0) return;
    if (--depth == 0) TheHostUi().WaitCursor(false);
}

CWinApp* AfxGetApp() {
    static CWinApp application;  // stateless: the profile lives in the host's state
    return &application;
}
