// Shade modulation tables: a texel channel combined with a shade level by
// one table read instead of a multiply and a clamp. Six tables, each of 36
// rows: rows -2 and -1 (0), shade levels 0 to 31, rows 32 and 33 (the
// channel saturated). The 32-bit tables have 256 entries a row, already in
// the channel's place of a 0x00RRGGBB pixel and scaled by a light colour;
// the 16-bit tables 128 entries a row (0 to 31 the 5-bit channel, higher
// values add brightness), shifted into the fields of the 16-bit layout
// they were built for.
//
// Level 16 is unit gain in the 32-bit tables (v = t below 128); texels of
// 128 and above brighten: v = min(255, 2 (t - 128) + 8 s). In the 16-bit
// tables level 32 would be unit gain: v = (t s) >> 5 below 32, else
// min(31, t + s - 32).
//
// The arithmetic is unsigned 32-bit: under white light (multiplier 256)
// red32 holds v << 16, at most 0x00FF0000, so red32 = blue32 << 16 and
// green32 = blue32 << 8. blue32 is the single unshifted table.
//
// One object lives in the renderer's state record, built on first use by
// UpdateShadeModulationTables, which publishes the six row-0 pointers in
// the record's slots for the spans and lines to read.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kShadeLevels = 32;
inline constexpr int32_t kShadeGuardRows = 2;  // below level 0, and again above level 31
inline constexpr int32_t kShadeTableRows = kShadeLevels + 2 * kShadeGuardRows;
inline constexpr int32_t kShadeTexels32 = 256;
inline constexpr int32_t kShadeTexels16 = 128;
inline constexpr uint32_t kWhiteLight = 0xFFFFFFFFu;

class ShadeModulationTables {
public:
    // Colour 0, the six pointers null; invalid until built.
    ShadeModulationTables() = default;
    ShadeModulationTables(const ShadeModulationTables&) = delete;
    ShadeModulationTables& operator=(const ShadeModulationTables&) = delete;

    // Rebuilds what is out of date: nothing when valid and the low byte of
    // force is 0; the 32-bit tables when the colour changed (or never
    // built); the 16-bit tables when those were rebuilt or the current
    // 16-bit layout's shifts differ from the ones they were built for.
    void BuildShadeModulationTables(uint32_t force, uint32_t lightColor);

    // Row 0 of each table: table[s * width + t] for s = -2 to 33.
    const uint32_t* red32 = nullptr;
    const uint32_t* green32 = nullptr;
    const uint32_t* blue32 = nullptr;
    const uint32_t* red16 = nullptr;
    const uint32_t* green16 = nullptr;
    const uint32_t* blue16 = nullptr;
    uint32_t redShift = 0, greenShift = 0, blueShift = 0;  // of the 16-bit tables
    uint8_t valid = 0;
    uint32_t colour = 0;  // the light colour of the 32-bit tables

    // Red, green, blue; rows from -2.
    std::array<std::array<uint32_t, kShadeTableRows * kShadeTexels32>, 3> storage32{};
    std::array<std::array<uint32_t, kShadeTableRows * kShadeTexels16>, 3> storage16{};

private:
    void Build32();
    void Build16();
};

// The published slots: row 0 of each table, null before the first update.
struct ShadeModulationSlots {
    const uint32_t* red32 = nullptr;
    const uint32_t* green32 = nullptr;
    const uint32_t* blue32 = nullptr;
    const uint32_t* red16 = nullptr;
    const uint32_t* green16 = nullptr;
    const uint32_t* blue16 = nullptr;
};

// Reading the tables from a texel channel's top five bits k (the row) and
// an interpolated shade (the column). A shade interpolant that has stepped
// just outside 0 to 1 (thin polygons) would index far outside its row:
// the column is held inside the row instead, a value that is negative as a
// signed number giving column 0 and one past the row the last column.
//
// The 32-bit column: the channel (2^-25) >> 17, 0 to 255.
inline uint32_t ShadeColumn32(uint32_t channel) {
    if (static_cast<int32_t>(channel) < 0) return 0;
    constexpr uint32_t kLast = static_cast<uint32_t>(kShadeTexels32) - 1;
    const uint32_t column = channel >> 17;
    return column < kLast ? column : kLast;
}
// The 16-bit column: the channel plus its dither offset, >> 19, 0 to 127.
inline uint32_t ShadeColumn16(uint32_t channelAndDither) {
    if (static_cast<int32_t>(channelAndDither) < 0) return 0;
    constexpr uint32_t kLast = static_cast<uint32_t>(kShadeTexels16) - 1;
    const uint32_t column = channelAndDither >> 19;
    return column < kLast ? column : kLast;
}
// The modulated 32-bit pixel 0x00RRGGBB from the unshifted table (blue32)
// and each channel's entry index (row x 256 + column).
inline uint32_t TablePixel32(const uint32_t* table, uint32_t redEntry, uint32_t greenEntry, uint32_t blueEntry) {
    return (table[redEntry] << 16) | (table[greenEntry] << 8) | table[blueEntry];
}
// The modulated 16-bit pixel: the three pre-shifted 16-bit entries (index
// row x 128 + column) ORed, low 16 bits.
inline uint32_t TablePixel16(const uint32_t* red16, const uint32_t* green16, const uint32_t* blue16,
                             uint32_t redEntry, uint32_t greenEntry, uint32_t blueEntry) {
    return (red16[redEntry] | green16[greenEntry] | blue16[blueEntry]) & 0xFFFFu;
}

// Makes the tables on first use, brings them up to date under white light
// and publishes their pointers.
void UpdateShadeModulationTables(uint32_t force);
// The slots the spans read.
const ShadeModulationSlots& PublishedShadeModulation();
// The tables themselves (made when missing, not brought up to date).
ShadeModulationTables& CurrentShadeModulationTables();
