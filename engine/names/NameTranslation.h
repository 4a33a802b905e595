// Name translation between the canonical form of a standard name (the text
// that scene and library files carry) and its localised form (the text of a
// localised-name buffer, LocalizedNames.h).
//
// Two chains of tables, each table an ordered list of rows:
//   local to canonical: special (preferred forms), content, library, part;
//   canonical to local: special (with six alternative forms), content in
//   seven groups, library, part.
// Two short chains stand beside them: material, then group, in both
// directions.
//
// The rule: compare the whole name, case-sensitively, with one form of each
// row in order; the first equal row's other form replaces the name. A hit
// ends the chain, except in the groups 1-6 of the canonical-to-local content
// table, after which the next group compares the name as it now stands. A
// miss goes on to the next table; the last table leaves the name unchanged.
// The local-to-canonical content table is one pass. Entering a chain below
// its head skips the tables above.
//
// Every translator knows the capacity of its buffer: a form that does not
// fit with its terminator is not written, the name stays as it was and the
// hit counts as a hit. An in-place translation of a buffer without a
// terminator within its capacity changes nothing. The buffer receives the
// final form once, with its terminator; bytes behind it keep their contents.
//
// The copy forms translate source into a separate buffer dest and leave the
// source alone: writers use them, since translating a name in place and back
// can change it (a display name that is itself a canonical form comes back
// as its localised form). A source that no row translates is copied, cut to
// dest's capacity.
//
// The localised texts are read at each call; the translators keep no state
// of their own beyond a hash index over the texts, which gives the results
// of the ordered scan.
#pragma once

#include <cstddef>
#include <cstdint>

enum class NameTranslator : uint8_t {
    LocalToCanonical,
    LocalToCanonicalContent,
    LocalToCanonicalLibrary,
    LocalToCanonicalPart,
    CanonicalToLocal,
    CanonicalToLocalContent,
    CanonicalToLocalLibrary,
    CanonicalToLocalPart,
    LocalToCanonicalMaterial,
    LocalToCanonicalGroup,
    CanonicalToLocalMaterial,
    CanonicalToLocalGroup,
};
inline constexpr int kNameTranslatorCount = 12;

// Translates name (a buffer of capacity bytes) in place.
void TranslateName(NameTranslator translator, char* name, size_t capacity);
// Translates source (zero-terminated) into dest (capacity bytes, always
// terminated when capacity > 0).
void TranslateName(NameTranslator translator, const char* source, char* dest, size_t capacity);

// The entry points by name, in place and as copies.
#define VORIZ_NAME_TRANSLATOR(Function, Kind)                                              \
    inline void Function(char* name, size_t capacity) {                                    \
        TranslateName(NameTranslator::Kind, name, capacity);                               \
    }                                                                                      \
    inline void Function(const char* source, char* dest, size_t capacity) {                \
        TranslateName(NameTranslator::Kind, source, dest, capacity);                       \
    }
VORIZ_NAME_TRANSLATOR(LocalToCanonicalName, LocalToCanonical)
VORIZ_NAME_TRANSLATOR(LocalToCanonicalContentName, LocalToCanonicalContent)
VORIZ_NAME_TRANSLATOR(LocalToCanonicalLibraryName, LocalToCanonicalLibrary)
VORIZ_NAME_TRANSLATOR(LocalToCanonicalPartName, LocalToCanonicalPart)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalName, CanonicalToLocal)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalContentName, CanonicalToLocalContent)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalLibraryName, CanonicalToLocalLibrary)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalPartName, CanonicalToLocalPart)
VORIZ_NAME_TRANSLATOR(LocalToCanonicalMaterialName, LocalToCanonicalMaterial)
VORIZ_NAME_TRANSLATOR(LocalToCanonicalGroupName, LocalToCanonicalGroup)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalMaterialName, CanonicalToLocalMaterial)
VORIZ_NAME_TRANSLATOR(CanonicalToLocalGroupName, CanonicalToLocalGroup)
#undef VORIZ_NAME_TRANSLATOR
