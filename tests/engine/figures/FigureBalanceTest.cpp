/*
 * Checks PrepareBalance on two figures at once, and the document option that gates it. Each part's
 * mass is its share of its own figure's total volume, and the weighted centre of those parts
 * becomes the figure's anchor on the first pass.
 */
#include <gtest/gtest.h>

#include "engine/figures/Figure.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

using FigureBalanceTest = BalanceFixture;

TEST_F(FigureBalanceTest, EachFigureBalancesTowardItsOwnAnchor) {
    GetSceneState().options.doBalance = 1;
    Figure* other = NewFigure("Figure 2");
    Actor* otherRoot = NewRoot(other);
    Actor* otherHip = NewPart(other, "hip", otherRoot);
    otherHip->vertexWorldMatrix = Translation(2.0f, 0.0f, 0.0f);
    // Equal volumes make the shares easy to read: three parts give 1/3 each, two parts give 1/2.
    for (Actor* a : {root_, hip_, chest_, otherRoot, otherHip}) a->volume = 1.0;
    figure_->PrepareBalance();
    other->PrepareBalance();
    EXPECT_FLOAT_EQ(hip_->mass, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(otherHip->mass, 0.5f);
    EXPECT_NEAR(figure_->totalMass, 1.0f, 1e-6f);
    EXPECT_NEAR(other->centreOfMass.x, 1.1f, 1e-5f);
    for (const Figure* f : {figure_, other}) {
        EXPECT_FLOAT_EQ(f->balanceAnchorSource.x, f->centreOfMass.x);
        EXPECT_FLOAT_EQ(f->balanceAnchor.x, f->centreOfMass.x);
        EXPECT_EQ(f->balanceAnchorTaken, 1);
    }
    // The anchor is kept: a later pass measures against the first one.
    otherHip->vertexWorldMatrix = Translation(4.0f, 0.0f, 0.0f);
    other->PrepareBalance();
    EXPECT_NEAR(other->balanceAnchorSource.x, 1.1f, 1e-5f);
    // The hip moved by 2 and holds half the mass, so the centre moves by 1, from 1.1 to 2.1.
    EXPECT_NEAR(other->centreOfMass.x, 2.1f, 1e-5f);
}

TEST_F(FigureBalanceTest, NothingWithoutTheDocumentOption) {
    GetSceneState().options.doBalance = 0;
    hip_->volume = 1.0;
    figure_->PrepareBalance();
    figure_->ApplyBalance();
    EXPECT_EQ(figure_->balanceAnchorTaken, 0);
    EXPECT_FLOAT_EQ(hip_->mass, 0.0f);
}

}  // namespace
