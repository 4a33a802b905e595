/*
 * Checks the record layouts, the header reader and the byte swapping of ActrLayout. The layout
 * test walks the field tables alone; the others build big-endian bytes with BigEndianWords and
 * read them through a ByteCursor. The record test reads a hand-built record, swaps it, reads it
 * again in little-endian order and swaps it back, so a wrong offset shows up as a wrong value or a
 * changed byte.
 */
#include "engine/port/ActrLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Every field of every polygon layout lies inside its record, no two
// overlap, and the record sizes are the documented ones.
TEST(ActrLayoutTest, PolygonLayoutsAreConsistent) {
    // Three group words add 12 bytes to the layouts that hold them, so the expected sizes are 30,
    // 18, 26, 31, 26 and 26, in the order of the formats.
    constexpr int64_t kWords = 3;
    const uint64_t sizes[] = {30, 18, 14 + 4 * kWords, 19 + 4 * kWords, 14 + 4 * kWords, 14 + 4 * kWords};
    for (int32_t format = kActrFirstFormat; format <= kActrLastFormat; ++format) {
        SCOPED_TRACE(format);
        const ActrPolygonLayout& layout = ActrPolygonLayoutOf(format);
        const uint64_t bytes = ActrPolygonBytes(layout, kWords);
        EXPECT_EQ(bytes, sizes[format - kActrFirstFormat]);
        // Maps each byte of the record to the field that claimed it; -1 means unclaimed, so a
        // second claim on a byte is an overlap.
        std::vector<int> owner(bytes, -1);
        for (uint8_t f = 0; f < layout.fieldCount; ++f) {
            const ActrPolygonFieldSpec& field = layout.fields[f];
            // The group words vary in length with the capacity, so their length comes from the
            // word count and not from the table's byte count.
            const uint64_t length = field.field == ActrPolygonField::GroupWords
                                        ? 4 * ActrPolygonGroupWords(layout, kWords)
                                        : field.bytes;
            // This has to stop the test, not just note a failure, because the loop below indexes
            // owner up to the end of the field.
            ASSERT_LE(field.offset + length, bytes) << "field " << int{f};
            for (uint64_t b = field.offset; b < field.offset + length; ++b) {
                EXPECT_EQ(owner[b], -1) << "byte " << b;
                owner[b] = f;
            }
        }
    }
}

