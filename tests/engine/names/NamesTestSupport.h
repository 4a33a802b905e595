// Helpers of the name-table tests: the row tables as one list, synthetic
// localised texts made from the rows, and translation of std::strings
// through buffers of an exact capacity.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/names/LocalizedNames.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NameTables.h"
#include "engine/names/NameTranslation.h"

struct NameTableRef {
    const char* label;
    const NameRow* rows;
    int count;
};
inline constexpr NameTableRef kNameTables[] = {
    {"special", kSpecialNameRows, kSpecialNameRowCount},   {"part", kPartNameRows, kPartNameRowCount},
    {"content", kContentNameRows, kContentNameRowCount},   {"library", kLibraryNameRows, kLibraryNameRowCount},
    {"material", kMaterialNameRows, kMaterialNameRowCount}, {"group", kGroupNameRows, kGroupNameRowCount},
};

// Sets the localised text of every row's entry to textOf(row) (the special
// table's alternative forms own no entry).
inline void SetEveryText(const std::function<std::string(const NameRow&)>& textOf) {
    for (const NameTableRef& table : kNameTables)
        for (int i = 0; i < table.count; ++i)
            if (!table.rows[i].alternative)
                SetLocalizedNameForTesting(table.rows[i].list, table.rows[i].index, textOf(table.rows[i]).c_str());
}

inline std::string Local(int16_t list, int16_t index) { return LocalizedName(list, index); }
inline std::string Local(const NameRow& row) { return LocalizedName(row.list, row.index); }

// Translates name in place in a buffer of exactly capacity bytes (name must
// fit with its terminator).
inline std::string InPlace(NameTranslator translator, const std::string& name, size_t capacity = 256) {
    std::vector<char> buffer(capacity);
    std::copy(name.begin(), name.end(), buffer.begin());
    buffer[name.size()] = '\0';
    TranslateName(translator, buffer.data(), capacity);
    return buffer.data();
}

// A-to-Z swapped with a-to-z.
inline std::string SwapCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
