/*
 * Fills the tables that turn a level row and a column into a modulated channel, and publishes
 * their addresses. UpdateShadeModulationTables fetches the object from the current render state,
 * lets BuildShadeModulationTables decide which set is stale, then copies the row-0 pointers into
 * the slots. Those pointers lead into arrays inside the object itself, so a rebuild refills the
 * same memory and published pointers hold for as long as the object lives.
 */
#include "render/raster/ShadeModulationTables.h"

#include <algorithm>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"

namespace {

constexpr uint32_t kUnitLevel32Texels = 128;  // texels below this scale by s / 16
constexpr uint32_t kUnitLevel16Texels = 32;   // texels below this scale by s / 32
constexpr uint32_t kMax8 = 255;
constexpr uint32_t kMax5 = 31;

// The two branches meet at t = 128, where both formulas give 8 s. With s = 16, t = 64 stays 64,
// while t = 200 gives 2 x 72 + 128 = 272, held to 255.
uint32_t Level32(uint32_t t, uint32_t s) {
    if (t < kUnitLevel32Texels) return (t * s) >> 4;
    return std::min(kMax8, 2 * (t - kUnitLevel32Texels) + 8 * s);
}

// With s = 16, t = 20 gives 320 >> 5 = 10 and t = 40 gives 40 + 16 - 32 = 24. The sum is taken
// before the subtraction, so the unsigned value cannot go below zero.
uint32_t Level16(uint32_t t, uint32_t s) {
    if (t < kUnitLevel16Texels) return (t * s) >> 5;
    return std::min(kMax5, t + s - kUnitLevel16Texels);
}

// Row 0 of a table stored from row -2.
template <size_t N>
const uint32_t* RowZero(const std::array<uint32_t, N>& table, int32_t width) {
    // Skipping the guard rows lets a reader index rows -2 and -1 without leaving the array.
    return table.data() + kShadeGuardRows * width;
}

template <size_t N, class Entry>
void FillTable(std::array<uint32_t, N>& table, int32_t width, uint32_t saturated, Entry&& entry) {
    const size_t w = static_cast<size_t>(width);
    std::fill_n(table.begin(), kShadeGuardRows * w, 0u);
    for (uint32_t s = 0; s < kShadeLevels; ++s)
        for (uint32_t t = 0; t < w; ++t) table[(kShadeGuardRows + s) * w + t] = entry(t, s);
    // The rows past the last level take the channel's full value, already shifted into place, so a
    // level slightly too high reads as saturated.
    std::fill(table.begin() + static_cast<ptrdiff_t>((kShadeGuardRows + kShadeLevels) * w), table.end(), saturated);
}

}  // namespace

void ShadeModulationTables::Build32() {
    // Multipliers 1 to 256 from the colour's bytes. Unsigned: (v << 16) x 256
    // is at most 0xFF000000.
    const uint32_t mR = ((colour >> 16) & 0xFFu) + 1, mG = ((colour >> 8) & 0xFFu) + 1, mB = (colour & 0xFFu) + 1;
    FillTable(storage32[0], kShadeTexels32, 0xFF0000u,
              [&](uint32_t t, uint32_t s) { return ((Level32(t, s) << 16) * mR) >> 8; });
    FillTable(storage32[1], kShadeTexels32, 0xFF00u,
              [&](uint32_t t, uint32_t s) { return ((Level32(t, s) << 8) * mG) >> 8; });
    FillTable(storage32[2], kShadeTexels32, 0xFFu, [&](uint32_t t, uint32_t s) { return (Level32(t, s) * mB) >> 8; });
    red32 = RowZero(storage32[0], kShadeTexels32);
    green32 = RowZero(storage32[1], kShadeTexels32);
    blue32 = RowZero(storage32[2], kShadeTexels32);
}

void ShadeModulationTables::Build16() {
    const PixelFormat16& f = Current16BitPixelFormat();
    // The shifts are kept so that a later call can tell whether the 16-bit layout has changed
    // since this build.
    redShift = f.redShift;
    greenShift = f.greenShift;
    blueShift = f.blueShift;
    const uint32_t shifts[3] = {redShift, greenShift, blueShift};
    for (size_t c = 0; c < 3; ++c) {
        const uint32_t shift = shifts[c];
        FillTable(storage16[c], kShadeTexels16, kMax5 << shift,
                  [shift](uint32_t t, uint32_t s) { return Level16(t, s) << shift; });
    }
    red16 = RowZero(storage16[0], kShadeTexels16);
    green16 = RowZero(storage16[1], kShadeTexels16);
    blue16 = RowZero(storage16[2], kShadeTexels16);
}

void ShadeModulationTables::BuildShadeModulationTables(uint32_t force, uint32_t lightColor) {
    // With valid tables and a zero low byte in force, nothing is compared: a different lightColor
    // is ignored and colour keeps its old value.
    if (valid && (force & 0xFFu) == 0) return;
    // Clearing valid makes a colour change rebuild both sets, since the layout check below also
    // requires valid.
    if (lightColor != colour) valid = 0;
    colour = lightColor;
    if (!valid) Build32();
    const PixelFormat16& f = Current16BitPixelFormat();
    if (valid && redShift == f.redShift && greenShift == f.greenShift && blueShift == f.blueShift) return;
    Build16();
    // Set only once both sets are built.
    valid = 1;
}

ShadeModulationTables& CurrentShadeModulationTables() {
    std::unique_ptr<ShadeModulationTables>& tables = CurrentRenderState().shadeModulationTables;
    if (!tables) tables = std::make_unique<ShadeModulationTables>();
    return *tables;
}

void UpdateShadeModulationTables(uint32_t force) {
    ShadeModulationTables& tables = CurrentShadeModulationTables();
    tables.BuildShadeModulationTables(force, kWhiteLight);
    ShadeModulationSlots& slots = CurrentRenderState().shadeModulationSlots;
    slots.red32 = tables.red32;
    slots.green32 = tables.green32;
    slots.blue32 = tables.blue32;
    slots.red16 = tables.red16;
    slots.green16 = tables.green16;
    slots.blue16 = tables.blue16;
}

const ShadeModulationSlots& PublishedShadeModulation() { return CurrentRenderState().shadeModulationSlots; }
