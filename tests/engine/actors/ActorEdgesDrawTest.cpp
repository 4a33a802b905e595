// The line side of the actor preview against a recording renderer: the
// edge pass, the current-actor marker, the 2-D line path and the preview
// circle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actors/ActorEdges.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/EdgeTable.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/actors/ActorDrawTestSupport.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/LineRecordingRenderer.h"

namespace {

// A drawing buffer that holds only a mask plane.
class EdMaskBuffer : public OffscreenBuffer {
public:
    void Dispose() override {}
    void RestorePort() override {}
    void LockPixels() override {}
    void UnlockPixels() override {}
    ImageDescriptor* LockedPixels() override { return nullptr; }
};

// Two triangles A {0, 1, 2} and B {0, 2, 3} sharing the edge 0-2.
Geometry* EdTwoTriangles() {
    return MakeMesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

class ActorEdgesDrawTest : public ActorDrawFixture<EdRenderer> {
protected:
    void SetUp() override {
        ActorDrawFixture::SetUp();
        actor_->geometry = EdTwoTriangles();
        GetSceneState().options.groundShadows = 0;  // only the actor's own edges
        copy_ = actor_->meshCopy = BuildGeometryWorkingCopy(actor_->geometry);
        ToolboxClearPenCalls();
    }
    void TearDown() override {
        Win32SetKeyDown(VK_CONTROL, false);
        scene_->drawingBuffer = nullptr;
        ActorDrawFixture::TearDown();
    }
    void Draw(uint8_t linesOnly = 0) { Draw(copy_, linesOnly); }
    void Draw(GeometryWorkingCopy* copy, uint8_t linesOnly = 0) {
        r_.log.clear();
        r_.edLines.Clear();
        ToolboxClearPenCalls();
        actor_->DrawPreview(actor_->geometry, copy, linesOnly);
    }
    // The drawn segments as vertex pairs.
    std::vector<std::pair<int64_t, int64_t>> Segments() const {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const PreviewCall& c : r_.Calls("Edge.DrawSegment")) out.emplace_back(c.i[0], c.i[1]);
        return out;
    }
    // Working positions as screen points with w = 1 (undivided).
    void ScreenPositions(GeometryWorkingCopy* copy, const std::vector<Vec3>& points, const std::vector<float>& w) {
        for (size_t k = 0; k < points.size(); ++k) copy->positions[k] = points[k];
        auto*& slot = reinterpret_cast<float*&>(copy->actorArrays[kCopyWValues]);
        ASSERT_TRUE(SizeDynArray(slot, copy->vertexCount));
        for (size_t k = 0; k < w.size(); ++k) slot[k] = w[k];
    }

    GeometryWorkingCopy* copy_ = nullptr;
    FiguresStateScope figures_;
};

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

TEST_F(ActorEdgesDrawTest, EdgePassByMode) {
    copy_->polygonFacing[1] = 1;  // B faces away
    // EDGESONLY: the open edges of the front face A and the edge between A
    // and B; nothing of B's own border.
    actor_->displayMode = kModeEdgesOnly;
    Draw();
    Pairs edges = Segments();
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, (Pairs{{0, 1}, {1, 2}, {2, 0}}));
    // WIREFRAME: every mesh edge once.
    actor_->displayMode = kModeWireframe;
    Draw();
    EXPECT_EQ(Segments().size(), 5u);
    EXPECT_EQ(r_.Last("SetDepthBufferEnabled").i, (std::vector<int64_t>{1}));
    // SKETCHSHADED: outlines only, a used-twice edge skipped, the sketch
    // colour, style and scale, and no depth cue.
    actor_->displayMode = kModeSketchShaded;
    GetSceneState().sketchStyle = 3;
    GetSceneState().options.depthCue = 1;
    r_.shadeTint = 0.5f;
    EdgeTable& table = *copy_->edgeTable;
    for (int32_t k = 0; k < table.edges.Count(); ++k)
        if (table.edges[k].vertex1 == 1 && table.edges[k].vertex2 == 2) table.edges[k].flag = 2;
    Draw();
    const auto sketch = r_.Calls("Edge.DrawSegment");
    ASSERT_EQ(sketch.size(), 2u);  // 0-1 and the shared edge
    for (const PreviewCall& c : sketch) {
        EXPECT_EQ(c.f, (std::vector<float>{0.1f, 0.1f, 0.1f}));
        EXPECT_EQ(c.i[2], 3);
    }
    EXPECT_EQ(r_.drawer.GetLineScale().x, 2.0f);
    EXPECT_EQ(r_.drawer.GetLineScale().y, 2.0f);
    EXPECT_EQ(r_.drawer.GetLineScale().z, 1.0f);
}

