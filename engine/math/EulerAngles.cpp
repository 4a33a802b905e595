/*
 * Builds rotation matrices from three axis angles and recovers angles, scale and translation from
 * a matrix, with points as row vectors, so the upper three rows are the images of the unit axes.
 * The direct way back relabels the matrix and solves it in closed form; the decompositions use it
 * after dividing out the scale. The other way peels off one axis at a time, last of the order
 * first, carries two solutions along and lets a comparison with reference angles pick one.
 */
#include "engine/math/EulerAngles.h"

#include <cmath>

#include "engine/math/MathTables.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/Vec3.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kComponentThreshold = 0.005;
constexpr float kTurnAsFloat = 6.2831855f;  // 2 pi held in single precision
constexpr double kChoiceJump = 3.0;
constexpr double kZeroScaleInverse = 100000.0;

char AxisChar(int32_t axis) { return static_cast<char>('x' + axis); }

bool IsAxis(int32_t a) { return a >= 0 && a <= 2; }

// One extraction step of MatToEulerOrder: the angle about `axis` is
// atan2(numSign * row[num], row[den]); it is 0 when none of the tested
// components exceeds the threshold.
struct EulerStep {
    int32_t axis;
    int32_t row;
    int32_t num;
    double numSign;
    int32_t den;
    bool testNum;
    bool testDen;
};

struct EulerSteps {
    EulerStep step[3];
};

// Steps from the last axis of the order to the first, for each (order[0],
// order[1]). Components: 0 x, 1 y, 2 z.
bool StepsFor(int32_t first, int32_t second, EulerSteps* steps) {
    // The first step reads the image of the order's first axis, which the first rotation leaves in
    // place, so just the later two act on it. For order x, y, z it is (cos y cos z, cos y sin z,
    // -sin y): p0.y over p0.x gives z, and once z is undone, -p0.z over p0.x gives y.
    constexpr EulerStep kZfromP0 = {2, 0, 1, 1.0, 0, true, true};    // z: (p0.y, p0.x)
    constexpr EulerStep kYfromP0 = {1, 0, 2, -1.0, 0, true, true};   // y: (-p0.z, p0.x)
    constexpr EulerStep kXfromP1 = {0, 1, 2, 1.0, 1, true, true};    // x: (p1.z, p1.y)
    constexpr EulerStep kZfromP1 = {2, 1, 0, -1.0, 1, true, true};   // z: (-p1.x, p1.y)
    constexpr EulerStep kZfromP1x = {2, 1, 0, -1.0, 1, true, false}; // the same, p1.x tested only
    constexpr EulerStep kYfromP2 = {1, 2, 0, 1.0, 2, true, true};    // y: (p2.x, p2.z)
    constexpr EulerStep kXfromP2 = {0, 2, 1, -1.0, 2, true, true};   // x: (-p2.y, p2.z)
    constexpr EulerStep kXfromP2y = {0, 2, 1, -1.0, 2, true, false}; // the same, p2.y tested only
    if (first == 0 && second == 1) *steps = {{kZfromP0, kYfromP0, kXfromP1}};
    else if (first == 0 && second == 2) *steps = {{kYfromP0, kZfromP0, kXfromP1}};
    else if (first == 1 && second == 0) *steps = {{kZfromP1x, kXfromP1, kYfromP0}};
    else if (first == 1 && second == 2) *steps = {{kXfromP1, kZfromP1, kYfromP0}};
    else if (first == 2 && second == 0) *steps = {{kYfromP2, kXfromP2y, kZfromP0}};
    else if (first == 2 && second == 1) *steps = {{kXfromP2, kYfromP2, kZfromP0}};
    else return false;
    return true;
}

float Component(const Vec3& v, int32_t c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }

// When both components are tiny the image lies along the step's own axis and the angle is
// undefined. It becomes 0 and a later step absorbs the turn: in order x, y, z with y at 90
// degrees, x carries it all.
double StepAngle(const EulerStep& s, const Vec3 rows[3]) {
    const double num = Component(rows[s.row], s.num);
    const double den = Component(rows[s.row], s.den);
    const bool significant = (s.testNum && std::fabs(num) > kComponentThreshold) ||
                             (s.testDen && std::fabs(den) > kComponentThreshold);
    return significant ? std::atan2(s.numSign * num, den) : 0.0;
}

