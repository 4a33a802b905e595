// The right- and left-hand part names of a figure, mirrored into each other:
// hand parts of a pose are read onto the other hand and written back under
// the name they came from.
#pragma once

#include <cstddef>

// A right-hand part name to its left-hand twin, and back; the name is cut at
// its first ':' for the lookup, and any other name comes back unchanged
// (also cut to out).
void MirrorHandPartName(const char* name, char* out, size_t capacity);
void MirrorHandPartNameBack(const char* name, char* out, size_t capacity);
