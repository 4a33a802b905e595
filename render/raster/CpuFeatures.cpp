/*
 * Turns the two words of CPUID leaf 1 into a processor class and the six flags. The word-taking
 * functions depend on their arguments alone; the no-argument ones read the processor through
 * ReadLeaf1 on every call. CurrentCpuFeatures and CpuUsesMmxPath read the flags held in the render
 * state instead, so they follow a forced path while CpuHasMmx and CpuClassIs do not.
 */
#include "render/raster/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VORIZ_CPUID 1
#else
#define VORIZ_CPUID 0
#endif

#include "render/context/RenderState.h"
#include "render/raster/CpuFeaturesTesting.h"

namespace {

constexpr uint32_t kMmxBit = 1u << 23;
// Selects the family field in place (bits 8 to 11), so comparing with kFamily6 needs no shift.
constexpr uint32_t kFamilyMask = 0xF00;
constexpr uint32_t kFamily6 = 0x600;

uint32_t FamilyOf(uint32_t eax) { return (eax >> 8) & 0xFu; }
// Four bits only: the extended model and family fields are not added, so EAX 0x106A5 reads as
// family 6, model 10.
uint32_t ModelOf(uint32_t eax) { return (eax >> 4) & 0xFu; }

struct Leaf1 {
    uint32_t eax = 0;
    uint32_t edx = 0;
};

Leaf1 ReadLeaf1() {
    Leaf1 leaf;
#if VORIZ_CPUID
    // __get_cpuid checks the highest leaf first (and, on 32-bit x86, the
    // identification bit); it leaves the words alone when leaf 1 is absent.
    uint32_t ebx = 0, ecx = 0;
    if (!__get_cpuid(1, &leaf.eax, &ebx, &ecx, &leaf.edx)) leaf = Leaf1{};
#endif
    return leaf;
}

}  // namespace

int32_t CpuClassOf(uint32_t eax) {
    const uint32_t family = FamilyOf(eax), model = ModelOf(eax);
    // The family sets the default and the model tests below refine it: 0x680 (family 6, model 8)
    // starts at 1 and ends at 3, while 0x540 stays at 1.
    int32_t cpuClass = family >= 5 ? 1 : 0;
    if (family == 6 && model == 1) cpuClass = 1;
    else if ((family == 6 || family == 7) && model == 3) cpuClass = 2;
    else if (family == 6 && (model == 7 || model == 8)) cpuClass = 3;
    return cpuClass;
}

CpuFeatures DetectCpuFeatures(uint32_t eax, uint32_t edx) {
    CpuFeatures f;
    const bool mmx = (edx & kMmxBit) != 0;
    f.hasMmx = mmx ? 1 : 0;
    f.mmxFamily6 = mmx && (eax & kFamilyMask) >= kFamily6 ? 1 : 0;
    const uint32_t family = FamilyOf(eax);
    f.afterFamily6Model6 = family > 6 || (family == 6 && ModelOf(eax) > 6) ? 1 : 0;
    const int32_t cpuClass = CpuClassOf(eax);
    f.anyClass = cpuClass != 0 ? 1 : 0;
    f.class2 = cpuClass == 2 ? 1 : 0;
    f.class3 = cpuClass == 3 ? 1 : 0;
    return f;
}

CpuFeatures DetectCpuFeatures() {
    const Leaf1 leaf = ReadLeaf1();
    return DetectCpuFeatures(leaf.eax, leaf.edx);
}

bool CpuHasCpuid() {
#if VORIZ_CPUID
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

uint32_t CpuidLeaf1Eax() { return ReadLeaf1().eax; }
uint32_t CpuidLeaf1Edx() { return ReadLeaf1().edx; }

bool CpuClassIs(int32_t k) {
    const int32_t cpuClass = CpuClassOf(CpuidLeaf1Eax());
    return k == 0 ? cpuClass != 0 : cpuClass == k;
}

bool CpuHasMmx() { return DetectCpuFeatures().hasMmx != 0; }
bool CpuHasMmxFamily6() { return DetectCpuFeatures().mmxFamily6 != 0; }
bool CpuAfterFamily6Model6() { return DetectCpuFeatures().afterFamily6Model6 != 0; }

const CpuFeatures& CurrentCpuFeatures() { return CurrentRenderState().cpuFeatures; }

bool CpuUsesMmxPath() {
    const CpuFeatures& f = CurrentCpuFeatures();
    return f.hasMmx != 0 && f.mmxFamily6 != 0;
}

// Overwrites all six flags in the render state. MmxFamily5 keeps hasMmx but fails the family test
// (0x500 is below 0x600), so CpuUsesMmxPath turns false.
void SetCpuPathForTesting(CpuPathForTesting path) {
    CpuFeatures& f = CurrentRenderState().cpuFeatures;
    switch (path) {
    case CpuPathForTesting::Plain: f = DetectCpuFeatures(0, 0); break;
    case CpuPathForTesting::Mmx: f = DetectCpuFeatures(kFamily6Model8EaxForTesting, kMmxEdxForTesting); break;
    case CpuPathForTesting::MmxFamily5:
        f = DetectCpuFeatures(kFamily5Model4EaxForTesting, kMmxEdxForTesting);
        break;
    }
}

void RestoreCpuFeatureDetection() { CurrentRenderState().cpuFeatures = DetectCpuFeatures(); }
