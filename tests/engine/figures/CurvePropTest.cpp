/*
 * Tests a prop that draws a curve from editable control points: its defaults, mesh, point editing,
 * world-space copy, default channels and drawing step. After the first test, which calls the
 * factory directly, the props come from NewCurveProp, so expectations start from the six points in
 * kCurveDefaults. The points live in prop->curve, CalcCurve turns them into samples and a
 * Geometry, and BuildWorldCurve carries them through vertexWorldMatrix. The tests call CalcCurve
 * again after changing points before they look at the mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/channels/Channel.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/Prop.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/figures/PropTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Expected default points, as doubles. The first and last lie outside the sampled stretch, which
// runs from entry 1 (z = 0) to entry 4 (z = 3), so z = -0.2 and z = 3.2 reach the mesh only as
// point vertices.
const Vec3d kCurveDefaults[] = {{-0.04, 0, -0.2}, {0, 0, 0}, {0.2, 0, 1.0}, {-0.2, 0, 2.0}, {0, 0, 3.0}, {0.04, 0, 3.2}};

// Sink double that counts the meshes handed to it. It ignores every argument, so a test learns
// whether a mesh was sent, not which one.
class PosedMeshCounter : public MeshSink {
public:
    int32_t AddPosedMesh(const char*, const char*, const char*, const char*, const char*, Geometry*, const Vec3*,
                         const Vec3*) override {
        ++meshes;
        return 0;
    }
    int32_t Finish() override { return 0; }
    int meshes = 0;
};

class CurvePropTest : public ModelTest {
protected:
    // The caller owns the prop even when a scene is passed. A test that passes a scene declares it
    // before the prop, so that the prop is destroyed first.
    std::unique_ptr<CurveProp> NewCurveProp(Scene* scene = nullptr) {
        SceneObject* made = CreateObjectByType(kCurvePropCode, scene, nullptr);
        EXPECT_NE(made, nullptr);
        auto* prop = static_cast<CurveProp*>(made);
        prop->InitDefaults();
        return std::unique_ptr<CurveProp>(prop);
    }
    static Vec3 VertexAt(const Geometry* g, int32_t i) { return g->vertices[i]; }
};

TEST_F(CurvePropTest, FamilyCodeMakesACurveProp) {
    SceneObject* made = CreateObjectByType(kCurvePropFamily, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // The family code goes in and the exact class code comes out, while IsKind still answers to
    // the wider prop family.
    EXPECT_EQ(made->GetTypeCode(), kCurvePropCode);
    EXPECT_TRUE(made->IsKind(kPropFamily));
    delete made;
}

TEST_F(CurvePropTest, Defaults) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    EXPECT_TRUE(prop->flags & kActorCustomMaterial);
    EXPECT_EQ(prop->displayMode, 3);
    ASSERT_NE(prop->curve, nullptr);
    ASSERT_EQ(prop->curve->controlPoints.count, 6);
    // Exact equality needs the points kept in double precision: -0.04 rounded to float and widened
    // again would no longer match.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(prop->curve->controlPoints[i].x, kCurveDefaults[i].x) << i;
        EXPECT_EQ(prop->curve->controlPoints[i].z, kCurveDefaults[i].z) << i;
    }
    // InitDefaults already samples the curve, but the mesh waits for CalcCurve.
    EXPECT_EQ(prop->curve->samples.count, 300);
    EXPECT_EQ(prop->geometry, nullptr);
    // Its parameter list reads nothing.
    StringStream stream("PARMS word 3");
    EXPECT_EQ(prop->ReadParameterList(&stream), 0);
    EXPECT_EQ(stream.Rest(), "PARMS word 3");
}

TEST_F(CurvePropTest, CalcCurveBuildsLineAndPoints) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    prop->CalcCurve();
    const Geometry* g = prop->geometry;
    ASSERT_NE(g, nullptr);
    const int32_t s = prop->curve->samples.count;
    ASSERT_EQ(s, 300);
    // Samples come first and control points after them: 300 + 6 = 306 vertices, drawn by one line
    // polygon and one point polygon.
    ASSERT_EQ(g->vertexCount, s + 6);
    ASSERT_EQ(g->polygonCount, 2);
    // Polygon records are packed: their fields are copied before checking.
    const GeometryPolygon line = *GeometryPolygonAt(g, 0);
    const GeometryPolygon points = *GeometryPolygonAt(g, 1);
    // EXPECT_EQ takes its arguments by reference, which packed fields do not allow, so the values
    // go into plain locals first.
    const int32_t lineCorners = line.cornerCount, pointCorners = points.cornerCount;
    const uint8_t lineKind = line.kind, pointKind = points.kind;
    EXPECT_EQ(lineKind, kPolygonLine);
    EXPECT_EQ(lineCorners, s);
    EXPECT_EQ(pointKind, kPolygonPoints);
    EXPECT_EQ(pointCorners, 6);
    // Corner i names vertex i straight through both polygons, so the points' corners carry on at
    // 300 where the line's end at 299.
    for (int32_t i = 0; i < g->cornerCount; ++i) EXPECT_EQ(g->cornerVertexIndices[i], i);
    EXPECT_EQ(ValidateGeometry(prop->geometry), kGeometryValid);
    // Samples from (0, 0, 0) to (0, 0, 3), then the control points.
    EXPECT_EQ(VertexAt(g, 0).z, 0.0f);
    EXPECT_NEAR(VertexAt(g, s - 1).z, 3.0f, 1e-6f);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(VertexAt(g, s + i).x, static_cast<float>(kCurveDefaults[i].x)) << i;
        EXPECT_EQ(VertexAt(g, s + i).z, static_cast<float>(kCurveDefaults[i].z)) << i;
    }
    // The tracking box copies the mesh; the centre is the bounds' centre.
    ASSERT_NE(prop->trackingBox, nullptr);
    EXPECT_EQ(prop->trackingBox->vertexCount, s + 6);
    // The bounds start inside out, so the first vertex sets both ends of each axis.
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t i = 0; i < g->vertexCount; ++i) {
        const float v[3] = {VertexAt(g, i).x, VertexAt(g, i).y, VertexAt(g, i).z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
        }
    }
    EXPECT_FLOAT_EQ(prop->centre.x, (low[0] + high[0]) / 2);
    EXPECT_FLOAT_EQ(prop->centre.z, (low[2] + high[2]) / 2);
    // The control points stretch z from -0.2 to 3.2, and (-0.2 + 3.2) / 2 = 1.5. The samples
    // alone, 0 to 3, have the same middle.
    EXPECT_FLOAT_EQ(prop->centre.z, 1.5f);

    // Again: the old mesh and box are replaced, not leaked.
    prop->CalcCurve();
    EXPECT_EQ(prop->geometry->vertexCount, s + 6);
}

TEST_F(CurvePropTest, ClearingThenAddingPoints) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    prop->CalcCurve();
    // "numControlPts" then one "pt".
    prop->ClearControlPoints();
    // Clearing drops the whole curve object, not just its points. The next AddControlPoint has to
    // make a new one.
    EXPECT_EQ(prop->curve, nullptr);
    prop->AddControlPoint(1.0f, 2.0f, 3.0f);
    ASSERT_NE(prop->curve, nullptr);
    ASSERT_EQ(prop->curve->controlPoints.count, 1);
    EXPECT_EQ(prop->curve->controlPoints[0].y, 2.0);
    // One point gives no samples, so no mesh.
    prop->CalcCurve();
    // The mesh from the earlier six-point curve must go as well, or the prop would keep showing a
    // path it no longer has.
    EXPECT_EQ(prop->geometry, nullptr);
    // Three more make one segment.
    prop->AddControlPoint(1.0f, 2.0f, 4.0f);
    prop->AddControlPoint(1.0f, 2.0f, 5.0f);
    prop->AddControlPoint(1.0f, 2.0f, 6.0f);
    prop->CalcCurve();
    ASSERT_NE(prop->geometry, nullptr);
    // One segment still gives 300 samples, the same as the six default points, so the count does
    // not grow with the segments. With z at 3, 4, 5 and 6 the samples cover only the middle pair,
    // 4 to 5.
    EXPECT_EQ(prop->geometry->vertexCount, 300 + 4);
    EXPECT_FLOAT_EQ(VertexAt(prop->geometry, 0).z, 4.0f);
    EXPECT_FLOAT_EQ(VertexAt(prop->geometry, 299).z, 5.0f);
    // "pt" lines without a clear add to the points there are.
    std::unique_ptr<CurveProp> other = NewCurveProp();
    other->AddControlPoint(0.0f, 0.0f, 4.0f);
    EXPECT_EQ(other->curve->controlPoints.count, 7);
}

TEST_F(CurvePropTest, ControlPointsByIndex) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    const float sentinel[3] = {7.0f, 8.0f, 9.0f};
    // Index 6 is one past the last of six points. For each bad index the getter must leave out as
    // it was and the setter must change no point, which the loop below confirms.
    for (int32_t index : {6, 7, -1, -100}) {
        float out[3] = {sentinel[0], sentinel[1], sentinel[2]};
        prop->GetControlPoint(index, out);
        EXPECT_EQ(out[0], 7.0f) << index;
        prop->SetControlPoint(index, sentinel);
    }
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(prop->curve->controlPoints[i].x, kCurveDefaults[i].x) << i;
        EXPECT_EQ(prop->curve->controlPoints[i].y, 0.0) << i;
    }
    float out[3];
    prop->GetControlPoint(0, out);
    // The getter narrows the stored doubles to float, hence the comparison with -0.04f.
    EXPECT_EQ(out[0], -0.04f);
    EXPECT_EQ(out[2], -0.2f);
    prop->SetControlPoint(5, sentinel);
    prop->GetControlPoint(5, out);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(prop->curve->controlPoints[5].z, 9.0);
    // With the curve gone even index 0 is out of range: the getter leaves out[0] at 1, and the
    // setter must cope with a null curve.
    prop->ClearControlPoints();
    out[0] = 1.0f;
    prop->GetControlPoint(0, out);
    prop->SetControlPoint(0, sentinel);
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(CurvePropTest, WorldCurve) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    MatTranslate(1.0f, 2.0f, 3.0f, prop->vertexWorldMatrix);
    CurvePropGeometry* world = prop->BuildWorldCurve();
    ASSERT_NE(world, nullptr);
    // The result is the prop's own worldCurve, so the caller must not delete it.
    EXPECT_EQ(world, prop->worldCurve);
    ASSERT_EQ(world->controlPoints.count, 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(world->controlPoints[i].x), static_cast<float>(kCurveDefaults[i].x) + 1.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(world->controlPoints[i].y), 2.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(world->controlPoints[i].z), static_cast<float>(kCurveDefaults[i].z) + 3.0f);
    }
    ASSERT_EQ(world->samples.count, 300);
    // Sampling starts at the second control point, whose z of 0 is moved to 0 + 3 = 3.
    EXPECT_NEAR(world->samples[0].z, 3.0, 1e-6);
    // The same path takes the new points.
    MatTranslate(0.0f, 0.0f, -3.0f, prop->vertexWorldMatrix);
    // A second call refills the same object, so pointers to it stay good but its contents change:
    // z now runs from 0 - 3 = -3 to 3 - 3 = 0.
    EXPECT_EQ(prop->BuildWorldCurve(), world);
    EXPECT_NEAR(world->samples[0].z, -3.0, 1e-6);
    EXPECT_NEAR(world->samples[299].z, 0.0, 1e-6);
    prop->ClearControlPoints();
    EXPECT_EQ(prop->BuildWorldCurve(), nullptr);
}

TEST_F(CurvePropTest, DefaultChannels) {
    std::unique_ptr<CurveProp> prop = NewCurveProp();
    prop->CreateDefaultChannels();
    struct Row {
        int32_t kind;
        TypeCode code;
        float value;
        float step;
        bool minimum;
    };
    // Rows follow the order of the channel list, which counts from 1, hence GetAt(i + 1). Scales
    // start at 1 and have a lower limit of 0.001; rotation and translation start at 0, and their
    // minimum is not checked.
    const Row rows[] = {
        {2, kRotateYChannelCode, 0.0f, 1.0f, false},      {10, kScaleChannelCode, 1.0f, 0.004f, true},
        {7, kScaleXChannelCode, 1.0f, 0.004f, true},      {9, kScaleZChannelCode, 1.0f, 0.004f, true},
        {4, kTranslateXChannelCode, 0.0f, 0.002f, false}, {6, kTranslateZChannelCode, 0.0f, 0.002f, false},
    };
    ASSERT_EQ(prop->channels->Count(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        const Row& row = rows[i];
        auto* c = static_cast<Channel*>(prop->channels->GetAt(i + 1));
        EXPECT_EQ(c->kind, row.kind) << i;
        EXPECT_EQ(c->GetTypeCode(), row.code) << i;
        EXPECT_EQ(c->initValue, row.value) << i;
        EXPECT_EQ(c->value, row.value) << i;
        EXPECT_EQ(c->trackingScale, row.step) << i;
        EXPECT_EQ(c->secondScale, row.step) << i;
        if (row.minimum) {
            EXPECT_EQ(c->minValue, 0.001f) << i;
        }
    }
}

TEST_F(CurvePropTest, PrepareDrawBuildsTheMeshFirst) {
    Scene scene(nullptr, nullptr);
    PosedMeshCounter sink;
    scene.meshSink = &sink;
    std::unique_ptr<CurveProp> prop = NewCurveProp(&scene);
    ASSERT_EQ(prop->geometry, nullptr);
    // Hiding stops the mesh from reaching the sink but not from being built: geometry exists
    // afterwards while the count is still 0.
    scene.propHiding[1] = 1;
    EXPECT_EQ(prop->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_EQ(sink.meshes, 0);
    scene.propHiding[1] = 0;
    prop->PrepareDraw(nullptr, false, true, nullptr, nullptr);
    EXPECT_EQ(sink.meshes, 1);
    // A path without samples leaves nothing to draw.
    prop->ClearControlPoints();
    // A single point yields no samples, so CalcCurve leaves geometry null and the sink's count
    // stays at 1.
    prop->AddControlPoint(0.0f, 0.0f, 0.0f);
    prop->CalcCurve();
    EXPECT_EQ(prop->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_EQ(sink.meshes, 1);
    // The sink was declared after the scene and is destroyed before it, so the scene must let go
    // of the pointer first.
    scene.meshSink = nullptr;
}

}  // namespace
