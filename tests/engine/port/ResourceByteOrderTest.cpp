/*
 * Tests the in-place byte order conversion of resources, from a single count up to whole blocks
 * that pass through a resource file. Blob writes the same fields into a little-endian and a
 * big-endian byte vector, and the tests convert one and compare it with the other in both
 * directions, so a mistake that cancels itself out on the way back still shows. Data that is cut
 * short or has impossible counts must be refused with its bytes unchanged. The last test installs
 * the callback in process-wide state, which it resets before and after its work.
 */
#include "engine/port/ResourceByteOrder.h"
#include "base/ProcessState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxResources.h"
#include "tests/platform/toolbox/TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A resource built field by field in memory order (little-endian), with
// the file order (big-endian) it must convert to alongside.
struct Blob {
    std::vector<uint8_t> memory;
    std::vector<uint8_t> file;
    uint32_t next = 0x01020304;  // distinct values, so every swap shows

    void Word32(uint32_t v) {
        for (int i = 0; i < 4; ++i) memory.push_back(uint8_t(v >> (8 * i)));
        for (int i = 3; i >= 0; --i) file.push_back(uint8_t(v >> (8 * i)));
    }
    void Word16(uint16_t v) {
        memory.push_back(uint8_t(v)), memory.push_back(uint8_t(v >> 8));
        file.push_back(uint8_t(v >> 8)), file.push_back(uint8_t(v));
    }
    void Count(int32_t v) { Word32(uint32_t(v)); }
    // Masking to 16 bits keeps the value finite and exactly representable: 0x0304 is 772 and gives
    // 386.25.
    void Float() { Word32(std::bit_cast<uint32_t>(float(next++ & 0xFFFF) * 0.5f + 0.25f)); }
    void Words(int n) {
        // next is unsigned, so the sum may wrap. From the start value the first word is
        // 0x02030405, whose four bytes all differ.
        for (int i = 0; i < n; ++i) Word32(next += 0x01010101);
    }
    void Floats(int n) {
        for (int i = 0; i < n; ++i) Float();
    }
    // Both orders get identical bytes, for text and other fields that the conversion must leave
    // alone.
    void Raw(size_t n, uint8_t seed) {
        for (size_t i = 0; i < n; ++i) {
            memory.push_back(uint8_t(seed + i));
            file.push_back(uint8_t(seed + i));
        }
    }
};

struct GeometryShape {
    int format;
    int records;
    bool textured;
    int capacity;        // group capacity (formats 4 and later)
    bool positiveHeader; // format 2 written with a positive first count
};

// A polygon takes 30 bytes in format 2, 18 in format 3, 19 + 4 * groupWords in format 5 and 14 + 4
// * groupWords in the others. The one-byte and two-byte parts push later words off four-byte
// boundaries.
void AddPolygon(Blob& b, int format, int groupWords) {
    switch (format) {
        case 2:
            b.Words(2), b.Raw(2, 0xA0), b.Words(2), b.Raw(12, 0xB0);
            break;
        case 3:
            b.Words(4), b.Raw(2, 0xC0);
            break;
        case 5:
            b.Words(3), b.Raw(1, 0xD0), b.Word16(0x0102), b.Word32(0x0A0B0C0D), b.Words(groupWords);
            break;
        default:
            b.Words(3), b.Raw(2, 0xE0), b.Words(groupWords);
            break;
    }
}

// An 'ACTR' block of the given shape; record r has r + 1 polygons, 2 vertices,
// 3 corners, and (when textured) 2 texture vertices, 3 corners, 1 polygon.
Blob MakeGeometryBlock(const GeometryShape& shape) {
    Blob b;
    // A positive first count is the number of records, with no format word after it. A negative
    // one holds the negated number and is followed by the format.
    if (shape.positiveHeader) {
        b.Count(shape.records);
    } else {
        b.Count(-shape.records);
        b.Count(shape.format);
    }
    // Integer division keeps whole groups of 32: a capacity of 100 gives 3 words and 31 gives
    // none.
    const int groupWords = shape.format >= 4 ? shape.capacity / 32 : 1;
    for (int r = 0; r < shape.records; ++r) {
        // The number differs between records, so a converter that reused the first record's count
        // would lose its place in the second.
        const int polygons = r + 1;
        if (shape.format >= 4) b.Count(shape.capacity);
        b.Raw(32, uint8_t(0x40 + r));  // name
        b.Count(2), b.Floats(6);
        b.Count(3), b.Words(3);
        b.Count(polygons);
        for (int p = 0; p < polygons; ++p) AddPolygon(b, shape.format, groupWords);
        // This word is written in both cases; the texture part follows when it is 1.
        b.Count(shape.textured ? 1 : 0);
        if (shape.textured) b.Count(2), b.Floats(4), b.Count(3), b.Words(3), b.Count(1), b.Words(2);
        if (shape.format >= 3) b.Count(2), b.Raw(80, 0x70);
        // Format 6 keeps one word per polygon inside the record, without a count of its own.
        // Format 7 gathers these lists behind the last record and gives each a count.
        if (shape.format == 6) b.Words(polygons);
    }
    if (shape.format >= 7)
        for (int r = 0; r < shape.records; ++r) b.Count(r + 1), b.Words(r + 1);
    return b;
}

