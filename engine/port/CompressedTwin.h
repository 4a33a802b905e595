// Compressed twins of Voriz library and geometry files: each plain extension
// has a gzip-compressed counterpart, and the reader and writers switch
// between them by extension. The table (tested in this order, matching case
// exactly):
//   cr2 <-> crz, pz2 <-> p2z, cm2 <-> cmz, lt2 <-> ltz, fc2 <-> fcz,
//   hd2 <-> hdz, pp2 <-> ppz, hr2 <-> hrz, obj <-> obz
#pragma once

#include <cstddef>
#include <cstdint>

// Result of RemoveCompressedTwin when the twin lies outside every writable
// folder, or its name is too long to name exactly.
inline constexpr int32_t kTwinRefused = -1;

// The twin of an extension ("crz" for "cr2"), or null when it has none.
const char* CompressedTwinOf(const char* extension);
// out = name converted from the engine's ':' form to a Windows path, with
// the twin's extension when the name's extension is in the table ("CR2" in
// capitals is not, and stays). False when the converted name does not fit
// capacity bytes (out is then empty).
bool CompressedTwinExtension(const char* name, char* out, size_t capacity);
// Deletes the twin of a file just written (name in the engine's ':' form or
// a Windows path, taken in the engine current folder). Never deletes the
// file itself: a name whose extension has no twin removes nothing. 0 when
// the twin was removed or there is none to remove; kTwinRefused when the
// twin lies outside the writable folders (WritableRoots.h) or cannot be
// named exactly. Other failures of the deletion are not reported.
int32_t RemoveCompressedTwin(const char* name);
