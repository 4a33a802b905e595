// Translates arbitrary byte strings through both name chains and every entry
// point, in place and as copies, with small capacities, and compares each
// result with the plain ordered scan over the row tables.
//
// Input: byte 0 picks the localised texts (bit 0: every entry holds its
// canonical form; otherwise all are empty), then records follow:
//   0xFF, row (2 bytes), length, text: sets the localised text of a row of
//       the table picked by the row's high bits (collisions with canonical
//       forms come from the text itself);
//   translator, capacity, length, name: one translation (translator bit 4:
//       the copy form; capacity up to 127 bytes).
// Buffers are allocated at exactly their capacity, so any write past them
// is caught. Invariants: results equal the reference scan, buffers stay
// terminated, a copy leaves its source alone, and a name that does not fit
// is never written.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NameTables.h"
#include "engine/names/NameTranslation.h"
#include "engine/names/NamesState.h"
#include "fuzz/FuzzSupport.h"
#include "engine/names/NameScanReferenceTesting.h"

namespace {

using fuzz_support::Check;

struct Table {
    const NameRow* rows;
    int count;
};
constexpr Table kTables[] = {
    {kSpecialNameRows, kSpecialNameRowCount}, {kPartNameRows, kPartNameRowCount},
    {kContentNameRows, kContentNameRowCount}, {kLibraryNameRows, kLibraryNameRowCount},
    {kMaterialNameRows, kMaterialNameRowCount}, {kGroupNameRows, kGroupNameRowCount},
};

void FillCanonical() {
    for (const Table& table : kTables)
        for (int i = 0; i < table.count; ++i)
            SetLocalizedNameForTesting(table.rows[i].list, table.rows[i].index, table.rows[i].canonical);
}

void Translate(uint8_t code, size_t capacity, const std::string& name) {
    const auto translator = static_cast<NameTranslator>((code & 0x0F) % kNameTranslatorCount);
    const bool copy = (code & 0x10) != 0;
    if (copy) {
        const std::string source = name.c_str();  // up to the first zero byte
        std::unique_ptr<char[]> dest(new char[capacity == 0 ? 1 : capacity]);
        std::memset(dest.get(), 'Q', capacity == 0 ? 1 : capacity);
        TranslateName(translator, source.c_str(), dest.get(), capacity);
        if (capacity == 0) {
            Check(dest[0] == 'Q');
            return;
        }
        Check(std::memchr(dest.get(), 0, capacity) != nullptr);
        const std::string expected = name_reference::Translate(translator, source, capacity);
        Check(std::string(dest.get()) == expected.substr(0, capacity - 1));
        return;
    }
    std::unique_ptr<char[]> buffer(new char[capacity == 0 ? 1 : capacity]);
    const size_t stored = name.size() < capacity ? name.size() : capacity;
    std::memcpy(buffer.get(), name.data(), stored);
    if (stored < capacity) buffer[stored] = '\0';
    const std::string before(buffer.get(), stored);
    const bool terminated = capacity > 0 && std::memchr(buffer.get(), 0, capacity) != nullptr;
    TranslateName(translator, buffer.get(), capacity);
    if (!terminated) {
        Check(std::string(buffer.get(), stored) == before);
        return;
    }
    Check(std::memchr(buffer.get(), 0, capacity) != nullptr);
    const std::string expected = name_reference::Translate(translator, before.c_str(), capacity);
    Check(std::string(buffer.get()) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NamesStateScope state;
    if (data[0] & 1) FillCanonical();
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t code = data[at];
        if (code == 0xFF) {
            if (at + 4 > size) break;
            const unsigned row = static_cast<unsigned>(data[at + 1]) << 8 | data[at + 2];
            const size_t length = data[at + 3];
            at += 4;
            const size_t take = length < size - at ? length : size - at;
            const std::string text(reinterpret_cast<const char*>(data + at), take);
            at += take;
            const Table& table = kTables[(row >> 12) % (sizeof kTables / sizeof kTables[0])];
            const NameRow& target = table.rows[(row & 0x0FFF) % static_cast<unsigned>(table.count)];
            SetLocalizedNameForTesting(target.list, target.index, text.c_str());
            continue;
        }
        const size_t capacity = data[at + 1] & 0x7F;
        const size_t length = data[at + 2];
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const std::string name(reinterpret_cast<const char*>(data + at), take);
        at += take;
        Translate(code, capacity, name);
    }
    return 0;
}