// The tests pick types by index, so they depend on the order of kResourceByteOrderTypes.
constexpr uint32_t kActr = kResourceByteOrderTypes[0];

int32_t Convert(int32_t direction, uint32_t type, std::vector<uint8_t>& bytes) {
    return ConvertResourceByteOrder(direction, type, int32_t(bytes.size()), bytes.data());
}

TEST(ResourceByteOrderTest, GeometryBlocksOfEveryFormatRoundTrip) {
    const GeometryShape shapes[] = {
        {2, 1, false, 32, true},  {2, 2, true, 32, false}, {3, 2, true, 32, false}, {4, 1, true, 64, false},
        {4, 2, false, 100, false}, {5, 2, true, 96, false}, {6, 2, true, 64, false}, {7, 3, true, 64, false},
        {7, 1, false, 31, false},  // capacity below 32: no group words
    };
    for (const GeometryShape& s : shapes) {
        SCOPED_TRACE("format " + std::to_string(s.format) + ", " + std::to_string(s.records) + " records, capacity " +
                     std::to_string(s.capacity) + (s.textured ? ", textured" : ""));
        const Blob blob = MakeGeometryBlock(s);
        std::vector<uint8_t> bytes = blob.memory;
        ASSERT_EQ(Convert(kByteOrderToFile, kActr, bytes), 1);
        EXPECT_EQ(bytes, blob.file);
        ASSERT_EQ(Convert(kByteOrderToMemory, kActr, bytes), 1);
        EXPECT_EQ(bytes, blob.memory);
    }
}

TEST(ResourceByteOrderTest, FormatFiveSmoothingIsTurnedAround) {
    // The single raw byte after three words puts the material at offset 13 of the polygon and the
    // smoothing at 15, so neither is aligned.
    Blob b = MakeGeometryBlock({5, 1, false, 32, false});
    std::vector<uint8_t> bytes = b.memory;
    ASSERT_EQ(Convert(kByteOrderToFile, kActr, bytes), 1);
    // Header 8, capacity 4, name 32, vertices 4 + 24, corners 4 + 12, count 4:
    // the polygon starts at 92; its smoothing at 92 + 15.
    const size_t smoothing = 92 + 15;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + smoothing, bytes.begin() + smoothing + 4),
              (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(bytes[92 + 13], 0x01);  // the 16-bit material, big-endian
    ASSERT_EQ(Convert(kByteOrderToMemory, kActr, bytes), 1);
    EXPECT_EQ(bytes, b.memory);
}

// Each shorter length, zero included, must give 0 and keep its bytes. A cut near the end comes
// after many valid fields, so a converter that turned fields as it went, without checking the
// whole layout first, would leave a half-converted block.
TEST(ResourceByteOrderTest, TruncatedGeometryBlocksAreLeftUntouched) {
    for (int format : {2, 3, 4, 5, 6, 7}) {
        const Blob blob = MakeGeometryBlock({format, 2, true, 64, false});
        for (int32_t direction : {kByteOrderToFile, kByteOrderToMemory}) {
            // The bytes must be in the order the direction starts from; otherwise the counts would
            // be misread and the refusal would say nothing about the cut.
            const std::vector<uint8_t>& whole = direction == kByteOrderToFile ? blob.memory : blob.file;
            for (size_t n = 0; n < whole.size(); ++n) {
                std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
                SCOPED_TRACE("format " + std::to_string(format) + " cut at " + std::to_string(n));
                ASSERT_EQ(Convert(direction, kActr, cut), 0);
                ASSERT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
            }
        }
    }
}

