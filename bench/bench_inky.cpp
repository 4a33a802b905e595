// Inverse-kinematics solves of a three-link leg and a six-link arm, with
// ball joints and with hinges, toward a reachable goal and toward one out of
// reach (which runs the whole budget of 101 sweeps), in microseconds per
// solve. Each case has a reference measured in the same run: the same number
// of 4x4 matrix products as that solve performs (the turn applied to every
// later link, n(n + 1)/2 per sweep, and the two products that place each
// link's turn about its joint, 2n per sweep), in a plain loop written here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/figures/InkyChain.h"
#include "engine/math/Matrix4.h"
#include "engine/port/PortState.h"

namespace {

constexpr float kTolerance = 0.001f;
constexpr float kReachLimit = 0.0035f;

struct SolveCase {
    std::vector<float> lengths;  // links hang down -y from the origin
    int32_t jointKind;           // hinges turn about x
    Vec3 goal;
};

const SolveCase kLegBallReach{{0.45f, 0.45f, 0.15f}, kInkyBallJoint, {0.25f, -0.8f, 0.3f}};
const SolveCase kLegBallFar{{0.45f, 0.45f, 0.15f}, kInkyBallJoint, {0.5f, -1.5f, 0.6f}};
const SolveCase kLegHingeReach{{0.45f, 0.45f, 0.15f}, kInkyHinge, {0.0f, -0.8f, 0.35f}};
const SolveCase kLegHingeFar{{0.45f, 0.45f, 0.15f}, kInkyHinge, {0.0f, -1.5f, 0.6f}};
const SolveCase kArmBallReach{{0.1f, 0.15f, 0.3f, 0.28f, 0.08f, 0.05f}, kInkyBallJoint, {0.4f, -0.5f, 0.3f}};
const SolveCase kArmBallFar{{0.1f, 0.15f, 0.3f, 0.28f, 0.08f, 0.05f}, kInkyBallJoint, {1.0f, -1.2f, 0.5f}};
const SolveCase kArmHingeReach{{0.1f, 0.15f, 0.3f, 0.28f, 0.08f, 0.05f}, kInkyHinge, {0.0f, -0.5f, 0.5f}};
const SolveCase kArmHingeFar{{0.1f, 0.15f, 0.3f, 0.28f, 0.08f, 0.05f}, kInkyHinge, {0.0f, -1.2f, 0.9f}};

// Counts link refreshes: pinning refreshes 2n - 1 times, a sweep n(n + 1)/2.
class CountingChain : public InkyChain {
public:
    void TransformLinkPoints(int32_t i) override {
        InkyChain::TransformLinkPoints(i);
        ++refreshes;
    }
    int64_t refreshes = 0;
};

void Build(InkyChain& chain, const SolveCase& c) {
    float y = 0.0f;
    for (float length : c.lengths) {
        const Vec3 axis{1.0f, -y, 0.0f};
        const int32_t i = chain.AddLink(1.0f, Vec3{0, -y, 0}, Vec3{0, -(y + length), 0},
                                        c.jointKind == kInkyHinge ? &axis : nullptr, c.jointKind);
        if (i > 0) chain.SetLinkParent(i, i - 1);
        y += length;
    }
    Matrix4 identity;
    MatIdentity(identity);
    chain.SetGoalFrame(identity);
    chain.SetGoalPoint(c.goal);
}

// Puts every link back to the rest pose and prepares a solve, as the
// figure's pass does before each solve.
void Reset(InkyChain& chain) {
    Matrix4 identity;
    MatIdentity(identity);
    for (int32_t i = 0; i < chain.LinkCount(); ++i) {
        chain.SetLinkMatrix(i, identity);
        chain.TransformLinkPoints(i);
    }
    chain.PrepareSolve();
}

// Sweeps and matrix products of one solve of the case.
void CountWork(const SolveCase& c, int64_t* sweeps, int64_t* products) {
    CountingChain chain;
    Build(chain, c);
    Reset(chain);
    chain.refreshes = 0;
    chain.Solve(0, kTolerance, kReachLimit);
    const int64_t n = chain.LinkCount();
    *sweeps = (chain.refreshes - (2 * n - 1)) / (n * (n + 1) / 2);
    *products = *sweeps * (n * (n + 1) / 2 + 2 * n);
}

void BM_InkySolve(benchmark::State& state, const SolveCase* c) {
    int64_t sweeps = 0, products = 0;
    CountWork(*c, &sweeps, &products);
    InkyChain chain;
    Build(chain, *c);
    for (auto _ : state) {
        Reset(chain);
        chain.Solve(0, kTolerance, kReachLimit);
        benchmark::DoNotOptimize(chain.goalError);
    }
    state.counters["sweeps"] = static_cast<double>(sweeps);
    state.counters["products"] = static_cast<double>(products);
    state.counters["outOfReach"] = (chain.flags & kInkyOutOfReach) ? 1.0 : 0.0;
}

// The reference: a row-major 4x4 product, out = a * b, in a plain loop.
void PlainProduct(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            out[4 * r + col] = a[4 * r] * b[col] + a[4 * r + 1] * b[4 + col] + a[4 * r + 2] * b[8 + col] +
                               a[4 * r + 3] * b[12 + col];
}

void BM_PlainProducts(benchmark::State& state, const SolveCase* c) {
    int64_t sweeps = 0, products = 0;
    CountWork(*c, &sweeps, &products);
    // A small turn, so that the running product stays bounded.
    const float turn[16] = {0.99995f, 0.00999983f, 0, 0, -0.00999983f, 0.99995f, 0, 0, 0, 0, 1, 0, 0.01f, 0.02f, 0, 1};
    for (auto _ : state) {
        float acc[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float next[16];
        for (int64_t k = 0; k < products; ++k) {
            PlainProduct(acc, turn, next);
            for (int e = 0; e < 16; ++e) acc[e] = next[e];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.counters["products"] = static_cast<double>(products);
}

#define INKY_CASE(name, solveCase)                                                              \
    BENCHMARK_CAPTURE(BM_InkySolve, name, &solveCase)->Unit(benchmark::kMicrosecond);       \
    BENCHMARK_CAPTURE(BM_PlainProducts, name, &solveCase)->Unit(benchmark::kMicrosecond)

INKY_CASE(leg3_ball_reach, kLegBallReach);
INKY_CASE(leg3_ball_far, kLegBallFar);
INKY_CASE(leg3_hinge_reach, kLegHingeReach);
INKY_CASE(leg3_hinge_far, kLegHingeFar);
INKY_CASE(arm6_ball_reach, kArmBallReach);
INKY_CASE(arm6_ball_far, kArmBallFar);
INKY_CASE(arm6_hinge_reach, kArmHingeReach);
INKY_CASE(arm6_hinge_far, kArmHingeFar);

}  // namespace
