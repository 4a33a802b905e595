/*
 * Checks the port's string helpers against literal texts: plain and lower-case copies, comparison
 * without case, character replacement in place and the conversion of a length-prefixed text. The
 * first test swaps in an allocator that refuses requests, so a failed copy has to show as a null
 * result plus a raised out-of-memory flag. It then puts the previous allocator back before a
 * normal copy is made and freed.
 */
#include "engine/port/PortStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/port/DynArray.h"
#include "engine/port/PortStateTesting.h"

namespace {

void* RefuseAlloc(size_t) { return nullptr; }
void* RefuseCalloc(size_t, size_t) { return nullptr; }
void* RefuseRealloc(void*, size_t) { return nullptr; }
void KeepFree(void* block) { std::free(block); }

TEST(PortStringsTest, CopiesComeFromThePortAllocator) {
    PortStateScope scope;
    const ArrayAllocator refusing{KeepFree, RefuseAlloc, RefuseCalloc, RefuseRealloc};
    ArrayAllocator previous;
    SetArrayAllocator(&refusing, &previous);
    EXPECT_EQ(PortStrDup("Voriz"), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    // The refusing functions have to be gone before LowercaseCopy runs, and the flag is put back
    // to 0 by hand.
    SetArrayAllocator(&previous, nullptr);
    OutOfMemoryFlag() = 0;
    char* copy = LowercaseCopy("X");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "x");
    PortFreeString(copy);
}

TEST(PortStringsTest, DuplicatesAndCase) {
    char* copy = PortStrDup("Voriz");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Voriz");
    PortFreeString(copy);
    EXPECT_EQ(PortStrDup(nullptr), nullptr);
    char* lower = LowercaseCopy("RunTime\\GEO");
    ASSERT_NE(lower, nullptr);
    EXPECT_STREQ(lower, "runtime\\geo");
    PortFreeString(lower);
    EXPECT_EQ(LowercaseCopy(nullptr), nullptr);
    EXPECT_EQ(StringsEqualNoCase("Ball.OBJ", "ball.obj"), 1);
    EXPECT_EQ(StringsEqualNoCase("ball.obj", "ball.ob"), 0);
    EXPECT_EQ(StringsEqualNoCase(nullptr, "x"), 0);
}

TEST(PortStringsTest, ReplacingCharacters) {
    char name[] = "Set Name of Figure";
    EXPECT_EQ(SpacesToUnderscores(name), name);
    EXPECT_STREQ(name, "Set_Name_of_Figure");
    char cut[] = "a:b:c";
    ReplaceChar(':', '\0', cut);  // ends the text at the first one
    EXPECT_STREQ(cut, "a");
    EXPECT_EQ(cut[3], ':');  // the second one is never reached
    EXPECT_EQ(ReplaceChar('a', 'b', nullptr), nullptr);

    char out[256];
    // The literal is split because a hex escape swallows the hex digits that follow it, and "abcd"
    // are such digits. The count of 4 ends the copy before XYZ.
    const unsigned char pascal[] = "\x04" "abcdXYZ";
    EXPECT_EQ(LengthPrefixedToCString(out, pascal), 0);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(LengthPrefixedToCString(nullptr, pascal), -1);
    EXPECT_EQ(LengthPrefixedToCString(out, nullptr), -1);
}

}  // namespace