TEST_F(ActorEdgesDrawTest, IndicatorAndSelectionColours) {
    actor_->displayMode = kModeWireframe;
    GetSceneState().options.depthCue = 1;
    r_.shadeTint = 0.5f;
    actor_->originIndicatorCopy = BuildGeometryWorkingCopy(actor_->geometry);
    actor_->endPointIndicatorCopy = BuildGeometryWorkingCopy(actor_->geometry);
    Draw(actor_->originIndicatorCopy);
    ASSERT_FALSE(r_.Calls("Edge.DrawSegment").empty());
    for (const PreviewCall& c : r_.Calls("Edge.DrawSegment")) EXPECT_EQ(c.f, (std::vector<float>{0, 0.9f, 0}));
    Draw(actor_->endPointIndicatorCopy);
    for (const PreviewCall& c : r_.Calls("Edge.DrawSegment")) EXPECT_EQ(c.f, (std::vector<float>{0.9f, 0, 0}));
    GetSceneState().options.depthCue = 0;

    // Selection by flag 0x10 on A: A's edges red, B's own dark grey.
    GeometryPolygonAt(actor_->geometry, 0)->flags |= 0x10;
    PolygonSelectionDisplay& sel = scene_->polygonSelection;
    sel.on = 1;
    sel.actor = actor_;
    sel.markByFlag10 = 1;
    Draw();
    const std::vector<float> red{kLineChannelMax, 0.1f, 0.1f};
    const std::vector<float> grey{0.2f, 0.2f, 0.2f};
    for (const PreviewCall& c : r_.Calls("Edge.DrawSegment")) {
        const bool ofA = !(c.i[0] == 2 && c.i[1] == 3) && !(c.i[0] == 3 && c.i[1] == 0);
        EXPECT_EQ(c.f, ofA ? red : grey) << c.i[0] << "-" << c.i[1];
    }
    // Another actor is selected: every edge dark grey.
    sel.actor = camera_;
    Draw();
    for (const PreviewCall& c : r_.Calls("Edge.DrawSegment")) EXPECT_EQ(c.f, grey);
}

TEST_F(ActorEdgesDrawTest, LinePathThroughThePenWithTheWRules) {
    GetSceneState().GlobalRenderer = nullptr;
    actor_->displayMode = kModeWireframe;
    // Vertex 3 behind the eye plane with the others at w = 1: its two
    // edges are left out.
    ScreenPositions(copy_, {{10, 20, 0}, {30, 20, 0}, {30, 40, 0}, {10, 40, 0}}, {1, 1, 1, 0.5f});
    Draw();
    std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    ASSERT_EQ(lines.size(), 3u);  // 0-1, 1-2, 2-0 once, not again from B
    EXPECT_EQ(lines[0].x1, 10);
    EXPECT_EQ(lines[0].y2, 20);
    EXPECT_EQ(lines[0].fore[0], 65535);
    EXPECT_EQ(lines[0].fore[2], 32768);
    // All in front: divided by w.
    ScreenPositions(copy_, {{-10, -20, 0}, {-30, -20, 0}, {-30, -40, 0}, {-10, -40, 0}}, {-1, -1, -1, -2});
    Draw();
    lines = ToolboxPenLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].x1, 10);
    EXPECT_EQ(lines[0].y1, 20);
    // A point just past the eye plane gives screen values beyond the
    // pen's integers: its edges are passed over.
    ScreenPositions(copy_, {{-10, -20, 0}, {-30, -20, 0}, {-30, -40, 0}, {-1e6f, -1e6f, 0}},
                    {-1, -1, -1, -1e-5f * 1.5f});
    Draw();
    EXPECT_EQ(ToolboxPenLines().size(), 3u);
    // The pen pattern is black before and after.
    const std::vector<ToolboxPenRecord>& calls = ToolboxPenCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().call, ToolboxPenCall::kPattern);
    EXPECT_EQ(calls.back().call, ToolboxPenCall::kPattern);
    EXPECT_EQ(calls.back().pattern, kToolboxBlackPattern.mask);
}

TEST_F(ActorEdgesDrawTest, LinePathDepthCue) {
    GetSceneState().GlobalRenderer = nullptr;
    actor_->displayMode = kModeWireframe;
    SceneState& state = GetSceneState();
    state.options.depthCue = 1;
    state.options.bgColor[0] = 1000;
    state.SceneDepthNearest = 0.0f;
    state.SceneDepthFarthest = 10.0f;
    // d = actor - background = (64535, 0, 32768).
    struct Case {
        float z;
        uint16_t expected[3];
    } cases[] = {
        {10.0f, {65535, 0, 32768}},  // at the far end of the range: the actor colour
        {0.0f, {1000, 0, 0}},        // at the near end: the background
        {-5.0f, {7453, 0, 3276}},    // beyond: 10% from the background
        {20.0f, {65535, 0, 32768}},  // t below 0: the actor colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ScreenPositions(copy_, {{0, 0, c.z}, {5, 0, c.z}, {5, 5, c.z}, {0, 5, c.z}}, {1, 1, 1, 1});
        Draw();
        const std::vector<ToolboxPenLine> lines = ToolboxPenLines();
        ASSERT_FALSE(lines.empty());
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(lines[0].fore[k], c.expected[k]) << k;
    }
}

