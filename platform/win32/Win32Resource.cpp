// The raw resources of Win32Module.h: one store keyed by module handle.
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32ModuleTesting.h"

// An HRSRC is the address of one of these records; bytes is the store's own copy of the data.
struct Win32ResourceRecord {
    std::vector<uint8_t> bytes;
};

namespace {

struct Win32ResourceState {
    // Module -> (type key, name key) -> record. Records keep their address
    // while they exist, so that a found handle stays valid.
    std::unordered_map<HMODULE, std::map<std::pair<std::string, std::string>, std::unique_ptr<Win32ResourceRecord>>>
        modules;
    // The addresses of the records held in modules, so that a handle can be checked without
    // dereferencing it. Whatever adds or removes a record has to change both.
    std::unordered_set<const Win32ResourceRecord*> records;
};

Win32ResourceState& Resources() { return ProcessState<Win32ResourceState>::Current(); }

// A null handle and the executable's own handle reach the same store.
HMODULE StoreModule(HMODULE module) { return module ? module : GetModuleHandleA(nullptr); }

// "#<number>" for a number, else the text in upper case; "#123" is number
// 123 either way.
std::string Key(const char* name) {
    // Has to come first, as a number made into a pointer cannot be read as text.
    if (IsIntResource(name)) return "#" + std::to_string(IntResourceId(name));
    std::string key(name);
    if (key.size() > 1 && key[0] == '#') {
        uint32_t value = 0;
        // '#' and at most five digits, enough for 65535, so value cannot overflow. "#007" becomes
        // "#7", the key of number 7, while "#70000" is above 0xFFFF and stays a text.
        bool digits = key.size() <= 6;
        for (size_t i = 1; digits && i < key.size(); ++i) {
            digits = std::isdigit(static_cast<unsigned char>(key[i])) != 0;
            value = value * 10 + uint32_t(key[i] - '0');
        }
        if (digits && value <= 0xFFFF) return "#" + std::to_string(value);
    }
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
    if (!name || !type) return nullptr;
    const auto m = Resources().modules.find(StoreModule(module));
    if (m == Resources().modules.end()) return nullptr;
    // The key is type first and then name, the reverse of the parameters.
    const auto r = m->second.find({Key(type), Key(name)});
    return r == m->second.end() ? nullptr : r->second.get();
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    // The address given out lasts until the resource is replaced or removed, since new bytes may
    // move the vector's storage.
    if (!resource || !Resources().records.count(resource)) return nullptr;
    // Never dereferenced as a global block: LockResource hands it back.
    return reinterpret_cast<HGLOBAL>(resource->bytes.data());
}

// The handle from LoadResource already is the address of the first byte.
void* LockResource(HGLOBAL loaded) { return loaded; }

uint32_t SizeofResource(HMODULE, HRSRC resource) {
    if (!resource || !Resources().records.count(resource)) return 0;
    return static_cast<uint32_t>(resource->bytes.size());
}

bool FreeResource(HGLOBAL) { return false; }

void Win32SetModuleResource(HMODULE module, const char* type, const char* name, const void* bytes, uint32_t size) {
    if (!type || !name) return;
    auto& store = Resources().modules[StoreModule(module)];
    const std::pair<std::string, std::string> key{Key(type), Key(name)};
    auto found = store.find(key);
    if (!bytes) {
        if (found == store.end()) return;
        // Taken out of records first, because erasing the store's entry destroys the record and
        // leaves found invalid.
        Resources().records.erase(found->second.get());
        store.erase(found);
        return;
    }
    // Replacing keeps the existing record, so a handle found earlier stays valid and sees the new
    // bytes.
    if (found == store.end()) {
        found = store.emplace(key, std::make_unique<Win32ResourceRecord>()).first;
        Resources().records.insert(found->second.get());
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    // Never empty, so that a loaded resource has an address.
    found->second->bytes.assign(first, first + size);
    // For a size of 0 this allocates one byte, while SizeofResource still answers 0.
    found->second->bytes.reserve(size + 1);
}

void Win32RemoveModuleResources(HMODULE module) {
    const auto m = Resources().modules.find(StoreModule(module));
    if (m == Resources().modules.end()) return;
    // The addresses must leave records while the records still exist; the erase below destroys
    // them all.
    for (const auto& [key, record] : m->second) Resources().records.erase(record.get());
    Resources().modules.erase(m);
}
