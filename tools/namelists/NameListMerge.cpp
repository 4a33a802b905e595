/*
 * Fills string-list resources from the name tables. NameTableEntries flattens the six row tables
 * into entries. MergeNameLists sorts them by list and index, decodes each list concerned, puts the
 * texts into its empty places and encodes it again. Lists that no entry names keep their bytes.
 * The file keeps no state between calls.
 */
#include "tools/namelists/NameListMerge.h"

#include <map>

#include "engine/names/NameTables.h"

namespace {

constexpr uint32_t kStringListType = MakeFourCharCode("STR#");

void AddRows(std::vector<NameListEntry>& entries, const NameRow* rows, int count) {
    for (int i = 0; i < count; ++i)
        if (!rows[i].alternative) entries.push_back({rows[i].list, rows[i].index, rows[i].canonical});
}

// The data is a two-byte count, high byte first, then each text as a length byte and that many
// bytes. For example, 00 01 02 41 42 gives the single text "AB". On false, texts may hold the
// entries read so far.
bool DecodeList(const std::vector<uint8_t>& data, std::vector<std::string>& texts) {
    if (data.size() < 2) return false;
    const size_t count = static_cast<size_t>(data[0]) << 8 | data[1];
    size_t at = 2;
    texts.clear();
    for (size_t i = 0; i < count; ++i) {
        if (at >= data.size()) return false;
        const size_t length = data[at++];
        // Compared with what is left, not as at + length: at is at most data.size() here, so the
        // subtraction cannot wrap.
        if (length > data.size() - at) return false;
        texts.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return true;
}

// Inverse of DecodeList. The casts keep only the low bits, so the caller must limit the list to
// 65535 texts and each text to 255 bytes. 258 texts give the count bytes 1 and 2.
std::vector<uint8_t> EncodeList(const std::vector<std::string>& texts) {
    std::vector<uint8_t> data = {static_cast<uint8_t>(texts.size() >> 8), static_cast<uint8_t>(texts.size())};
    for (const std::string& text : texts) {
        data.push_back(static_cast<uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
    }
    return data;
}

std::string Where(int16_t list, int16_t index) {
    return "list " + std::to_string(list) + " entry " + std::to_string(index);
}

}  // namespace

std::vector<NameListEntry> NameTableEntries() {
    std::vector<NameListEntry> entries;
    AddRows(entries, kSpecialNameRows, kSpecialNameRowCount);
    AddRows(entries, kPartNameRows, kPartNameRowCount);
    AddRows(entries, kContentNameRows, kContentNameRowCount);
    AddRows(entries, kLibraryNameRows, kLibraryNameRowCount);
    AddRows(entries, kMaterialNameRows, kMaterialNameRowCount);
    AddRows(entries, kGroupNameRows, kGroupNameRowCount);
    return entries;
}

bool MergeNameLists(ResourceFork& fork, const std::vector<NameListEntry>& entries, std::string& error) {
    // The generated entries by list and index.
    std::map<int16_t, std::map<int16_t, std::string>> generated;
    for (const NameListEntry& entry : entries) {
        // Index 0 or less would make index - 1 below negative, and a longer text would not fit its
        // length byte.
        if (entry.index < 1 || entry.text.size() > 255) {
            error = Where(entry.list, entry.index) + ": not a string-list entry";
            return false;
        }
        // emplace leaves an existing text alone, so a repeated row with the same text passes and
        // only a different one is refused.
        auto [it, added] = generated[entry.list].emplace(entry.index, entry.text);
        if (!added && it->second != entry.text) {
            error = Where(entry.list, entry.index) + " is owned by two rows (\"" + it->second + "\", \"" +
                    entry.text + "\")";
            return false;
        }
    }
    // All changes go into a copy, so that an error in a later list leaves fork as it was.
    ResourceFork merged = fork;
    for (const auto& [list, texts] : generated) {
        ResourceEntry* resource = nullptr;
        for (ResourceEntry& candidate : merged.entries)
            if (candidate.type == kStringListType && candidate.id == list) resource = &candidate;
        std::vector<std::string> listTexts;
        if (!resource) {
            merged.entries.push_back({});
            // Taken after push_back, which may move the entries. The pointer is used only within
            // this pass of the loop.
            resource = &merged.entries.back();
            resource->type = kStringListType;
            resource->id = list;
        } else if (!DecodeList(resource->data, listTexts)) {
            error = "string list " + std::to_string(list) + " cannot be read";
            return false;
        }
        for (const auto& [index, text] : texts) {
            const size_t at = static_cast<size_t>(index - 1);
            // An equal text is refused too, so merging the same non-empty entries into an already
            // merged fork fails.
            if (at < listTexts.size() && !listTexts[at].empty()) {
                error = Where(list, index) + " is defined by hand (\"" + listTexts[at] +
                        "\") and by the name tables (\"" + text + "\")";
                return false;
            }
            // Index 5 in a list of two texts gives at = 4 and a size of 5, with entries 3 and 4
            // left empty.
            if (at >= listTexts.size()) listTexts.resize(at + 1);
            listTexts[at] = text;
        }
        if (listTexts.size() > 0xFFFF) {
            error = "string list " + std::to_string(list) + " is too long";
            return false;
        }
        resource->data = EncodeList(listTexts);
    }
    fork = std::move(merged);
    return true;
}
