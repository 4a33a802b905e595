#include "render/context/SamplePatterns.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// 4 - 2 x the golden ratio, in turns, as radians: successive points of the
// spiral lie this far apart in angle, so no two line up however many are
// taken.
constexpr double kGoldenAngle = 2.39996322972865332;

template <size_t N>
struct Pattern {
    std::array<SampleOffset, N> entries{};
};

// Entries 1 to 3 are given; the rest come from a golden-angle spiral of
// candidates: candidate k of m lies at radius R x sqrt((k + 0.5) / m) (equal
// area per point, so the density is even) and angle k x the golden angle.
// A candidate nearer than kGivenGap to a given entry is passed over; three
// spare candidates cover those. Entry 0 (and a trailing entry when
// centreLast) is the origin.
constexpr double kGivenGap = 0.05;

template <size_t N>
Pattern<N> Spiral(const SampleOffset (&given)[3], double radius, bool centreLast) {
    Pattern<N> p;
    for (size_t i = 0; i < 3; ++i) p.entries[i + 1] = given[i];
    const size_t first = 4, end = centreLast ? N - 1 : N;
    const double candidates = static_cast<double>(end - first + 3);
    size_t j = first;
    for (double k = 0; j < end && k < candidates; ++k) {
        const double r = radius * std::sqrt((k + 0.5) / candidates);
        const double x = r * std::cos(k * kGoldenAngle), y = r * std::sin(k * kGoldenAngle);
        const bool crowded = std::any_of(std::begin(given), std::end(given), [&](const SampleOffset& g) {
            const double dx = x - double(g.x), dy = y - double(g.y);
            return dx * dx + dy * dy < kGivenGap * kGivenGap;
        });
        if (!crowded) p.entries[j++] = SampleOffset{static_cast<float>(x), static_cast<float>(y)};
    }
    return p;
}

const Pattern<kSamplePatternALast + 1>& PatternA() {
    static const SampleOffset given[3] = {{-0.335645f, 0.147583f}, {0.39025f, -0.217022f}, {0.295742f, 0.387287f}};
    static const Pattern<kSamplePatternALast + 1> pattern = Spiral<kSamplePatternALast + 1>(given, 0.87, true);
    return pattern;
}

const Pattern<kSamplePatternBLast + 1>& PatternB() {
    static const SampleOffset given[3] = {{0.316324f, -0.495331f}, {-0.376046f, -0.443785f}, {0.338396f, -0.062273f}};
    static const Pattern<kSamplePatternBLast + 1> pattern = Spiral<kSamplePatternBLast + 1>(given, 0.88, false);
    return pattern;
}

}  // namespace

SampleOffset SamplePatternA(int32_t i) { return PatternA().entries[size_t(std::clamp(i, 0, kSamplePatternALast))]; }

SampleOffset SamplePatternB(int32_t i) { return PatternB().entries[size_t(std::clamp(i, 0, kSamplePatternBLast))]; }
