// The curve prop: its path, its channels and the mesh it builds from the
// path.
#include <new>

#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorRecipes.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"

namespace {

// Used as given, so the first and last points only shape the ends: the curve itself runs from (0,
// 0, 0) through the two points at x = 0.2 and -0.2 to (0, 0, 3).
constexpr Vec3d kCurveDefaultPoints[] = {
    {-0.04, 0.0, -0.2}, {0.0, 0.0, 0.0}, {0.2, 0.0, 1.0}, {-0.2, 0.0, 2.0}, {0.0, 0.0, 3.0}, {0.04, 0.0, 3.2},
};

constexpr float kCurveScaleMinimum = 0.001f;
constexpr float kCurveScaleStep = 0.004f;
constexpr float kCurveTranslateStep = 0.002f;

// The caller owns the result. On a failed allocation it is null and the out-of-memory flag is set,
// which also stops the camera's view updates.
CurvePropGeometry* NewCurvePath(const StepArray<Vec3d>& points, CurveEndMode mode) {
    auto* curve = new (std::nothrow) CurvePropGeometry(points, mode);
    if (!curve) OutOfMemoryFlag() = 1;
    return curve;
}

// The path is kept in doubles; meshes, matrices and the float accessors need single precision.
Vec3 NarrowedPoint(const Vec3d& p) {
    return Vec3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace

CurveProp::~CurveProp() {
    delete curve;
    curve = nullptr;
    delete worldCurve;
    worldCurve = nullptr;
}

void CurveProp::InitDefaults() {
    Prop::InitDefaults();
    StepArray<Vec3d> points;
    for (const Vec3d& p : kCurveDefaultPoints) points.Append(p);
    // Frees an earlier path first, so the defaults can be set again on the same prop.
    delete curve;
    curve = NewCurvePath(points, CurveEndMode::AsGiven);
    // Only samples the path, and does nothing if its allocation failed. The mesh is left to
    // CalcCurve.
    Refine();
    displayMode = kModeSilhouette;
}

void CurveProp::CreateDefaultChannels() {
    // No row for translation in y, scale in y or rotation about x and z: the channels made here
    // move the curve in the ground plane and turn it about the vertical.
    const TransformChannelRow rows[] = {
        {kRotateYChannelCode, 2, kYrotEntry, 0.0f, false, 1.0f},
        {kScaleChannelCode, 10, kScaleEntry, 1.0f, true, kCurveScaleStep},
        {kScaleXChannelCode, 7, kXScaleEntry, 1.0f, true, kCurveScaleStep},
        {kScaleZChannelCode, 9, kZScaleEntry, 1.0f, true, kCurveScaleStep},
        {kTranslateXChannelCode, 4, kXtranEntry, 0.0f, false, kCurveTranslateStep},
        {kTranslateZChannelCode, 6, kZtranEntry, 0.0f, false, kCurveTranslateStep},
    };
    for (const TransformChannelRow& row : rows) AddTransformChannel(this, row, kCurveScaleMinimum);
}

int32_t CurveProp::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) {
    // The mesh is built on demand, so FreeMesh is enough to have it rebuilt at the next draw. A
    // path too short to sample still has no mesh afterwards and is not drawn.
    if (!geometry) CalcCurve();
    if (!geometry) return 0;
    if (HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

void CurveProp::AddControlPoint(float x, float y, float z) {
    const Vec3d p{x, y, z};
    if (!curve) {
        // A one-point list leaves the new path empty; the point is then
        // appended like every other.
        StepArray<Vec3d> one;
        one.Append(p);
        curve = NewCurvePath(one, CurveEndMode::Open);
        if (!curve) return;
    }
    // Neither samples nor mesh change here; CalcCurve brings both up to date once the points are
    // in. At least four points are needed before the path has a sample.
    curve->controlPoints.Append(p);
}

void CurveProp::ClearControlPoints() {
    delete curve;
    curve = nullptr;
}

void CurveProp::Refine() {
    if (curve) curve->Resample(kRefineSamples);
}

void CurveProp::FreeMesh() {
    ReleaseActorMesh(geometry);
    geometry = nullptr;
}

// Resamples the path and builds a mesh of two polygons: a line through the samples and a point set
// for the control points. The old mesh goes first, so after a failure geometry is null and the
// next draw tries again.
void CurveProp::CalcCurve() {
    if (!curve) return;
    FreeMesh();
    Refine();
    const int32_t sampleCount = curve->samples.count;
    const int32_t pointCount = curve->controlPoints.count;
    if (sampleCount < 1 || pointCount < 1) return;

    // One block serves both polygons: the samples come first and the control points start at index
    // sampleCount.
    Vec3* positions = DynArray::CreateOf<Vec3>(sampleCount + pointCount, 0);
    if (!positions) return;
    for (int32_t i = 0; i < sampleCount; ++i) {
        const CurveSample& s = curve->samples[i];
        positions[i] = NarrowedPoint(Vec3d{s.x, s.y, s.z});
    }
    for (int32_t i = 0; i < pointCount; ++i) positions[sampleCount + i] = NarrowedPoint(curve->controlPoints[i]);
    Geometry* mesh = NewDefaultGeometry();
    const bool built = mesh &&
                       AddPolygonWithVertices(mesh, positions, 0, sampleCount, kPolygonLine, nullptr) &&
                       AddPolygonWithVertices(mesh, positions + sampleCount, 0, pointCount, kPolygonPoints, nullptr);
    // The temporary block is freed before the result is checked, so both outcomes release it.
    DynArray::Free(positions);
    if (!built) {
        FreeGeometry(mesh);
        return;
    }
    // Corner normals point at the default normal.
    ValidateGeometry(mesh);
    // The prop takes the mesh over only when both polygons are in, so a half-built one never
    // shows.
    geometry = mesh;

    // The tracking box is a copy of its own and has to be replaced with each new mesh.
    FreeGeometry(trackingBox);
    trackingBox = CopyGeometry(mesh, kCopyGeometryFlags);
    float low[3], high[3];
    // Only the centre is kept; the bounds are there because the call returns them too.
    GetGeometryBounds(mesh, &low[0], &low[1], &low[2], &high[0], &high[1], &high[2], &centre.x, &centre.y, &centre.z);
    MakeWorkingCopies();
}

void CurveProp::GetControlPoint(int32_t index, float out[3]) const {
    // A missing path or an index out of range leaves out untouched, so callers should preset it.
    // Indices count the end points that only shape the curve.
    if (!curve || index < 0 || index >= curve->controlPoints.count) return;
    const Vec3 p = NarrowedPoint(curve->controlPoints[index]);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void CurveProp::SetControlPoint(int32_t index, const float point[3]) {
    if (!curve || index < 0 || index >= curve->controlPoints.count) return;
    // The samples and the mesh keep the old shape until CalcCurve runs.
    curve->controlPoints[index] = Vec3d{point[0], point[1], point[2]};
}

// Carries the control points, not the samples, to the world and resamples there. The prop keeps
// ownership and reuses the same object, so the returned path changes with the next call and ends
// with the prop.
CurvePropGeometry* CurveProp::BuildWorldCurve() {
    if (!curve) return nullptr;
    StepArray<Vec3d> points;
    for (int32_t i = 0; i < curve->controlPoints.count; ++i) {
        Vec3 p = NarrowedPoint(curve->controlPoints[i]);
        MatTransformPoints(&p, &p, 1, vertexWorldMatrix);
        points.Append(Vec3d{p.x, p.y, p.z});
    }
    if (!worldCurve) {
        // The copied points already include the end points that shape the curve; another mode
        // would add a second pair.
        worldCurve = NewCurvePath(points, CurveEndMode::AsGiven);
    } else {
        worldCurve->SetControlPoints(points, CurveEndMode::AsGiven);
    }
    if (worldCurve) worldCurve->Resample(kRefineSamples);
    return worldCurve;
}
