// Number text of the scene writers: printf's "%g" (six significant digits)
// or "%.7g" in the "C" locale, except that a positive exponent is written
// without its '+' ("1e06" where printf gives "1e+06"). The format's own
// number reader stops at a '+', so "1e+06" would read back as 1; "1e06" is
// taken whole by every reader of the format (ours also takes the '+' form).
// The format conversions themselves stay printf-exact (FormatText).
#pragma once

#include <cstdint>

inline constexpr int32_t kSceneNumberDigits = 6;       // "%g"
inline constexpr int32_t kSceneDeltaDigits = 7;        // "%.7g", morph-target deltas
inline constexpr int32_t kSceneNumberTextBytes = 32;   // "-1.234568e-308" and room to spare

struct SceneNumberText {
    char text[kSceneNumberTextBytes] = {};
    const char* c_str() const { return text; }
};

// value with the given number of significant digits ("%.*g"), exponent
// without '+'.
SceneNumberText SceneNumber(double value, int32_t digits = kSceneNumberDigits);
