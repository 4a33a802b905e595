// Library-internal: the record behind a handle. Not for callers.
#pragma once

#include "platform/toolbox/ToolboxHandles.h"

#include <cstdint>

struct ToolboxResourceLink;

// The master pointer is the first member, so a handle is the record's address.
struct ToolboxHandleRecord {
    char* block = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    bool locked = false;
    ToolboxResourceLink* resource = nullptr;  // set while the handle holds a loaded resource
};

// The record of a live handle, or null.
ToolboxHandleRecord* ToolboxFindHandleRecord(ToolboxHandle handle);
// A new handle whose block holds a copy of bytes; null when there is no room.
ToolboxHandleRecord* ToolboxNewHandleRecord(const void* bytes, int32_t size);
// Frees the block and the record, without looking at the resource link.
void ToolboxFreeHandleRecord(ToolboxHandleRecord* record);
// Implemented by the resource files: detaches and releases the resource that
// a handle being disposed holds.
void ToolboxReleaseLinkedResource(ToolboxHandleRecord* record);
