// The 'ACTR' geometry block layout, described once.
//
// The tables below drive every reader and writer of the block: the resource
// byte-order walk (ResourceByteOrder), the decoder and the encoder
// (engine/fileio ResourceGeometry). Integers and floats are 32-bit; the block
// is little-endian in memory and big-endian in resource files.
//
// Block: a first word -N followed by the format (2 to 7); a positive first
// word is N itself, with format 2 and no format word. Then N geometry
// records, and with format 7 or later N material sections, one per record in
// order (a polygon count and per polygon a word whose low 16 bits are its
// material index).
//
// Geometry record: the parts of kActrRecordParts in table order, each
// present in its range of formats (the texture parts only when the texture
// flag is not 0). Polygon records are laid out by kActrPolygonLayouts; W,
// the number of group words, is the group capacity / 32 (formats 2 and 3
// have capacity 32 and one group word).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ByteCursor.h"

inline constexpr int32_t kActrFirstFormat = 2;
inline constexpr int32_t kActrLastFormat = 7;
inline constexpr int32_t kActrWriteFormat = 7;
inline constexpr int32_t kActrNameBytes = 32;
inline constexpr int32_t kActrMaterialEntryBytes = 40;
inline constexpr int32_t kActrMaterialNameBytes = 32;  // the rest of an entry is 0 in the file
inline constexpr int32_t kActrLegacyGroupCapacity = 32;  // formats 2 and 3
inline constexpr int32_t kActrGroupsPerWord = 32;

// Parts of a geometry record, in the order they are stored; MaterialSection
// is the format 7 section after all records.
enum class ActrPart : uint8_t {
    GroupCapacity,
    Name,
    Vertices,
    Corners,
    Polygons,
    TextureFlag,
    TextureVertices,
    TextureCorners,
    TexturePolygons,
    Materials,
    PolygonMaterials,
    MaterialSection,
};
inline constexpr size_t kActrPartCount = 12;

enum class ActrShape : uint8_t {
    Value,            // one 32-bit value
    Bytes,            // elementBytes bytes kept as they are (text)
    CountedWords,     // a count, then count elements of `words` 32-bit words
    CountedBytes,     // a count, then count elements of elementBytes bytes kept as they are
    CountedPolygons,  // a count, then count polygon records
    PolygonWords,     // one 32-bit word per polygon of the record, no count
};

struct ActrPartSpec {
    ActrPart part;
    ActrShape shape;
    int8_t firstFormat;
    int8_t lastFormat;
    bool textureOnly;   // present only when the texture flag is not 0
    bool nonNegative;   // a Value that must not be negative
    uint8_t words;      // 32-bit words per element (word shapes)
    uint8_t elementBytes;
};

inline constexpr ActrPartSpec kActrRecordParts[] = {
    {ActrPart::GroupCapacity, ActrShape::Value, 4, 7, false, true, 1, 4},
    {ActrPart::Name, ActrShape::Bytes, 2, 7, false, false, 0, kActrNameBytes},
    {ActrPart::Vertices, ActrShape::CountedWords, 2, 7, false, false, 3, 12},  // x, y, z
    {ActrPart::Corners, ActrShape::CountedWords, 2, 7, false, false, 1, 4},    // vertex indices
    {ActrPart::Polygons, ActrShape::CountedPolygons, 2, 7, false, false, 0, 0},
    {ActrPart::TextureFlag, ActrShape::Value, 2, 7, false, false, 1, 4},
    {ActrPart::TextureVertices, ActrShape::CountedWords, 2, 7, true, false, 2, 8},  // u, v
    {ActrPart::TextureCorners, ActrShape::CountedWords, 2, 7, true, false, 1, 4},
    {ActrPart::TexturePolygons, ActrShape::CountedWords, 2, 7, true, false, 2, 8},  // first, count
    {ActrPart::Materials, ActrShape::CountedBytes, 3, 7, false, false, 0, kActrMaterialEntryBytes},
    {ActrPart::PolygonMaterials, ActrShape::PolygonWords, 6, 6, false, false, 1, 4},
};

inline constexpr ActrPartSpec kActrMaterialSection = {
    ActrPart::MaterialSection, ActrShape::CountedWords, 7, 7, false, false, 1, 4};

// Fields of a polygon record.
enum class ActrPolygonField : uint8_t { FirstCorner, CornerCount, Flags, Kind, Material, Smoothing, GroupWords };

struct ActrPolygonFieldSpec {
    ActrPolygonField field;
    uint8_t offset;
    uint8_t bytes;  // 1, 2 or 4; GroupWords: 4 per word
};

struct ActrPolygonLayout {
    uint8_t fixedBytes;     // the record's size apart from growing group words
    bool wordsByCapacity;   // W group words after fixedBytes; else one word inside them
    uint8_t fieldCount;
    ActrPolygonFieldSpec fields[7];
};

