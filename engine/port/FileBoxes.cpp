/*
 * Shows the open and save boxes and answers volume size queries. The filter and the last chosen
 * volume live in shared process state, so SetFileBoxFilter must run before AskFileToOpen, which
 * hands FileBoxFilter to the library to judge entries. Both boxes end in TakeReply, the one place
 * here that records the volume.
 */
#include "engine/port/FileBoxes.h"

#include <algorithm>
#include <cstring>

#include "engine/port/PortState.h"
#include "engine/port/PortText.h"
#include "platform/toolbox/ToolboxFileBoxes.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

PortToolboxState& BoxState() { return GetPortProcessState().toolbox; }

constexpr ToolboxPoint kFileBoxWhere{kFileBoxTop, kFileBoxLeft};

// A reply that is not good returns before anything is stored, so the last volume and name keep
// their values.
int32_t TakeReply(const ToolboxFileBoxReply& reply, char* name) {
    if (!reply.good) return 0;
    BoxState().lastVolume = static_cast<uint16_t>(reply.volume);
    if (name) ToolboxLengthPrefixedToC(reply.name, name);
    return 1;
}

}  // namespace

void SetFileBoxFilter(uint32_t type1, uint32_t type2, uint32_t creator) {
    BoxState().filterType1 = type1;
    BoxState().filterType2 = type2;
    BoxState().filterCreator = creator;
}

uint16_t LastChosenVolume() { return BoxState().lastVolume; }

int32_t AskFileToOpen(const char* prompt, char* name) {
    unsigned char text[kPortPStringBytes];
    ToolboxCToLengthPrefixed(prompt ? prompt : "", text);
    const PortToolboxState& state = BoxState();
    const uint32_t types[2] = {state.filterType1, state.filterType2};
    // -1 stands for no type list; the second type counts only when the first is set.
    const int16_t typeCount = state.filterType1 == 0 ? -1 : (state.filterType2 != 0 ? 2 : 1);
    ToolboxFileBoxReply reply;
    ToolboxAskOpenFile(kFileBoxWhere, text, FileBoxFilter, typeCount, types, &reply);
    return TakeReply(reply, name);
}

int32_t AskFileToSave(const char* prompt, const char* defaultName, char* name) {
    unsigned char text[kPortPStringBytes];
    unsigned char suggested[kPortPStringBytes];
    ToolboxCToLengthPrefixed(prompt ? prompt : "", text);
    ToolboxCToLengthPrefixed(defaultName ? defaultName : "", suggested);
    ToolboxFileBoxReply reply;
    ToolboxAskSaveFile(kFileBoxWhere, text, suggested, &reply);
    return TakeReply(reply, name);
}

bool FileBoxFilter(CatalogRecord* entry) {
    if (!entry) return true;
    const PortToolboxState& state = BoxState();
    if (state.filterCreator != 0 && entry->creator != state.filterCreator) return true;
    if (state.filterType1 == 0 || entry->fileType == state.filterType1) return false;
    // With only one type set, an entry whose type is 0 must not match the empty second slot.
    if (state.filterType2 == 0) return true;
    return entry->fileType != state.filterType2;
}

void GetVolumeParams(int16_t volume, uint16_t* blocks, uint32_t* blockBytes, uint16_t* freeBlocks) {
    // The query mode is meant for this one call; without the closing call it would stay set for
    // later toolbox calls.
    ToolboxSetModeFlags(kToolboxVolumeQueryMode, kToolboxVolumeQueryMode, 0, 0);
    ToolboxGetVolumeParams(volume, blocks, blockBytes, freeBlocks);
    ToolboxSetModeFlags(kToolboxVolumeQueryMode, 0, 0, 0);
}

uint32_t GetVolumeFreeBytes(int16_t volume) {
    uint16_t blocks = 0, freeBlocks = 0;
    uint32_t blockBytes = 0;
    GetVolumeParams(volume, &blocks, &blockBytes, &freeBlocks);
    // 65,535 blocks of 131,072 bytes exceed 32 bits, so the product is formed in 64 bits and
    // capped.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{freeBlocks} * blockBytes, UINT32_MAX));
}
