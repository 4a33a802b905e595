/*
 * Translates a name by looking it up in ordered chains of table rows. Both TranslateName forms
 * check their buffers and call Resolve, which picks the chain, hash index and starting segment for
 * the translator and passes them to Walk. The chains and the indexes over canonical texts are
 * built once, on first use; the indexes over localised texts live in NamesState and are rebuilt
 * when that record is marked stale. Walk only returns a pointer to the winning text, so the name
 * buffer is written once, at the end.
 */
#include "engine/names/NameTranslation.h"

#include <cstring>

#include "engine/names/LocalizedNames.h"
#include "engine/names/NameIndex.h"
#include "engine/names/NameTables.h"
#include "engine/names/NamesState.h"

namespace {

// One row of a chain, in chain order.
struct ChainEntry {
    const char* canonical = "";
    // Kept as a slot number, not a pointer, so that one constant chain serves whichever NamesState
    // record is current.
    int16_t slot = 0;      // localised-name buffer
    uint8_t segment = 0;   // the table, or content group, the row belongs to
};

// A table of a chain, or one group of the canonical-to-local content table.
struct Segment {
    // Half-open range of entry positions: end is the first position behind the segment, and an
    // empty segment has begin equal to end.
    uint16_t begin = 0;
    uint16_t end = 0;
    bool endsOnHit = true;
};

constexpr size_t kMainCanonicalChainLength =
    kSpecialNameRowCount + kContentNameRowCount + kLibraryNameRowCount + kPartNameRowCount;
// NamesState.h sizes its index with a plain number; this ties it to the table counts: 19 + 919 +
// 595 + 60 = 1593. The canonical chain is six rows longer because it keeps the alternatives.
static_assert(kMainLocalChainLength ==
              kSpecialPreferredRowCount + kContentNameRowCount + kLibraryNameRowCount + kPartNameRowCount);
static_assert(kMaterialChainLength == kMaterialNameRowCount + kGroupNameRowCount);

// Canonical to local: special, content groups 1-7, library, part.
constexpr int kCanonicalContentSegment = 1;
// The special table is segment 0 and each content group's number is also its segment number, so
// the library comes at 1 + 7 = 8 and the part table at 9.
constexpr int kCanonicalLibrarySegment = 1 + kContentGroupCount;
constexpr int kCanonicalPartSegment = kCanonicalLibrarySegment + 1;
constexpr size_t kCanonicalSegmentCount = kCanonicalPartSegment + 1;
// Local to canonical: special, content, library, part.
constexpr size_t kLocalSegmentCount = 4;
// Material, group.
constexpr size_t kMaterialSegmentCount = 2;

template <size_t Length, size_t SegmentCount>
struct Chain {
    ChainEntry entries[Length];
    Segment segments[SegmentCount];
    int length = 0;
    int segmentCount = 0;

    // Appends rows as a new segment that ends the chain on a hit; the
    // alternatives of the special table are skipped on request.
    void Append(const NameRow* rows, int count, bool skipAlternatives) {
        Segment& segment = segments[segmentCount];
        segment.begin = static_cast<uint16_t>(length);
        for (int i = 0; i < count; ++i) {
            if (skipAlternatives && rows[i].alternative) continue;
            // The segment number goes with the row so that Walk can get from a hit back to the
            // segment's end and its endsOnHit rule.
            entries[length++] = {rows[i].canonical, static_cast<int16_t>(LocalizedNameSlot(rows[i].list, rows[i].index)),
                                 static_cast<uint8_t>(segmentCount)};
        }
        segment.end = static_cast<uint16_t>(length);
        segment.endsOnHit = true;
        ++segmentCount;
    }
};

struct Chains {
    Chain<kMainCanonicalChainLength, kCanonicalSegmentCount> toLocal;
    Chain<kMainLocalChainLength, kLocalSegmentCount> toCanonical;
    Chain<kMaterialChainLength, kMaterialSegmentCount> material;
    NameIndex<kMainCanonicalChainLength, 2048> toLocalIndex;
    NameIndex<kMaterialChainLength, 512> materialCanonicalIndex;