void RotateRows(Vec3 rows[3], int32_t axis, double angle) {
    Matrix4 r;
    MatRotateAxis(AxisChar(axis), angle, r);
    MatTransformPoints(rows, rows, 3, r);
}

double Length(const Vec3& v) {
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                     static_cast<double>(v.z) * v.z);
}

Vec3 Difference(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The images of the origin and of the unit axes under m.
void AxisImages(const Matrix4& m, Vec3* origin, Vec3 axes[3]) {
    const Vec3 points[4] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Vec3 images[4];
    MatTransformPoints(points, images, 4, m);
    *origin = images[0];
    // Subtracting the image of the origin cancels the translation.
    for (int i = 0; i < 3; ++i) axes[i] = Difference(images[i + 1], images[0]);
}

void Decompose(const Matrix4& m, float sx, float sy, float sz, const Vec3& origin, float* rx, float* ry,
               float* rz, float* tx, float* ty, float* tz) {
    *tx = origin.x;
    *ty = origin.y;
    *tz = origin.z;
    auto inverse = [](float s) { return s == 0.0f ? kZeroScaleInverse : 1.0 / s; };
    Matrix4 unscale, r;
    MatScale(static_cast<float>(inverse(sx)), static_cast<float>(inverse(sy)), static_cast<float>(inverse(sz)),
             unscale);
    // The scale stands on the left, so each axis row is divided by its own scale: with sx 2 the
    // row (0, 2, 0) becomes (0, 1, 0), which reads as 90 degrees about z.
    MatMultiply(unscale, m, r);
    const int32_t order[3] = {0, 1, 2};
    float angles[3];
    MatToEulerAngles(r, angles, order);
    *rx = angles[0];
    *ry = angles[1];
    *rz = angles[2];
}

}  // namespace

Matrix4& MatRotateEulerOrder(double ax, double ay, double az, const int32_t order[3], Matrix4& out) {
    const double angles[3] = {ax, ay, az};
    MatIdentity(out);
    for (int i = 0; i < 3; ++i) {
        if (!IsAxis(order[i])) continue;
        Matrix4 r;
        MatRotateAxis(AxisChar(order[i]), angles[order[i]], r);
        // Multiplying on the right makes a later rotation act on points already turned by the
        // earlier ones; out is operand and result at once.
        MatMultiply(out, r, out);
    }
    return out;
}

