/*
 * Plays the open and save boxes from queued scripts and answers the volume query from the drive's
 * real figures. A box takes the next script, builds the list of entries it would show, fills the
 * caller's reply and stores a run that can be read back afterwards. Scripts, runs, the index
 * predicate and the recorded operation calls live in the dialogs part of the current toolbox
 * state, so a script has to be queued before the box it is meant for opens.
 */
#include "platform/toolbox/ToolboxFileBoxes.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Folder.h"

namespace {

// Volumes are numbered downwards from -1 for drive A, so -26 is drive Z.
constexpr int kVolumeDriveCount = 26;
constexpr uint32_t kLargestBlockCount = 0xFFFF;
constexpr size_t kRecordedBoxes = 64;

ToolboxDialogState& FileBoxes() { return ToolboxCurrentState().dialogs; }

// The first byte holds the length, so the text may contain NULs and needs no terminator. A null
// pointer gives an empty string.
std::string BoxText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

void RecordBox(ToolboxFileBoxRun run) {
    std::vector<ToolboxFileBoxRun>& runs = FileBoxes().fileBoxRuns;
    // The oldest run makes room, so the 65th box drops the first one and indexes into the list
    // shift by one from then on.
    if (runs.size() >= kRecordedBoxes) runs.erase(runs.begin());
    runs.push_back(std::move(run));
}

// Each box uses up one script, oldest first. With none queued the default script is returned,
// whose choose is false, and AnswerBox turns that into a cancel.
ToolboxFileBoxScript NextBoxScript() {
    ToolboxFileBoxScript script;
    if (!FileBoxes().fileBoxScripts.empty()) {
        script = std::move(FileBoxes().fileBoxScripts.front());
        FileBoxes().fileBoxScripts.pop_front();
    }
    return script;
}

void AnswerBox(const ToolboxFileBoxScript& script, ToolboxFileBoxReply* reply, ToolboxFileBoxRun& run) {
    // The run notes the script's choice even when the caller passed no reply to fill.
    run.chosen = script.choose;
    if (!reply) return;
    *reply = ToolboxFileBoxReply();
    // The reply was reset just before, so after a cancel good is 0 and no name or volume of an
    // earlier box remains.
    if (!script.choose) return;
    reply->good = 1;
    reply->volume = script.volume;
    // The length byte takes one place of the array, so a longer name is cut to kCatalogNameBytes -
    // 1 characters.
    const size_t n = std::min<size_t>(script.name.size(), kCatalogNameBytes - 1);
    reply->name[0] = static_cast<unsigned char>(n);
    std::memcpy(reply->name + 1, script.name.data(), n);
}

}  // namespace

void ToolboxAskOpenFile(ToolboxPoint where, const unsigned char* prompt, ToolboxFileFilter filter, int16_t typeCount,
                        const uint32_t* types, ToolboxFileBoxReply* reply) {
    ToolboxFileBoxScript script = NextBoxScript();
    ToolboxFileBoxRun run;
    run.where = where;
    run.prompt = BoxText(prompt);
    run.typeCount = typeCount;
    // With a null types the list stays empty, and a typeCount of 0 or more then lists nothing.
    for (int16_t i = 0; types && i < typeCount; ++i) run.types.push_back(types[i]);
    for (const ToolboxFileBoxEntry& entry : script.entries) {
        // The type test comes before the filter, so the filter is not called for entries of other
        // types. A negative typeCount skips the test.
        if (typeCount >= 0 && std::find(run.types.begin(), run.types.end(), entry.type) == run.types.end()) continue;
        unsigned char name[kCatalogNameBytes] = {};
        const size_t n = std::min<size_t>(entry.name.size(), kCatalogNameBytes - 1);
        name[0] = static_cast<unsigned char>(n);
        std::memcpy(name + 1, entry.name.data(), n);
        CatalogRecord record;
        // The record points at the local buffer, so the name the filter sees is valid only during
        // that call.
        record.name = name;
        record.fileType = entry.type;
        record.creator = entry.creator;
        if (filter && filter(&record)) continue;
        run.listed.push_back(entry.name);
    }
    AnswerBox(script, reply, run);
    RecordBox(std::move(run));
}

