// The name translators as the plain ordered scan over the row tables: the
// reference that the indexed translators must equal (tests and fuzzing).
#pragma once

#include <cstring>
#include <string>

#include "engine/names/LocalizedNames.h"
#include "engine/names/NameTables.h"
#include "engine/names/NameTranslation.h"

namespace name_reference {

enum class Outcome { Miss, Hit };

// One table, one pass: the first equal row replaces name when its other form
// fits capacity with its terminator.
inline Outcome ScanTable(std::string& name, const NameRow* rows, int count, bool fromCanonical, size_t capacity,
                         int group = 0) {
    for (int i = 0; i < count; ++i) {
        const NameRow& row = rows[i];
        if (group != 0 && row.group != group) continue;
        if (!fromCanonical && row.alternative) continue;
        const char* canonical = row.canonical;
        const char* local = LocalizedName(row.list, row.index);
        if (name != (fromCanonical ? canonical : local)) continue;
        const char* target = fromCanonical ? local : canonical;
        if (std::strlen(target) < capacity) name = target;
        return Outcome::Hit;
    }
    return Outcome::Miss;
}

// The translation of name by translator in a buffer of capacity bytes.
inline std::string Translate(NameTranslator translator, std::string name, size_t capacity) {
    int start = 0;
    bool fromCanonical = false;
    bool material = false;
    switch (translator) {
        case NameTranslator::LocalToCanonical: start = 0; break;
        case NameTranslator::LocalToCanonicalContent: start = 1; break;
        case NameTranslator::LocalToCanonicalLibrary: start = 2; break;
        case NameTranslator::LocalToCanonicalPart: start = 3; break;
        case NameTranslator::CanonicalToLocal: start = 0, fromCanonical = true; break;
        case NameTranslator::CanonicalToLocalContent: start = 1, fromCanonical = true; break;
        case NameTranslator::CanonicalToLocalLibrary: start = 2, fromCanonical = true; break;
        case NameTranslator::CanonicalToLocalPart: start = 3, fromCanonical = true; break;
        case NameTranslator::LocalToCanonicalMaterial: material = true; break;
        case NameTranslator::LocalToCanonicalGroup: material = true, start = 1; break;
        case NameTranslator::CanonicalToLocalMaterial: material = true, fromCanonical = true; break;
        case NameTranslator::CanonicalToLocalGroup: material = true, start = 1, fromCanonical = true; break;
    }
    if (material) {
        if (start <= 0 && ScanTable(name, kMaterialNameRows, kMaterialNameRowCount, fromCanonical, capacity) ==
                              Outcome::Hit)
            return name;
        ScanTable(name, kGroupNameRows, kGroupNameRowCount, fromCanonical, capacity);
        return name;
    }
    if (start <= 0 &&
        ScanTable(name, kSpecialNameRows, kSpecialNameRowCount, fromCanonical, capacity) == Outcome::Hit)
        return name;
    if (start <= 1) {
        if (fromCanonical) {
            // Seven groups: a hit in groups 1-6 goes on with the next group.
            for (int group = 1; group <= kContentGroupCount; ++group) {
                const Outcome outcome =
                    ScanTable(name, kContentNameRows, kContentNameRowCount, true, capacity, group);
                if (outcome == Outcome::Hit && group == kContentGroupCount) return name;
            }
        } else if (ScanTable(name, kContentNameRows, kContentNameRowCount, false, capacity) == Outcome::Hit) {
            return name;
        }
    }
    if (start <= 2 &&
        ScanTable(name, kLibraryNameRows, kLibraryNameRowCount, fromCanonical, capacity) == Outcome::Hit)
        return name;
    ScanTable(name, kPartNameRows, kPartNameRowCount, fromCanonical, capacity);
    return name;
}

}  // namespace name_reference
