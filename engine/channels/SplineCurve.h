// SplineCurve: the smooth y = f(x) through a handful of keys used by zone
// props (their falloff curve, evaluated from 0 to 1) and by key tracks (to
// fill the frames between keys): an interpolating spline under tension
// (Cline's method) with end slopes taken from the parabolas through the
// three end keys. It keeps the key-editing rules of CubicCurve and replaces
// the storage (one block of key records) and the interpolation.
//
// The value equals y at every key whatever the tension; beyond the ends the
// end intervals' curves continue (no clamping). Keys are single precision;
// the evaluation works in double precision.
#pragma once

#include <cstdint>

#include "engine/channels/CubicCurve.h"

struct SplineKey {
    float x = 0.0f;
    float y = 0.0f;
    float elim = 0.0f;  // elimination factor of the last solve
    float curv = 0.0f;  // curvature term, valid after Recompute
};

// Smallest tension magnitude the evaluation takes.
inline constexpr float kMinimumTension = 0.001f;

class SplineCurve : public CubicCurve {
public:
    // The straight line through (x0, y0) and (x1, y1), tension 1.
    SplineCurve(float x0, float y0, float x1, float y1, float tolerance);
    ~SplineCurve() override;

    void Reset() override;
    // Curvature terms: none below three keys (a straight line for two),
    // else the tension-1 solve. Sets lastX to 0 when there are keys.
    void Recompute() override;
    double Evaluate(float x) override;
    // Evaluate with max(tension, 0.001) for this call only; the curvature
    // terms stay those of the last Recompute.
    double EvaluateWithTension(float x, float tension) override;
    // The value at x without the interval cache.
    double EvaluateDouble(double x) override;

    // Stores the tension (a magnitude below 0.001 becomes 0.001 with its
    // sign) and recomputes.
    virtual void SetTension(float tension);
    virtual float GetTension() const { return -negTension; }

    SplineKey* keys = nullptr;  // keyCount records, rising in x
    int32_t cachedInterval = 1;
    float negTension = -1.0f;
    float lastX = 0.0f;

protected:
    float KeyX(int32_t i) const override { return keys[i].x; }
    float KeyY(int32_t i) const override { return keys[i].y; }
    void SetKeyXY(int32_t i, float x, float y) override;
    bool StoreFirstKey(float x, float y) override;
    bool StoreKeyAt(int32_t i, float x, float y) override;
    bool RemoveKeyAt(int32_t i) override;
};

// Fills elim and curv of n >= 3 records for the tension.
void SolveTensionSpline(int32_t n, SplineKey* records, float tension);
// The value at t over n >= 2 records with the tension's magnitude. The
// search for t's interval starts at *interval (1-based, 2 or more) and the
// interval used is handed back there.
double EvaluateTensionSpline(double t, int32_t n, float tension, int32_t* interval, const SplineKey* records);
