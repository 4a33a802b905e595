// The "material" block of figure and actor sections: one named surface
// material of the section's owner (a figure or an actor), found by name in
// the owner's material list or appended to it, and filled from the block's
// colour, value, switch and map lines. "presetMaterial" blocks are skipped.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;
struct MaterialRecord;

// Version range of files whose one material block sets every material of
// the figure (the block's name kept by each).
inline constexpr float kPropagatedMaterialVersionLow = 2.0f;
inline constexpr float kPropagatedMaterialVersionHigh = 3.0f;

// Handler of the named keyword "material": the material of that name (cut
// to 31 characters) of the reader's current object. Without a name (or with
// an empty one) it is the owner's material with an empty name when there is
// one, else "Preview".
// Without a figure or actor as owner the block is read and nothing stored.
// The material read is marked settled (kMaterialSettled). Returns null.
void* ReadMaterialBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
// Handler of the named keyword "presetMaterial": skips its block. Returns null.
void* SkipPresetMaterial(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
// Registers the twenty keywords of a material block, all unnamed.
void RegisterMaterialKeywords(KeywordReader* reader);

// The block's handlers; each stores into the reader's current object (a
// MaterialRecord) and stores nothing when it is null.
void* ReadMaterialColor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadMaterialValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadMaterialSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
void* ReadMaterialMap(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                      void* cached);

// The colour of a material that a colour keyword ("KaColor", "KdColor",
// "KsColor", "TextureColor", "ReflectionColor") names; null for another
// keyword or a null material.
float* MaterialColorOf(MaterialRecord* material, const char* keyword);
// Reads red, green, blue and alpha; false when one of them does not read.
bool ReadMaterialColorValues(FileStream* stream, float rgba[4]);
// Target takes every setting of source and keeps its own name.
void CopyMaterialKeepingName(const MaterialRecord* source, MaterialRecord* target);
