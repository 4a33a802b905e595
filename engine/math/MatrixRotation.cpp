/*
 * Turns axes, vector pairs and mouse drags into rotation matrices. The vector and trackball
 * builders find an axis by cross product and an angle by arc cosine, then pass both to
 * MatRotateAxisAngleDeg, which shares AxisAngle with MatRotateAboutLine. Opposite vectors have no
 * usable cross product and go through HalfTurn instead. Sines and cosines come from the shared
 * table, which the first lookup builds, so angles are resolved only to one table step.
 * MatRotateAxis writes its matrices directly, and WrapAngleNear works on plain numbers.
 */
#include "engine/math/MatrixRotation.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Intersection.h"
#include "engine/math/MathTables.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTinyAngleDeg = 1e-5;
constexpr float kParallelTolerance = 1e-5f;
constexpr float kScaledTolerance = 0.001f;
constexpr double kNearlyOne = 0.9999999999;
// Added to the first part of the hint for HalfTurn. When from has three equal parts, the rotated
// copy (y, z, x) equals from itself; the offset makes it differ in direction.
constexpr float kScaledHalfTurnOffset = 0.1f;

// arccos with its argument clamped to [-1, 1]: rounding can push the dot
// product of two unit vectors just past 1, where arccos has no value.
double ClampedAcos(double d) { return std::acos(std::clamp(d, -1.0, 1.0)); }

// Tests each component strictly within the tolerance, not the length. A NaN component makes the
// result false.
bool AllBelow(const Vec3& v, float tolerance) {
    return v.x > -tolerance && v.x < tolerance && v.y > -tolerance && v.y < tolerance && v.z > -tolerance &&
           v.z < tolerance;
}

double Dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

// A zero vector stays zero, because InvSqrt answers 0 for it instead of infinity.
void NormalizeInPlace(Vec3& v) {
    const double f = InvSqrt(Dot(v, v));
    v.x = static_cast<float>(v.x * f);
    v.y = static_cast<float>(v.y * f);
    v.z = static_cast<float>(v.z * f);
}

// The axis-angle matrix for the unit axis (x, y, z) with cosine c, sine s.
void AxisAngle(double x, double y, double z, double c, double s, Matrix4& out) {
    // The axis must have unit length, or the result also scales. For the z axis with c = 0 and s =
    // 1, element 1 is 1 and element 4 is -1, so (1, 0, 0) goes to (0, 1, 0).
    const double t = 1.0 - c;
    out[0] = static_cast<float>(x * x + (1.0 - x * x) * c);
    out[1] = static_cast<float>(t * x * y + s * z);
    out[2] = static_cast<float>(t * x * z - s * y);
    out[3] = 0.0f;
    out[4] = static_cast<float>(t * x * y - s * z);
    out[5] = static_cast<float>(y * y + (1.0 - y * y) * c);
    out[6] = static_cast<float>(t * y * z + s * x);
    out[7] = 0.0f;
    out[8] = static_cast<float>(t * x * z + s * y);
    out[9] = static_cast<float>(t * y * z - s * x);
    out[10] = static_cast<float>(z * z + (1.0 - z * z) * c);
    out[11] = 0.0f;
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
}

// Half turn turning the unit vector from onto -from about hint's part
// perpendicular to from. When hint is (nearly) parallel to from, the unit
// axis that from is smallest along stands in for it.
void HalfTurn(const Vec3& from, Vec3 hint, Matrix4& out) {
    // Removes the part of hint that lies along from, which needs from to be a unit vector. For
    // from = (1, 0, 0) and hint = (0, 0, 1), along is 0 and the axis stays z.
    const double along = Dot(hint, from);
    Vec3 axis{static_cast<float>(hint.x - along * from.x), static_cast<float>(hint.y - along * from.y),
              static_cast<float>(hint.z - along * from.z)};
    if (AllBelow(axis, kParallelTolerance)) {
        // The smallest part of a unit vector is at most about 0.577, so the chosen unit axis is
        // never parallel to from and the cross product is not zero. On ties z is taken before y,
        // and y before x. The sign of the product does not matter, since half turns about opposite
        // axes are the same.
        const float ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
        Vec3 e{};
        if (az <= ax && az <= ay)
            e.z = 1.0f;
        else if (ay <= ax)
            e.y = 1.0f;
        else
            e.x = 1.0f;
        from.Cross(axis, e);
    }
    // The axis may have any nonzero length here; MatRotateAboutLine normalises the difference of
    // the two points.
    const Vec3 origin{};
    MatRotateAboutLine(origin, axis, kPi, out);
}

}  // namespace

Matrix4& MatRotateAxis(char axis, double angle, Matrix4& out) {
    if (axis != 'x' && axis != 'y' && axis != 'z') return out;
    const float c = TableCos(angle);
    const float s = TableSin(angle);
    MatZero(out);
    out[15] = 1.0f;
    switch (axis) {
        case 'x':
            out[0] = 1.0f;
            out[5] = c;
            out[6] = s;
            out[9] = -s;
            out[10] = c;
            break;
        // The minus sign sits above the diagonal here but below it for x and z, because a positive
        // turn about y carries z towards x: at a quarter turn (0, 0, 1) goes to (1, 0, 0).
        case 'y':
            out[0] = c;
            out[2] = -s;
            out[5] = 1.0f;
            out[8] = s;
            out[10] = c;
            break;
        default:
            out[0] = c;
            out[1] = s;
            out[4] = -s;
            out[5] = c;
            out[10] = 1.0f;
            break;
    }
    return out;
}

