#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureGuides.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/WorkingCopy.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "tests/engine/actors/LineRecordingRenderer.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

bool IsColour(const ToolboxPenLine& line, uint16_t r, uint16_t g, uint16_t b) {
    return line.fore[0] == r && line.fore[1] == g && line.fore[2] == b;
}

class FigureGuidesDrawTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        ToolboxClearPenCalls();
        figure_ = NewFigure("Figure 1");
        root_ = NewRoot(figure_);
        camera_ = static_cast<Camera*>(NewActor("camera", kCameraCode));
        camera_->vertexWorldMatrix[14] = 5.0f;  // eye at (0, 0, 5)
        scene_->currentCamera = camera_;
        Flat(-1.0f);
    }
    void TearDown() override {
        scene_->currentCamera = nullptr;
        FigureModelTest::TearDown();
    }
    // A view-projection with the constant w given (no perspective) whose
    // screen x and y, after the divide by w, are 100 (x, y).
    void Flat(float w) {
        Matrix4& m = scene_->matrices[1];
        MatIdentity(m);
        m[0] = 100.0f * w;
        m[5] = 100.0f * w;
        m[15] = w;
    }
    // Perspective toward -z from an eye at z = 1: w = z - 1, screen =
    // 100 (x, y) / (1 - z), after a turn by yaw degrees about y.
    void Perspective(float yawDegrees) {
        Matrix4 turn;
        MatIdentity(turn);
        const float a = yawDegrees * 0.017453292f;
        turn[0] = std::cos(a);
        turn[2] = -std::sin(a);
        turn[8] = std::sin(a);
        turn[10] = std::cos(a);
        Matrix4 project;
        MatIdentity(project);
        project[0] = -100.0f;
        project[5] = -100.0f;
        project[11] = 1.0f;
        project[15] = -1.0f;
        MatMultiply(turn, project, scene_->matrices[1]);
    }
    void Options(uint8_t heads, uint8_t horizon, uint8_t vanishing, uint8_t hipShoulder) {
        EngineDocumentOptions& o = GetSceneState().options;
        o.headGuides = heads;
        o.horizon = horizon;
        o.vanishingLines = vanishing;
        o.hipShoulder = hipShoulder;
    }

    FiguresStateScope figuresState_;
    Figure* figure_ = nullptr;
    Actor* root_ = nullptr;
    Camera* camera_ = nullptr;
};

TEST_F(FigureGuidesDrawTest, BoxTopAndHeadGuidesByHeadCount) {
    struct Case {
        float canonType;
        float boxTop;  // pixels
        int32_t rectangles;
        float head;  // pixels
    } cases[] = {{8.0f, 70.0f, 9, 8.495145f}, {4.0f, 23.33331f, 5, 5.8333274f}, {9.0f, 78.75f, 10, 8.75f}};
    Options(1, 0, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canonType);
        figure_->canonType = c.canonType;
        ASSERT_EQ(figure_->BuildGuideBox(), 1);
        ASSERT_EQ(figure_->BuildHeadGuides(), 1);
        ToolboxClearPenCalls();
        figure_->DrawGuides();
        const std::vector<ToolboxPenLine> lines = ToolboxPenLines();
        ASSERT_EQ(lines.size(), static_cast<size_t>(8 + 4 * c.rectangles));
        // Edges 5 to 12 of the box: the top at y = top, the bottom at 0,
        // never an upright.
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(lines[i].y1, lines[i].y2) << i;
            EXPECT_EQ(lines[i].y1, i < 4 ? static_cast<int32_t>(c.boxTop) : 0) << i;
            EXPECT_TRUE(IsColour(lines[i], 65535, 65535, 65535));
        }
        // The head rectangles, each at its height, half-width in x.
        for (int32_t k = 0; k < c.rectangles; ++k) {
            const ToolboxPenLine& first = lines[8 + static_cast<size_t>(4 * k)];
            EXPECT_NEAR(first.y1, static_cast<float>(k) * c.head, 1.0f) << k;  // truncated sums
        }
    }
}

