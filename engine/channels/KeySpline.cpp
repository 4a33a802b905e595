/*
 * Fits a clamped cubic B-spline through the points of a key curve and evaluates it. The
 * constructor allocates controls and knots; Setup then scales the frames to 0..1, derives the end
 * controls and, from three points up, has SolveControls build a tridiagonal system for
 * SolveTridiagonal. Evaluate locates the knot span with FindSpan and blends its four controls,
 * while BasisAt gives the basis values of that span. When construction fails, both arrays are null
 * and the lookups answer 0.
 */
#include "engine/channels/KeySpline.h"

#include "engine/port/DynArray.h"

namespace {

constexpr float kSlopeShare = 0.25f;  // end slopes enter the controls at a quarter, not a third

float* NewFloats(int32_t count) { return DynArray::CreateOf<float>(count, 0); }

// Parameters proportional to the frame, 0..1.
void ChordParams(const float* xs, int32_t n, float* params) {
    params[0] = 0.0f;
    for (int32_t i = 1; i < n; ++i) params[i] = params[i - 1] + (xs[i] - xs[i - 1]);
    const float total = params[n - 1];
    for (int32_t i = 1; i < n; ++i) params[i] /= total;
    // Set exactly, so that rounding cannot leave the last point short of or beyond the final
    // knots.
    params[n - 1] = 1.0f;
}

}  // namespace

// Eliminates downwards, then substitutes back from the last row. There is no pivoting, so each den
// must stay away from zero.
void SolveTridiagonal(const float* sub, const float* diagonal, float* super, float* rhs, float* out, int32_t m) {
    if (m < 1) return;
    super[0] = super[0] / diagonal[0];
    rhs[0] = rhs[0] / diagonal[0];
    for (int32_t i = 1; i < m; ++i) {
        const float den = diagonal[i] - super[i - 1] * sub[i];
        super[i] = super[i] / den;
        rhs[i] = (rhs[i] - rhs[i - 1] * sub[i]) / den;
    }
    out[m - 1] = rhs[m - 1];
    for (int32_t i = m - 2; i >= 0; --i) out[i] = rhs[i] - super[i] * out[i + 1];
}

KeySpline::KeySpline(const float* xs, const float* ys, int32_t n, bool hasStart, float startNX, float startNY,
                     bool hasEnd, float endNX, float endNY)
    : hasStartNeighbour(hasStart ? 1 : 0),
      hasEndNeighbour(hasEnd ? 1 : 0),
      startNeighbourX(startNX),
      startNeighbourY(startNY),
      endNeighbourX(endNX),
      endNeighbourY(endNY) {
    if (n < 2) return;
    controls = NewFloats(n + 3);
    knots = NewFloats(n + 7);
    float* pointParams = NewFloats(n);
    if (controls && knots && pointParams) Setup(xs, ys, n, pointParams);
    if (pointParams) DynArray::Free(pointParams);
    // Setup nulls controls when its solve fails, so this test covers that case too and leaves no
    // half-built spline.
    if (!controls || !knots || !pointParams) {
        DynArray::Free(controls);
        DynArray::Free(knots);
        controls = nullptr;
        knots = nullptr;
    }
}

KeySpline::~KeySpline() {
    if (controls) DynArray::Free(controls);
    if (knots) DynArray::Free(knots);
}

// Four knots at each end and none between make the curve a single cubic Bezier segment over the
// four controls.
void KeySpline::UniformKnots() {
    for (int32_t i = 0; i < 4; ++i) {
        knots[i] = 0.0f;
        knots[i + 4] = 1.0f;
    }
}

