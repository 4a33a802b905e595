// Writing material records and their map lines in the scene text format: the
// lines inside a "material" block, read back by the material block reader.
#pragma once

#include <cstdint>

class FileStream;
struct MapEntry;
struct MaterialRecord;

// The string table whose entries stand for listed map files.
inline constexpr int32_t kMapFileNameTable = 1029;

// The lines inside the braces, in the order the reader's files have them:
// the colours, shading values and switches, the four map lines (a
// "NO_MAP" line for an index below 2; no line for an index beyond the
// image-map library), the reflection colour and strength. 0, or -1 at the
// first failed write (the "NO_MAP" lines are not checked) or when there is
// no stream or material.
int32_t WriteMaterialBlock(FileStream* stream, const MaterialRecord* material);

// One map line of entry: its Windows path as a reference to the listed map
// file table when the table holds it, else in ':' form and canonical; the two
// numbers on the next line are 0. 0, or -1 when the write failed.
int32_t WriteMapLine(FileStream* stream, const MapEntry* entry, const char* keyword);
