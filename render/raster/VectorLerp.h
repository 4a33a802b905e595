// Interpolation between two 3-float vectors: out = b + (a - b) x t, so t = 1
// gives a and t = 0 gives b. out may be a or b.
#pragma once

inline void LerpVector(const float a[3], float out[3], const float b[3], float t) {
    for (int i = 0; i < 3; ++i) out[i] = b[i] + (a[i] - b[i]) * t;
}
