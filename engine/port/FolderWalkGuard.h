// The path of a folder walk: the folders entered and not yet left, by their
// identity on the disk (ToolboxFolderKey), so that a walk never enters a
// folder that is already on its path (a link back up the tree) and never
// goes deeper than kMaxFolderWalkDepth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kMaxFolderWalkDepth = 64;

class FolderWalkGuard {
public:
    // True (and the folder is on the path) when the folder exists, is not on
    // the path yet and the path is shorter than the limit.
    bool Enter(int16_t volume, int32_t folderId);
    // Takes the last folder entered off the path.
    void Leave();
    int32_t Depth() const { return static_cast<int32_t>(path_.size()); }

private:
    std::vector<std::string> path_;
};
