/*
 * Checks the sine table, the inverse square root table and the scalar helpers that go with them.
 * The fixture gives each test fresh state, so both table pointers stay null until a lookup or an
 * Init call builds them. Most lookups are compared exactly with an entry read straight from the
 * table, which proves the index that was chosen and not just a close value. Failure paths are
 * reached by raising the out-of-memory flag or by installing an allocator that returns null.
 */
#include "engine/math/MathTables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "engine/math/MathState.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using MathTablesTest = MathTest;

void* FailingAlloc(size_t) { return nullptr; }
void* FailingCalloc(size_t, size_t) { return nullptr; }

// Makes every further DynArray allocation of the current port state fail.
void FailAllocations() {
    // Starts from the default allocator so that its other members stay usable; just the two
    // allocating callbacks are replaced.
    ArrayAllocator failing = DynArrayState::DefaultArrayAllocator();
    failing.Alloc = FailingAlloc;
    failing.Calloc = FailingCalloc;
    SetArrayAllocator(&failing, nullptr);
}

// Indexes the pointer without a null check, so the table has to be built first, by InitSineTable
// or by a lookup.
float Entry(int32_t index) { return GetMathState().sineTable[index]; }

TEST_F(MathTablesTest, SineTableIsBuiltOnFirstUse) {
    EXPECT_EQ(GetMathState().sineTable, nullptr);
    TableSin(1.0);
    ASSERT_NE(GetMathState().sineTable, nullptr);
    EXPECT_EQ(DynArray::Count(GetMathState().sineTable), kSineTableSize);
    EXPECT_EQ(DynArray::GrowStep(GetMathState().sineTable), 0);
    EXPECT_EQ(Entry(0), 0.0f);
    // 9216 is a quarter of 36864, so this entry lies a quarter turn in.
    EXPECT_EQ(Entry(9216), static_cast<float>(std::sin(9216 * kSineTableStep)));
    EXPECT_EQ(Entry(36864), static_cast<float>(std::sin(6.283185307)));

    FreeSineTable();
    EXPECT_EQ(GetMathState().sineTable, nullptr);
    // The lookup rebuilds the freed table. One step is 6.283185307 / 36864, about 1.7e-4, and a
    // sine changes by no more than its angle does, so 2e-4 covers one step.
    EXPECT_NEAR(TableSin(0.5), std::sin(0.5), 2e-4);
    EXPECT_NE(GetMathState().sineTable, nullptr);
}

TEST_F(MathTablesTest, LookupsReadTheDocumentedEntries) {
    InitSineTable();
    // The cast truncates toward zero. For 7.0 the folded angle is 0.716814693, at about 5867.09
    // steps per radian 4205.6, hence entry 4205.
    auto indexOf = [](double a) { return static_cast<int32_t>(a * kSineTableScale); };
    // The two ends differ: a full positive turn keeps the last entry, while a full negative turn
    // lands on entry 0. -7.0 needs two turns added, giving 5.566370614.
    struct Case {
        const char* label;
        double angle;
        int32_t index;
    } cases[] = {
        {"zero", 0.0, 0},
        {"end of the turn", 6.283185307, 36864},
        {"minus the turn", -6.283185307, 0},
        {"past the turn", 7.0, indexOf(7.0 - 6.283185307)},
        {"below minus the turn", -7.0, indexOf(2 * 6.283185307 - 7.0)},
        {"negative within the turn", -1.0, indexOf(6.283185307 - 1.0)},
        {"quarter turn", 1.570796327, 9216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TableSin(c.angle), Entry(c.index));
    }
    // The cosine is the sine a quarter turn further on, so angle 0 reads entry 9216 and minus a
    // quarter turn reads entry 0.
    EXPECT_EQ(TableCos(0.0), Entry(9216));
    EXPECT_NEAR(TableCos(0.0), 1.0, 1e-7);
    EXPECT_EQ(TableCos(-1.570796327), Entry(0));
}

TEST_F(MathTablesTest, TableSinFollowsTheSineWithinOneStep) {
    // Covers more than three turns either way, with a step that does not line up with the table,
    // so most angles fall between entries.
    for (double a = -20.0; a <= 20.0; a += 0.0137) {
        ASSERT_NEAR(TableSin(a), std::sin(a), 2e-4) << a;
        ASSERT_NEAR(TableCos(a), std::cos(a), 2e-4) << a;
    }
    // The expected value must fold with the same shortened constant. It is about 1.8e-10 below a
    // true turn, which over 1.6e11 turns adds up to some 28 radians.
    EXPECT_NEAR(TableSin(1e12), std::sin(std::fmod(1e12, 6.283185307)), 2e-4);
}

