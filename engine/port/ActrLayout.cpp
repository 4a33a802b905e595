/*
 * Walks an 'ACTR' block by its layout tables, noting where each part lies, and later reverses the
 * byte order in place from those notes. The header gives the format that each record is then read
 * with, and the readers stop at the first failure. The swaps take offsets and counts from the
 * views, not from the block, so a record must be read before it is turned. Offsets count from the
 * start of the cursor's data, and block must point to that same byte.
 */
#include "engine/port/ActrLayout.h"

#include <climits>

namespace {

ActrPartView& PartOf(ActrRecordView& view, ActrPart part) { return view.parts[static_cast<size_t>(part)]; }

// A count word (not negative) and count elements of elementBytes each.
bool ReadCounted(ByteCursor& cursor, uint64_t elementBytes, ActrPartView& part) {
    part.countAt = cursor.Position();
    part.value = cursor.I32();
    if (cursor.Failed()) return false;
    // Checked before the cast below, where -1 would become 2^64 - 1.
    if (part.value < 0) {
        cursor.Fail();
        return false;
    }
    part.at = cursor.Position();
    // The product needs 64 bits: 200 million materials of 40 bytes are 8 billion bytes, which Skip
    // must see uncut.
    part.bytes = elementBytes * static_cast<uint64_t>(part.value);
    return cursor.Skip(part.bytes);
}

bool ReadPart(ByteCursor& cursor, const ActrPartSpec& spec, ActrRecordView& view) {
    ActrPartView& part = PartOf(view, spec.part);
    part.present = true;
    switch (spec.shape) {
    case ActrShape::Value:
        part.countAt = cursor.Position();
        part.at = part.countAt;
        part.bytes = 4;
        part.value = cursor.I32();
        if (spec.nonNegative && part.value < 0) cursor.Fail();
        return cursor.Ok();
    case ActrShape::Bytes:
        part.at = cursor.Position();
        part.bytes = spec.elementBytes;
        return cursor.Skip(part.bytes);
    case ActrShape::CountedWords:
    case ActrShape::CountedBytes:
        return ReadCounted(cursor, spec.elementBytes, part);
    case ActrShape::CountedPolygons:
        // polygonBytes is final by now because GroupCapacity comes before Polygons in the table.
        return ReadCounted(cursor, view.polygonBytes, part);
    case ActrShape::PolygonWords:
        // These words carry no count of their own; the polygon count was read earlier and is known
        // not to be negative.
        part.value = view[ActrPart::Polygons].value;
        part.countAt = cursor.Position();
        part.at = part.countAt;
        part.bytes = 4 * static_cast<uint64_t>(part.value);
        return cursor.Skip(part.bytes);
    }
    return false;
}

void Swap32At(uint8_t* block, size_t at) { SwapWords32(block + at, 1); }

void SwapPolygons(uint8_t* block, const ActrRecordView& view) {
    const ActrPartView& polygons = view[ActrPart::Polygons];
    const ActrPolygonLayout& layout = ActrPolygonLayoutOf(view.format);
    const uint64_t groupWords = ActrPolygonGroupWords(layout, view.groupWords);
    for (int32_t i = 0; i < polygons.value; ++i) {
        // Records are packed without padding: in format 7 with W = 2 each takes 14 + 8 = 22 bytes,
        // so record 3 starts 66 bytes in.
        uint8_t* record = block + polygons.at + static_cast<size_t>(view.polygonBytes) * static_cast<size_t>(i);
        for (uint8_t f = 0; f < layout.fieldCount; ++f) {
            // One-byte fields match no branch below and stay as they are.
            const ActrPolygonFieldSpec& field = layout.fields[f];
            if (field.field == ActrPolygonField::GroupWords)
                SwapWords32(record + field.offset, static_cast<size_t>(groupWords));
            else if (field.bytes == 4)
                SwapWords32(record + field.offset, 1);
            else if (field.bytes == 2)
                SwapWord16(record + field.offset);
        }
    }
}

}  // namespace

