/*
 * Checks how processor features are derived from the CPUID leaf 1 registers, then how the rest of
 * the program sees them. The first test feeds made-up register values to the pure functions, so
 * its results do not depend on the host. The other two read the process-wide record, which is
 * filled by detection but can be overridden with a forced path. The fixture resets that state
 * around each test, so a forced path does not outlast the test that set it.
 */
#include "render/raster/CpuFeatures.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/CpuFeaturesTesting.h"

namespace {

class CpuFeaturesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

constexpr uint32_t kMmx = 1u << 23;

// Family goes in bits 8 to 11 and model in bits 4 to 7, with stepping left 0: Leaf1Eax(6, 7) gives
// 0x670. Nothing is masked, so both arguments must stay below 16.
uint32_t Leaf1Eax(uint32_t family, uint32_t model) { return (family << 8) | (model << 4); }

TEST_F(CpuFeaturesTest, ClassAndFlagRulesFromLeafValues) {
    struct Case {
        const char* label;
        uint32_t eax, edx;
        int32_t cpuClass;
        CpuFeatures expected;  // hasMmx, mmxFamily6, afterFamily6Model6, anyClass, class2, class3
    };
    // Class follows family and model alone, while the two MMX flags also need the EDX bit: family
    // 6 model 7 without MMX keeps class 3 but loses hasMmx and mmxFamily6. Models 6 and 7 of
    // family 6 sit on either side of the afterFamily6Model6 boundary.
    const Case cases[] = {
        {"no CPUID: leaf 1 reads 0", 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {"family 4 with MMX", Leaf1Eax(4, 8), kMmx, 0, {1, 0, 0, 0, 0, 0}},
        {"family 5 with MMX: plain path", Leaf1Eax(5, 4), kMmx, 1, {1, 0, 0, 1, 0, 0}},
        {"family 6 model 1", Leaf1Eax(6, 1), kMmx, 1, {1, 1, 0, 1, 0, 0}},
        {"family 6 model 3", Leaf1Eax(6, 3), kMmx, 2, {1, 1, 0, 1, 1, 0}},
        {"family 6 model 5", Leaf1Eax(6, 5), kMmx, 1, {1, 1, 0, 1, 0, 0}},
        {"family 6 model 6", Leaf1Eax(6, 6), kMmx, 1, {1, 1, 0, 1, 0, 0}},
        {"family 6 model 7", Leaf1Eax(6, 7), kMmx, 3, {1, 1, 1, 1, 0, 1}},
        {"family 6 model 8", Leaf1Eax(6, 8), kMmx, 3, {1, 1, 1, 1, 0, 1}},
        {"family 6 model 7 without MMX", Leaf1Eax(6, 7), 0, 3, {0, 0, 1, 1, 0, 1}},
        {"family 7 model 3", Leaf1Eax(7, 3), kMmx, 2, {1, 1, 1, 1, 1, 0}},
        {"family 15", Leaf1Eax(15, 0), kMmx, 1, {1, 1, 1, 1, 0, 0}},
        // Other EDX bits and the stepping field change nothing.
        {"family 15, other bits", Leaf1Eax(15, 2) | 0xF00F000Fu, ~0u, 1, {1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CpuClassOf(c.eax), c.cpuClass);
        const CpuFeatures f = DetectCpuFeatures(c.eax, c.edx);
        EXPECT_EQ(f.hasMmx, c.expected.hasMmx);
        EXPECT_EQ(f.mmxFamily6, c.expected.mmxFamily6);
        EXPECT_EQ(f.afterFamily6Model6, c.expected.afterFamily6Model6);
        EXPECT_EQ(f.anyClass, c.expected.anyClass);
        EXPECT_EQ(f.class2, c.expected.class2);
        EXPECT_EQ(f.class3, c.expected.class3);
    }
}

TEST_F(CpuFeaturesTest, TheRecordHoldsTheDetectedFlags) {
    const CpuFeatures detected = DetectCpuFeatures(CpuidLeaf1Eax(), CpuidLeaf1Edx());
    const CpuFeatures& f = CurrentCpuFeatures();
    EXPECT_EQ(f.hasMmx, detected.hasMmx);
    EXPECT_EQ(f.mmxFamily6, detected.mmxFamily6);
    EXPECT_EQ(f.class3, detected.class3);
    EXPECT_EQ(CpuHasMmx(), detected.hasMmx != 0);
    EXPECT_EQ(CpuHasMmxFamily6(), detected.mmxFamily6 != 0);
    EXPECT_EQ(CpuAfterFamily6Model6(), detected.afterFamily6Model6 != 0);
    // Argument 0 asks for any class from 1 up, not for class 0: a family 4 processor has class 0
    // and anyClass 0.
    EXPECT_EQ(CpuClassIs(0), detected.anyClass != 0);
    EXPECT_EQ(CpuClassIs(3), detected.class3 != 0);
#if defined(__x86_64__)
    // Every x86-64 processor has CPUID and MMX, and reports family 6 or 15.
    EXPECT_TRUE(CpuHasCpuid());
    EXPECT_TRUE(CpuUsesMmxPath());
#elif !defined(__i386__)
    EXPECT_FALSE(CpuHasCpuid());
    EXPECT_FALSE(CpuUsesMmxPath());
#endif
}

TEST_F(CpuFeaturesTest, TheSwitchForcesEachPathAndDetectionComesBack) {
    const CpuFeatures detected = DetectCpuFeatures();
    SetCpuPathForTesting(CpuPathForTesting::Plain);
    EXPECT_FALSE(CpuUsesMmxPath());
    EXPECT_EQ(CurrentCpuFeatures().hasMmx, 0);
    // MMX alone does not select the MMX path; this setting reports hasMmx as 1 and still takes the
    // plain path, like the family 5 row above.
    SetCpuPathForTesting(CpuPathForTesting::MmxFamily5);
    EXPECT_EQ(CurrentCpuFeatures().hasMmx, 1);
    EXPECT_FALSE(CpuUsesMmxPath());
    SetCpuPathForTesting(CpuPathForTesting::Mmx);
    EXPECT_TRUE(CpuUsesMmxPath());
    EXPECT_EQ(CurrentCpuFeatures().class3, 1);
    RestoreCpuFeatureDetection();
    EXPECT_EQ(CurrentCpuFeatures().mmxFamily6, detected.mmxFamily6);
    {
        // The override lasts for this block only; the check after the brace relies on the
        // destructor having restored detection.
        ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
        EXPECT_FALSE(CpuUsesMmxPath());
    }
    EXPECT_EQ(CurrentCpuFeatures().hasMmx, detected.hasMmx);
    // A fresh state record detects again.
    SetCpuPathForTesting(CpuPathForTesting::Plain);
    // Plain is still forced here, so the reset alone must discard it.
    ResetAllProcessState();
    EXPECT_EQ(CurrentCpuFeatures().hasMmx, detected.hasMmx);
}

}  // namespace
