// KeySpline: the curve through one run of spline keys of a KeyTrack. A
// clamped cubic B-spline that passes through every point of the run, with
// its parameter proportional to the frame. Its end slopes come from the
// neighbouring linear or constant keys when the track gives them, so that
// the curve joins them smoothly, else from its own first and last pairs.
//
// The caller passes n >= 2 points with strictly increasing x (frames) and
// neighbours that lie strictly outside them. A spline whose arrays cannot be
// had is empty: IsValid is false and Evaluate gives 0.0.
#pragma once

#include <cstdint>

class KeySpline {
public:
    KeySpline(const float* xs, const float* ys, int32_t n, bool hasStartNeighbour, float startNeighbourX,
              float startNeighbourY, bool hasEndNeighbour, float endNeighbourX, float endNeighbourY);
    ~KeySpline();
    KeySpline(const KeySpline&) = delete;
    KeySpline& operator=(const KeySpline&) = delete;

    bool IsValid() const { return controls != nullptr && knots != nullptr; }

    // Value at t in 0..1 (the track passes (frame - startX) / (endX -
    // startX)). A t outside the knots gives 0.0, not an extrapolation.
    float Evaluate(float t) const;
    // The span s >= 3 with knots[s] <= t <= knots[s + 1] (the left one at an
    // interior knot); 0 when t lies outside the knots.
    int32_t FindSpan(float t) const;
    // The four non-zero cubic basis functions at t (Cox-de Boor, a zero knot
    // interval counting as 1); returns the span, 0 outside the knots.
    int32_t BasisAt(float* basis, float t) const;
    // Solves the controls again for the points the spline was built from,
    // with the second and the next-to-last control values equal to the end
    // values (flat ends). False, with the spline unchanged, when the points
    // do not match it or the work arrays cannot be had.
    bool SolveFlatEnds(const float* xs, const float* ys, int32_t n);

    KeySpline* next = nullptr;
    float endX = 0.0f;
    float startX = 0.0f;
    int16_t order = 4;
    int32_t controlCount = 0;
    float* controls = nullptr;  // controlCount values (room for n + 3)
    float* knots = nullptr;     // controlCount + 4 knots (room for n + 7)
    uint8_t hasStartNeighbour = 0;
    uint8_t hasEndNeighbour = 0;
    float startNeighbourX = 0.0f;
    float startNeighbourY = 0.0f;
    float endNeighbourX = 0.0f;
    float endNeighbourY = 0.0f;
    float startControl = 0.0f;
    float endControl = 0.0f;

private:
    void Setup(const float* xs, const float* ys, int32_t n, float* pointParams);
    void UniformKnots();
    // Interior control values 1..n from the interpolation conditions, the
    // first and the last of them fixed to firstRow and lastRow.
    bool SolveControls(const float* ys, const float* params, int32_t n, float firstRow, float lastRow);
};

// Solves a tridiagonal system of m rows: sub[i] x[i-1] + diagonal[i] x[i] +
// super[i] x[i+1] = rhs[i]. super and rhs are overwritten. The diagonal must
// dominate (it does for the spline's systems).
void SolveTridiagonal(const float* sub, const float* diagonal, float* super, float* rhs, float* out, int32_t m);
