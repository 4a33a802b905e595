// Table-driven sine and cosine, reciprocal square roots and the quadrant arc
// tangent shared by the matrix, rotation and geometry code.
//
// Angles are radians in double precision. The sine table holds 36,864 steps
// over the turn 6.283185307 plus one entry for the end of the turn; lookups
// truncate to the step below (no interpolation), so a result is off by at most
// one step (about 1.7e-4) from the true sine.
#pragma once

#include <cstdint>

inline constexpr double kTableTurn = 6.283185307;           // the table's full turn
inline constexpr double kTableQuarterTurn = 1.570796327;    // cosine shift
inline constexpr double kSineTableStep = 0.00017044230976019965;  // kTableTurn / 36,864
inline constexpr double kSineTableScale = 5867.087822307323;      // 36,864 / kTableTurn

// Builds the sine table (a DynArray in the math state) when there is none.
// When the array cannot be made (the port layer reports the failure and sets
// OutOfMemoryFlag) the table stays absent and lookups compute the entry
// they would have read.
void InitSineTable();
// Sine of angle from the table, as a float. Builds the table on first use.
// An angle that is NaN or infinite answers NaN.
float TableSin(double angle);
// TableSin(angle + kTableQuarterTurn); the shift happens first.
float TableCos(double angle);
// Frees the sine table; the next lookup builds it again.
void FreeSineTable();

// 1 / sqrt(x); 0 when sqrt(x) is 0 or not a number (x = 0, x < 0, NaN).
double InvSqrt(double x);
// Square root as a double.
double FastSqrt(float x);

// Builds the reciprocal-root table: entry 0 is 0, entry i is sqrt(8192 / i)
// for i = 1 to 4,095, the last entry 0. When the array cannot be made the
// table stays absent and OutOfMemoryFlag is set; the process goes on.
void InitInvSqrtTable();
// The reciprocal-root table, or null while it has not been built.
const float* InvSqrtTable();

// Angle of the point (x, y) in (-pi, pi]. (0, 0) sets errno to EDOM and
// answers 0.
double Atan2Quadrant(double y, double x);
