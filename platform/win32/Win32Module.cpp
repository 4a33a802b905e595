/*
 * Answers module queries for one module, the executable, whose handle is the address of an object
 * kept with the shared Win32 objects. Its strings sit in a table in the current Win32 state, which
 * Win32SetModuleString changes and LoadStringA reads.
 */
#include "platform/win32/Win32Module.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/Win32ModuleTesting.h"
#include "platform/win32/Win32State.h"

namespace {

Win32ModuleState& Module() { return Win32CurrentState().module; }
Win32Module* Executable() { return &Win32Objects().executable; }

bool IsExecutable(HINSTANCE instance) { return !instance || instance == Executable(); }

}  // namespace

HMODULE GetModuleHandleA(const char* name) { return name ? nullptr : Executable(); }

int32_t LoadStringA(HINSTANCE instance, uint32_t id, char* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    if (!IsExecutable(instance)) return 0;
    auto it = Module().strings.find(id);
    if (it == Module().strings.end()) return 0;
    // One byte is kept for the NUL: with size 4 the string "Hello" gives "Hel" and 3, and with
    // size 1 nothing is copied.
    const size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

HACCEL LoadAcceleratorsA(HINSTANCE, const char*) { return nullptr; }

HICON LoadIconA(HINSTANCE, const char*) { return nullptr; }

HMENU LoadMenuA(HINSTANCE, const char*) { return nullptr; }

void Win32SetModuleString(uint32_t id, const char* text) {
    if (text) {
        Module().strings[id] = text;
    } else {
        Module().strings.erase(id);
    }
}
