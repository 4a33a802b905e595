/*
 * Keeps a mutex-guarded table that owns each registered object under its own address, so a handle
 * is the object's pointer and counts as open only while the table holds it.
 */
#include "platform/win32/Win32Handle.h"

#include "platform/win32/Win32State.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

Win32HandleTable& Table() { return Win32Objects().handles; }

}  // namespace

HANDLE Win32RegisterObject(Win32Object* object) {
    if (!object) return nullptr;
    Win32HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.open.emplace(object, std::unique_ptr<Win32Object>(object));
    return object;
}

// The pointer is borrowed: the table still owns the object, and the lock ends on return, so it
// dangles once CloseHandle takes this handle.
Win32Object* Win32FindObject(HANDLE handle) {
    if (!handle) return nullptr;
    Win32HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(handle);
    return it == table.open.end() ? nullptr : it->second.get();
}

bool CloseHandle(HANDLE handle) {
    if (!handle) return false;
    // Outlives the locked block, so a destructor that itself closes a handle does not re-enter the
    // table mid-erase.
    std::unique_ptr<Win32Object> object;
    {
        Win32HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.open.find(handle);
        if (it == table.open.end()) return false;
        object = std::move(it->second);
        table.open.erase(it);
    }
    return true;  // the object is destroyed here, outside the table's lock
}
