// The name tables' entries of the port resource file's string lists.
//
// The shipped string lists, the row tables and the tests have one source:
// every row of the name tables puts its canonical form into its entry (list,
// index), the text the entry holds when only the canonical form is known.
// These generated entries are merged with the hand-written string lists of
// the port resource file's description:
//   - a hand-written entry at an index that no row owns is kept;
//   - a hand-written empty entry only holds a place and gives way;
//   - a non-empty hand-written entry at an index a row owns is refused;
//   - an index that neither defines stays empty, so later indices keep their
//     numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ResourceFork.h"

struct NameListEntry {
    int16_t list = 0;
    int16_t index = 0;  // from 1
    std::string text;
};

// One entry per loaded localised name that a row owns, in row order (the
// special table's alternative forms own no entry of their own).
std::vector<NameListEntry> NameTableEntries();

// Merges entries into fork's 'STR#' lists, adding a list that fork lacks.
// False with error set when a list cannot be read, when two entries define
// one index differently, or when a hand-written entry stands at an owned
// index; fork is then unchanged.
bool MergeNameLists(ResourceFork& fork, const std::vector<NameListEntry>& entries, std::string& error);
