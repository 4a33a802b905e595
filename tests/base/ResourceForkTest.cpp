/*
 * Checks the resource file writer and parser against each other and against fixed byte positions.
 * Helper functions build entries, serialize them and read or patch big-endian fields in the
 * resulting bytes. The layout tests pin down where the header, data, map and names lie; the damage
 * tests patch a valid file and expect a particular status. Offsets in the map have different
 * bases: lists of references count from the type list, names from the name list, and resource data
 * from the start of the data area.
 */
#include "base/ResourceFork.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the high byte first, so 00 00 01 07 gives 263. There is no bounds check: at + 3 must lie
// inside the vector.
uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint16_t GetU16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
// Shifts by 24, 16, 8 and 0, the inverse of GetU32. It overwrites in place and never grows the
// vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = uint8_t(v >> (24 - 8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// The array reference accepts exactly four characters plus the terminator, so a type of another
// length does not compile. A null name means the resource has no name, while an empty string gives
// it a name of length zero; the two must stay distinct through a round trip.
ResourceEntry Entry(const char (&type)[5], int16_t id, std::vector<uint8_t> data, const char* name = nullptr,
                    uint8_t attributes = 0) {
    ResourceEntry e;
    e.type = MakeFourCharCode(type);
    e.id = id;
    e.data = std::move(data);
    e.hasName = name != nullptr;
    if (name) e.name = name;
    e.attributes = attributes;
    return e;
}

std::vector<uint8_t> Serialize(const ResourceFork& fork) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller still receives whatever bytes were written.
    EXPECT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    return bytes;
}

TEST(ResourceForkTest, WrittenFileReadsBackGroupedByType) {
    ResourceFork fork;
    fork.fileAttributes = 0x0120;
    // The two types alternate so that grouping has to move entries. The list also covers a
    // negative id, empty data, and both an empty and an absent name.
    fork.entries = {Entry("STR#", 1031, {0, 1, 2, 'h', 'i'}, "Messages", 0x20),
                    Entry("ACTR", 13, {1, 2, 3, 4, 5, 6, 7, 8}, "ResourceGeom"),
                    Entry("STR#", -2, {}, ""),
                    Entry("ACTR", 14, {9}, nullptr, 0x08)};
    ResourceFork back;
    ASSERT_EQ(ParseResourceFork(Serialize(fork), back), ResourceForkStatus::Ok);
    EXPECT_EQ(back.fileAttributes, 0x0120);
    // Grouped by type in order of first appearance, order kept within a type.
    const int order[] = {0, 2, 1, 3};
    ASSERT_EQ(back.entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // order maps a position read back to its position as written: place 1 holds entry 2, the
        // second "STR#", which moves ahead of the first "ACTR".
        const ResourceEntry& want = fork.entries[size_t(order[i])];
        const ResourceEntry& got = back.entries[i];
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.hasName, want.hasName);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.attributes, want.attributes);
        EXPECT_EQ(got.data, want.data);
    }
}

TEST(ResourceForkTest, OneResourceHasTheClassicLayout) {
    ResourceFork fork;
    fork.entries = {Entry("TEST", 128, {1, 2, 3}, "ab", 0x20)};
    const std::vector<uint8_t> b = Serialize(fork);
    // The data starts at 256 and holds a 4-byte length and 3 bytes of content, so the map starts
    // at 263.
    const uint32_t mapOffset = 256 + 4 + 3;
    // The fixed part of the map is 28 bytes, then come 2 for the type count, 8 for one type, 12
    // for one reference and 3 for the name with its length byte: 53 in all.
    const uint32_t mapLength = 28 + 2 + 8 + 12 + 3;
    ASSERT_EQ(b.size(), mapOffset + mapLength);
    EXPECT_EQ(GetU32(b, 0), 256u);
    EXPECT_EQ(GetU32(b, 4), mapOffset);
    EXPECT_EQ(GetU32(b, 8), 7u);
    EXPECT_EQ(GetU32(b, 12), mapLength);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 256, b.begin() + 263), (std::vector<uint8_t>{0, 0, 0, 3, 1, 2, 3}));
    const size_t m = mapOffset;
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 16, b.begin() + long(m)));  // header copy
    EXPECT_EQ(GetU16(b, m + 24), 28);                 // type list
    EXPECT_EQ(GetU16(b, m + 26), 50);                 // name list
    // Counts are stored minus one, here and in the type entry, so 0 stands for one.
    EXPECT_EQ(GetU16(b, m + 28), 0);                  // one type
    EXPECT_EQ(GetU32(b, m + 30), MakeFourCharCode("TEST"));
    EXPECT_EQ(GetU16(b, m + 34), 0);                  // one resource
    // The type list begins with its 2-byte count and one 8-byte type entry, which puts the
    // references at 10.
    EXPECT_EQ(GetU16(b, m + 36), 10);                 // its list, from the type list
    EXPECT_EQ(GetU16(b, m + 38), 128);                // id
    EXPECT_EQ(GetU16(b, m + 40), 0);                  // name offset
    EXPECT_EQ(b[m + 42], 0x20);                       // attributes
    // The attributes byte and the 24-bit data offset share one 32-bit word, so the mask removes
    // the 0x20 checked above.
    EXPECT_EQ(GetU32(b, m + 42) & 0xFFFFFF, 0u);      // data offset
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(m) + 50, b.end()), (std::vector<uint8_t>{2, 'a', 'b'}));
}

