// Process-wide state of the name tables, kept in one record: the localised
// name buffers and the hash indexes over them. The engine universe does not
// switch this record (the names stay loaded for the life of the process);
// tests get a fresh one through NamesStateScope.
#pragma once

#include "base/ProcessState.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NameIndex.h"

// Entries of the local-to-canonical chains: special (19), content (919),
// library (595) and part (60) tables; material (56) and group (211) tables.
inline constexpr size_t kMainLocalChainLength = 1593;
inline constexpr size_t kMaterialChainLength = 267;

struct NamesState {
    char localizedNames[kLocalizedNameCount][kLocalizedNameBytes] = {};
    // Indexes over the localised texts, rebuilt on the first translation
    // after a text changed.
    bool localIndexStale = true;
    NameIndex<kMainLocalChainLength, 2048> mainLocalIndex;
    NameIndex<kMaterialChainLength, 512> materialLocalIndex;
};

// The record in use (a default record exists from load).
inline NamesState& GetNamesState() { return ProcessState<NamesState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline NamesState* SetNamesState(NamesState* state) { return ProcessState<NamesState>::SetCurrent(state); }

// Scoped fresh state: installs a new record, restores the previous one.
using NamesStateScope = ScopedState<NamesState>;