// The high byte goes first: -3 becomes FF FF FF FD. The cast to unsigned keeps the shifts free of
// the sign.
std::vector<uint8_t> BigEndianWords(const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes;
    for (int32_t word : words) {
        const auto v = static_cast<uint32_t>(word);
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return bytes;
}

// A negative count says that a format word follows, so {-3, 7} is three records of format 7. With
// a count of zero or more no format word is taken: in {2, 99} the 99 is left alone and the format
// is 2.
TEST(ActrLayoutTest, HeaderForms) {
    struct Case {
        const char* label;
        std::vector<int32_t> words;
        bool ok;
        int32_t records, format;
        bool formatWord;
    } const cases[] = {
        {"negative count and format", {-3, 7}, true, 3, 7, true},
        {"positive count is format 2", {2, 99}, true, 2, 2, false},
        {"no records", {0}, true, 0, 2, false},
        {"most negative count", {INT32_MIN, 7}, false, 0, 0, false},
        {"format 1", {-1, 1}, false, 0, 0, false},
        {"format 8", {-1, 8}, false, 0, 0, false},
        {"no format word", {-1}, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> bytes = BigEndianWords(c.words);
        ByteCursor cursor(bytes.data(), bytes.size(), ByteOrder::Big);
        ActrHeader header;
        EXPECT_EQ(ReadActrHeader(cursor, header), c.ok);
        // A refused header has no fields to compare; the zeros in those rows only fill the table.
        if (!c.ok) continue;
        EXPECT_EQ(header.recordCount, c.records);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.hasFormatWord, c.formatWord);
    }
}

// A format 6 record with a texture part: every part where the table puts it,
// and swapping turns exactly the multi-byte fields around.
std::vector<uint8_t> Format6Record(int32_t vertexCount) {
    // Only the count word follows vertexCount; the bytes after it stay those of one vertex, so
    // that -1 gives a record that is wrong in this word alone.
    std::vector<int32_t> words = {64};                         // capacity: W = 2
    for (int i = 0; i < 8; ++i) words.push_back(0x41414141);  // name (text)
    words.insert(words.end(), {vertexCount, 10, 11, 12});      // one vertex
    words.insert(words.end(), {1, 0});                         // one corner
    words.push_back(1);                                        // one polygon: 14 + 8 bytes
    std::vector<uint8_t> bytes = BigEndianWords(words);
    // Big-endian words 1, 2 and 3 at offsets 0, 4 and 8, the single bytes 2 and 9 at 12 and 13,
    // then group words 4 and 5 at 14 and 18. The distinct values show which field was read.
    const uint8_t polygon[22] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 2, 9, 0, 0, 0, 4, 0, 0, 0, 5};
    bytes.insert(bytes.end(), polygon, polygon + sizeof polygon);
    // Texture part, one material entry, the polygon's material word.
    const std::vector<uint8_t> tail =
        BigEndianWords({1, 1, 7, 8, 1, 0, 1, 0, 1, 1, 0x42424242, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
    // The tail starts at byte 64 + 22 = 86, which is no multiple of four, so its words are read
    // and swapped unaligned.
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(ActrLayoutTest, RecordPartsAndSwap) {
    const std::vector<uint8_t> bytes = Format6Record(1);
    // Sixteen words come before the polygon: capacity 1, name 8, vertex count and vertex 4, corner
    // count and corner 2, polygon count 1.
    const size_t polygonAt = 4 * 16;

    ByteCursor cursor(bytes.data(), bytes.size(), ByteOrder::Big);
    ActrRecordView view;
    ASSERT_TRUE(ReadActrRecord(cursor, 6, view));
    EXPECT_EQ(cursor.Position(), bytes.size());
    EXPECT_EQ(view.groupWords, 2);
    EXPECT_EQ(view.polygonBytes, 22u);
    EXPECT_TRUE(view.textured);
    EXPECT_EQ(view[ActrPart::Polygons].at, polygonAt);
    EXPECT_EQ(view[ActrPart::Materials].value, 1);
    EXPECT_EQ(view[ActrPart::PolygonMaterials].bytes, 4u);

    std::vector<uint8_t> swapped = bytes;
    // The swap is guided by the view read beforehand, since the counts in the bytes change their
    // order along with the rest.
    SwapActrRecord(swapped.data(), view);
    ByteCursor little(swapped.data(), swapped.size(), ByteOrder::Little);
    ActrRecordView again;
    ASSERT_TRUE(ReadActrRecord(little, 6, again));
    EXPECT_EQ(little.U32At(polygonAt + 8), 3u);                  // flags
    EXPECT_EQ(swapped[polygonAt + 12], 2);                       // kind: one byte, as it was
    EXPECT_EQ(swapped[polygonAt + 13], 9);                       // material: one byte
    EXPECT_EQ(little.U32At(polygonAt + 18), 5u);                 // second group word
    EXPECT_EQ(little.U32At(swapped.size() - 4), 5u);             // polygon material word
    EXPECT_EQ(swapped[4], 0x41);                                 // the name is text
    // Swapping back takes the view read from the swapped bytes and must restore each byte.
    SwapActrRecord(swapped.data(), again);
    EXPECT_EQ(swapped, bytes);

    // Cut anywhere, or with a negative count, the record is refused.
    for (size_t size = 0; size < bytes.size(); ++size) {
        ByteCursor cut(bytes.data(), size, ByteOrder::Big);
        EXPECT_FALSE(ReadActrRecord(cut, 6, view)) << size;
    }
    const std::vector<uint8_t> negative = Format6Record(-1);
    ByteCursor bad(negative.data(), negative.size(), ByteOrder::Big);
    EXPECT_FALSE(ReadActrRecord(bad, 6, view));
}

}  // namespace