TEST(ResourceByteOrderTest, MalformedGeometryCountsAreRefused) {
    // The zero bytes at the end keep a block from being refused merely because it stops right
    // after its counts.
    auto header = [](std::initializer_list<int32_t> counts) {
        Blob b;
        for (int32_t c : counts) b.Count(c);
        b.Raw(200, 0);
        return b.memory;
    };
    // Eight zeros after the capacity fill the 32-byte name, so the next word is the vertex count.
    // 0x10000000 vertices of 12 bytes need 0xC0000000 bytes, more than a signed 32-bit size can
    // hold. INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated into
    // a record count.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"format 1", header({-1, 1})},
        {"format 8", header({-1, 8})},
        {"most negative record count", header({INT32_MIN, 7})},
        {"huge record count", header({INT32_MAX})},
        {"negative capacity", header({-1, 4, -32})},
        {"negative vertex count", header({-1, 7, 32, 0, 0, 0, 0, 0, 0, 0, 0, -1})},
        {"vertex count past the end", header({-1, 7, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0x10000000})},
        {"huge polygon records", header({-1, 5, INT32_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> before = c.bytes;
        EXPECT_EQ(Convert(kByteOrderToFile, kActr, c.bytes), 0);
        EXPECT_EQ(c.bytes, before);
    }
    EXPECT_EQ(ConvertResourceByteOrder(kByteOrderToFile, kActr, -4, nullptr), 0);
    EXPECT_EQ(ConvertResourceByteOrder(kByteOrderToFile, kActr, 4, nullptr), 0);
}

// Settings records start with 256 text bytes, a u32 version and a u16.
Blob SettingsHead(uint32_t version) {
    Blob b;
    b.Raw(256, 0x20);
    b.Word32(version);
    b.Word16(0x0102);
    return b;
}

struct FixedCase {
    const char* label;
    uint32_t type;
    Blob blob;
};

// Apart from the two cases with trailing bytes, a blob ends exactly where its layout ends. In
// those two, raw bytes fill the space of the newer version's extra fields and must come through
// unturned.
std::vector<FixedCase> FixedCases() {
    std::vector<FixedCase> cases;
    {
        Blob b;
        for (int i = 0; i < 14; ++i) b.Word16(uint16_t(0x0102 + i));
        cases.push_back({"Popm", kResourceByteOrderTypes[1], b});
    }
    for (uint32_t version : {1u, 2u}) {
        // The version decides how far the record reaches, so it has to be understood in memory
        // order. Version 1 read straight from file order would be 0x01000000 and look newer than
        // version 2.
        Blob b = SettingsHead(version);
        b.Floats(1);
        b.Floats(17 * 4);
        b.Floats(17);  // 538 to 602, the last one included
        if (version >= 2)
            b.Floats(4);
        else
            b.Raw(16, 0x90);  // present but not part of a version 1 record
        cases.push_back({version >= 2 ? "crST version 2" : "crST version 1 with trailing bytes",
                         kResourceByteOrderTypes[2], b});
    }
    for (uint32_t version : {2u, 3u}) {
        Blob b = SettingsHead(version);
        b.Floats(18 * 3);
        b.Words(2);
        if (version >= 3)
            b.Floats(3);
        else
            b.Raw(12, 0x90);
        cases.push_back({version >= 3 ? "pzST version 3" : "pzST version 2 with trailing bytes",
                         kResourceByteOrderTypes[3], b});
    }
    {
        Blob b = SettingsHead(7);
        b.Floats(9);
        for (int i = 0; i < 9; ++i) b.Word16(uint16_t(0x0A0B + i));
        cases.push_back({"ltST", kResourceByteOrderTypes[4], b});
    }
    {
        Blob b = SettingsHead(7);
        // A group takes 20 + 4 + 16 + 4 = 44 bytes, with raw bytes between its floats, so the
        // record is 262 + 4 * 44 = 438 bytes long.
        for (int g = 0; g < 4; ++g) b.Floats(5), b.Raw(4, 0x30), b.Floats(4), b.Floats(1);
        cases.push_back({"cmST", kResourceByteOrderTypes[5], b});
    }
    {
        Blob b;
        b.Word32(0x11223344);
        cases.push_back({"CPHR", kResourceByteOrderTypes[6], b});
    }
    return cases;
}

TEST(ResourceByteOrderTest, FixedLayoutsRoundTrip) {
    for (const FixedCase& c : FixedCases()) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = c.blob.memory;
        ASSERT_EQ(Convert(kByteOrderToFile, c.type, bytes), 1);
        EXPECT_EQ(bytes, c.blob.file);
        ASSERT_EQ(Convert(kByteOrderToMemory, c.type, bytes), 1);
        EXPECT_EQ(bytes, c.blob.memory);

        // Too short for the layout: untouched, refused.
        std::vector<uint8_t> cut(c.blob.memory.begin(), c.blob.memory.end() - 1);
        // With trailing bytes, losing one still leaves the complete older record, so the refusal
        // below does not apply.
        if (std::string(c.label).find("trailing") != std::string::npos) continue;
        const std::vector<uint8_t> before = cut;
        EXPECT_EQ(Convert(kByteOrderToFile, c.type, cut), 0);
        EXPECT_EQ(cut, before);
    }
}

// A type or index without a layout reports success, 1, and changes nothing; 0 is the answer for
// data that does not fit its layout. The callback takes a table index instead of a type code.
TEST(ResourceByteOrderTest, OtherTypesAndIndexesAreLeftAlone) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4};
    EXPECT_EQ(Convert(kByteOrderToFile, MakeFourCharCode("STR#"), bytes), 1);
    EXPECT_EQ(ResourceByteOrderCallback(kByteOrderToFile, 7, 4, bytes.data()), 1);
    EXPECT_EQ(ResourceByteOrderCallback(kByteOrderToFile, -1, 4, bytes.data()), 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(ResourceByteOrderCallback(kByteOrderToFile, 6, 4, bytes.data()), 1);  // CPHR
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1}));
}