bool ReadActrHeader(ByteCursor& cursor, ActrHeader& header) {
    const int32_t first = cursor.I32();
    if (cursor.Failed()) return false;
    header.hasFormatWord = first < 0;
    header.recordCount = first;
    header.format = kActrFirstFormat;
    if (first < 0) {
        // -INT32_MIN has no 32-bit value.
        if (first == INT32_MIN) {
            cursor.Fail();
            return false;
        }
        // First word -3 followed by 7 means three records of format 7; a first word of 3 means
        // three records of format 2.
        header.recordCount = -first;
        header.format = cursor.I32();
        if (cursor.Failed()) return false;
    }
    // The header is already filled in when this fails, so callers must go by the result.
    if (!IsActrFormat(header.format)) cursor.Fail();
    return cursor.Ok();
}

bool ReadActrRecord(ByteCursor& cursor, int32_t format, ActrRecordView& view) {
    view = ActrRecordView{};
    if (!IsActrFormat(format)) {
        cursor.Fail();
        return false;
    }
    view.format = format;
    // Formats 2 and 3 have no GroupCapacity part and keep this size, 30 or 18 bytes.
    view.polygonBytes = ActrPolygonBytes(ActrPolygonLayoutOf(format), view.groupWords);
    for (const ActrPartSpec& spec : kActrRecordParts) {
        if (!ActrPartIn(spec, format)) continue;
        // The flag is stored ahead of the texture parts, so textured is settled when they come up.
        if (spec.textureOnly && !view.textured) continue;
        if (!ReadPart(cursor, spec, view)) return false;
        if (spec.part == ActrPart::GroupCapacity) {
            view.groupCapacity = view[ActrPart::GroupCapacity].value;
            // Rounds down: capacity 64 gives W = 2, capacity 40 gives 1, and below 32 a record has
            // no group words.
            view.groupWords = view.groupCapacity / kActrGroupsPerWord;
            view.polygonBytes = ActrPolygonBytes(ActrPolygonLayoutOf(format), view.groupWords);
        } else if (spec.part == ActrPart::TextureFlag) {
            view.textured = view[ActrPart::TextureFlag].value != 0;
        }
    }
    return true;
}

bool ReadActrMaterialSection(ByteCursor& cursor, ActrPartView& section) {
    section = ActrPartView{};
    // ReadCounted leaves present alone, and SwapActrMaterialSection does nothing without it.
    section.present = true;
    return ReadCounted(cursor, kActrMaterialSection.elementBytes, section);
}

void SwapActrHeader(uint8_t* block, const ActrHeader& header) {
    Swap32At(block, 0);
    if (header.hasFormatWord) Swap32At(block, 4);
}

void SwapActrRecord(uint8_t* block, const ActrRecordView& view) {
    for (const ActrPartSpec& spec : kActrRecordParts) {
        const ActrPartView& part = view[spec.part];
        // An absent part has offset 0, so swapping it would turn the block's first word again.
        if (!part.present) continue;
        switch (spec.shape) {
        case ActrShape::Value:
            Swap32At(block, part.countAt);
            break;
        case ActrShape::Bytes:
            break;
        case ActrShape::CountedWords:
            Swap32At(block, part.countAt);
            // Five vertices are 60 bytes, so 15 words are turned after the count.
            SwapWords32(block + part.at, static_cast<size_t>(part.bytes / 4));
            break;
        case ActrShape::CountedBytes:
            Swap32At(block, part.countAt);
            break;
        case ActrShape::CountedPolygons:
            Swap32At(block, part.countAt);
            // Polygon records mix field sizes, so they are turned field by field, not as a run of
            // words.
            SwapPolygons(block, view);
            break;
        case ActrShape::PolygonWords:
            SwapWords32(block + part.at, static_cast<size_t>(part.bytes / 4));
            break;
        }
    }
}

void SwapActrMaterialSection(uint8_t* block, const ActrPartView& section) {
    if (!section.present) return;
    Swap32At(block, section.countAt);
    // The elements start after the count word, which is why that is turned separately.
    SwapWords32(block + section.at, static_cast<size_t>(section.bytes / 4));
}