void KeySpline::Setup(const float* xs, const float* ys, int32_t n, float* params) {
    order = 4;
    controlCount = n + 2;
    startX = xs[0];
    endX = xs[n - 1];

    // End slopes: from the neighbour to the end point, else the end chord.
    const float startSlope = hasStartNeighbour ? (ys[0] - startNeighbourY) / (xs[0] - startNeighbourX)
                                               : (ys[1] - ys[0]) / (xs[1] - xs[0]);
    const float endSlope = hasEndNeighbour ? (endNeighbourY - ys[n - 1]) / (endNeighbourX - xs[n - 1])
                                           : (ys[n - 1] - ys[n - 2]) / (xs[n - 1] - xs[n - 2]);

    if (n == 2) {
        UniformKnots();
        const float width = xs[1] - xs[0];
        controls[0] = ys[0];
        controls[3] = ys[1];
        // A quarter of the slope's rise goes into the control: width 10 and slope 2 lift it by 5.
        // Without a neighbour the control repeats the end value.
        controls[1] = hasStartNeighbour ? ys[0] + width * startSlope * kSlopeShare : ys[0];
        controls[2] = hasEndNeighbour ? ys[1] - width * endSlope * kSlopeShare : ys[1];
        startControl = controls[1];
        endControl = controls[2];
        return;
    }

    ChordParams(xs, n, params);

    // Clamped cubic knots: 0 0 0 0 t1 .. t(n-2) 1 1 1 1.
    for (int32_t i = 0; i < 4; ++i) {
        knots[i] = 0.0f;
        knots[n + 2 + i] = 1.0f;
    }
    // For n = 4 the two interior parameters land in knots[4] and knots[5], between the four zeros
    // and the four ones.
    for (int32_t i = 1; i <= n - 2; ++i) knots[3 + i] = params[i];

    startControl = ys[0] + (xs[1] - xs[0]) * startSlope * kSlopeShare;
    endControl = ys[n - 1] - (xs[n - 1] - xs[n - 2]) * endSlope * kSlopeShare;
    controls[0] = ys[0];
    controls[n + 1] = ys[n - 1];
    if (!SolveControls(ys, params, n, startControl, endControl)) {
        DynArray::Free(controls);
        controls = nullptr;
    }
}

// Compares the point count and the two end frames but not the points between, so the caller must
// pass the same run the spline was built from.
bool KeySpline::SolveFlatEnds(const float* xs, const float* ys, int32_t n) {
    if (!IsValid() || n < 2 || controlCount != n + 2 || xs[0] != startX || xs[n - 1] != endX) return false;
    if (n == 2) {
        controls[1] = ys[0];
        controls[2] = ys[1];
        return true;
    }
    float* params = NewFloats(n);
    if (!params) return false;
    ChordParams(xs, n, params);
    const bool solved = SolveControls(ys, params, n, ys[0], ys[n - 1]);
    DynArray::Free(params);
    return solved;
}

// Writes to controls after the solve has finished, so a failed allocation leaves the old values in
// place.
bool KeySpline::SolveControls(const float* ys, const float* params, int32_t n, float firstRow, float lastRow) {
    // Five rows of n: sub, diagonal, super, right side, solution.
    float* work = NewFloats(5 * n);
    if (!work) return false;
    float* sub = work;
    float* diagonal = work + n;
    float* super = work + 2 * n;
    float* rhs = work + 3 * n;
    float* out = work + 4 * n;
    // Parameter interval k (t(k+1) - t(k)); 0 outside 0 .. n - 2.
    auto delta = [&](int32_t k) { return k < 0 || k > n - 2 ? 0.0f : params[k + 1] - params[k]; };

    // The end rows are meant to fix one control each, so super[0] and sub[n - 1], which are not
    // assigned here, must be 0 in the new block.
    diagonal[0] = 1.0f;
    rhs[0] = firstRow;
    diagonal[n - 1] = 1.0f;
    rhs[n - 1] = lastRow;
    // Row i: the interpolation condition of a C2 cubic B-spline at the
    // interior knot t(i), over the controls d(i), d(i+1), d(i+2).
    for (int32_t i = 1; i <= n - 2; ++i) {
        const float dm2 = delta(i - 2), dm1 = delta(i - 1), d0 = delta(i), dp1 = delta(i + 1);
        const float left = dm2 + dm1 + d0;
        const float right = dm1 + d0 + dp1;
        const float scale = dm1 + d0;
        // The three factors of a row add up to 1. Where the intervals are equal they are 1/6, 4/6
        // and 1/6.
        sub[i] = d0 * d0 / left / scale;
        diagonal[i] = (d0 * (dm2 + dm1) / left + dm1 * (d0 + dp1) / right) / scale;
        super[i] = dm1 * dm1 / right / scale;
        rhs[i] = ys[i];
    }
    SolveTridiagonal(sub, diagonal, super, rhs, out, n);
    for (int32_t i = 0; i < n; ++i) controls[i + 1] = out[i];
    DynArray::Free(work);
    return true;
}

