/*
 * Checks that blanks and colons become underscores in place, and that empty and null input pass
 * through.
 */
#include "engine/math/SanitizeName.h"

#include <gtest/gtest.h>

namespace {

TEST(SanitizeName, ReplacesBlanksAndColons) {
    char text[] = "a b:c";
    EXPECT_EQ(SanitizeName(text), text);
    EXPECT_STREQ(text, "a_b_c");
    char empty[] = "";
    EXPECT_STREQ(SanitizeName(empty), "");
    EXPECT_EQ(SanitizeName(nullptr), nullptr);
}

}  // namespace
