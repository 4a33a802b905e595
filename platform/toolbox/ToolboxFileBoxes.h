// The open and save boxes, the volume query and two small library calls of
// the toolbox emulation library.
//
// The boxes are scripted (ToolboxFileBoxesTesting.h): a box answers the
// script's choice (a name and a volume) or is cancelled, and passes the
// entries it would list through the caller's filter, recording the ones it
// shows. Without a script a box is cancelled.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxScreen.h"

// What a box answers. Field offsets of the library's record in comments.
struct ToolboxFileBoxReply {
    uint8_t good = 0;  // 0: non-zero when a file was chosen
    uint8_t reserved[7] = {};
    int16_t volume = 0;  // 8
    uint8_t reserved2[2] = {};
    unsigned char name[kCatalogNameBytes] = {};  // 12: length-prefixed
};

// A box's entry filter: true hides the entry.
using ToolboxFileFilter = bool (*)(CatalogRecord* entry);
// typeCount < 0: every type is listed; otherwise only the typeCount types.
void ToolboxAskOpenFile(ToolboxPoint where, const unsigned char* prompt, ToolboxFileFilter filter, int16_t typeCount,
                        const uint32_t* types, ToolboxFileBoxReply* reply);
void ToolboxAskSaveFile(ToolboxPoint where, const unsigned char* prompt, const unsigned char* defaultName,
                        ToolboxFileBoxReply* reply);

// Mode bit the library expects around a volume query.
inline constexpr uint32_t kToolboxVolumeQueryMode = 0x4000;
// The volume's allocation blocks (at most 65535), the block size in bytes and
// the free blocks (at most 65535) from the drive's figures
// (GetDiskFreeSpaceA). 0, or kToolboxNoSuchVolume (outputs 0).
int16_t ToolboxGetVolumeParams(int16_t volume, uint16_t* blocks, uint32_t* blockBytes, uint16_t* freeBlocks);

// Whether the library accepts index for value. The headless library accepts
// what a test's predicate accepts, nothing without one.
using ToolboxIndexTestProc = bool (*)(int32_t value, int16_t index);
bool ToolboxIndexTest(int32_t value, int16_t index);
// Library operation 408; the headless library records its arguments and
// answers a test's figure (0 by default).
int16_t ToolboxOperation408(int32_t first, int32_t second);
// Library operations 483 (the plug-in host's last call at start-up) and 242
// (handed a menu item's small icon): the headless library records their
// arguments and does nothing else.
void ToolboxOperation483(int32_t first, int32_t second);
void ToolboxOperation242(void* icon);