TEST_F(FigureGuidesDrawTest, OptionsOffStillPlaceTheCentreAndFacingPoint) {
    figure_->centre = Vec3{0.0f, 0.0f, 0.0f};
    figure_->size = 0.0f;
    root_->vertexWorldMatrix[12] = 1.0f;  // the figure stands at x = 1
    camera_->vertexWorldMatrix[12] = 1.0f;
    Options(0, 0, 0, 0);
    figure_->DrawGuides();
    EXPECT_FLOAT_EQ(figure_->worldCentre.x, 1.0f);
    // r = |(0.5, 0.5, 0.5)|; the eye lies along +z from the centre, so the
    // facing point is r along x.
    EXPECT_NEAR(figure_->facingPoint.x, 1.0f + std::sqrt(0.75f), 1e-5f);
    EXPECT_NEAR(figure_->facingPoint.z, 0.0f, 1e-5f);
    EXPECT_TRUE(ToolboxPenCalls().empty());
    // An eye along +x turns the facing point to -z.
    camera_->vertexWorldMatrix[12] = 6.0f;
    camera_->vertexWorldMatrix[14] = 0.0f;
    figure_->DrawGuides();
    EXPECT_NEAR(figure_->facingPoint.x, 1.0f, 1e-5f);
    EXPECT_NEAR(figure_->facingPoint.z, -std::sqrt(0.75f), 1e-5f);
}

TEST_F(FigureGuidesDrawTest, WithoutACameraOnlyTheCentreMoves) {
    Options(1, 1, 1, 1);
    scene_->currentCamera = nullptr;
    root_->vertexWorldMatrix[13] = 2.0f;
    const Vec3 facing = figure_->facingPoint;
    figure_->DrawGuides();
    EXPECT_FLOAT_EQ(figure_->worldCentre.y, 2.0f);
    EXPECT_EQ(figure_->facingPoint.x, facing.x);
    EXPECT_EQ(figure_->facingPoint.y, facing.y);
    EXPECT_TRUE(ToolboxPenCalls().empty());
}

TEST_F(FigureGuidesDrawTest, StatesThatStopTheDrawing) {
    Options(1, 1, 1, 1);
    GetFiguresState().inDepthPass = 1;
    figure_->DrawGuides();
    GetFiguresState().inDepthPass = 0;
    GetFiguresState().guideOption = 1;  // overlays hidden
    figure_->DrawGuides();
    GetFiguresState().guideOption = 0;
    GetSceneState().options.customRenderedDisplay = 1;
    figure_->DrawGuides();
    EXPECT_TRUE(ToolboxPenCalls().empty());
}

TEST_F(FigureGuidesDrawTest, OnlyTheHorizonDrawsOneLevelLineThroughTheVanishingPoints) {
    Options(0, 1, 0, 0);
    // Turned 30 degrees: depth and width lines meet at two points at the
    // eye's height, y = 0.
    Perspective(30.0f);
    figure_->DrawGuides();
    std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsColour(lines[0], 20000, 20000, 4000));
    EXPECT_EQ(lines[0].x1, 0);
    EXPECT_EQ(lines[0].y1, 0);
    EXPECT_EQ(lines[0].x2, 10000);
    EXPECT_EQ(lines[0].y2, 0);
    // Vanishing lines too: each of the pairs with a point draws its two
    // lines to the point, in the vanishing colour, before the horizon.
    Options(0, 1, 1, 0);
    ToolboxClearPenCalls();
    figure_->DrawGuides();
    lines = ToolboxPenLines();
    ASSERT_GT(lines.size(), 9u);
    const ToolboxPenLine& last = lines.back();
    EXPECT_TRUE(IsColour(last, 20000, 20000, 4000));
    for (size_t i = 8; i + 1 < lines.size(); ++i) EXPECT_TRUE(IsColour(lines[i], 0, 24000, 0)) << i;
}

TEST_F(FigureGuidesDrawTest, OneVanishingPointGivesALevelOrUprightHorizon) {
    Options(0, 1, 0, 0);
    // Looking straight along -z: only the depth lines meet, at (0, 0); the
    // box's vertices 1 and 0 stand at one height, so the horizon is level.
    Perspective(0.0f);
    figure_->DrawGuides();
    const std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x1, 0);
    EXPECT_EQ(lines[0].y1, 0);
    EXPECT_EQ(lines[0].x2, 10000);
    EXPECT_EQ(lines[0].y2, 0);
    // Parallel projection: no point, no horizon.
    Flat(-1.0f);
    ToolboxClearPenCalls();
    figure_->DrawGuides();
    EXPECT_TRUE(ToolboxPenLines().empty());
}