// By format, 2 to 7. Fields a format lacks decode as 0 (smoothing everywhere
// but 5, the material in format 2); a one-byte material holds the low byte.
inline constexpr ActrPolygonLayout kActrPolygonLayouts[] = {
    // format 2: 30 bytes; 18 to 29 not used
    {30, false, 5,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Kind, 8, 1},
      {ActrPolygonField::Flags, 10, 4}, {ActrPolygonField::GroupWords, 14, 4}}},
    // format 3: 18 bytes
    {18, false, 6,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Flags, 8, 4},
      {ActrPolygonField::GroupWords, 12, 4}, {ActrPolygonField::Kind, 16, 1}, {ActrPolygonField::Material, 17, 1}}},
    // format 4: 14 + 4W bytes
    {14, true, 6,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Flags, 8, 4},
      {ActrPolygonField::Kind, 12, 1}, {ActrPolygonField::Material, 13, 1}, {ActrPolygonField::GroupWords, 14, 4}}},
    // format 5: 19 + 4W bytes, the in-memory polygon record
    {19, true, 7,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Flags, 8, 4},
      {ActrPolygonField::Kind, 12, 1}, {ActrPolygonField::Material, 13, 2}, {ActrPolygonField::Smoothing, 15, 4},
      {ActrPolygonField::GroupWords, 19, 4}}},
    // formats 6 and 7: as format 4
    {14, true, 6,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Flags, 8, 4},
      {ActrPolygonField::Kind, 12, 1}, {ActrPolygonField::Material, 13, 1}, {ActrPolygonField::GroupWords, 14, 4}}},
    {14, true, 6,
     {{ActrPolygonField::FirstCorner, 0, 4}, {ActrPolygonField::CornerCount, 4, 4}, {ActrPolygonField::Flags, 8, 4},
      {ActrPolygonField::Kind, 12, 1}, {ActrPolygonField::Material, 13, 1}, {ActrPolygonField::GroupWords, 14, 4}}},
};

constexpr bool IsActrFormat(int32_t format) { return format >= kActrFirstFormat && format <= kActrLastFormat; }
constexpr bool ActrPartIn(const ActrPartSpec& spec, int32_t format) {
    return format >= spec.firstFormat && format <= spec.lastFormat;
}
// The polygon layout of a format (2 to 7).
constexpr const ActrPolygonLayout& ActrPolygonLayoutOf(int32_t format) {
    return kActrPolygonLayouts[format - kActrFirstFormat];
}
// Group words of a polygon record: W, or 1 for the formats with a fixed one.
constexpr uint64_t ActrPolygonGroupWords(const ActrPolygonLayout& layout, int64_t groupWords) {
    return layout.wordsByCapacity ? static_cast<uint64_t>(groupWords) : 1;
}
constexpr uint64_t ActrPolygonBytes(const ActrPolygonLayout& layout, int64_t groupWords) {
    return layout.fixedBytes + (layout.wordsByCapacity ? 4 * static_cast<uint64_t>(groupWords) : 0);
}

// Where a part lies in the block (offsets from the block's start).
struct ActrPartView {
    bool present = false;
    size_t countAt = 0;  // the count or value word
    int32_t value = 0;   // the count (counted shapes) or the value
    size_t at = 0;       // the elements
    uint64_t bytes = 0;  // their size
};

struct ActrHeader {
    int32_t recordCount = 0;
    int32_t format = kActrFirstFormat;
    bool hasFormatWord = false;  // false: a positive first word, format 2
};

// One geometry record as read: every part checked to lie inside the block.
struct ActrRecordView {
    int32_t format = kActrFirstFormat;
    int32_t groupCapacity = kActrLegacyGroupCapacity;
    int64_t groupWords = 1;  // W
    uint64_t polygonBytes = 0;
    bool textured = false;
    ActrPartView parts[kActrPartCount];

    const ActrPartView& operator[](ActrPart part) const { return parts[static_cast<size_t>(part)]; }
};

// The cursor reads counts in its own byte order (the order the block is in
// now). Each reader moves the cursor past what it read and fails (the cursor
// failed) on a block too short, a negative count or capacity, a first word
// of INT32_MIN or a format outside 2..7.
bool ReadActrHeader(ByteCursor& cursor, ActrHeader& header);
bool ReadActrRecord(ByteCursor& cursor, int32_t format, ActrRecordView& view);
bool ReadActrMaterialSection(ByteCursor& cursor, ActrPartView& section);

// Turn every multi-byte field that the views describe around in place in
// block (the bytes the cursor read); text is left as it is.
void SwapActrHeader(uint8_t* block, const ActrHeader& header);
void SwapActrRecord(uint8_t* block, const ActrRecordView& view);
void SwapActrMaterialSection(uint8_t* block, const ActrPartView& section);