TEST_F(MathTablesTest, AngleThatIsNotANumberAnswersNaN) {
    // None of these has a remainder within a turn, and converting such a value to an integer index
    // would be undefined.
    const double angles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double a : angles) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(std::isnan(TableSin(a)));
        EXPECT_TRUE(std::isnan(TableCos(a)));
    }
}

TEST_F(MathTablesTest, SineWithoutTableComputesTheEntry) {
    InitSineTable();
    // Copied by value, because the table is gone when they are compared.
    const float expected[] = {Entry(0), Entry(1234), Entry(36864)};
    FreeSineTable();
    OutOfMemoryFlag() = 1;  // every creation is refused now
    EXPECT_EQ(TableSin(0.0), expected[0]);
    // The extra 1e-9 keeps a product rounded just below 1234 from truncating to 1233.
    EXPECT_EQ(TableSin(1234 * kSineTableStep + 1e-9), expected[1]);
    EXPECT_EQ(TableSin(6.283185307), expected[2]);
    // Still null, so the three values above were computed and not looked up.
    EXPECT_EQ(GetMathState().sineTable, nullptr);
}

TEST_F(MathTablesTest, InvSqrtIsSafeAtZeroAndBelow) {
    // Inputs without a finite real answer give 0 instead of infinity or NaN; the others give 1 /
    // sqrt(x), so 0.25 gives 2.
    struct Case {
        double x;
        double expected;
    } cases[] = {{0.0, 0.0},
                 {-4.0, 0.0},
                 {-0.0, 0.0},
                 {4.0, 0.5},
                 {0.25, 2.0},
                 {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(InvSqrt(c.x), c.expected);
    }
    EXPECT_EQ(FastSqrt(9.0f), 3.0);
}

TEST_F(MathTablesTest, InvSqrtTableEntries) {
    EXPECT_EQ(InvSqrtTable(), nullptr);
    InitInvSqrtTable();
    const float* table = InvSqrtTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(DynArray::Count(table), kInvSqrtTableSize);
    // Entry i holds sqrt(8192 / i), so 2048 gives sqrt(4) = 2. Entry 0 would divide by zero and
    // holds 0 instead.
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], static_cast<float>(std::sqrt(8192.0)));
    EXPECT_EQ(table[2048], 2.0f);
    EXPECT_EQ(table[4095], static_cast<float>(std::sqrt(8192.0 / 4095)));
    InitInvSqrtTable();  // a second build replaces the first without a leak
    EXPECT_EQ(InvSqrtTable()[2048], 2.0f);
}

TEST_F(MathTablesTest, InvSqrtTableFailureLeavesTheProcessRunning) {
    FailAllocations();
    InitInvSqrtTable();
    // A refused allocation shows up as a null table and a raised flag, and control returns to the
    // caller.
    EXPECT_EQ(InvSqrtTable(), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
}

TEST_F(MathTablesTest, Atan2QuadrantCoversEveryQuadrant) {
    const double pi = 3.141592653589793;
    // For negative x the arctangent is shifted by pi toward the sign of y: (-0.5, -1) gives 0.4636
    // - 3.1416 = -2.678. A y of 0 counts as positive there and gives +pi.
    struct Case {
        const char* label;
        double y, x, expected;
    } cases[] = {
        {"negative x axis", 0.0, -1.0, pi},
        {"third quadrant", -0.5, -1.0, std::atan(0.5) - pi},
        {"second quadrant", 0.5, -1.0, pi - std::atan(0.5)},
        {"positive y axis", 1.0, 0.0, pi / 2},
        {"negative y axis", -2.0, 0.0, -pi / 2},
        {"first quadrant", 1.0, 1.0, pi / 4},
        {"fourth quadrant", -1.0, 1.0, -pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(Atan2Quadrant(c.y, c.x), c.expected);
    }
    // Library calls set errno but do not clear it, so it is reset before the one input that has no
    // angle.
    errno = 0;
    EXPECT_EQ(Atan2Quadrant(0.0, 0.0), 0.0);
    EXPECT_EQ(errno, EDOM);
}

}  // namespace
