/*
 * Keeps the open resource files as a chain, newest first, and ties each loaded resource to a
 * handle. Opening reads and parses a file into entries; getting a resource finds its entry and
 * loads it on first use; storing copies handle bytes back into the entry, and updating or closing
 * serializes the entries to disk. Chain, current file and last status live in one shared
 * ToolboxResourceState. Two marks carry pending work: changed on a link means its handle is ahead
 * of the entry, dirty on a file means its entries are ahead of the disk. Storing therefore has to
 * come before serializing.
 */
#include "platform/toolbox/ToolboxResources.h"

#include "platform/toolbox/ResourceFileIo.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxState.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int16_t kMaxReference = std::numeric_limits<int16_t>::max();

void SetStatus(int16_t status) { ToolboxResources().lastError = status; }

// The first byte is the length and the text follows without a terminator: the bytes 3, 'a', 'b',
// 'c' give "abc". Null gives an empty string, so callers that must tell null from an empty name
// check the pointer themselves.
std::string NameText(const unsigned char* name) {
    return name ? std::string(reinterpret_cast<const char*>(name) + 1, name[0]) : std::string();
}

// Converts bytes in place when their type is registered for conversion.
bool ConvertByteOrder(int32_t direction, uint32_t type, uint8_t* data, size_t size) {
    const ToolboxResourceState& state = ToolboxResources();
    // With no callback, or for a type that is not registered, the bytes stay as they are and this
    // counts as success.
    if (!state.byteOrderCallback) return true;
    auto it = std::find(state.byteOrderTypes.begin(), state.byteOrderTypes.end(), type);
    if (it == state.byteOrderTypes.end()) return true;
    if (size > size_t(std::numeric_limits<int32_t>::max())) return false;
    // The callback is told the type's position in the registered table, not the type itself: with
    // types {A, B} registered, a resource of type B is passed as index 1. For a type listed twice
    // the first position is used.
    const auto index = int32_t(it - state.byteOrderTypes.begin());
    return state.byteOrderCallback(direction, index, int32_t(size), data) != 0;
}

// Returns the chain's size when no open file has the reference. Callers rely on this: it is out of
// range for a lookup and makes a search loop that starts there end at once.
size_t ChainIndex(int16_t reference) {
    const auto& chain = ToolboxResources().chain;
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i]->reference == reference) return i;
    return chain.size();
}

// Hands out references from 1 to 32767 and then starts again at 1, passing over those still held
// by open files. The try limit covers the whole range once, so the loop ends even if every
// reference were taken.
int16_t NextReference() {
    ToolboxResourceState& state = ToolboxResources();
    for (int32_t tries = 0; tries < kMaxReference; ++tries) {
        int16_t candidate = state.nextReference;
        state.nextReference = candidate >= kMaxReference ? 1 : int16_t(candidate + 1);
        if (!ToolboxFindOpenFile(candidate)) return candidate;
    }
    return -1;
}

// Copies the handle's bytes, in file order, into the entry's data.
bool StoreHandle(ToolboxResourceLink& link) {
    // The link must have a handle; callers check this or reach the link through its handle record.
    const ToolboxHandleRecord* handle = link.handle;
    // The conversion runs on a copy because the handle stays in use in memory order. The entry and
    // the flags are touched only after it succeeds, so a failed store leaves the previous data and
    // the pending change in place.
    std::vector<uint8_t> bytes(handle->block, handle->block + handle->size);
    if (!ConvertByteOrder(kByteOrderToFile, link.resource.type, bytes.data(), bytes.size())) {
        SetStatus(kToolboxResourceDataError);
        return false;
    }
    link.resource.data = std::move(bytes);
    link.changed = false;
    link.file->dirty = true;
    return true;
}

