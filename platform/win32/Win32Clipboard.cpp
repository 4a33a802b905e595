/*
 * Emulates the Windows clipboard inside the process, with its state kept in the current Win32
 * state. Memory blocks are stored by format in a map, while a bitmap has a slot of its own because
 * it is freed by a different call. Emptying or storing needs OpenClipboard first, and whatever is
 * stored belongs to the clipboard until it is replaced or emptied. A separate list holds the
 * clipboard viewers.
 */
#include "platform/win32/Win32Clipboard.h"

#include "platform/win32/Win32ClipboardTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiState.h"
#include "platform/win32/Win32State.h"

#include <algorithm>
#include <map>

namespace {

Win32ClipboardState& Clipboard() { return Win32CurrentState().clipboard; }

// Clears the map and the bitmap slot as it frees, so no freed handle can be handed out later.
void FreeAll() {
    for (auto& [format, block] : Clipboard().data) GlobalFree(block);
    Clipboard().data.clear();
    if (Clipboard().bitmap) DeleteObject(Clipboard().bitmap);
    Clipboard().bitmap = nullptr;
}

}  // namespace

HWND SetClipboardViewer(HWND window) {
    if (!window) return nullptr;
    HWND next = Clipboard().viewers.empty() ? nullptr : Clipboard().viewers.front();
    // The newest viewer goes to the front, and the caller gets the former front as its next in the
    // chain.
    Clipboard().viewers.insert(Clipboard().viewers.begin(), window);
    return next;
}

bool ChangeClipboardChain(HWND remove, HWND) {
    auto it = std::find(Clipboard().viewers.begin(), Clipboard().viewers.end(), remove);
    if (!remove || it == Clipboard().viewers.end()) return false;
    Clipboard().viewers.erase(it);
    return true;
}

bool OpenClipboard(HWND) {
    if (Clipboard().open) return false;
    Clipboard().open = true;
    return true;
}

bool CloseClipboard() {
    if (!Clipboard().open) return false;
    Clipboard().open = false;
    return true;
}

bool EmptyClipboard() {
    if (!Clipboard().open) return false;
    FreeAll();
    return true;
}

HGLOBAL SetClipboardData(uint32_t format, HGLOBAL data) {
    if (!Clipboard().open || Clipboard().refuse || !data || GlobalSize(data) == 0) return nullptr;
    auto it = Clipboard().data.find(format);
    // Storing the same block again must not free it, as it remains the current data.
    if (it != Clipboard().data.end() && it->second != data) GlobalFree(it->second);
    Clipboard().data[format] = data;
    return data;
}

Win32Bitmap* SetClipboardData(uint32_t format, Win32Bitmap* bitmap) {
    if (!Clipboard().open || Clipboard().refuse || format != CF_BITMAP || !bitmap) return nullptr;
    auto it = Win32Gdi().bitmaps.find(bitmap);
    // Accepts only a bitmap the GDI state knows and that is not selected into a device context.
    if (it == Win32Gdi().bitmaps.end() || it->second->selectedInto) return nullptr;
    if (Clipboard().bitmap && Clipboard().bitmap != bitmap) DeleteObject(Clipboard().bitmap);
    Clipboard().bitmap = bitmap;
    return bitmap;
}

Win32Bitmap* GetClipboardBitmap() { return Clipboard().bitmap; }

HGLOBAL GetClipboardData(uint32_t format) {
    auto it = Clipboard().data.find(format);
    return it == Clipboard().data.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(uint32_t format) {
    if (format == CF_BITMAP) return Clipboard().bitmap != nullptr;
    return Clipboard().data.count(format) != 0;
}

std::vector<HWND> Win32ClipboardViewers() { return Clipboard().viewers; }

void Win32SetClipboardRefusesData(bool refuse) { Clipboard().refuse = refuse; }

bool Win32ClipboardIsOpen() { return Clipboard().open; }
