/*
 * Builds two lookup tables for vertex shading and keeps them in the current render state. Each
 * builder returns early if its table exists and stores the pointer only after filling the block,
 * so a failed allocation leaves null and a later call tries again. InvSqrtMantissas builds on
 * demand, whereas HalfVectorScales only reads, so its builder must have run first.
 */
#include "render/pipeline/ShadingTables.h"

#include <cmath>

#include "engine/port/PortMemory.h"
#include "render/context/RenderState.h"
#include "render/context/SortedIdTable.h"

namespace {

constexpr uint32_t kMantissaMask = 0x7FE000u;

uint32_t InvSqrtEntry(int32_t i) {
    const float x = std::bit_cast<float>((static_cast<uint32_t>(i & 0x3FF) << 14) | 0x3F000000u);
    // The true mantissa of 1.0 is 0, which TableInvSqrt would join to the exponent of 0.5 and
    // return 0.5. The largest entry gives about 0.9995 instead.
    if (x == 1.0f) return kMantissaMask;
    const auto root = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
    return std::bit_cast<uint32_t>(root) & kMantissaMask;
}

// Entries rise from about 0.5 at i = 0 (t = -1) to about 16 at i = 1023 (t = 0.998).
float HalfVectorEntry(int32_t i) {
    const double t = static_cast<double>(i) / 512.0 - 1.0;
    const double dz = t - 1.00001;
    return static_cast<float>(1.0 / std::sqrt((1.0 - t * t) + dz * dz));
}

}  // namespace

ShadingTables::~ShadingTables() { FreeShadingTables(*this); }

void FreeShadingTables(ShadingTables& tables) {
    PortDisposeBlock(tables.invSqrtMantissas);
    PortDisposeBlock(tables.halfVectorScales);
    tables.invSqrtMantissas = nullptr;
    tables.halfVectorScales = nullptr;
}

void BuildInvSqrtTable() {
    ShadingTables& tables = CurrentRenderState().shadingTables;
    if (tables.invSqrtMantissas) return;
    auto* block = static_cast<uint32_t*>(PortNewBlock(kInvSqrtEntries * static_cast<int32_t>(sizeof(uint32_t)), 0));
    if (!block) return;
    for (int32_t i = 0; i < kInvSqrtEntries; ++i) block[i] = InvSqrtEntry(i);
    tables.invSqrtMantissas = block;
}

const uint32_t* InvSqrtMantissas() {
    BuildInvSqrtTable();
    return CurrentRenderState().shadingTables.invSqrtMantissas;
}

int32_t BuildHalfVectorScaleTable() {
    ShadingTables& tables = CurrentRenderState().shadingTables;
    if (tables.halfVectorScales) return 0;
    constexpr auto kBytes = static_cast<int32_t>(kHalfVectorEntries * sizeof(float) + sizeof(int32_t));
    void* block = PortNewBlock(kBytes, 0);
    if (!block) return kStatusOutOfMemory;
    auto* scales = static_cast<float*>(block);
    for (int32_t i = 0; i < kHalfVectorEntries; ++i) scales[i] = HalfVectorEntry(i);
    const int32_t exponent = kHalfVectorSizeExponent;
    // The exponent sits in the same block, in the four extra bytes of kBytes, so it is freed along
    // with the floats.
    PortMoveBytes(scales + kHalfVectorEntries, &exponent, static_cast<int32_t>(sizeof exponent));
    tables.halfVectorScales = scales;
    return 0;
}

const float* HalfVectorScales() { return CurrentRenderState().shadingTables.halfVectorScales; }