ToolboxHandle LoadResource(ToolboxResourceLink& link) {
    // A handle is the address of the record's block field, so repeated requests return the same
    // value for as long as the resource stays loaded.
    if (link.handle) return &link.handle->block;
    const std::vector<uint8_t>& data = link.resource.data;
    ToolboxHandleRecord* record = ToolboxNewHandleRecord(data.data(), int32_t(data.size()));
    if (!record) {
        SetStatus(kToolboxMemoryFull);
        return nullptr;
    }
    // Conversion comes before the record and link are tied together. If it fails, the record is
    // freed while still a plain one, the link stays unloaded, and the next request tries again
    // from the entry's data.
    if (!ConvertByteOrder(kByteOrderToMemory, link.resource.type, reinterpret_cast<uint8_t*>(record->block),
                          size_t(record->size))) {
        ToolboxFreeHandleRecord(record);
        SetStatus(kToolboxResourceDataError);
        return nullptr;
    }
    record->resource = &link;
    link.handle = record;
    return &record->block;
}

// Drops the handle without storing its bytes, so a caller that wants to keep a change must call
// StoreHandle first. The record's pointer to the link is cleared before it is freed, and the entry
// itself stays in the file, ready to be loaded again.
void UnloadResource(ToolboxResourceLink& link) {
    if (!link.handle) return;
    link.handle->resource = nullptr;
    ToolboxFreeHandleRecord(link.handle);
    link.handle = nullptr;
    link.changed = false;
}

ToolboxResourceLink* FindResource(ToolboxResourceFileRecord& file, uint32_t type, int16_t id) {
    for (auto& link : file.entries)
        if (link->resource.type == type && link->resource.id == id) return link.get();
    return nullptr;
}

bool WriteResourceFile(ToolboxResourceFileRecord& file) {
    // Pending handle bytes go into their entries first, which also marks the file dirty. If one
    // cannot be converted, the function stops here and the file on disk is left as it was.
    for (auto& link : file.entries)
        if (link->changed && link->handle && !StoreHandle(*link)) return false;
    if (!file.dirty) return true;
    ResourceFork fork;
    fork.fileAttributes = file.fileAttributes;
    fork.entries.reserve(file.entries.size());
    for (const auto& link : file.entries) fork.entries.push_back(link->resource);
    std::vector<uint8_t> bytes;
    if (SerializeResourceFork(fork, bytes) != ResourceForkStatus::Ok || !WriteResourceFileBytes(file.location, bytes)) {
        SetStatus(kToolboxResourceIoError);
        return false;
    }
    // Cleared only after a successful write, so after a failure the next update writes the file
    // again.
    file.dirty = false;
    return true;
}

void CloseAt(size_t index, bool write) {
    ToolboxResourceState& state = ToolboxResources();
    ToolboxResourceFileRecord& file = *state.chain[index];
    // Copied now because the file record is destroyed by the erase below, while the reference is
    // still needed to pick the new current file.
    const int16_t reference = file.reference;
    if (write) WriteResourceFile(file);
    for (auto& link : file.entries) UnloadResource(*link);
    if (state.portFile == reference) state.portFile = -1;
    state.chain.erase(state.chain.begin() + std::ptrdiff_t(index));
    if (state.current == reference) {
        // After the erase, the same index holds the next older file. With the chain 3, 2, 1 and
        // file 2 current, closing 2 leaves 3, 1 and index 1 selects file 1. Closing file 1 while
        // it is current leaves no older file, so the front, file 3, becomes current.
        if (index < state.chain.size())
            state.current = state.chain[index]->reference;  // opened just before it
        else
            state.current = state.chain.empty() ? kToolboxNoResourceFile : state.chain.front()->reference;
    }
}

ToolboxHandle GetFrom(size_t first, size_t end, uint32_t type, int16_t id) {
    SetStatus(0);
    auto& chain = ToolboxResources().chain;
    for (size_t i = first; i < end && i < chain.size(); ++i) {
        // The first match decides the result. If it fails to load, null is returned with the
        // load's status, and older files holding the same type and id are not tried.
        if (ToolboxResourceLink* link = FindResource(*chain[i], type, id)) return LoadResource(*link);
    }
    SetStatus(kToolboxResourceNotFound);
    return nullptr;
}

}  // namespace

ToolboxResourceState::~ToolboxResourceState() {
    // Links do not own their handles, so these are freed here before the chain goes away. Nothing
    // is stored or written: changes not yet on disk are dropped.
    for (auto& file : chain)
        for (auto& link : file->entries) UnloadResource(*link);
}

ToolboxResourceState& ToolboxResources() { return ToolboxCurrentState().resources; }