void MatRotateAxisAngleDeg(const Vec3& axis, float angle, Matrix4& out) {
    const double degrees = angle;
    // Besides saving work, this keeps tiny negative angles exact. An angle of -1e-6 degrees would
    // wrap to just under a full turn and read sine entry 36,863, about -0.00017, instead of 0.
    if (degrees > -kTinyAngleDeg && degrees < kTinyAngleDeg) {
        MatIdentity(out);
        return;
    }
    const double radians = degrees * kDegToRad;
    AxisAngle(axis.x, axis.y, axis.z, TableCos(radians), TableSin(radians), out);
}

void MatRotateAboutLine(const Vec3& p0, const Vec3& p1, double angle, Matrix4& out) {
    MatIdentity(out);
    Vec3 d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const double lengthSquared = Dot(d, d);
    if (lengthSquared != 0.0) NormalizeInPlace(d);
    AxisAngle(d.x, d.y, d.z, TableCos(angle), TableSin(angle), out);
}

void MatRotateVectorToVector(Vec3& from, Vec3& to, Matrix4& out) {
    NormalizeInPlace(from);
    NormalizeInPlace(to);
    Vec3 cr;
    from.Cross(cr, to);
    // A tiny cross product of unit vectors means parallel or opposite, and only the sign of the
    // dot product tells which.
    if (AllBelow(cr, kParallelTolerance)) {
        if (Dot(from, to) <= 0.0)
            HalfTurn(from, Vec3{from.y, from.z, from.x}, out);
        else
            MatIdentity(out);
        return;
    }
    NormalizeInPlace(cr);
    const double d = Dot(from, to);
    double angle;
    if (d >= kNearlyOne)
        angle = 0.0;
    else if (d <= -kNearlyOne)
        angle = 180.0;
    else
        angle = ClampedAcos(d) * kRadToDeg;
    MatRotateAxisAngleDeg(cr, static_cast<float>(angle), out);
}

void MatRotateVectorToVectorScaled(Vec3& from, Vec3& to, Matrix4& out, float fraction) {
    // Tested before normalising, so a short vector such as (0.0005, 0, 0) yields the identity and
    // both inputs keep their values.
    if (AllBelow(from, kScaledTolerance) || AllBelow(to, kScaledTolerance)) {
        MatIdentity(out);
        return;
    }
    NormalizeInPlace(from);
    NormalizeInPlace(to);
    Vec3 cr;
    from.Cross(cr, to);
    if (AllBelow(cr, kScaledTolerance)) {
        if (Dot(from, to) <= 0.0)
            HalfTurn(from, Vec3{from.y + kScaledHalfTurnOffset, from.z, from.x}, out);
        else
            MatIdentity(out);
        return;
    }
    NormalizeInPlace(cr);
    // The fraction scales the angle, not the matrix: 0.5 of a 90 degree turn is 45 degrees about
    // the same axis.
    const double angle = ClampedAcos(Dot(from, to)) * fraction * kRadToDeg;
    MatRotateAxisAngleDeg(cr, static_cast<float>(angle), out);
}

void MatTrackballRotate(const float a[2], const float b[2], int32_t width, int32_t height, Matrix4& out,
                        const float* centre) {
    const float w = static_cast<float>(width);
    const float halfWidth = w * 0.5f;
    // x is mirrored across the view while y is kept: in a view 800 wide, x = 100 becomes 700. The
    // centre below is mirrored the same way.
    const Vec3 pa{w - a[0], a[1], 0.0f};
    const Vec3 pb{w - b[0], b[1], 0.0f};
    Vec3 c;
    float r;
    if (!centre) {
        c = Vec3{halfWidth, static_cast<float>(height) * 0.5f, 0.0f};
        r = w;
    } else {
        c = Vec3{w - centre[0], centre[1], 0.0f};
        // The size shrinks as the centre nears a side edge, but not below a quarter of the width.
        // At width 800, a centre at x = 200 gives 400, and one at x = 0 gives 200.
        r = std::max(w / 4.0f, w * (1.0f - std::fabs(c.x - halfWidth) / halfWidth));
    }
    const Vec3 eye{c.x, c.y, r / 2.0f};
    Vec3 hitB, hitA;
    if (!IntersectRaySphere(pb, eye, c, 1.5f * r, hitB) || !IntersectRaySphere(pa, eye, c, 1.5f * r, hitA)) {
        MatIdentity(out);
        return;
    }
    Vec3 nb{hitB.x - c.x, hitB.y - c.y, hitB.z - c.z};
    Vec3 na{hitA.x - c.x, hitA.y - c.y, hitA.z - c.z};
    NormalizeInPlace(nb);
    NormalizeInPlace(na);
    Vec3 axis;
    // The operands run from b to a and the angle below is negated. The two reversals cancel, so
    // changing only one of them would turn the view against the drag.
    nb.Cross(axis, na);
    NormalizeInPlace(axis);
    const double angle = -ClampedAcos(Dot(na, nb)) * kRadToDeg;
    MatRotateAxisAngleDeg(axis, static_cast<float>(angle), out);
}

double WrapAngleNear(double value, double reference, double period) {
    // The remainder keeps the sign of reference. For value 0.5, reference 7 and a period of one
    // turn, r is about 0.717, 0.5 is the closest candidate, and the result is 6.283 + 0.5 = 6.783.
    // Only one period each way is tried, so a value further off is not brought all the way.
    const double r = reference < 0.0 ? -std::fmod(-reference, kTableTurn) : std::fmod(reference, kTableTurn);
    double best = value;
    if (std::fabs(value - period - r) < std::fabs(best - r)) best = value - period;
    if (std::fabs(value + period - r) < std::fabs(best - r)) best = value + period;
    return (reference - r) + best;
}
