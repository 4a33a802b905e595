#include "platform/win32/Win32Module.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

struct Win32Module {
    int32_t unused = 0;
};

namespace {

struct Win32ModuleState {
    std::map<uint32_t, std::string> strings;
};

Win32Module gExecutable;
Win32ModuleState gModule;

bool IsExecutable(HINSTANCE instance) { return !instance || instance == &gExecutable; }

}  // namespace

HMODULE GetModuleHandleA(const char* name) { return name ? nullptr : &gExecutable; }

int32_t LoadStringA(HINSTANCE instance, uint32_t id, char* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    if (!IsExecutable(instance)) return 0;
    auto it = gModule.strings.find(id);
    if (it == gModule.strings.end()) return 0;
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
        gModule.strings[id] = text;
    } else {
        gModule.strings.erase(id);
    }
}

void Win32ResetModuleState() { gModule = Win32ModuleState(); }