TEST_F(ActorEdgesDrawTest, LinePathThroughTheRasteriserAndTheMask) {
    GetSceneState().fastDraw = 1;
    actor_->displayMode = kModeWireframe;
    EdMaskBuffer buffer;
    buffer.mask.Init(ToolboxRect{0, 0, 50, 50});
    scene_->drawingBuffer = &buffer;
    ScreenPositions(copy_, {{10, 20, 0}, {30, 20, 0}, {30, 40, 0}, {10, 40, 0}}, {1, 1, 1, 1});
    // fastDraw flags by neighbour: with both faces in front only the
    // outer border is drawn.
    Draw();
    ASSERT_EQ(r_.edLines.lines.size(), 4u);
    EXPECT_TRUE(ToolboxPenLines().empty());
    EXPECT_EQ(r_.edLines.lines[0].x1, 10.0f);
    // Every line is repeated in the mask (x counted from 1).
    EXPECT_EQ(buffer.mask.At(9, 20), 255);
    EXPECT_EQ(buffer.mask.At(19, 20), 255);
    EXPECT_EQ(buffer.mask.At(15, 30), 0);
    // Ctrl held: the port pen, even with a renderer.
    Win32SetKeyDown(VK_CONTROL, true);
    Draw();
    EXPECT_TRUE(r_.edLines.lines.empty());
    EXPECT_EQ(ToolboxPenLines().size(), 4u);
    Win32SetKeyDown(VK_CONTROL, false);
    // The origin indicator: dim green, no depth test while it draws.
    actor_->originIndicatorCopy = BuildGeometryWorkingCopy(actor_->geometry);
    ScreenPositions(actor_->originIndicatorCopy, {{10, 20, 0}, {30, 20, 0}, {30, 40, 0}, {10, 40, 0}}, {1, 1, 1, 1});
    Draw(actor_->originIndicatorCopy);
    ASSERT_FALSE(r_.edLines.colours.empty());
    EXPECT_EQ(r_.edLines.colours.back().y, 0.9f);
    const auto depth = r_.Calls("SetDepthBufferEnabled");
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_EQ(depth[0].i[0], 0);
    EXPECT_EQ(depth[1].i[0], 1);
    buffer.mask.Free();
}

TEST_F(ActorEdgesDrawTest, CurrentActorMarkerColours) {
    GetSceneState().fastDraw = 1;
    actor_->displayMode = kModeWireframe;
    GetActorState().CurrentActor = actor_;
    Draw();
    ASSERT_FALSE(r_.edLines.colours.empty());
    EXPECT_EQ(r_.edLines.colours.front().x, kLineChannelMax);
    EXPECT_EQ(r_.edLines.colours.front().y, 0.0f);
    scene_->polygonSelection.on = 1;
    Draw();
    EXPECT_EQ(r_.edLines.colours.front().y, kLineChannelMax);
    GetActorState().CurrentActor = nullptr;
}

TEST_F(ActorEdgesDrawTest, LinesOnlyByModeGroup) {
    GetSceneState().GlobalRenderer = nullptr;
    ScreenPositions(copy_, {{10, 20, 0}, {30, 20, 0}, {30, 40, 0}, {10, 40, 0}}, {1, 1, 1, 1});
    struct Case {
        int32_t mode;
        uint8_t custom;
        size_t lines;
        bool normalsKept;
    } cases[] = {
        {kModeWireframe, 0, 0, false},  // drawn by the 3-D path: nothing here
        {kModeShaded, 0, 0, false},
        {kModeEdgesOnly, 0, 4, true},  // outline edges
        {12, 0, 5, true},              // outside the known modes: every edge
        {kModeEdgesOnly, 1, 0, true},  // custom style, animation still: normals kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        actor_->displayMode = c.mode;
        GetSceneState().options.customRenderedDisplay = c.custom;
        if (!actor_->vertexNormals) actor_->vertexNormals = DynArray::CreateOf<Vec3>(4, 0);
        Draw(1);
        EXPECT_EQ(ToolboxPenLines().size(), c.lines);
        EXPECT_EQ(actor_->vertexNormals != nullptr, c.normalsKept);
    }
}

TEST_F(ActorEdgesDrawTest, PreviewCircleHas32ClosingSegments) {
    DrawPreviewCircle(Vec3{5, 6, 7}, 2.0f, Vec3{0.5f, 0, 0});
    const std::vector<EdLine>& lines = r_.edLines.lines;
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_NEAR(lines.front().x1, 7.0f, 1e-5f);
    EXPECT_NEAR(lines.back().x2, lines.front().x1, 1e-4f);
    EXPECT_NEAR(lines.back().y2, lines.front().y1, 1e-4f);
    for (const EdLine& l : lines) EXPECT_EQ(l.z1, 7.0f);
    EXPECT_EQ(r_.edLines.colours.front().x, 0.5f);
    GetSceneState().GlobalRenderer = nullptr;
    r_.edLines.Clear();
    DrawPreviewCircle(Vec3{5, 6, 7}, 2.0f, Vec3{0.5f, 0, 0});
    EXPECT_TRUE(r_.edLines.lines.empty());
}

}  // namespace