TEST(ResourceForkTest, EmptyFileHasNoTypes) {
    const std::vector<uint8_t> b = Serialize(ResourceFork{});
    EXPECT_EQ(GetU32(b, 12), 30u);
    // Zero types stored minus one wraps to 0xFFFF in 16 bits. The parser must read that as none,
    // not as 65536 types.
    EXPECT_EQ(GetU16(b, GetU32(b, 4) + 28), 0xFFFF);
    ResourceFork back;
    // A leftover entry shows that parsing replaces the old contents instead of appending to them.
    back.entries.push_back(Entry("JUNK", 1, {}));
    EXPECT_EQ(ParseResourceFork(b, back), ResourceForkStatus::Ok);
    EXPECT_TRUE(back.entries.empty());
}

// Two resources of one type, with names, for the broken-input table.
std::vector<uint8_t> ValidFile() {
    ResourceFork fork;
    fork.entries = {Entry("TEST", 1, {1, 2, 3, 4}, "one"), Entry("TEST", 2, {5, 6}, "two")};
    return Serialize(fork);
}

TEST(ResourceForkTest, BrokenFilesGiveAStatus) {
    // Positions in ValidFile(): map at mapOffset; the type list at map + 28
    // holds one type; its reference list follows at map + 38; names at map + 62.
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&, size_t map)> breakIt;
        ResourceForkStatus expected;
    };
    // Each case damages one thing, so the status points at one check. The data length 0xFFFFFFF0
    // plus the offset 256 would wrap to 240 in 32 bits and seem to fit. In the last case map + 45
    // and map + 57 are the low bytes of the two data offsets, 0 and 8; copying one over the other
    // makes both references name the first resource.
    const Case cases[] = {
        {"shorter than the header", [](auto& b, size_t) { b.resize(10); }, ResourceForkStatus::TruncatedHeader},
        {"data length past the end", [](auto& b, size_t) { PutU32(b, 8, 0xFFFFFFF0); }, ResourceForkStatus::BadHeader},
        {"map offset past the end", [](auto& b, size_t) { PutU32(b, 4, GetU32(b, 4) + 1000); }, ResourceForkStatus::BadHeader},
        {"map length past the end", [](auto& b, size_t) { PutU32(b, 12, GetU32(b, 12) + 1); }, ResourceForkStatus::BadHeader},
        {"map shorter than its fixed part", [](auto& b, size_t) { PutU32(b, 12, 20); }, ResourceForkStatus::BadMap},
        {"type list outside the map", [](auto& b, size_t m) { PutU16(b, m + 24, 0xFFF0); }, ResourceForkStatus::BadMap},
        {"name list outside the map", [](auto& b, size_t m) { PutU16(b, m + 26, 0xFFF0); }, ResourceForkStatus::BadMap},
        {"type count too large", [](auto& b, size_t m) { PutU16(b, m + 28, 0x0100); }, ResourceForkStatus::BadTypeList},
        {"reference count too large", [](auto& b, size_t m) { PutU16(b, m + 34, 0x7FFF); }, ResourceForkStatus::BadTypeList},
        {"reference list outside the map", [](auto& b, size_t m) { PutU16(b, m + 36, 0xFF00); }, ResourceForkStatus::BadTypeList},
        {"name offset outside the map", [](auto& b, size_t m) { PutU16(b, m + 40, 0x4000); }, ResourceForkStatus::BadName},
        {"name length past the map", [](auto& b, size_t m) { b[m + 62] = 200; }, ResourceForkStatus::BadName},
        {"data offset outside the data", [](auto& b, size_t m) { b[m + 43] = 0x7F; }, ResourceForkStatus::BadData},
        {"resource length past the data", [](auto& b, size_t) { PutU32(b, 256, 0x01000000); }, ResourceForkStatus::BadData},
        {"two references to one resource", [](auto& b, size_t m) { b[m + 57] = b[m + 45]; }, ResourceForkStatus::BadData},
    };
    const std::vector<uint8_t> valid = ValidFile();
    // Taken from the intact file, since some cases overwrite the header field that holds it.
    const size_t map = GetU32(valid, 4);
    ResourceFork check;
    ASSERT_EQ(ParseResourceFork(valid, check), ResourceForkStatus::Ok);
    ASSERT_EQ(check.entries.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = valid;
        c.breakIt(bytes, map);
        ResourceFork fork;
        // A failed parse must also leave the result empty, without old entries or a partly read
        // list.
        fork.entries.push_back(Entry("JUNK", 1, {}));
        EXPECT_EQ(ParseResourceFork(bytes, fork), c.expected);
        EXPECT_TRUE(fork.entries.empty());
    }
}