void ToolboxAskSaveFile(ToolboxPoint where, const unsigned char* prompt, const unsigned char* defaultName,
                        ToolboxFileBoxReply* reply) {
    ToolboxFileBoxScript script = NextBoxScript();
    ToolboxFileBoxRun run;
    run.save = true;
    run.where = where;
    run.prompt = BoxText(prompt);
    run.defaultName = BoxText(defaultName);
    // A save box has neither types nor a filter, so the script's entries are listed unchanged.
    for (const ToolboxFileBoxEntry& entry : script.entries) run.listed.push_back(entry.name);
    AnswerBox(script, reply, run);
    RecordBox(std::move(run));
}

int16_t ToolboxGetVolumeParams(int16_t volume, uint16_t* blocks, uint32_t* blockBytes, uint16_t* freeBlocks) {
    // The outputs are cleared before the first check, so each failing return leaves zeros behind.
    if (blocks) *blocks = 0;
    if (blockBytes) *blockBytes = 0;
    if (freeBlocks) *freeBlocks = 0;
    // Volume 0 stands for the volume in the record that ToolboxResolvePath fills in, which then
    // passes the same range check as a given one.
    if (volume == 0) {
        CatalogRecord current;
        if (ToolboxResolvePath(&current, 0) != 0) return kToolboxNoSuchVolume;
        volume = current.volume;
    }
    if (volume > -1 || volume < -kVolumeDriveCount) return kToolboxNoSuchVolume;
    // Volume -3 gives 'A' + (3 - 1), so the root is "C:\".
    const char root[] = {static_cast<char>('A' + (-volume - 1)), ':', '\\', '\0'};
    uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return kToolboxNoSuchVolume;
    // The cap comes before the narrowing: 70000 clusters are reported as 65535, where a plain cast
    // would wrap to 4464.
    if (blocks) *blocks = static_cast<uint16_t>(std::min(totalClusters, kLargestBlockCount));
    // A block is one cluster: 8 sectors of 512 bytes give 4096.
    if (blockBytes) *blockBytes = sectorsPerCluster * bytesPerSector;
    if (freeBlocks) *freeBlocks = static_cast<uint16_t>(std::min(freeClusters, kLargestBlockCount));
    return 0;
}

bool ToolboxIndexTest(int32_t value, int16_t index) {
    return FileBoxes().indexTest ? FileBoxes().indexTest(value, index) : false;
}

int16_t ToolboxOperation408(int32_t first, int32_t second) {
    // The count grows with each call, but the arguments are overwritten, so just the last pair can
    // be read back.
    ++FileBoxes().operation408Calls;
    FileBoxes().operation408Arguments[0] = first;
    FileBoxes().operation408Arguments[1] = second;
    return FileBoxes().operation408Answer;
}

void ToolboxOperation483(int32_t first, int32_t second) { FileBoxes().operation483Calls.emplace_back(first, second); }
void ToolboxOperation242(void* icon) { FileBoxes().operation242Calls.push_back(icon); }
// This is the live list of the state, not a copy: later calls appear in it and may move its
// elements.
const std::vector<std::pair<int32_t, int32_t>>& ToolboxOperation483Calls() { return FileBoxes().operation483Calls; }
const std::vector<void*>& ToolboxOperation242Calls() { return FileBoxes().operation242Calls; }

void ToolboxScriptFileBox(const ToolboxFileBoxScript& script) { FileBoxes().fileBoxScripts.push_back(script); }
// Also a live list: the next box can move or drop runs, so copy a run that must outlast it.
const std::vector<ToolboxFileBoxRun>& ToolboxFileBoxRuns() { return FileBoxes().fileBoxRuns; }
void ToolboxSetIndexTest(ToolboxIndexTestProc test) { FileBoxes().indexTest = test; }
void ToolboxSetOperation408Answer(int16_t answer) { FileBoxes().operation408Answer = answer; }
int32_t ToolboxOperation408Calls() { return FileBoxes().operation408Calls; }

void ToolboxOperation408Arguments(int32_t* first, int32_t* second) {
    if (first) *first = FileBoxes().operation408Arguments[0];
    if (second) *second = FileBoxes().operation408Arguments[1];
}
