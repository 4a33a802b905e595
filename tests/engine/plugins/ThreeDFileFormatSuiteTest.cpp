/*
 * Checks the 3D file format suite that a plug-in looks up by name, treating it both as a typed
 * table and as a flat row of entry pointers. Each test fetches the table first and stops if it is
 * null. The table must be shared and fully populated, entries without arguments must return their
 * fixed codes, and entries that fill a record must write its exact bytes and no more. The last
 * test covers a block-clearing entry and the range check on an index.
 */
#include "engine/plugins/ThreeDFileFormatSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/plugins/PluginSuites.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

using ThreeDFileFormatSuiteTest = PluginTest;

const ThreeDFileFormatSuite* Suite() {
    return static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
}

// The entries as the plug-in sees them: 89 pointers in a row.
const std::array<PlugInNoOperation, 89>& Entries(const ThreeDFileFormatSuite* t) {
    // Viewing the table this way needs the struct to hold exactly 89 pointer-sized entries and
    // nothing else. A member added, removed or moved shifts the numeric indices used in the tests
    // below.
    return *reinterpret_cast<const std::array<PlugInNoOperation, 89>*>(t);
}

TEST_F(ThreeDFileFormatSuiteTest, OneTableOfEightyNineEntries) {
    const ThreeDFileFormatSuite* t = Suite();
    // An ASSERT rather than an EXPECT, because the lines below read through the pointer and would
    // crash on null.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Suite(), t);  // made once
    const void* acquired = nullptr;
    // The lookup above passes 4 and this call passes 5, yet both must lead to the same table
    // address; 0 is the success result.
    EXPECT_EQ(AcquireSuite("AI 3D File Format Suite", 5, &acquired), 0);
    EXPECT_EQ(acquired, t);
    for (size_t i = 0; i < 89; ++i) EXPECT_NE(Entries(t)[i], nullptr) << "entry " << i;
}

TEST_F(ThreeDFileFormatSuiteTest, ImportEntriesAnswerNotImplemented) {
    const ThreeDFileFormatSuite* t = Suite();
    ASSERT_NE(t, nullptr);
    // The import entries not yet built (the geometry import's own are
    // tested with it).
    for (size_t i : std::initializer_list<size_t>{47, 48})
        EXPECT_EQ(Entries(t)[i](), kPlugInNotImplemented) << "entry " << i;
    // The entries without an operation answer 0.
    for (size_t i : std::initializer_list<size_t>{4, 5, 7, 8, 53, 54, 55, 57, 58, 61, 62, 63, 64, 79, 84})
        EXPECT_EQ(Entries(t)[i](), 0) << "entry " << i;
}