TEST(ResourceForkTest, OverlappingReferenceListsAreRefused) {
    // Three types, one resource each; then every type claims all three
    // references of the first list. Honest files never overlap lists, and a
    // crafted one must not multiply its entries.
    ResourceFork fork;
    fork.entries = {Entry("AAAA", 1, {1}), Entry("BBBB", 2, {2}), Entry("CCCC", 3, {3})};
    std::vector<uint8_t> bytes = Serialize(fork);
    // Skips the 28 fixed bytes and the 2-byte count. Each type entry is 8 bytes: the type, its
    // count minus one at + 4 and its list offset at + 6.
    const size_t typeEntries = GetU32(bytes, 4) + 30;
    const uint16_t firstList = GetU16(bytes, typeEntries + 6);
    for (size_t t = 0; t < 3; ++t) {
        // A stored 2 means three references. The three 12-byte references lie back to back, so
        // each claimed list fits in the map and only the sharing is wrong; accepting it would turn
        // 3 entries into 9.
        PutU16(bytes, typeEntries + 8 * t + 4, 2);
        PutU16(bytes, typeEntries + 8 * t + 6, firstList);
    }
    ResourceFork back;
    EXPECT_EQ(ParseResourceFork(bytes, back), ResourceForkStatus::BadTypeList);
}

TEST(ResourceForkTest, EveryTruncationIsAnError) {
    const std::vector<uint8_t> valid = ValidFile();
    // Stops one byte short of the whole file. The map comes last, so even a single missing byte
    // cuts into it.
    for (size_t n = 0; n < valid.size(); ++n) {
        SCOPED_TRACE(n);
        ResourceFork fork;
        EXPECT_NE(ParseResourceFork(std::span<const uint8_t>(valid.data(), n), fork), ResourceForkStatus::Ok);
    }
}

TEST(ResourceForkTest, WriterRefusesWhatTheFormatCannotHold) {
    ResourceFork longName;
    longName.entries = {Entry("TEST", 1, {})};
    // Entry() was given no name, so the flag is set by hand. A name's length is one byte, which
    // makes 256 characters one too many.
    longName.entries[0].hasName = true;
    longName.entries[0].name.assign(256, 'x');
    std::vector<uint8_t> bytes;
    EXPECT_EQ(SerializeResourceFork(longName, bytes), ResourceForkStatus::TooLarge);

    // The second resource would start past the 24-bit data offsets.
    ResourceFork big;
    big.entries = {Entry("TEST", 1, std::vector<uint8_t>(kResourceMaxDataOffset + 1)), Entry("TEST", 2, {1})};
    EXPECT_EQ(SerializeResourceFork(big, bytes), ResourceForkStatus::TooLarge);
    // Alone, the large resource starts at offset 0 and can be written: the limit applies to where
    // a resource starts, not to how long it is.
    big.entries.pop_back();
    EXPECT_EQ(SerializeResourceFork(big, bytes), ResourceForkStatus::Ok);
}

}  // namespace