// Valid spans start at 3, which leaves 0 free to mean outside. With knots 0 0 0 0 0.25 0.5 1 1 1
// 1, t = 0.25 narrows 3..5 to 3..4 and then to 3, the span on the left of that knot.
int32_t KeySpline::FindSpan(float t) const {
    if (!IsValid()) return 0;
    const int32_t last = controlCount - 1;
    if (t < knots[3] || t > knots[controlCount + 3]) return 0;
    // The smallest s in 3 .. last with t <= knots[s + 1]; the knots rise.
    int32_t low = 3, high = last;
    while (low < high) {
        const int32_t mid = (low + high) / 2;
        if (t <= knots[mid + 1])
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

int32_t KeySpline::BasisAt(float* basis, float t) const {
    const int32_t s = FindSpan(t);
    if (s == 0) return 0;
    // Cox-de Boor, degree 0 to 3, over the span's four functions.
    float n[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // After each round n[j] holds the function s - degree + j of that degree. The results go to
    // raised first, since n[j - 1] and n[j] are both still needed.
    for (int32_t degree = 1; degree <= 3; ++degree) {
        float raised[4] = {};
        for (int32_t j = 0; j <= degree; ++j) {
            const int32_t i = s - degree + j;  // basis function index
            float value = 0.0f;
            if (j > 0) {  // N(i, degree - 1) is n[j - 1]
                const float span = knots[i + degree] - knots[i];
                value += (span == 0.0f ? 1.0f : (t - knots[i]) / span) * n[j - 1];
            }
            if (j < degree) {  // N(i + 1, degree - 1) is n[j]
                const float span = knots[i + degree + 1] - knots[i + 1];
                value += (span == 0.0f ? 1.0f : (knots[i + degree + 1] - t) / span) * n[j];
            }
            raised[j] = value;
        }
        for (int32_t j = 0; j < 4; ++j) n[j] = raised[j];
    }
    for (int32_t j = 0; j < 4; ++j) basis[j] = n[j];
    return s;
}

float KeySpline::Evaluate(float t) const {
    if (!IsValid()) return 0.0f;
    // The controls of such a spline repeat the end values, which as a cubic would ease in and out,
    // so the line is computed directly.
    if (controlCount == 4 && !hasStartNeighbour && !hasEndNeighbour)  // two points: a straight line
        return controls[0] + (controls[3] - controls[0]) * t;
    const int32_t s = FindSpan(t);
    if (s == 0) return 0.0f;
    // De Boor over the controls s-3 .. s.
    float p[4] = {controls[s - 3], controls[s - 2], controls[s - 1], controls[s]};
    for (int32_t r = 1; r <= 3; ++r) {
        // Runs downwards because p[k] needs p[k - 1] from the round before, which an upward pass
        // would already have overwritten.
        for (int32_t i = s; i >= s - 3 + r; --i) {
            const float span = knots[i + 4 - r] - knots[i];
            const float alpha = span == 0.0f ? 1.0f : (t - knots[i]) / span;
            const int32_t k = i - (s - 3);
            p[k] = alpha * p[k] + (1.0f - alpha) * p[k - 1];
        }
    }
    return p[3];
}