ToolboxResourceFileRecord* ToolboxFindOpenFile(int16_t reference) {
    size_t index = ChainIndex(reference);
    auto& chain = ToolboxResources().chain;
    return index < chain.size() ? chain[index].get() : nullptr;
}

int16_t ToolboxOpenResourceFileAt(const ResourceFileLocation& location) {
    ToolboxResourceState& state = ToolboxResources();
    SetStatus(0);
    const std::string key = ResourceFileKey(location);
    // An open file is recognised by its key before the disk is read, so its loaded handles and
    // pending changes are kept. It becomes current but keeps its place in the chain.
    for (auto& file : state.chain) {
        if (file->key == key) {
            state.current = file->reference;
            return file->reference;
        }
    }
    if (int32_t(state.chain.size()) >= kToolboxMaxOpenResourceFiles) {
        SetStatus(kToolboxTooManyOpenFiles);
        return kToolboxNoResourceFile;
    }
    std::vector<uint8_t> bytes;
    switch (ReadResourceFileBytes(location, bytes)) {
    case ResourceFileRead::Ok:
        break;
    case ResourceFileRead::TooLarge:
        SetStatus(kToolboxFileTooLarge);
        return kToolboxNoResourceFile;
    case ResourceFileRead::NotFound:
        SetStatus(kToolboxFileNotFound);
        return kToolboxNoResourceFile;
    }
    ResourceFork fork;
    if (ParseResourceFork(bytes, fork) != ResourceForkStatus::Ok) {
        SetStatus(kToolboxMapReadError);
        return kToolboxNoResourceFile;
    }
    // Taken only once the file has been read and parsed, so failed opens do not use up references.
    const int16_t reference = NextReference();
    if (reference < 0) {
        SetStatus(kToolboxTooManyOpenFiles);
        return kToolboxNoResourceFile;
    }
    auto file = std::make_unique<ToolboxResourceFileRecord>();
    file->reference = reference;
    file->location = location;
    file->key = key;
    file->fileAttributes = fork.fileAttributes;
    file->entries.reserve(fork.entries.size());
    for (ResourceEntry& entry : fork.entries) {
        auto link = std::make_unique<ToolboxResourceLink>();
        // The file record is held by a unique_ptr, so this address stays valid when ownership
        // moves into the chain below.
        link->file = file.get();
        link->resource = std::move(entry);
        file->entries.push_back(std::move(link));
    }
    state.chain.insert(state.chain.begin(), std::move(file));
    state.current = reference;
    return reference;
}

void ToolboxReleaseLinkedResource(ToolboxHandleRecord* record) {
    // The record must belong to a resource; the link is used without a check.
    ToolboxResourceLink& link = *record->resource;
    if (link.changed) StoreHandle(link);  // a failure is reported; the handle goes anyway
    UnloadResource(link);
}

void ToolboxSetByteOrderCallback(ToolboxByteOrderCallback callback, const uint32_t* types, int32_t typeCount) {
    ToolboxResourceState& state = ToolboxResources();
    state.byteOrderCallback = callback;
    state.byteOrderTypes.clear();
    if (!callback || !types) return;
    // Keeps the count between 0 and 16: 20 registers the first 16 types, and a negative count
    // registers none.
    typeCount = std::clamp(typeCount, 0, kToolboxMaxByteOrderTypes);
    state.byteOrderTypes.assign(types, types + typeCount);
}

int16_t ToolboxResourceError() { return ToolboxResources().lastError; }

int16_t ToolboxCurrentResourceFile() { return ToolboxResources().current; }

void ToolboxUseResourceFile(int16_t reference) {
    if (!ToolboxFindOpenFile(reference)) {
        SetStatus(kToolboxResourceFileNotFound);
        return;
    }
    SetStatus(0);
    ToolboxResources().current = reference;
}

int16_t ToolboxOpenResourceFile(const unsigned char* name) {
    ResourceFileLocation location;
    if (!name || !ResourceLocationOfWinPath(NameText(name), &location)) {
        SetStatus(kToolboxFileNotFound);
        return kToolboxNoResourceFile;
    }
    return ToolboxOpenResourceFileAt(location);
}

