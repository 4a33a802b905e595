// Test control of the processor flags: forces the plain path, the MMX path
// or an MMX processor of family 5 (which the choosers treat as plain), and
// puts detection back. The choosers read the flags when they run, so a
// test sets them and chooses again. ResetAllProcessState also detects
// again.
#pragma once

#include "render/raster/CpuFeatures.h"

enum class CpuPathForTesting {
    Plain,       // no CPUID: every flag 0
    Mmx,         // family 6 model 8 with MMX (class 3)
    MmxFamily5,  // family 5 with MMX: hasMmx without mmxFamily6
};

// The leaf-1 words that the forced paths describe.
inline constexpr uint32_t kMmxEdxForTesting = 1u << 23;
inline constexpr uint32_t kFamily6Model8EaxForTesting = 0x680;
inline constexpr uint32_t kFamily5Model4EaxForTesting = 0x540;

void SetCpuPathForTesting(CpuPathForTesting path);
// The flags of this processor again.
void RestoreCpuFeatureDetection();

// Forces a path for the scope's life, then detects again.
class ScopedCpuPathForTesting {
public:
    explicit ScopedCpuPathForTesting(CpuPathForTesting path) { SetCpuPathForTesting(path); }
    ~ScopedCpuPathForTesting() { RestoreCpuFeatureDetection(); }
    ScopedCpuPathForTesting(const ScopedCpuPathForTesting&) = delete;
    ScopedCpuPathForTesting& operator=(const ScopedCpuPathForTesting&) = delete;
};
