#include "engine/port/DualPathSpec.h"

#include <cstring>

void DualPathSpec::SetMacSpec(const ToolboxFileSpec* spec) {
    if (!spec) return;
    volume = spec->volume;
    folderId = spec->parentId;
    std::memcpy(name, spec->name, sizeof name);
    // The record's change notification is empty: nobody watches it.
}
