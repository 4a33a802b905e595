/*
 * Copies string-list entries into fixed-size buffers and finds each buffer by its list and index.
 * One table of runs drives everything: its order numbers the slots, the compiler turns it into a
 * lookup table, and the loaders walk the same runs to fill the buffers. Loading and lookup
 * therefore agree on a slot without any registration at run time. The buffers live in NamesState,
 * where each store also marks the local index stale.
 */
#include "engine/names/LocalizedNames.h"

#include <cstring>

#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/port/IndexedString.h"

namespace {

// Loaded entries in load order; a buffer's slot is its place in this order.
constexpr LocalizedNameRun kLoadRuns[] = {
    {1024, 1, 18}, {1025, 1, 4},   {1027, 1, 3},   {1028, 1, 27},  {2029, 1, 6},   {1030, 1, 2},
    {1030, 4, 4},
    // The special table's entries, in its row order.
    {1024, 19, 21}, {2032, 53, 55}, {1026, 10, 10}, {1026, 9, 9},  {1036, 1, 4},   {1028, 42, 47},
    {2032, 43, 43},
    // Content names.
    {3020, 1, 916}, {1025, 12, 14},
    // Library names, then the group names.
    {3027, 1, 51}, {3025, 1, 544}, {3026, 1, 211},
    // Material names.
    {3021, 1, 56},
};
constexpr int kRunCount = static_cast<int>(sizeof kLoadRuns / sizeof kLoadRuns[0]);
// These positions in kLoadRuns split it into separately loadable parts, so inserting or removing a
// run before one of them means changing it too.
constexpr int kFirstContentRun = 14;
constexpr int kFirstLibraryRun = 16;
constexpr int kMaterialRun = 19;

constexpr int CountLoaded() {
    int count = 0;
    for (const LocalizedNameRun& run : kLoadRuns) count += run.last - run.first + 1;
    return count;
}
// Ties the table to the buffer count in the header, so a changed run that would shift the total
// fails to compile.
static_assert(CountLoaded() == kLocalizedNameCount);

// Slot of every (list, index): one row per list, -1 where nothing is loaded.
constexpr int kListCount = 14;
constexpr int kMaxLoadedIndex = 916;
struct SlotTable {
    int16_t lists[kListCount] = {};
    int16_t slots[kListCount][kMaxLoadedIndex + 1] = {};
};
// Numbers the entries exactly as LoadRuns does. A list that appears in several runs keeps one row:
// 1030 has entries 1, 2 and 4, and its index 3 stays -1.
constexpr SlotTable MakeSlotTable() {
    SlotTable table;
    for (auto& row : table.slots)
        for (int16_t& slot : row) slot = -1;
    int used = 0;
    int slot = 0;
    for (const LocalizedNameRun& run : kLoadRuns) {
        int l = 0;
        while (l < used && table.lists[l] != run.list) ++l;
        // More distinct lists than kListCount would write past the array here, which constant
        // evaluation rejects at compile time.
        if (l == used) table.lists[used++] = run.list;
        for (int index = run.first; index <= run.last; ++index) table.slots[l][index] = static_cast<int16_t>(slot++);
    }
    return table;
}
constexpr SlotTable kSlotTable = MakeSlotTable();

constexpr int16_t kTemplateList = 2032;
constexpr int16_t kTemplateIndex = 43;

char* Buffer(int slot) { return GetNamesState().localizedNames[slot]; }

// Stores text (length bytes) in slot, cut to the buffer, zero-filled behind.
void Store(int slot, const char* text, size_t length) {
    if (length > kLocalizedNameMaxLength) length = kLocalizedNameMaxLength;
    char* buffer = Buffer(slot);
    std::memcpy(buffer, text, length);
    // At least one zero is always written: a 200-character text is cut to 95, leaving one byte for
    // the terminator.
    std::memset(buffer + length, 0, kLocalizedNameBytes - length);
    GetNamesState().localIndexStale = true;
}

// One entry through a scratch buffer: the string lists hand over up to 255
// characters, a buffer holds 95.
void LoadEntry(int slot, int16_t list, int16_t index) {
    char scratch[kIndexedStringBytes] = {};
    GetIndexedString(scratch, list, index);
    // If no terminator is found, the whole scratch buffer counts as text and Store cuts it.
    const void* end = std::memchr(scratch, '\0', sizeof scratch);
    const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - scratch) : sizeof scratch;
    Store(slot, scratch, length);
}

// Adds up the sizes of the earlier runs, so a partial reload hits the same slots as a full one;
// run 16 starts at 80 + 916 + 3 = 999.
int FirstSlotOfRun(int run) {
    int slot = 0;
    for (int r = 0; r < run; ++r) slot += kLoadRuns[r].last - kLoadRuns[r].first + 1;
    return slot;
}

void LoadRuns(int firstRun, int endRun) {
    int slot = FirstSlotOfRun(firstRun);
    for (int r = firstRun; r < endRun; ++r) {
        const LocalizedNameRun& run = kLoadRuns[r];
        for (int index = run.first; index <= run.last; ++index)
            LoadEntry(slot++, run.list, static_cast<int16_t>(index));
    }
}

// The script template's text may end in a line end; one character goes.
void TrimTemplateLineEnd() {
    char* text = Buffer(LocalizedNameSlot(kTemplateList, kTemplateIndex));
    const size_t length = std::strlen(text);
    // The length check keeps an empty text from being indexed at -1.
    if (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[length - 1] = '\0';
}

}  // namespace

int LocalizedNameSlot(int16_t list, int16_t index) {
    for (int l = 0; l < kListCount; ++l)
        if (kSlotTable.lists[l] == list)
            return index >= 1 && index <= kMaxLoadedIndex ? kSlotTable.slots[l][index] : -1;
    return -1;
}

const char* LocalizedName(int16_t list, int16_t index) {
    const int slot = LocalizedNameSlot(list, index);
    return slot < 0 ? "" : LocalizedNameAt(slot);
}

const char* LocalizedNameAt(int slot) {
    return slot < 0 || slot >= kLocalizedNameCount ? "" : GetNamesState().localizedNames[slot];
}

void LoadLocalizedNames() {
    LoadRuns(0, kFirstContentRun);
    // Must follow the first group of runs, which loads the template entry; reloading that entry
    // would bring the line end back.
    TrimTemplateLineEnd();
    // This also loads the library names, so they need no call of their own here.
    LoadContentNameStrings();
    LoadMaterialNameStrings();
}

void LoadContentNameStrings() {
    LoadRuns(kFirstContentRun, kFirstLibraryRun);
    LoadLibraryNameStrings();
}

void LoadLibraryNameStrings() { LoadRuns(kFirstLibraryRun, kMaterialRun); }

void LoadMaterialNameStrings() { LoadRuns(kMaterialRun, kRunCount); }

void SetLocalizedNameForTesting(int16_t list, int16_t index, const char* text) {
    const int slot = LocalizedNameSlot(list, index);
    if (slot < 0 || !text) return;
    Store(slot, text, std::strlen(text));
}