// Null arrays are passed over; when two codes name the same axis, the later value stays.
void ScatterByAxisCode(int32_t index, const int32_t codes[3], const uint32_t values[3], uint32_t* x,
                       uint32_t* y, uint32_t* z) {
    uint32_t* targets[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (IsAxis(codes[i]) && targets[codes[i]]) targets[codes[i]][index] = values[i];
}

void ScatterByAxisCode(int32_t index, const int32_t codes[3], const float values[3], float* x, float* y,
                       float* z) {
    float* targets[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (IsAxis(codes[i]) && targets[codes[i]]) targets[codes[i]][index] = values[i];
}

int32_t MatToEulerAngles(const Matrix4& m, float out[3], const int32_t order[3]) {
    if (!IsAxis(order[0]) || !IsAxis(order[1])) return 0;
    const int32_t o0 = order[0];
    // Even means order[1] follows order[0] in the cycle x, y, z, x: order 2, 0 gives (0 - 2 + 2) %
    // 3 = 0, while 0, 2 gives 1.
    const bool even = (order[1] - o0 + 2) % 3 == 0;
    const int32_t s = even ? o0 : (o0 + 2) % 3;
    double a[3][3];
    // Renaming rows and columns cyclically lets one set of formulas serve the three orders of a
    // parity: for y, z, x both shifts are 1, so a[0][0] is m[5].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[4 * ((o0 + i) % 3) + (j + s) % 3];

    double t1, t2, t3;
    if (even) {
        // With both components zero the middle angle is a quarter turn and the outer two act about
        // one line; the last is fixed at 0 and t1 takes the rest.
        t3 = (a[0][0] == 0.0 && a[0][1] == 0.0) ? 0.0 : std::atan2(a[0][1], a[0][0]);
        const double c = TableCos(t3), sn = TableSin(t3);
        // The second argument is the length of (a[0][0], a[0][1]), so the middle angle stays
        // between -90 and 90 degrees.
        t2 = std::atan2(-a[0][2], c * a[0][0] + sn * a[0][1]);
        t1 = std::atan2(sn * a[2][0] - c * a[2][1], c * a[1][1] - sn * a[1][0]);
    } else {
        t3 = (a[0][0] == 0.0 && a[0][1] == 0.0) ? 0.0 : std::atan2(-a[0][0], a[0][1]);
        const double c = TableCos(t3), sn = TableSin(t3);
        t2 = std::atan2(a[0][2], c * a[0][1] - sn * a[0][0]);
        t1 = std::atan2(c * a[1][0] + sn * a[1][1], c * a[2][0] + sn * a[2][1]);
    }
    out[0] = static_cast<float>(t1 * kRadToDeg);
    out[1] = static_cast<float>(t2 * kRadToDeg);
    out[2] = static_cast<float>(t3 * kRadToDeg);
    return 0;
}

int32_t MatToEulerOrder(const Matrix4& m, float out[3], const int32_t order[3], double refX, double refY,
                        double refZ) {
    EulerSteps steps;
    if (!StepsFor(order[0], order[1], &steps)) return 0;

    // The rotation rows: the images of the unit axes with the translation
    // cleared.
    Matrix4 rotation = m;
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    const Vec3 units[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Vec3 p[3], q[3];
    MatTransformPoints(units, p, 3, rotation);
    for (int i = 0; i < 3; ++i) q[i] = p[i];

    const double ref[3] = {refX * kDegToRad, refY * kDegToRad, refZ * kDegToRad};
    double set1[3] = {0.0, 0.0, 0.0};
    double set2[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        const EulerStep& s = steps.step[k];
        double c1, c2;
        if (k == 0) {
            c1 = StepAngle(s, p);
            // The same rotation has a second solution with the last angle half a turn away: for
            // order x, y, z, the angles 10, 20, 30 degrees equal -170, 160, -150.
            c2 = c1 - kPi;
        } else {
            c1 = StepAngle(s, p);
            c2 = StepAngle(s, q);
        }
        // With a reference of 370 degrees a raw 5 becomes 365, so an angle that has run past a
        // full turn does not jump back.
        c1 = WrapAngleNear(c1, ref[s.axis], kTurnAsFloat);
        c2 = WrapAngleNear(c2, ref[s.axis], kTurnAsFloat);
        set1[s.axis] = c1;
        set2[s.axis] = c2;
        if (k < 2) {
            // Undoing this turn leaves the rows as the earlier rotations of the order made them,
            // which the next step's formula expects; each set undoes its own angle.
            RotateRows(p, s.axis, -c1);
            RotateRows(q, s.axis, -c2);
        }
    }

    double chosen[3];
    ChooseEulerSolution(set1, set2, ref, &chosen[0], &chosen[1], &chosen[2], order);
    // The sets are by axis and out is by order position; order[2] serves as an index, so it must
    // be a valid axis.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(chosen[order[i]] * kRadToDeg);
    return 0;
}

// For order x, y, z, reference 0 and a = 10, 20, 30 degrees against b = -170, 160, -150, both x
// differences stay under the jump limit, c[2] is the larger component and positive, a[2] lies
// above the reference and b[2] below, so a is taken.
void ChooseEulerSolution(const double a[3], const double b[3], const double ref[3], double* outX, double* outY,
                         double* outZ, const int32_t order[3]) {
    auto pick = [&](const double* s) {
        *outX = s[0];
        *outY = s[1];
        *outZ = s[2];
    };
    const int32_t f = order[0];
    if (!IsAxis(f)) {
        pick(a);
        return;
    }

    // Where the first axis goes under the reference rotation and under a.
    Vec3 e{};
    (f == 0 ? e.x : (f == 1 ? e.y : e.z)) = 1.0f;
    Matrix4 mr, ma;
    MatRotateEulerOrder(ref[0], ref[1], ref[2], order, mr);
    MatRotateEulerOrder(a[0], a[1], a[2], order, ma);
    Vec3 u, v;
    MatTransformPoints(&e, &u, 1, mr);
    MatTransformPoints(&e, &v, 1, ma);
    const double fu = InvSqrt(static_cast<double>(u.x) * u.x + static_cast<double>(u.y) * u.y +
                              static_cast<double>(u.z) * u.z);
    const double fv = InvSqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                              static_cast<double>(v.z) * v.z);
    const double ux = u.x * fu, uy = u.y * fu, uz = u.z * fu;
    const double vx = v.x * fv, vy = v.y * fv, vz = v.z * fv;
    // Cross product of the two unit directions: the line about which the first axis turns from its
    // reference position to the new one.
    const double c[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};

    const double dA = std::fabs(ref[f] - a[f]);
    const double dB = std::fabs(ref[f] - b[f]);
    if (dA > kChoiceJump || dB > kChoiceJump) {
        pick(dB <= dA ? b : a);
        return;
    }

    // Takes the stronger turn component among the two axes other than f; a tie goes to the axis
    // after f in the cycle x, y, z, x.
    int32_t k;
    if (f == 0)
        k = std::fabs(c[1]) < std::fabs(c[2]) ? 2 : 1;
    else if (f == 1)
        k = std::fabs(c[0]) <= std::fabs(c[2]) ? 2 : 0;
    else
        k = std::fabs(c[0]) < std::fabs(c[1]) ? 1 : 0;
    const bool positive = c[k] > 0.0;
    const double da = a[k] - ref[k];
    const double db = b[k] - ref[k];
    if (positive) {
        if (da > 0.0 && db < 0.0) return pick(a);
        if (da < 0.0 && db > 0.0) return pick(b);
    } else {
        if (da < 0.0 && db > 0.0) return pick(a);
        if (da > 0.0 && db < 0.0) return pick(b);
    }
    // The turn direction did not separate the solutions, so the smaller sum of squared differences
    // to the reference decides; b wins a tie.
    double sumA = 0.0, sumB = 0.0;
    for (int i = 0; i < 3; ++i) {
        sumA += (ref[i] - a[i]) * (ref[i] - a[i]);
        sumB += (ref[i] - b[i]) * (ref[i] - b[i]);
    }
    pick(sumB <= sumA ? b : a);
}

void MatExtractScale(const Matrix4& m, float* sx, float* sy, float* sz) {
    Vec3 origin, axes[3];
    AxisImages(m, &origin, axes);
    *sx = static_cast<float>(Length(axes[0]));
    *sy = static_cast<float>(Length(axes[1]));
    float z = static_cast<float>(Length(axes[2]));
    Vec3 xy;
    axes[0].Cross(xy, axes[1]);
    // Negative when z points against the cross product of x and y. A mirroring of x alone gives -1
    // here, so it is reported as sz = -1 with sx = 1.
    const double handedness = static_cast<double>(axes[2].x) * xy.x + static_cast<double>(axes[2].y) * xy.y +
                              static_cast<double>(axes[2].z) * xy.z;
    if (handedness < 0.0) z = -z;
    *sz = z;
}

void MatDecompose(const Matrix4& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz, float* tx,
                  float* ty, float* tz) {
    Vec3 origin, axes[3];
    AxisImages(m, &origin, axes);
    *sx = static_cast<float>(Length(axes[0]));
    *sy = static_cast<float>(Length(axes[1]));
    *sz = static_cast<float>(Length(axes[2]));
    Decompose(m, *sx, *sy, *sz, origin, rx, ry, rz, tx, ty, tz);
}

void MatDecomposeSigned(const Matrix4& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz,
                        float* tx, float* ty, float* tz) {
    Vec3 origin, axes[3];
    AxisImages(m, &origin, axes);
    MatExtractScale(m, sx, sy, sz);
    // Dividing the z row by a negative sz turns a mirrored frame back into a plain rotation before
    // the angles are read.
    Decompose(m, *sx, *sy, *sz, origin, rx, ry, rz, tx, ty, tz);
}
