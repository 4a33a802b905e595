// Localised names: the texts of the string-list entries that the name tables
// pair with canonical forms, read from the port resource file's string lists
// when an engine universe starts.
//
// Each loaded entry (list, index) has a 96-byte buffer of its own: at most 95
// characters and the terminator. Every buffer is empty until its first load;
// a later load overwrites it with the text the string list then supplies.
// The buffers are process-wide and not part of a universe's copy of the
// global state (they live in NamesState, which the universe does not switch).
// Besides the translators, engine code reads them directly as default display
// names and as keys of look-ups by display name.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kLocalizedNameCount = 1861;
inline constexpr size_t kLocalizedNameBytes = 96;
inline constexpr size_t kLocalizedNameMaxLength = kLocalizedNameBytes - 1;

// A run of loaded entries of one list: indices first to last.
struct LocalizedNameRun {
    int16_t list;
    int16_t first;
    int16_t last;
};

// The buffer number of entry (list, index), counted in load order, or -1 when
// the entry is not one of the loaded ones.
int LocalizedNameSlot(int16_t list, int16_t index);
// The text of entry (list, index); the empty text for an entry that is not
// loaded.
const char* LocalizedName(int16_t list, int16_t index);
// The text of buffer slot (0 to kLocalizedNameCount - 1).
const char* LocalizedNameAt(int slot);

// Fills every buffer, in this order: list 1024 entries 1-18, 1025 1-4, 1027
// 1-3, 1028 1-27, 2029 1-6, 1030 1, 2 and 4, the special table's entries in
// its row order (after which a line feed or carriage return that ends the
// text of 2032/43 is removed), then LoadContentNameStrings and
// LoadMaterialNameStrings. Each entry is read through GetIndexedString into a
// scratch buffer and cut to 95 characters; an absent entry gives the empty
// text. The port resource file must be open.
void LoadLocalizedNames();
// List 3020 entries 1-916 and list 1025 entries 12-14, then
// LoadLibraryNameStrings.
void LoadContentNameStrings();
// Lists 3027 (1-51), 3025 (1-544) and 3026 (1-211).
void LoadLibraryNameStrings();
// List 3021 (1-56).
void LoadMaterialNameStrings();