TEST_F(ThreeDFileFormatSuiteTest, EntriesWithFixedAnswers) {
    const ThreeDFileFormatSuite* t = Suite();
    ASSERT_NE(t, nullptr);
    // Each case: the entry's call into a 64-byte buffer filled with 0x55,
    // the result and the whole record it writes; the rest must stay.
    struct Case {
        const char* label;
        // Wrapping each call in a lambda over void* lets entries with different parameter types
        // share one list; each lambda casts the buffer to the type its entry expects.
        std::function<int32_t(void*)> call;
        int32_t result;
        // Empty means the call must write nothing, as for the refused shading indices: all 64
        // bytes must then still be 0x55.
        std::vector<uint8_t> bytes;
    };
    // Expected values are compared as raw memory, so a float must match bit for bit: -0.0 in place
    // of 0 would fail.
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), std::data(values), out.size());
        return out;
    };
    auto shorts = [](std::initializer_list<int16_t> values) {
        std::vector<uint8_t> out(values.size() * 2);
        std::memcpy(out.data(), std::data(values), out.size());
        return out;
    };
    // Seven floats (28 bytes) followed by two shorts give a 32-byte record. Indices 0 and 3 must
    // both yield it, while -1 and 4 are rejected.
    std::vector<uint8_t> shading = floats({1, 0, 0, 1, 1, 1, 1});
    for (uint8_t b : shorts({4, 0})) shading.push_back(b);
    // Four single bytes and then four shorts, 12 bytes in all.
    std::vector<uint8_t> corner = {0, 0, 0, 0};
    for (uint8_t b : shorts({0, 2, 0, 0})) corner.push_back(b);
    const Case cases[] = {
        {"10 document name",
         [t](void* b) { return t->GetDocumentName(static_cast<char*>(b)); },
         0,
         {' ', 'U', 'n', 't', 'i', 't', 'l', 'e', 'd', 0}},
        {"12 axes", [t](void* b) { return t->GetAxes(static_cast<float*>(b)); }, 0,
         floats({1, 0, 0, -1, 0, 0, 0, 0, 1, 0})},
        {"15 material limit", [t](void* b) { return t->GetMaterialLimit(static_cast<int16_t*>(b)); }, 0, shorts({240})},
        {"20", [t](void* b) { return t->GetOne(static_cast<int16_t*>(b)); }, 0, shorts({1})},
        {"21", [t](void* b) { return t->GetAmbient(static_cast<float*>(b)); }, 0, floats({0.01f, 0.01f, 0.01f, 1})},
        {"22 index 0", [t](void* b) { return t->GetShading(0, static_cast<ThreeDShadingRecord*>(b)); }, 0, shading},
        {"22 index 3", [t](void* b) { return t->GetShading(3, static_cast<ThreeDShadingRecord*>(b)); }, 0, shading},
        {"22 index 4",
         [t](void* b) { return t->GetShading(4, static_cast<ThreeDShadingRecord*>(b)); },
         kPlugInBadParameter,
         {}},
        {"22 index -1",
         [t](void* b) { return t->GetShading(-1, static_cast<ThreeDShadingRecord*>(b)); },
         kPlugInBadParameter,
         {}},
        {"23", [t](void* b) { return t->GetThree(static_cast<int16_t*>(b)); }, 0, shorts({3})},
        {"24", [t](void* b) { return t->GetQuad(9, static_cast<int16_t*>(b)); }, 0, shorts({-1, -1, -1, 0})},
        {"25", [t](void* b) { return t->GetByte25(9, static_cast<uint8_t*>(b)); }, 0, {0}},
        {"26", [t](void* b) { return t->GetSixteen(9, static_cast<float*>(b)); }, 0,
         floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0})},
        {"27", [t](void* b) { return t->GetTriple(9, static_cast<int16_t*>(b)); }, 0, shorts({1, 1, 1})},
        {"28", [t](void* b) { return t->GetWord28(9, static_cast<int32_t*>(b)); }, 0, {0, 0, 0, 0}},
        {"29", [t](void* b) { return t->GetLimit29(static_cast<int16_t*>(b)); }, 0, shorts({240})},
        {"30", [t](void* b) { return t->GetCorner(static_cast<ThreeDCornerRecord*>(b)); }, 0, corner},
        {"31", [t](void* b) { return t->GetByte31(static_cast<uint8_t*>(b)); }, 0, {0}},
        {"32", [t](void* b) { return t->GetByte32(static_cast<uint8_t*>(b)); }, 0, {0}},
        {"33", [t](void* b) { return t->GetByte33(static_cast<uint8_t*>(b)); }, 0, {0}},
        {"34", [t](void* b) { return t->GetFive(static_cast<int16_t*>(b)); }, 0, shorts({5})},
        {"35", [t](void* b) { return t->GetByteFive(static_cast<uint8_t*>(b)); }, 0, {5}},
        {"36", [t](void* b) { return t->GetWord36(static_cast<int32_t*>(b)); }, kPlugInNotImplemented, {0, 0, 0, 0}},
        {"80", [t](void* b) { return t->GetByte80(1, 2, static_cast<uint8_t*>(b)); }, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Refilled for every case so no earlier output can pass for a fresh write. The largest
        // record, sixteen floats, takes all 64 bytes; a longer one would need a bigger buffer.
        std::array<uint8_t, 64> buffer;
        buffer.fill(0x55);
        EXPECT_EQ(c.call(buffer.data()), c.result);
        // Compares only the leading bytes the case lists; the loop below covers the remainder.
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(c.bytes.size())),
                  c.bytes);
        // Nothing past the record (padding included) is written.
        for (size_t i = c.bytes.size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x55) << "byte " << i;
        // A null target must give the bad-parameter code, even where the index is bad too. The
        // exception is the case expecting "not implemented", which keeps that answer with or
        // without a target, although it zeroes four bytes when given one.
        EXPECT_EQ(c.call(nullptr), c.result == kPlugInNotImplemented ? c.result : kPlugInBadParameter);
    }
}

TEST_F(ThreeDFileFormatSuiteTest, BlocksAndMaterialIndexChecks) {
    const ThreeDFileFormatSuite* t = Suite();
    ASSERT_NE(t, nullptr);
    // Eight bytes longer than the 172 that must be cleared, so bytes 172 to 179 show whether the
    // entry writes too far.
    std::array<uint8_t, 180> block;
    block.fill(0x55);
    EXPECT_EQ(t->ClearBlock(block.data()), 0);
    for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], i < 172 ? 0 : 0x55) << "byte " << i;
    EXPECT_EQ(t->ClearBlock(nullptr), kPlugInBadParameter);

    // Valid indices run from 0 to 239, which agrees with the limit of 240 expected from
    // GetMaterialLimit. The cases sit on both sides of each edge, plus the lowest int16_t value.
    const struct {
        int16_t index;
        int32_t result;
    } cases[] = {
        {-1, kPlugInBadParameter}, {0, 0}, {239, 0}, {240, kPlugInBadParameter}, {-32768, kPlugInBadParameter}};
    // Gives CheckSlot60 a non-null target, so that the index alone decides its result.
    int32_t out = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(t->CheckSlot56(c.index), c.result);
        EXPECT_EQ(t->CheckSlot59(c.index), c.result);
        EXPECT_EQ(t->CheckSlot60(c.index, &out), c.result);
        // A null target is refused even for the valid indices 0 and 239.
        EXPECT_EQ(t->CheckSlot60(c.index, nullptr), kPlugInBadParameter);
    }
}

}  // namespace
