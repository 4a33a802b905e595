#include "engine/math/MathTables.h"

#include <cerrno>
#include <cmath>
#include <limits>

#include "engine/math/MathState.h"
#include "engine/port/DynArray.h"

namespace {

constexpr int32_t kLastSineIndex = kSineTableSize - 1;  // 36,864: the end of the turn
constexpr double kPi = 3.141592653589793;
constexpr double kInvSqrtNumerator = 8192.0;

float SineEntry(int32_t index) {
    if (index == kLastSineIndex) return static_cast<float>(std::sin(kTableTurn));
    return static_cast<float>(std::sin(index * kSineTableStep));
}

}  // namespace

void InitSineTable() {
    MathState& state = GetMathState();
    if (state.sineTable) return;
    auto* table = static_cast<float*>(DynArray::CreateWithGrowStep(kSineTableSize, sizeof(float), 0));
    if (!table) return;
    for (int32_t i = 0; i < kSineTableSize; ++i) table[i] = SineEntry(i);
    state.sineTable = table;
}

float TableSin(double angle) {
    // No table index follows from NaN or an infinity.
    if (!std::isfinite(angle)) return std::numeric_limits<float>::quiet_NaN();
    MathState& state = GetMathState();
    if (!state.sineTable) InitSineTable();

    double a;
    if (angle >= -kTableTurn && angle <= kTableTurn) {
        a = angle < 0.0 ? angle + kTableTurn : angle;
    } else {
        a = std::fmod(angle, kTableTurn);
        if (a < 0.0) a += kTableTurn;
    }
    auto index = static_cast<int32_t>(a * kSineTableScale);
    // a lies in [0, kTableTurn], so index is 0 to 36,864; the clamp only
    // guards against rounding at the ends.
    if (index < 0) index = 0;
    if (index > kLastSineIndex) index = kLastSineIndex;
    return state.sineTable ? state.sineTable[index] : SineEntry(index);
}

float TableCos(double angle) { return TableSin(angle + kTableQuarterTurn); }

void FreeSineTable() {
    MathState& state = GetMathState();
    if (state.sineTable) DynArray::Free(state.sineTable);
    state.sineTable = nullptr;
}

double InvSqrt(double x) {
    const double root = std::sqrt(x);
    if (root == 0.0 || std::isnan(root)) return 0.0;
    return 1.0 / root;
}

double FastSqrt(float x) { return std::sqrt(static_cast<double>(x)); }

void InitInvSqrtTable() {
    MathState& state = GetMathState();
    auto* table = static_cast<float*>(DynArray::CreateWithGrowStep(kInvSqrtTableSize, sizeof(float), 0));
    if (!table) {
        // The creator has reported the failure; keep the flag set even if a
        // handler cleared it, and leave any earlier table as it was.
        OutOfMemoryFlag() = 1;
        return;
    }
    table[0] = 0.0f;
    for (int32_t i = 1; i < kInvSqrtTableSize - 1; ++i)
        table[i] = static_cast<float>(std::sqrt(kInvSqrtNumerator / i));
    table[kInvSqrtTableSize - 1] = 0.0f;
    if (state.invSqrtTable) DynArray::Free(state.invSqrtTable);
    state.invSqrtTable = table;
}

const float* InvSqrtTable() { return GetMathState().invSqrtTable; }

double Atan2Quadrant(double y, double x) {
    if (x != 0.0) {
        const double r = std::atan(y / x);
        if (x > 0.0) return r;
        return y < 0.0 ? r - kPi : r + kPi;
    }
    if (y > 0.0) return kPi * 0.5;
    if (y < 0.0) return kPi * -0.5;
    errno = EDOM;
    return 0.0;
}
