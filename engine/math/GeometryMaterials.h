// The material table of a Geometry: entries with a name of at most 31
// characters and the MaterialRecord attached by the figure or actor code.
// Polygons name an entry by index.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"

// No material entry.
inline constexpr int32_t kNoGeometryMaterial = -1;
// The default material: the entry of polygons that name none, which a new
// scene mesh holds first.
inline constexpr char kPreviewMaterialName[] = "Preview";

// Index of the first entry whose name equals name cut to 31 characters (what
// an entry stores, so a longer name finds the entry it made); otherwise a new
// entry with the cut name and no record is appended (the table is made on
// first use) and its index returned. kNoGeometryMaterial when an allocation
// fails or name is null.
int32_t FindOrAddGeometryMaterial(Geometry* geometry, const char* name);
// Appends an entry of name, cut as above, whether or not the table has one:
// its index, or kNoGeometryMaterial (for a caller that keeps its own index).
int32_t AppendGeometryMaterial(Geometry* geometry, const char* name);
// FindOrAddGeometryMaterial(geometry, "Preview").
int32_t AddPreviewMaterial(Geometry* geometry);
// Drops the entries that no polygon uses, keeping the order of the others,
// and renumbers every polygon's material index.
void PruneUnusedMaterials(Geometry* geometry);

// A deep copy whose entries own fresh records: one zero-filled block of
// material-count records chained in block order, entry k pointing at record
// k, each filled by CopyMaterialRecord from the source entry's record (an
// entry without record gets a zero-filled one). Corner normal indices are
// copied only when the source has vertex normals; the flags are 0. Null on
// any failure.
Geometry* CopyGeometryWithMaterials(const Geometry* source);
// Frees a mesh made by CopyGeometryWithMaterials: the two owned texts of each
// entry's record, the block of records (through the first entry), then the
// mesh as FreeGeometry does. Without a material table it is FreeGeometry.
// Null is allowed.
void FreeGeometryWithMaterials(Geometry* geometry);
// Frees the records such a mesh owns (as FreeGeometryWithMaterials does) and
// leaves every entry without a record, so that the mesh can go to an owner
// that binds its entries to records of its own and frees it with
// FreeGeometry. Null is allowed.
void ReleaseGeometryMaterialRecords(Geometry* geometry);
