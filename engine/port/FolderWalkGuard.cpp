/*
 * Keeps the keys of the folders now being walked as a stack, so each successful Enter needs one
 * Leave, in reverse order.
 */
#include "engine/port/FolderWalkGuard.h"

#include <algorithm>

#include "platform/toolbox/ToolboxCatalog.h"

bool FolderWalkGuard::Enter(int16_t volume, int32_t folderId) {
    if (Depth() >= kMaxFolderWalkDepth) return false;
    std::string key;
    if (!ToolboxFolderKey(volume, folderId, &key)) return false;
    if (std::find(path_.begin(), path_.end(), key) != path_.end()) return false;
    path_.push_back(std::move(key));
    return true;
}

void FolderWalkGuard::Leave() {
    if (!path_.empty()) path_.pop_back();
}
