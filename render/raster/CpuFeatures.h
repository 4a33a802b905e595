// CpuFeatures: byte flags that describe the processor, filled from CPUID
// leaf 1 when the renderer's state record is made (so a fresh record
// detects again). The textured choosers take the MMX span groups only when
// hasMmx and mmxFamily6 are both set; the image operations read hasMmx and
// class3.
//
// Detection is a function of the two leaf words (DetectCpuFeatures), so
// the class rules hold for any processor a test describes. A processor
// whose identification bit cannot be toggled has no CPUID, and its leaf
// reads as 0: every flag is 0. On processors other than x86 every flag is
// 0. CpuFeaturesTesting.h forces the plain or the MMX path.
#pragma once

#include <cstdint>

struct CpuFeatures {
    uint8_t hasMmx = 0;              // EDX bit 23 of leaf 1
    uint8_t mmxFamily6 = 0;          // hasMmx and family field 6 or more
    uint8_t afterFamily6Model6 = 0;  // family above 6, or family 6 with model above 6
    uint8_t anyClass = 0;            // CpuClassIs (0)
    uint8_t class2 = 0;              // CpuClassIs (2)
    uint8_t class3 = 0;              // CpuClassIs (3)
};

// The processor class of a leaf-1 EAX: family 5 or more gives 1; family 6
// model 1 gives 1, family 6 model 3 and family 7 model 3 give 2, family 6
// model 7 or 8 gives 3; anything else keeps 1 (family 5 and above) or 0.
int32_t CpuClassOf(uint32_t leaf1Eax);
// The six flags from the two leaf-1 words.
CpuFeatures DetectCpuFeatures(uint32_t leaf1Eax, uint32_t leaf1Edx);
// The flags of this processor.
CpuFeatures DetectCpuFeatures();

// Whether the identification bit of the flags register toggles (CPUID is
// there); always true on x86-64, false off x86.
bool CpuHasCpuid();
// EAX and EDX of CPUID leaf 1, 0 without CPUID.
uint32_t CpuidLeaf1Eax();
uint32_t CpuidLeaf1Edx();
// k = 0: whether this processor's class is non-zero; otherwise whether it
// equals k.
bool CpuClassIs(int32_t k);
bool CpuHasMmx();
bool CpuHasMmxFamily6();
bool CpuAfterFamily6Model6();

// The flags in force (the renderer's state record).
const CpuFeatures& CurrentCpuFeatures();
// Whether the choosers take the MMX span groups: both MMX flags set.
bool CpuUsesMmxPath();
