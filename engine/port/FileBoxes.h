// The open and save boxes of the port's toolbox services, their type and
// creator filter, and the free space of a volume.
//
// The filter (two file types and a creator, 0 = none) is process-wide: the
// plug-in host sets it before it shows a box. A box that chooses a file
// keeps the reply's volume as the last chosen volume.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxCatalog.h"

// Where the boxes appear: (v 80, h 100).
inline constexpr int16_t kFileBoxTop = 80;
inline constexpr int16_t kFileBoxLeft = 100;

void SetFileBoxFilter(uint32_t type1, uint32_t type2, uint32_t creator);
uint16_t LastChosenVolume();
// Shows the open box with prompt (at most 255 characters), FileBoxFilter
// and the filter's types (every type when no first type is set). 1 with the
// chosen name in name (256 bytes) when a file was chosen, else 0 (name
// untouched).
int32_t AskFileToOpen(const char* prompt, char* name);
// The save box with prompt and defaultName; as AskFileToOpen.
int32_t AskFileToSave(const char* prompt, const char* defaultName, char* name);
// True to hide the entry: a set creator that differs hides it; with no first
// type everything else shows; the first or the second type shows; any other
// type hides.
bool FileBoxFilter(CatalogRecord* entry);
// The library's volume query (allocation blocks, block bytes, free blocks);
// zeros when it fails.
void GetVolumeParams(int16_t volume, uint16_t* blocks, uint32_t* blockBytes, uint16_t* freeBlocks);
// Free blocks times block bytes (at most 0xFFFFFFFF).
uint32_t GetVolumeFreeBytes(int16_t volume);
