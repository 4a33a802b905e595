#include "platform/win32/Win32Clipboard.h"

#include <algorithm>
#include <map>

namespace {

struct Win32ClipboardState {
    std::vector<HWND> viewers;  // newest first
    bool open = false;
    bool refuse = false;
    std::map<uint32_t, HGLOBAL> data;
};

Win32ClipboardState gClipboard;

void FreeAll() {
    for (auto& [format, block] : gClipboard.data) GlobalFree(block);
    gClipboard.data.clear();
}

}  // namespace

HWND SetClipboardViewer(HWND window) {
    if (!window) return nullptr;
    HWND next = gClipboard.viewers.empty() ? nullptr : gClipboard.viewers.front();
    gClipboard.viewers.insert(gClipboard.viewers.begin(), window);
    return next;
}

bool ChangeClipboardChain(HWND remove, HWND) {
    auto it = std::find(gClipboard.viewers.begin(), gClipboard.viewers.end(), remove);
    if (!remove || it == gClipboard.viewers.end()) return false;
    gClipboard.viewers.erase(it);
    return true;
}

bool OpenClipboard(HWND) {
    if (gClipboard.open) return false;
    gClipboard.open = true;
    return true;
}

bool CloseClipboard() {
    if (!gClipboard.open) return false;
    gClipboard.open = false;
    return true;
}

bool EmptyClipboard() {
    if (!gClipboard.open) return false;
    FreeAll();
    return true;
}

HGLOBAL SetClipboardData(uint32_t format, HGLOBAL data) {
    if (!gClipboard.open || gClipboard.refuse || !data || GlobalSize(data) == 0) return nullptr;
    auto it = gClipboard.data.find(format);
    if (it != gClipboard.data.end() && it->second != data) GlobalFree(it->second);
    gClipboard.data[format] = data;
    return data;
}

HGLOBAL GetClipboardData(uint32_t format) {
    auto it = gClipboard.data.find(format);
    return it == gClipboard.data.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(uint32_t format) { return gClipboard.data.count(format) != 0; }

std::vector<HWND> Win32ClipboardViewers() { return gClipboard.viewers; }

void Win32SetClipboardRefusesData(bool refuse) { gClipboard.refuse = refuse; }

bool Win32ClipboardIsOpen() { return gClipboard.open; }

void Win32ResetClipboardState() {
    FreeAll();
    gClipboard = Win32ClipboardState();
}