void ToolboxCreateResourceFile(const unsigned char* name) {
    SetStatus(0);
    ResourceFileLocation location;
    if (!name || !ResourceLocationOfWinPath(NameText(name), &location)) {
        SetStatus(kToolboxFileNotFound);
        return;
    }
    // Only an empty file is given a map; a folder or a device fails to write.
    const Win32PathFacts facts = ResourceFileFacts(location);
    if (facts.kind == Win32PathKind::File && facts.size > 0) {
        SetStatus(kToolboxDuplicateFile);
        return;
    }
    std::vector<uint8_t> bytes;
    // An empty fork still serializes to a valid map, which lets the new file be opened and parsed
    // later.
    if (SerializeResourceFork(ResourceFork{}, bytes) != ResourceForkStatus::Ok ||
        !WriteResourceFileBytes(location, bytes))
        SetStatus(kToolboxResourceIoError);
}

void ToolboxCloseResourceFile(int16_t reference) {
    SetStatus(0);
    size_t index = ChainIndex(reference);
    if (index >= ToolboxResources().chain.size()) {
        SetStatus(kToolboxResourceFileNotFound);
        return;
    }
    CloseAt(index, true);
}

void ToolboxUpdateResourceFile(int16_t reference) {
    SetStatus(0);
    ToolboxResourceFileRecord* file = ToolboxFindOpenFile(reference);
    if (!file) {
        SetStatus(kToolboxResourceFileNotFound);
        return;
    }
    WriteResourceFile(*file);
}

ToolboxHandle ToolboxGetResource(uint32_t type, int16_t id) {
    // The search runs from the current file to the oldest; files opened after the current one are
    // not looked at. With no current file the range is empty and the status is not found.
    return GetFrom(ChainIndex(ToolboxResources().current), ToolboxResources().chain.size(), type, id);
}

ToolboxHandle ToolboxGetResourceInCurrentFile(uint32_t type, int16_t id) {
    size_t index = ChainIndex(ToolboxResources().current);
    return GetFrom(index, index + 1, type, id);
}

void ToolboxReleaseResource(ToolboxHandle handle) {
    SetStatus(0);
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    if (!record || !record->resource) {
        SetStatus(kToolboxResourceNotFound);
        return;
    }
    ToolboxResourceLink& link = *record->resource;
    if (link.changed && !StoreHandle(link)) return;  // keep the handle: its bytes are not stored
    UnloadResource(link);
}

void ToolboxAddResource(ToolboxHandle handle, uint32_t type, int16_t id, const unsigned char* name) {
    SetStatus(0);
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    ToolboxResourceFileRecord* file = ToolboxFindOpenFile(ToolboxResources().current);
    // With no file open the current reference is -1, no file is found, and the call fails here.
    if (!record || record->resource || !file || FindResource(*file, type, id)) {
        SetStatus(kToolboxAddResourceFailed);
        return;
    }
    auto link = std::make_unique<ToolboxResourceLink>();
    link->file = file;
    link->resource.type = type;
    link->resource.id = id;
    // A null name means no name at all, while a zero-length one is kept as an empty name.
    link->resource.hasName = name != nullptr;
    link->resource.name = NameText(name);
    link->handle = record;
    // The entry has no data yet. This flag makes the next update, close or release copy the
    // handle's bytes into it.
    link->changed = true;
    // The record keeps a raw pointer to the link. Entries are held by unique_ptr, so the link does
    // not move when the vector grows.
    record->resource = link.get();
    file->entries.push_back(std::move(link));
    file->dirty = true;
}

void ToolboxWriteResource(ToolboxHandle handle) {
    SetStatus(0);
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    if (!record || !record->resource) {
        SetStatus(kToolboxResourceNotFound);
        return;
    }
    StoreHandle(*record->resource);
}

void ToolboxRemoveResource(ToolboxHandle handle) {
    SetStatus(0);
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    if (!record || !record->resource || (record->resource->resource.attributes & kResourceProtected)) {
        SetStatus(kToolboxRemoveResourceFailed);
        return;
    }
    ToolboxResourceLink* link = record->resource;
    ToolboxResourceFileRecord* file = link->file;
    // Cut before the entry is erased, or the record would point to a destroyed link. Destroying
    // the link does not free the handle, which stays with the caller.
    record->resource = nullptr;
    auto& entries = file->entries;
    entries.erase(std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == link; }));
    file->dirty = true;
}
