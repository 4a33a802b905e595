// The constant row tables of the name translators.
//
// A row pairs a canonical form (a constant text that scene and library files
// carry) with the string-list entry (list, index) whose loaded text is its
// localised form (LocalizedNames.h). Both translation directions walk the
// same rows in the same order; the first equal row wins. The tables are also
// the source of the shipped string lists: the build writes every row's
// canonical form into its entry of the port resource file.
#pragma once

#include <cstdint>

struct NameRow {
    const char* canonical;
    int16_t list;
    int16_t index;
    // Content table: the row's group in the canonical-to-local direction (1-7).
    uint8_t group = 0;
    // Special table: an alternative canonical form, read only in the
    // canonical-to-local direction; the preferred form's row shares the entry.
    bool alternative = false;
};

inline constexpr int kSpecialNameRowCount = 25;    // 19 preferred forms, 6 alternatives
inline constexpr int kSpecialPreferredRowCount = 19;
inline constexpr int kPartNameRowCount = 60;
inline constexpr int kContentNameRowCount = 919;
inline constexpr int kContentGroupCount = 7;
inline constexpr int kLibraryNameRowCount = 595;
inline constexpr int kMaterialNameRowCount = 56;
inline constexpr int kGroupNameRowCount = 211;

// Special names: collar and jaw parts, universe and ground, limb names, six
// parameters, the include files, the default material and the script template.
extern const NameRow kSpecialNameRows[kSpecialNameRowCount];
// Standard part, camera, light, parameter, map and default names.
extern const NameRow kPartNameRows[kPartNameRowCount];
extern const NameRow kContentNameRows[kContentNameRowCount];
extern const NameRow kLibraryNameRows[kLibraryNameRowCount];
extern const NameRow kMaterialNameRows[kMaterialNameRowCount];
extern const NameRow kGroupNameRows[kGroupNameRowCount];