// Both cursors work on the same buffer: the first read returns 1 and leaves 00 00 00 01, and the
// second turns that back before it reads 1.
TEST(ResourceByteOrderTest, ReadCountConvertedReadsInMemoryOrder) {
    std::vector<uint8_t> bytes = {0x01, 0x00, 0x00, 0x00, 0xAA};
    ByteOrderCursor toFile{bytes.data(), bytes.size()};
    EXPECT_EQ(ReadCountConverted(toFile, kByteOrderToFile), 1);  // read, then turned
    EXPECT_EQ(toFile.position, 4u);
    EXPECT_EQ(bytes[3], 0x01);
    ByteOrderCursor toMemory{bytes.data(), bytes.size()};
    EXPECT_EQ(ReadCountConverted(toMemory, kByteOrderToMemory), 1);  // turned, then read
    EXPECT_EQ(bytes[0], 0x01);
    // The 0 returned here could also be a real count, so the failed flag is what tells the two
    // apart.
    EXPECT_EQ(ReadCountConverted(toMemory, kByteOrderToMemory), 0);  // one byte left
    EXPECT_TRUE(toMemory.failed);
    EXPECT_EQ(bytes[4], 0xAA);
}

// Through the library: a geometry block stored big-endian in the file comes
// back in memory order.
TEST(ResourceByteOrderTest, InstalledCallbackConvertsOnLoadAndStore) {
    ResetAllProcessState();
    InstallResourceByteOrderCallback();
    TempFolder folder;
    const std::string path = folder.Path("geometry.rsr");
    ToolboxCreateResourceFile(LengthPrefixedName(path));
    const int16_t ref = ToolboxOpenResourceFile(LengthPrefixedName(path));
    ASSERT_GE(ref, 0);

    const Blob blob = MakeGeometryBlock({7, 2, true, 64, false});
    ToolboxHandle h = ToolboxNewHandle(int32_t(blob.memory.size()));
    std::memcpy(*h, blob.memory.data(), blob.memory.size());
    ToolboxAddResource(h, kActr, 13, LengthPrefixedName("ResourceGeom"));
    ToolboxWriteResource(h);
    EXPECT_EQ(ToolboxResourceError(), 0);
    // The handle must still be in memory order after the write, since its owner may go on using
    // it; only the stored bytes are big-endian.
    EXPECT_EQ(std::vector<uint8_t>(*h, *h + blob.memory.size()), blob.memory);
    ToolboxCloseResourceFile(ref);

    ResourceFork onDisk;
    // Parsing the file's bytes directly goes round the callback and so shows the order on disk.
    ASSERT_EQ(ParseResourceFork(TempFolder::Read(path), onDisk), ResourceForkStatus::Ok);
    ASSERT_EQ(onDisk.entries.size(), 1u);
    EXPECT_EQ(onDisk.entries[0].data, blob.file);

    ASSERT_GE(ToolboxOpenResourceFile(LengthPrefixedName(path)), 0);
    ToolboxHandle loaded = ToolboxGetResource(kActr, 13);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(*loaded, *loaded + ToolboxGetHandleSize(loaded)), blob.memory);

    // A malformed block in a file fails to load with a status.
    onDisk.entries[0].data.resize(onDisk.entries[0].data.size() - 3);
    std::vector<uint8_t> broken;
    ASSERT_EQ(SerializeResourceFork(onDisk, broken), ResourceForkStatus::Ok);
    const std::string brokenPath = folder.Path("broken.rsr");
    TempFolder::Write(brokenPath, broken);
    ASSERT_GE(ToolboxOpenResourceFile(LengthPrefixedName(brokenPath)), 0);
    // geometry.rsr is still open with a good block of the same type and id, so the lookup is
    // confined to the current file. The three missing bytes leave the block's last word
    // incomplete, which makes the conversion refuse it.
    EXPECT_EQ(ToolboxGetResourceInCurrentFile(kActr, 13), nullptr);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceDataError);
    ResetAllProcessState();
}

}  // namespace
