// Shared pieces of the inverse-kinematics chain tests: a fixture with fresh
// port, scene, actor and math state, a chain that records its link-point
// refreshes, and chain builders.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/figures/InkyChain.h"
#include "engine/math/MathStateTesting.h"
#include "tests/engine/math/MathTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

class InkyTest : public ModelTest {
protected:
    MathStateScope math_;  // ends before the port scope of ModelTest
};

// Counts TransformLinkPoints calls (the solver refreshes a link after every
// move) and notes the chain end and the flags whenever the last link is
// refreshed.
class ObservedChain : public InkyChain {
public:
    void TransformLinkPoints(int32_t i) override {
        InkyChain::TransformLinkPoints(i);
        ++refreshes;
        if (i == linkCount - 1) {
            ends.push_back(links[i].worldEndPoint);
            flagsSeen.push_back(flags);
        }
    }
    // Sweeps run by the last Solve of a chain of n links: pinning refreshes
    // 2n - 1 times, a sweep n(n + 1)/2 times.
    int32_t SweepsRun() const {
        const int32_t n = linkCount;
        return (refreshes - (2 * n - 1)) / (n * (n + 1) / 2);
    }
    void ClearRecords() {
        refreshes = 0;
        ends.clear();
        flagsSeen.clear();
    }

    int32_t refreshes = 0;
    std::vector<Vec3> ends;
    std::vector<uint32_t> flagsSeen;
};

inline float PointDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Links of the given lengths laid along +x from the origin, identity
// matrices, each hanging from the one before it; world points refreshed.
inline void BuildStraightChain(InkyChain& chain, const std::vector<float>& lengths, int32_t jointKind) {
    float x = 0.0f;
    for (float length : lengths) {
        const int32_t i = chain.AddLink(1.0f, Vec3{x, 0, 0}, Vec3{x + length, 0, 0}, nullptr, jointKind);
        if (i > 0) chain.SetLinkParent(i, i - 1);
        chain.TransformLinkPoints(i);
        x += length;
    }
}

// Goal at point (goal frame identity), then the figure's preparation.
inline void AimAt(InkyChain& chain, const Vec3& point) {
    Matrix4 identity;
    MatIdentity(identity);
    chain.SetGoalFrame(identity);
    chain.SetGoalPoint(point);
    chain.PrepareSolve();
}

// The solver's tolerance and reach limit as the figure passes them.
inline constexpr float kInkyTolerance = 0.001f;
inline constexpr float kInkyReachLimit = 0.0035f;
