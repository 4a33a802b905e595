// MaterialRecord: one named surface material of a figure or an actor, a plain
// record without virtual operations. Records of a figure form a chain through
// next; a mesh's material entries point at them without owning them (except
// in copies made by CopyGeometryWithMaterials).
//
// The fields carry the defaults that a new record gets. The texts of the two
// owned buffers come from the port allocator: make them with NewMaterialText
// and free them with FreeMaterialText.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaterialNameBytes = 32;  // at most 31 characters and a terminator

// Material flag bits.
inline constexpr uint32_t kMaterialKsIgnoreTexture = 0x1;
inline constexpr uint32_t kMaterialReflectThruLights = 0x2;
inline constexpr uint32_t kMaterialReflectThruKd = 0x4;
// The material has its settings (from a material block, or it existed before
// a file was read); the "Preview" fill after a read passes it over.
inline constexpr uint32_t kMaterialSettled = 0x8;

// An owned text buffer (a map file name) and the two words that follow it.
struct MaterialBuffer {
    char* text = nullptr;
    int32_t words[2] = {0, 0};
};

struct MaterialRecord {
    char name[kMaterialNameBytes] = {};
    float KdColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float KsColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float TextureColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float KaColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float ReflectionColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float NsExponent = 30.0f;
    float bumpStrength = 1.0f;
    float reflectionStrength = 1.0f;
    float unnamedValue = 0.0f;
    float tMin = 0.0f;
    float tMax = 0.0f;
    float tExpo = 0.6f;
    int32_t textureMap = 1;  // image-map index; 1 or less: no map
    int32_t reflectionMap = 1;
    int32_t transparencyMap = 1;
    int32_t bumpMap = 1;
    uint32_t materialFlags = kMaterialReflectThruLights;
    MaterialBuffer buffers[2];
    MaterialRecord* next = nullptr;
};

// Copies everything but next from source into target: the name (at most 31
// characters), colours, shading values, map indices and flags, the words of
// the two buffers and duplicates of their texts. A null source text leaves
// the target's text unchanged; a text the target already holds is freed
// before it is replaced. Returns false when a duplicate cannot be made (the
// target's text is then left unchanged).
bool CopyMaterialRecord(MaterialRecord* target, const MaterialRecord* source);

// A copy of text (with its terminator) in a block from the port allocator;
// null for null text, or when the block cannot be had (OutOfMemoryFlag is
// then set).
char* NewMaterialText(const char* text);
// Frees a text made by NewMaterialText; null is allowed.
void FreeMaterialText(char* text);

// count zero-filled records in one block from the port allocator, chained in
// block order (record k's next is record k + 1, the last's null). Null for
// count < 1, or when the block cannot be had (OutOfMemoryFlag is then set).
MaterialRecord* NewMaterialRecordBlock(int32_t count);
// Frees the buffer texts of every record of a block made by
// NewMaterialRecordBlock, then the block. Null is allowed.
void FreeMaterialRecordBlock(MaterialRecord* block);

// A new record with the default values above and no next record; null (and
// OutOfMemoryFlag set) when it cannot be allocated.
MaterialRecord* CreateMaterialRecord();
// Frees the record's two texts (made by NewMaterialText) and the record (not the records after it).
// Nothing for null.
void FreeMaterialRecord(MaterialRecord* record);

// --- Material settings (MaterialRecord.cpp) ---
namespace Material {
// Copies the settings of source into destination: its name when it is not
// empty, the five colours, the shading and transparency values, the four
// map indices and the flag word. The unnamed value, the buffers and next
// stay as they were.
void Copy(const MaterialRecord* source, MaterialRecord* destination);
}  // namespace Material
