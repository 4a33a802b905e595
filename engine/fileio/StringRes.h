// String-resource references in text values: a value that begins with
// GetStringRes(table, index) stands for the string of that index in the
// string list numbered table.
#pragma once

#include <cstddef>

// Replaces text (a buffer of capacity bytes) that begins with a reference by
// the string it names, cut to fit and terminated; any other text is left
// unchanged.
// FIXME: interim form that leaves every text unchanged; it is replaced in
// place when the keyword-block reader, which owns the string lists of the
// scene format, is written.
void ExpandStringRes(char* text, size_t capacity);
