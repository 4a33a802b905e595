/*
 * Fills the plug-in's table by storing a function address in each slot. The functions here keep no
 * state between calls: they copy constants into memory the caller supplies, check an index or
 * return a fixed code. The scene export and the geometry import get the table last, so a slot
 * either of them sets replaces what was stored there before.
 */
#include "engine/plugins/ThreeDFileFormatSuite.h"

#include <cstring>

#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/SceneExport.h"

// The entries served here only write fixed values: none can raise. The
// scene export's entries come from SceneExport.
namespace {

// Ten bytes with the leading space and the closing zero; sizeof counts both.
constexpr char kDocumentName[] = " Untitled";

int32_t Nothing() { return 0; }
int32_t NotImplemented() { return kPlugInNotImplemented; }

// Writes count values to out; 'PARM' for a null out.
template <class T, size_t N>
int32_t Put(T* out, const T (&values)[N]) {
    if (!out) return kPlugInBadParameter;
    // The number of values in the caller's list decides how much is written: ten floats are 40
    // bytes. The size of out is not known here, so the caller must supply enough room.
    std::memcpy(out, values, sizeof values);
    return 0;
}

// The limit itself is refused: valid indices end at kThreeDMaterialLimit - 1.
bool MaterialIndex(int16_t index) { return index >= 0 && index < kThreeDMaterialLimit; }

int32_t ClearBlock(void* block) {
    if (!block) return kPlugInBadParameter;
    // The block must hold at least kThreeDNameBlockBytes, since no length is passed in.
    std::memset(block, 0, kThreeDNameBlockBytes);
    return 0;
}

int32_t GetDocumentName(char* text) {
    if (!text) return kPlugInBadParameter;
    std::memcpy(text, kDocumentName, sizeof kDocumentName);
    return 0;
}

int32_t GetAxes(float* ten) { return Put(ten, {1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}); }
// The explicit type makes the constant convert; deduced from both arguments, T would conflict.
int32_t GetMaterialLimit(int16_t* out) { return PutPlugInValue<int16_t>(out, kThreeDMaterialLimit); }
int32_t GetOne(int16_t* out) { return PutPlugInValue<int16_t>(out, 1); }
int32_t GetAmbient(float* four) { return Put(four, {0.01f, 0.01f, 0.01f, 1.0f}); }

int32_t GetShading(int16_t index, ThreeDShadingRecord* out) {
    // Indices 0 to 3 all get the same record; 4 or a null out gives 'PARM' with nothing written.
    if (index < 0 || index > 3 || !out) return kPlugInBadParameter;
    *out = ThreeDShadingRecord{{1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 4, 0};
    return 0;
}

int32_t GetThree(int16_t* out) { return PutPlugInValue<int16_t>(out, 3); }
// A plain -1 would make the list an int array, and T could not be deduced against int16_t*.
int32_t GetQuad(int32_t, int16_t* four) { return Put(four, {int16_t{-1}, int16_t{-1}, int16_t{-1}, int16_t{0}}); }
int32_t GetByte25(int32_t, uint8_t* out) { return PutPlugInValue<uint8_t>(out, 0); }
int32_t GetSixteen(int32_t, float* sixteen) {
    return Put(sixteen,
               {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f});
}
int32_t GetTriple(int32_t, int16_t* three) { return Put(three, {int16_t{1}, int16_t{1}, int16_t{1}}); }
int32_t GetWord28(int32_t, int32_t* out) { return PutPlugInValue<int32_t>(out, 0); }
int32_t GetLimit29(int16_t* out) { return PutPlugInValue<int16_t>(out, kThreeDMaterialLimit); }
int32_t GetCorner(ThreeDCornerRecord* out) { return PutPlugInValue(out, ThreeDCornerRecord{0, {0, 2, 0, 0}}); }
int32_t GetZeroByte(uint8_t* out) { return PutPlugInValue<uint8_t>(out, 0); }
int32_t GetFive(int16_t* out) { return PutPlugInValue<int16_t>(out, 5); }
int32_t GetByteFive(uint8_t* out) { return PutPlugInValue<uint8_t>(out, 5); }

int32_t GetWord36(int32_t* out) {
    // A null out is accepted here, and the answer is '!IMP' whether or not the word was written.
    if (out) *out = 0;
    return kPlugInNotImplemented;
}

int32_t CheckSlot(int16_t index) { return MaterialIndex(index) ? 0 : kPlugInBadParameter; }
// out is only tested for null, never written.
int32_t CheckSlot60(int16_t index, void* out) { return MaterialIndex(index) && out ? 0 : kPlugInBadParameter; }
int32_t GetByte80(int32_t, int32_t, uint8_t* out) { return PutPlugInValue<uint8_t>(out, 0); }

template <size_t N>
void FillAll(PlugInNoOperation (&entries)[N], PlugInNoOperation with) {
    // N comes from the table's own array, so the whole run is filled whatever its length.
    for (PlugInNoOperation& entry : entries) entry = with;
}

}  // namespace

void FillThreeDFileFormatSuite(ThreeDFileFormatSuite& t) {
    const PlugInNoOperation unbuilt = &NotImplemented;
    const PlugInNoOperation nothing = &Nothing;
    FillAll(t.Reserved4, nothing);
    t.ClearBlock = &ClearBlock;
    FillAll(t.Reserved7, nothing);
    t.GetDocumentName = &GetDocumentName;
    t.GetAxes = &GetAxes;
    t.GetMaterialLimit = &GetMaterialLimit;
    t.GetOne = &GetOne;
    t.GetAmbient = &GetAmbient;
    t.GetShading = &GetShading;
    t.GetThree = &GetThree;
    t.GetQuad = &GetQuad;
    t.GetByte25 = &GetByte25;
    t.GetSixteen = &GetSixteen;
    t.GetTriple = &GetTriple;
    t.GetWord28 = &GetWord28;
    t.GetLimit29 = &GetLimit29;
    t.GetCorner = &GetCorner;
    t.GetByte31 = t.GetByte32 = t.GetByte33 = &GetZeroByte;
    t.GetFive = &GetFive;
    t.GetByteFive = &GetByteFive;
    t.GetWord36 = &GetWord36;
    // Import slots that FillGeometryImportEntries leaves alone keep answering '!IMP', while the
    // reserved ones report success with 0.
    FillAll(t.Import47, unbuilt);
    FillAll(t.Reserved53, nothing);
    t.CheckSlot56 = &CheckSlot;
    FillAll(t.Reserved57, nothing);
    t.CheckSlot59 = &CheckSlot;
    t.CheckSlot60 = &CheckSlot60;
    FillAll(t.Reserved61, nothing);
    t.Reserved79 = nothing;
    t.GetByte80 = &GetByte80;
    t.Reserved84 = nothing;
    FillSceneExportEntries(t);
    FillGeometryImportEntries(t);
}
