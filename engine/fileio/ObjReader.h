// Wavefront OBJ reader: a geometry file ("obj", or its gzip-compressed twin
// "obz") into a new Geometry.
//
// Two passes over the text from its start: one counts, so that every array
// is sized once, and one reads. The text is taken from the stream in large
// blocks (gzread on a GzFileStream, plain or compressed alike) and its lines
// are read in place, with the line rules of FileStream::ReadRawLine: CR, LF,
// CR LF and LF CR end a line, a backslash directly before a line end
// continues it, and a line of any length is read whole (the block doubles
// to hold it). Numbers are read in the "C" locale's syntax
// (LocaleFreeNumbers.h), the common short forms of numbers and corners at
// once.
//
// Keywords read: "v" (x y z), "vt" (u v), "vn" (x y z), "f" (face), "fo"
// (face outline), "l" (line), "p" (points), "g" (group names), "s"
// (smoothing group), "usemtl" (material). Every other keyword, comments
// ("#") and lines of at most one character are skipped.
//
// - Numbers missing from a "v", "vt" or "vn" line are 0, so each such line
//   is one element and the indices of later lines stay right.
// - Corners are v, v/t, v/t/n or v//n; indices are 1-based, negative ones
//   count back from the elements read so far. Normal index i names the i-th
//   "vn" of the file, which sits at position i behind the mesh's default
//   normal; a corner without one gets the default normal 0. A corner token
//   that starts with '#' ends the corner list (a trailing comment).
// - "s n" makes the smoothing mask 1 << (n mod 32); "s 0" and "s off" clear
//   it; "s" without a number repeats the last number.
// - "g" clears the current groups and adds each name on the line (names of
//   at most 15 bytes, white space removed). A file has at most
//   kObjMaxGroups groups; further new names are left out (their polygons
//   still load). Each distinct membership is kept once (the mesh's group
//   sets), so a polygon costs the same however many groups the file has.
// - "usemtl" names the material of the following polygons; names are
//   compared as the mesh stores them (cut to 31 characters), so a long name
//   used twice is one entry. Polygons before the first "usemtl" line get the
//   entry "Preview". A "usemtl" line without a name keeps the current
//   material, except in a file that starts with our writer's header
//   (kObjWriterHeader, ObjWriter.h): there it names the material "", as the
//   writer meant it. A polygon's material field holds 65,536 entries: a file
//   that names more stops the read with kObjReadTooManyMaterials.
// - Material and group names are found through hash indices kept beside the
//   mesh's tables while reading, so a read is linear in the names it meets.
// - A read allocates at most GetReadBudget() bytes (ReadBudget.h; by
//   default kReadBudgetBytes): the line buffer, the arrays the counting
//   pass sizes, group names and group sets, the texture part,
//   material entries and the indices are charged before they are asked for,
//   and a read that would pass the budget stops with kObjReadNoMemory,
//   keeping nothing (OutOfMemoryFlag is left alone: the memory was not
//   short).
// - Texture polygon i always belongs to polygon i: polygons read before the
//   first "vt" line get empty texture polygons when the texture part is made.
// - The finished mesh goes through ValidateGeometry: a polygon that names an
//   element outside the arrays is hidden (and loses its corners), a texture
//   polygon that does is emptied, so no later pass reads outside the arrays;
//   the rest of the mesh loads.
#pragma once

#include <cstdint>

#include "engine/fileio/FileStream.h"
#include "engine/math/Geometry.h"

// Progress callback: the fraction of the file read so far; answering
// kObjCancelRead stops the read (the reader then gives null). It is called
// each time the fraction has grown by more than a tenth.
using ObjProgressCallback = int32_t (*)(float fraction);
inline constexpr int32_t kObjCancelRead = 1;

// Status codes of a read.
inline constexpr int32_t kObjReadOk = 0;
inline constexpr int32_t kObjReadCancelled = -1;         // the progress callback cancelled
inline constexpr int32_t kObjReadStreamError = -2;       // no stream, no rewind, or a read error
inline constexpr int32_t kObjReadTooManyMaterials = -3;  // more than 65,536 materials
inline constexpr int32_t kObjReadNotFound = -43;         // neither the file nor its twin opens
inline constexpr int32_t kObjReadNoMemory = -108;        // an allocation failed or the budget is spent

// The most groups a mesh read from a file gets.
inline constexpr int32_t kObjMaxGroups = 4096;

// Opens path (a Windows path) for reading and reads it. When it does not
// open and its extension is exactly "obj" or "obz", the compressed twin (the
// other of the two) is opened instead. The mesh gets the material "Preview"
// when the file names none, and unused materials are dropped. Null when
// neither file opens or the read fails. status (may be null) receives a
// kObjRead... code.
Geometry* LoadObjGeometry(const char* path, ObjProgressCallback progress = nullptr, int32_t* status = nullptr);

// Rewinds the stream, counts its text and reads it from the start. Null
// (nothing kept) when the stream is null, cannot be rewound or ends by a read
// error (truncated or corrupt compressed data), when an allocation fails or
// the budget is spent, when the file names too many materials, or when the
// callback cancels; status (may be null) says which.
Geometry* ReadObjStream(FileStream* stream, ObjProgressCallback progress = nullptr, int32_t* status = nullptr);

// Rewinds the stream and counts its text, with the reader's line rules:
// lines whose keyword begins with 'v' (texture vertices for "vt...", normals
// for "vn...", vertices otherwise) and lines whose keyword begins with 'f',
// 'p' or 'l' (one polygon each, one corner per token after the keyword). All
// 0 for a null stream or one that cannot be rewound; counting stops at a
// line longer than the read budget allows. Any output may be null.
void CountObjElements(FileStream* stream, int32_t* vertices, int32_t* corners, int32_t* polygons, int32_t* normals,
                      int32_t* textureVertices);
