/*
 * Builds and reads drop blocks, and records shell and help calls in the shell part of the current
 * process state. A drop from Win32MakeDrop is read by DragQueryFileA, which has NamesOf check the
 * header and WalkNames step through the names, and is freed by DragFinish. A cursor kept in the
 * shared state lets successive queries continue from the last name found instead of starting over.
 */
#include "platform/win32/Win32Shell.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32ShellTesting.h"
#include "platform/win32/Win32State.h"

namespace {

Win32ShellState& Shell() { return Win32CurrentState().shell; }

std::string Text(const char* text) { return text ? text : ""; }

// The names area of a drop: [begin, end) inside its locked block, empty for
// a block that is not a narrow-character drop.
struct DropNames {
    const char* begin = nullptr;
    const char* end = nullptr;
};

constexpr size_t kWideFlagOffset = 16;

DropNames NamesOf(HDROP drop) {
    const size_t size = drop ? GlobalSize(drop) : 0;
    // Guarantees that both header reads below, bytes 0 to 3 and 16 to 19, lie inside the block.
    if (size < kWin32DropHeaderBytes) return {};
    const auto* bytes = static_cast<const char*>(GlobalLock(drop));
    if (!bytes) return {};
    GlobalUnlock(drop);  // the stand-in never moves a block while it lives
    uint32_t offset = 0;
    uint32_t wide = 0;
    std::memcpy(&offset, bytes, sizeof offset);
    std::memcpy(&wide, bytes + kWideFlagOffset, sizeof wide);
    // An offset inside the header or at or past the block's end is refused, so a non-null result
    // spans at least one byte.
    if (wide != 0 || offset < kWin32DropHeaderBytes || offset >= size) return {};
    return DropNames{bytes + offset, bytes + size};
}

// Walks the names from name index first, which starts at from; calls visit
// (index, name, length) for each until it answers false. Stops at the empty
// name or the block's end (a name running into the end is not counted).
template <typename Visit>
void WalkNames(const DropNames& names, const char* from, uint32_t first, Visit visit) {
    const char* at = from;
    for (uint32_t index = first; at && at < names.end; ++index) {
        // The search is bounded by the bytes left, so a missing NUL cannot lead past the block.
        // With "a.txt" and "b", the names start at offsets 0 and 6, and the empty name at 8 ends
        // the walk.
        const auto* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<size_t>(names.end - at)));
        if (!nul || nul == at) return;
        if (!visit(index, at, static_cast<uint32_t>(nul - at))) return;
        at = nul + 1;
    }
}

}  // namespace

void DragAcceptFiles(HWND window, bool accept) {
    if (accept)
        Shell().accepting.insert(window);
    else
        Shell().accepting.erase(window);
}

// One walk serves both uses: a count query never matches a name and runs to the end, while an
// index query stops at its name. A bad drop gives null names, so nothing is visited and the answer
// stays 0.
uint32_t DragQueryFileA(HDROP drop, uint32_t index, char* buffer, uint32_t size) {
    const DropNames names = NamesOf(drop);
    // Names asked for in order resume where the last query stopped.
    Win32DropCursor& cursor = Shell().cursor;
    const uint64_t serial = Win32GlobalSerial(drop);
    const size_t namesSize = static_cast<size_t>(names.end - names.begin);
    // The serial guards against a new block that reuses a freed block's address, since each
    // allocation gets its own. An index before the cursor needs a fresh walk because names can
    // only be walked forwards.
    const bool resume = index != kWin32DropFileCount && cursor.drop == drop && cursor.serial == serial &&
                        serial != 0 && cursor.index <= index && cursor.offset < namesSize;
    const char* from = resume ? names.begin + cursor.offset : names.begin;
    uint32_t count = 0;
    uint32_t answer = 0;
    WalkNames(names, from, resume ? cursor.index : 0, [&](uint32_t at, const char* name, uint32_t length) {
        count = at + 1;
        if (at != index) return true;
        // Remembers the name just found, not the one after it, so asking for a length and then
        // copying the same name resumes right there. An index that is not found leaves the cursor
        // as it was.
        cursor = Win32DropCursor{drop, serial, at, static_cast<size_t>(name - names.begin)};
        if (!buffer) {
            answer = length;
        } else if (size > 0) {
            // The size check above keeps size - 1 from wrapping around. A 5-character name with
            // size 4 copies 3 characters plus the NUL and answers 3; with size 0 nothing is
            // written and the answer is 0.
            answer = std::min(length, size - 1);
            std::memcpy(buffer, name, answer);
            buffer[answer] = '\0';
        }
        return false;
    });
    return index == kWin32DropFileCount ? count : answer;
}

void DragFinish(HDROP drop) {
    if (drop) GlobalFree(drop);
}

HINSTANCE ShellExecuteA(HWND window, const char* operation, const char* file, const char*, const char*,
                        int32_t show) {
    // The texts are copied into the record, so the caller's strings need not outlive the call; a
    // null text is stored as an empty one.
    Shell().calls.push_back(Win32ShellCall{.function = "ShellExecuteA",
                                           .window = window,
                                           .operation = Text(operation),
                                           .file = Text(file),
                                           .show = show,
                                           .command = 0,
                                           .data = 0});
    return reinterpret_cast<HINSTANCE>(kWin32ShellExecuteDone);
}

bool WinHelpA(HWND window, const char* helpFile, uint32_t command, uintptr_t data) {
    Shell().calls.push_back(Win32ShellCall{.function = "WinHelpA",
                                           .window = window,
                                           .operation = {},
                                           .file = Text(helpFile),
                                           .show = 0,
                                           .command = command,
                                           .data = data});
    return true;
}

std::vector<Win32ShellCall> Win32TakeShellCalls() {
    std::vector<Win32ShellCall> taken;
    taken.swap(Shell().calls);
    return taken;
}

bool Win32AcceptsDroppedFiles(HWND window) { return Shell().accepting.count(window) != 0; }

// The caller owns the returned block and releases it with DragFinish. An empty string among the
// names ends the list for readers, hiding the names after it.
HDROP Win32MakeDrop(const std::vector<std::string>& names) {
    // The extra byte is the closing empty name. For "a.txt" and "b" the block takes 21 + 6 + 2 =
    // 29 bytes, with the names at 20 and 26 and the final NUL at 28.
    size_t bytes = kWin32DropHeaderBytes + 1;
    for (const std::string& name : names) bytes += name.size() + 1;
    // GHND zeroes the block, and the code below relies on it: the wide flag and the closing NUL
    // are never written explicitly.
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* data = static_cast<char*>(GlobalLock(block));
    if (!data) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    const uint32_t offset = kWin32DropHeaderBytes;
    std::memcpy(data, &offset, sizeof offset);
    size_t at = kWin32DropHeaderBytes;
    for (const std::string& name : names) {
        std::memcpy(data + at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}
