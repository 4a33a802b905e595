// Walks of a folder tree through the toolbox library's catalogue, calling
// back for files of given types or for sub-folders, and library operation
// 408.
//
// Each walk lists a folder's entries in catalogue order, then walks its
// sub-folders in that order, depth first. A folder already on the walk's
// path (reached again through a link) is not entered, nor one deeper than
// kMaxFolderWalkDepth (FolderWalkGuard.h), so every walk ends and lists
// each file once.
#pragma once

#include <cstdint>

#include "engine/port/FileSpec.h"

// Sub-folders remembered per folder; further ones are not walked.
inline constexpr int32_t kWalkFoldersPerLevel = 199;
inline constexpr int32_t kCancellableWalkFoldersPerLevel = 63;
// The code of the specification record a walk resolves each sub-folder by.
inline constexpr uint32_t kWalkSpecCode = 0x43504852;  // 'CPHR'

// Calls callback for each file whose type is among types (typeCount of
// them), with its name as the library gives it.
void WalkFolderForTypes(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                        FolderWalkCallback callback, void* user);
// As WalkFolderForTypes, remembering at most 63 sub-folders per folder,
// converting each name (PStrConvertIn) before the callback and stopping as
// soon as the progress cancel check answers non-zero.
void WalkFolderForTypesCancellable(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                                   FolderWalkCallback callback, void* user);
// Calls callback for each sub-folder of the folder (name converted) and
// walks the first 63 with WalkFolderForTypesCancellable.
void WalkSubfolders(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                    FolderWalkCallback callback, void* user);
// The library's operation 408, its 16-bit answer sign-extended.
int32_t CallToolbox408(int32_t first, int32_t second);