    // The order of the Append calls fixes the segment numbers that Resolve starts from. The
    // indexes come last because they read the finished entries.
    Chains() {
        toLocal.Append(kSpecialNameRows, kSpecialNameRowCount, false);
        int row = 0;
        for (int group = 1; group <= kContentGroupCount; ++group) {
            // Takes the run of rows that carry this group number, so the content table must be
            // sorted by group. A group without rows still gets an empty segment, which keeps the
            // later segment numbers in place.
            int end = row;
            while (end < kContentNameRowCount && kContentNameRows[end].group == group) ++end;
            toLocal.Append(kContentNameRows + row, end - row, false);
            toLocal.segments[toLocal.segmentCount - 1].endsOnHit = group == kContentGroupCount;
            row = end;
        }
        toLocal.Append(kLibraryNameRows, kLibraryNameRowCount, false);
        toLocal.Append(kPartNameRows, kPartNameRowCount, false);

        // Without the skip, the row ":figures:maleCommon.include", which stands before its full
        // path and shares its entry, would win the lookup of their common localised text.
        toCanonical.Append(kSpecialNameRows, kSpecialNameRowCount, true);
        toCanonical.Append(kContentNameRows, kContentNameRowCount, false);
        toCanonical.Append(kLibraryNameRows, kLibraryNameRowCount, false);
        toCanonical.Append(kPartNameRows, kPartNameRowCount, false);

        material.Append(kMaterialNameRows, kMaterialNameRowCount, false);
        material.Append(kGroupNameRows, kGroupNameRowCount, false);

        toLocalIndex.Build([this](int pos) { return toLocal.entries[pos].canonical; });
        materialCanonicalIndex.Build([this](int pos) { return material.entries[pos].canonical; });
    }
};

const Chains& GetChains() {
    static const Chains chains;
    return chains;
}

const char* LocalText(const NamesState& state, const ChainEntry& entry) { return state.localizedNames[entry.slot]; }

// Must run before a lookup by localised text, because the indexes reflect the texts as they were
// at the last Build. The other direction needs no refresh: its keys are constants and it reads the
// localised target directly.
void RefreshLocalIndexes(NamesState& state, const Chains& chains) {
    if (!state.localIndexStale) return;
    state.mainLocalIndex.Build([&](int pos) { return LocalText(state, chains.toCanonical.entries[pos]); });
    state.materialLocalIndex.Build([&](int pos) { return LocalText(state, chains.material.entries[pos]); });
    state.localIndexStale = false;
}

// Walks chain from segment start with text (length bytes) and gives the
// final form: text itself or a row's form.
template <typename ChainT, typename IndexT>
const char* Walk(const ChainT& chain, const IndexT& index, const NamesState& state, bool fromCanonical, int start,
                 const char* text, size_t length, size_t capacity) {
    auto keyOf = [&](int pos) {
        const ChainEntry& entry = chain.entries[pos];
        return fromCanonical ? entry.canonical : LocalText(state, entry);
    };
    const char* current = text;
    int from = chain.segments[start].begin;
    for (;;) {
        // The search may run on past the segment's end, so a miss in one table carries over into
        // the next. The hash is taken again on each pass because a hit may have replaced the text.
        const int pos = index.FindFrom(current, length, NameHash(current, length), from, keyOf);
        if (pos == kNameIndexMissing) break;
        const ChainEntry& entry = chain.entries[pos];
        const char* target = fromCanonical ? LocalText(state, entry) : entry.canonical;
        const size_t targetLength = std::strlen(target);
        // Strictly less leaves a byte for the terminator: with a capacity of 32, a 31-character
        // form is taken and a 32-character one is not.
        if (targetLength < capacity) {
            current = target;
            length = targetLength;
        }
        const Segment& segment = chain.segments[entry.segment];
        if (segment.endsOnHit) break;
        from = segment.end;
    }
    return current;
}

const char* Resolve(NameTranslator translator, const char* text, size_t length, size_t capacity) {
    const Chains& chains = GetChains();
    NamesState& state = GetNamesState();
    switch (translator) {
        case NameTranslator::CanonicalToLocal:
        case NameTranslator::CanonicalToLocalContent:
        case NameTranslator::CanonicalToLocalLibrary:
        case NameTranslator::CanonicalToLocalPart: {
            static constexpr int kStart[] = {0, kCanonicalContentSegment, kCanonicalLibrarySegment,
                                             kCanonicalPartSegment};
            // The four translators are consecutive in the enum, so the distance from the first
            // picks the entry: CanonicalToLocalLibrary is 6 - 4 = 2, which gives segment 8.
            const int start = kStart[static_cast<int>(translator) - static_cast<int>(NameTranslator::CanonicalToLocal)];
            return Walk(chains.toLocal, chains.toLocalIndex, state, true, start, text, length, capacity);
        }
        case NameTranslator::CanonicalToLocalMaterial:
        case NameTranslator::CanonicalToLocalGroup: {
            const int start = translator == NameTranslator::CanonicalToLocalGroup ? 1 : 0;
            return Walk(chains.material, chains.materialCanonicalIndex, state, true, start, text, length, capacity);
        }
        case NameTranslator::LocalToCanonical:
        case NameTranslator::LocalToCanonicalContent:
        case NameTranslator::LocalToCanonicalLibrary:
        case NameTranslator::LocalToCanonicalPart: {
            RefreshLocalIndexes(state, chains);
            // Each table is one segment here and the enum follows the chain order, so the distance
            // is the segment itself: LocalToCanonicalPart gives 3.
            const int start = static_cast<int>(translator) - static_cast<int>(NameTranslator::LocalToCanonical);
            return Walk(chains.toCanonical, state.mainLocalIndex, state, false, start, text, length, capacity);
        }
        case NameTranslator::LocalToCanonicalMaterial:
        case NameTranslator::LocalToCanonicalGroup: {
            RefreshLocalIndexes(state, chains);
            const int start = translator == NameTranslator::LocalToCanonicalGroup ? 1 : 0;
            return Walk(chains.material, state.materialLocalIndex, state, false, start, text, length, capacity);
        }
    }
    return text;
}

}  // namespace

void TranslateName(NameTranslator translator, char* name, size_t capacity) {
    if (!name || capacity == 0) return;
    const void* end = std::memchr(name, '\0', capacity);
    if (!end) return;
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - name);
    const char* result = Resolve(translator, name, length, capacity);
    // The same pointer coming back means that no form was taken. A form that was taken fits, since
    // Walk accepts only those shorter than capacity.
    if (result != name) std::memmove(name, result, std::strlen(result) + 1);
}

void TranslateName(NameTranslator translator, const char* source, char* dest, size_t capacity) {
    if (!dest || capacity == 0) return;
    if (!source) {
        dest[0] = '\0';
        return;
    }
    const char* result = Resolve(translator, source, std::strlen(source), capacity);
    size_t length = std::strlen(result);
    if (length >= capacity) length = capacity - 1;  // only an untranslated source
    // The terminator is written separately because a cut source brings none: 40 characters for a
    // 32-byte dest leave 31 and the zero.
    std::memmove(dest, result, length);
    dest[length] = '\0';
}
