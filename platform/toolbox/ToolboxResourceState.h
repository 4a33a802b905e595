// Library-internal: the state record of the open resource files. Not for
// callers.
#pragma once

#include "platform/toolbox/ResourceFileIo.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxHandleRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ToolboxResourceFileRecord;

// Ties a loaded resource's handle to its entry.
struct ToolboxResourceLink {
    ToolboxResourceFileRecord* file = nullptr;
    ResourceEntry resource;
    ToolboxHandleRecord* handle = nullptr;  // loaded bytes, or null
    bool changed = false;                   // handle bytes not yet stored
};

struct ToolboxResourceFileRecord {
    int16_t reference = -1;
    ResourceFileLocation location;
    std::string key;
    uint16_t fileAttributes = 0;
    std::vector<std::unique_ptr<ToolboxResourceLink>> entries;
    bool dirty = false;  // the image differs from the disk
};

inline constexpr int32_t kToolboxMaxByteOrderTypes = 16;

struct ToolboxResourceState {
    ToolboxResourceState() = default;
    ToolboxResourceState(const ToolboxResourceState&) = delete;
    ToolboxResourceState& operator=(const ToolboxResourceState&) = delete;
    ~ToolboxResourceState();  // disposes the loaded resources' handles

    std::vector<std::unique_ptr<ToolboxResourceFileRecord>> chain;  // newest first
    int16_t current = -1;
    int16_t lastError = 0;
    int16_t nextReference = 1;
    int16_t portFile = -1;
    int32_t (*byteOrderCallback)(int32_t, int32_t, int32_t, void*) = nullptr;
    std::vector<uint32_t> byteOrderTypes;
};

ToolboxResourceState& ToolboxResources();
// The open file with that reference, or null.
ToolboxResourceFileRecord* ToolboxFindOpenFile(int16_t reference);
// Opens the file at location (the shared path of the open operations); sets
// the status; -1 on failure.
int16_t ToolboxOpenResourceFileAt(const ResourceFileLocation& location);