TEST_F(FigureGuidesDrawTest, PenPatternsAndColoursInOrder) {
    Options(1, 1, 0, 0);
    GetFiguresState().figureGuideOption = 1;  // fixed output: black on white
    figure_->DrawGuides();
    std::vector<uint8_t> patterns;
    for (const ToolboxPenRecord& r : ToolboxPenCalls())
        if (r.call == ToolboxPenCall::kPattern) patterns.push_back(r.pattern);
    EXPECT_EQ(patterns, (std::vector<uint8_t>{kToolboxGuidePattern1.mask, kToolboxGuidePattern2.mask,
                                              kToolboxGuidePattern1.mask}));
    const std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsColour(lines[0], 0, 0, 0));
    uint16_t back[3];
    ToolboxGetBackColor(back);
    EXPECT_EQ(back[0], 65535);
}

TEST_F(FigureGuidesDrawTest, HeadGuideWRules) {
    Options(1, 0, 0, 0);
    // w exactly 1: undivided.
    Flat(1.0f);
    figure_->DrawGuides();
    std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[4].y1, 8);  // 100 x 0.08495145, truncated
    // w of -0.00001 and above, not 1: nothing.
    Flat(-0.00001f);
    ToolboxClearPenCalls();
    figure_->DrawGuides();
    EXPECT_TRUE(ToolboxPenLines().empty());
    // w = z - 0.01 puts each rectangle's front corners (z = +d) behind the
    // eye plane and its back corners (z = -d) in front.
    MatIdentity(scene_->matrices[1]);
    scene_->matrices[1][0] = -100.0f;
    scene_->matrices[1][5] = -100.0f;
    scene_->matrices[1][11] = 1.0f;
    scene_->matrices[1][15] = -0.01f;
    ToolboxClearPenCalls();
    figure_->DrawGuides();
    lines = ToolboxPenLines();
    // Per rectangle only the back edge (both corners at -d) is drawn.
    EXPECT_EQ(lines.size(), 9u);
}

TEST_F(FigureGuidesDrawTest, AVertexOnTheEyePlaneLeavesItsLinesUndrawn) {
    Options(0, 0, 1, 0);
    // w = 0 for the box's front (z = 0.15): x / w is not a number the pen
    // can take; those edges are passed over, the others drawn.
    MatIdentity(scene_->matrices[1]);
    scene_->matrices[1][0] = -100.0f;
    scene_->matrices[1][5] = -100.0f;
    scene_->matrices[1][11] = 1.0f;
    scene_->matrices[1][15] = -0.15f;
    figure_->DrawGuides();
    const std::vector<ToolboxPenLine> lines = ToolboxPenLines();
    // Of edges 5 to 12 only (7, 6) and (4, 5) have both ends at the back.
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(FigureGuidesDrawTest, ThroughTheRendererLinesAreDashedByTheStippleMask) {
    EdRenderer renderer;
    GetSceneState().GlobalRenderer = &renderer;
    Options(1, 1, 1, 0);
    Perspective(30.0f);
    figure_->DrawGuides();
    GetSceneState().GlobalRenderer = nullptr;
    const std::vector<EdLine>& lines = renderer.edLines.lines;
    ASSERT_GT(lines.size(), 8u + 36u);
    for (const EdLine& line : lines) EXPECT_EQ(line.stipple, 4u);
    EXPECT_EQ(renderer.edLines.GetStippleMask(), 0u);
    EXPECT_TRUE(ToolboxPenLines().empty()) << "no pen with a renderer";
    // Colours packed from the 16-bit records: white, vanishing, horizon.
    const std::vector<uint32_t>& packed = renderer.edLines.packed;
    ASSERT_EQ(packed.size(), 3u);
    EXPECT_EQ(packed[0], 0xFFFFFFu);
    EXPECT_EQ(packed[1], (24000u & 0xFF00u));
    EXPECT_EQ(packed[2], (20000u >> 8) << 16 | (20000u & 0xFF00u) | (4000u >> 8));
    // The horizon runs the picture's width at the eye's height.
    EXPECT_EQ(lines.back().x1, 0.0f);
    EXPECT_EQ(lines.back().x2, 10000.0f);
}

}  // namespace
