/*
 * Drives a wave deformer over a few hand-made points and compares the movement with values worked
 * out beforehand. The fixture makes one wave and one target actor for each test. Tests that move
 * points first call WithDefaultChannels, which carries the channel values into the wave's fields,
 * then overwrite single fields and call Deformed again. The free wave functions are checked on
 * their own, and the turbulence test uses them to predict what the deformer must give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/DeformerProps.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

// Dividing by 2^31 brings a non-negative 31-bit integer below 1, so the noise lies above 0 and at
// most at 1; here it is about 0.6409.
constexpr double kNoiseOfZero = 1.0 - 771171059.0 / 2147483648.0;

class WaveTest : public DeformerTest {
protected:
    void SetUp() override {
        DeformerTest::SetUp();
        wave_ = NewMade<WaveDeformerProp>(kWaveDeformerPropCode, "wave");
        wave_->InitDefaults();
        target_ = Target("hip", {{0, 0, 0}});
    }
    // The wave with its channels applied (the fields carry their values).
    void WithDefaultChannels() {
        // Order matters: applying needs the channels to exist, and it replaces the InitDefaults
        // values, so the wavelength goes from 0.1 to 0.25. The matrices are set to identity last,
        // so that expected movements need not allow for the wave's own placement, such as the 0.8
        // of its scale channel.
        wave_->CreateParameters();
        wave_->ApplyChannelTransforms();
        MatIdentity(wave_->localMatrix);
        MatIdentity(wave_->geometryMatrix);
    }
    // The points come in by value, so the caller's list stays as it was and can be deformed again
    // under other settings. An empty weight list stands for weight 1 on each point; a list that is
    // given needs one weight per point.
    std::vector<Vec3> Deformed(std::vector<Vec3> points, float blend = 1.0f, std::vector<float> weights = {}) {
        if (weights.empty()) weights.assign(points.size(), 1.0f);
        wave_->Deform(points.data(), static_cast<int32_t>(points.size()), blend, nullptr, weights.data(), target_,
                      nullptr);
        return points;
    }

    WaveDeformerProp* wave_ = nullptr;
    Actor* target_ = nullptr;
};

// These are the fields before any channel is applied. Amplitude and wavelength are both 0.1 here,
// while the channels made by CreateParameters start at 0.05 and 0.25.
TEST_F(WaveTest, Defaults) {
    EXPECT_EQ(wave_->waveType, 0);
    EXPECT_EQ(wave_->amplitude, 0.1f);
    EXPECT_EQ(wave_->wavelength, 0.1f);
    EXPECT_EQ(wave_->offset, 0.5f);
    EXPECT_EQ(wave_->frequencyNoise, 0.0f);
    EXPECT_EQ(wave_->includeInDepthCue, 0);
    EXPECT_EQ(wave_->dynamicsLock, 1);
    EXPECT_TRUE(wave_->flags & kActorCustomMaterial);
    EXPECT_EQ(wave_->ReadParameterList(nullptr), 0);
}

TEST_F(WaveTest, CreateParameters) {
    wave_->CreateParameters();
    // Row i - 1 describes channel i, because ChannelInList counts from 1, so the order of the rows
    // is part of what is checked. Rows 12 and 13 share kind 10, which makes their order matter to
    // a search by kind.
    const struct {
        TypeCode code;
        const char* name;  // null: a localised standard name
        int32_t kind;
        float value, minimum, maximum;
        bool forced, hidden;
        float tracking, second;
    } expected[] = {
        {0x8004D, "Phase", 62, 0, -100000, 100000, false, false, 0.004f, 0.004f},
        {0x8004E, "Amplitude", 50, 0.05f, 0.001f, 100000, true, false, 0.002f, 0.004f},
        {0x80040, "Wavelength", 52, 0.25f, 0.0001f, 100000, true, false, 0.004f, 0.004f},
        {0x80042, "Stretch", 53, 0, -1, 1, true, false, 0.004f, 0.004f},
        {0x80041, "Amp Noise", 63, 0, 0, 1000, true, false, 0.003f, 0.003f},
        {0x80044, "Freq Noise", 51, 0, 0, 1000, true, false, 0.003f, 0.003f},
        {0x80045, "Sinusoidal", 54, 1, 0, 1, true, false, 0.001f, 0.001f},
        {0x80046, "Square", 55, 0, 0, 1, true, false, 0.001f, 0.001f},
        {0x80047, "Triangular", 56, 0, 0, 1, true, false, 0.001f, 0.001f},
        {0x80048, "Turbulence", 57, 0, 0, 100000, true, false, 0.002f, 0.002f},
        {0x8004F, "Offset", 64, 0.5f, -1, 1, false, false, 0.004f, 0.004f},
        {kPropagatingScaleChannelCode, nullptr, 10, 0.8f, 0.001f, kChannelDefaultMax, false, false, 0.004f, 0.004f},
        {0x80023, nullptr, 10, 0.6f, 0.6f, 0.6f, true, true, 0.004f, 0.004f},
        {kRotateYChannelCode, nullptr, 2, 0, kChannelDefaultMin, kChannelDefaultMax, false, false, 1, 1},
        {kRotateXChannelCode, nullptr, 1, 0, kChannelDefaultMin, kChannelDefaultMax, false, false, 1, 1},
        {kRotateZChannelCode, nullptr, 3, 0, kChannelDefaultMin, kChannelDefaultMax, false, false, 1, 1},
        {kTranslateXChannelCode, nullptr, 4, 0, -100000, 100000, false, false, 0.002f, 0.002f},
        {kTranslateYChannelCode, nullptr, 5, 0, -100000, 100000, false, false, 0.002f, 0.002f},
        {kTranslateZChannelCode, nullptr, 6, 0, -100000, 100000, false, false, 0.002f, 0.002f},
    };
    ASSERT_EQ(wave_->channels->Count(), 19);
    for (int32_t i = 1; i <= 19; ++i) {
        const auto& e = expected[i - 1];
        Channel* c = ChannelInList(wave_->channels, i);
        SCOPED_TRACE("channel " + std::to_string(i));
        EXPECT_EQ(c->GetTypeCode(), e.code);
        if (e.name) {
            EXPECT_EQ(std::string(c->internalName), e.name);
        }
        EXPECT_EQ(c->kind, e.kind);
        // No row expects -1, so a GetValue that wrote nothing would show up as a mismatch.
        float v = -1;
        c->GetValue(&v);
        EXPECT_EQ(v, e.value);
        EXPECT_EQ(c->initValue, e.value);
        EXPECT_EQ(c->minValue, e.minimum);
        EXPECT_EQ(c->maxValue, e.maximum);
        EXPECT_EQ(c->ForcesLimits(), e.forced);
        EXPECT_EQ(c->IsHidden(), e.hidden);
        EXPECT_EQ(c->trackingScale, e.tracking);
        EXPECT_EQ(c->secondScale, e.second);
        EXPECT_EQ(c->ownerActor, wave_);
    }
}

TEST_F(WaveTest, FitToParent) {
    Actor* parent = NewActor("chest");
    wave_->CreateParameters();
    wave_->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    // The box holds the three minima, then the three maxima: 2 wide, 1 high, 0.5 deep, centred on
    // (0, 0.5, 0.25). The y and z channels (kinds 5 and 6) take that centre, while x goes to -1.4,
    // which is 0.4 beyond the low x side.
    const float box[6] = {-1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f};
    std::copy(box, box + 6, parent->bounds);
    wave_->FitToParent();
    const struct {
        int32_t kind;
        float value;
    } cases[] = {{10, 2.5f}, {4, -1.4f}, {5, 0.5f}, {6, 0.25f}};
    for (const auto& c : cases) {
        float v = 0;
        wave_->FindChannelByKind(c.kind)->GetValue(&v);
        EXPECT_NEAR(v, c.value, 1e-6) << c.kind;
    }
    float hiddenScale = 0;
    ChannelInList(wave_->channels, 13)->GetValue(&hiddenScale);
    EXPECT_EQ(hiddenScale, 0.6f) << "the first channel of kind 10 is the one fitted";
}

TEST_F(WaveTest, DefaultChannelsMoveTheCentreDownAlongTheDirection) {
    WithDefaultChannels();
    EXPECT_EQ(wave_->wavelength, 0.25f);
    EXPECT_EQ(wave_->sinusoidalWeight, 1.0f);
    // At the centre the distance is 0 and so is the sine-like wave. With offset 0.5 and amplitude
    // 0.05 the movement is (0 - 0.5) * 2 * 0.05 = -0.05 along y.
    const std::vector<Vec3> out = Deformed({{0, 0, 0}});
    EXPECT_NEAR(out[0].y, -0.05f, 1e-6);
    EXPECT_NEAR(out[0].x, 0.0f, 1e-7);

    // Blend 0.5 moves half-way; weight 0 gives no movement whatever the offset.
    EXPECT_NEAR(Deformed({{0, 0, 0}}, 0.5f)[0].y, -0.025f, 1e-6);
    EXPECT_EQ(Deformed({{0, 0, 0}}, 1.0f, {0.0f})[0].y, 0.0f);
}

TEST_F(WaveTest, TriangleCells) {
    // The triangle repeats every 2 units: it climbs from 0 to 1 over the first unit and falls back
    // over the second. Negative positions mirror positive ones, so -2.5 reads as 2.5, half a unit
    // into a climb, and gives 0.5.
    const struct {
        double x, v;
    } cases[] = {
        {0.0, 0.0}, {0.25, 0.25}, {0.75, 0.75}, {1.0, 1.0},   {1.5, 0.5},  {2.0, 0.0},
        {-0.25, 0.25}, {-2.0, 0.0}, {-2.5, 0.5}, {-3.0, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(WaveTriangle(c.x, 0, 0, 0), c.v, 1e-12) << c.x;
    EXPECT_EQ(WaveSquare(0.25, 0, 0, 0), 0.0);
    EXPECT_EQ(WaveSquare(0.75, 0, 0, 0), 1.0);
    EXPECT_NEAR(WaveSmooth(0.5, 0, 0, 0), 0.5, 1e-12);
}

// Values computed by hand (in 32-bit wrap-around arithmetic) from the rules.
TEST_F(WaveTest, NoiseStretchAndTurbulence) {
    EXPECT_DOUBLE_EQ(WaveNoise(0), kNoiseOfZero);
    EXPECT_NEAR(WaveNoise(17), 0.617939265910536, 1e-15);
    EXPECT_NEAR(WaveNoise(97), 0.964939194265753, 1e-15);
    // The unstretched triangle gives 0.5 at 0.5; a stretch of 0.5 lifts that by 1/6 and a stretch
    // of -0.5 lowers it by the same amount.
    const struct {
        const char* label;
        double value, expected;
    } cases[] = {
        {"stretch 0.5", WaveTriangle(0.5, 0.5, 0, 0), 2.0 / 3.0},
        {"stretch -0.5", WaveTriangle(0.5, -0.5, 0, 0), 1.0 / 3.0},
        {"frequency noise, triangle", WaveTriangle(0.5, 0, 1, 0), 0.3880908545797343},
        {"frequency noise, smooth", WaveSmooth(0.3, 0, 0.5, 0), 0.1547293804360759},
        {"frequency noise, square", WaveSquare(0.6, 0, 0.8, 0), 0.0361197142449751},
        {"amplitude noise", WaveTriangle(0.5, 0, 0, 0.4), 0.5331682902135078},
        {"amplitude noise and stretch", WaveSmooth(1.25, 0.3, 0, 0.2), 0.8777575139644641},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-12) << c.label;

    // At the origin each term is the noise of 0, and six terms of halving weight add up to 1 + 1/2
    // + ... + 1/32 = 63/32. A limit of 1 leaves the first term alone, and 0.5 leaves none.
    EXPECT_NEAR(WaveTurbulence({0, 0, 0}, 32.0f), kNoiseOfZero * 63.0 / 32.0, 1e-6) << "six terms";
    EXPECT_NEAR(WaveTurbulence({0, 0, 0}, 1.0f), kNoiseOfZero, 1e-6) << "one term";
    EXPECT_EQ(WaveTurbulence({0, 0, 0}, 0.5f), 0.0f);
    const float far = WaveTurbulence({1e30f, -1e30f, 3e38f}, 32.0f);
    EXPECT_TRUE(std::isfinite(far)) << "huge coordinates are clamped before hashing";
    EXPECT_TRUE(std::isfinite(WaveTriangle(1e300, 0, 1, 1)));
    EXPECT_TRUE(std::isfinite(WaveSmooth(-1e300, 0, 1, 1)));
}

TEST_F(WaveTest, TurbulenceDisplacesByTheScaledPoint) {
    WithDefaultChannels();
    const float plain = Deformed({{0.1f, 0, 0}})[0].y;
    wave_->turbulence = 0.5f;
    // Two units of the wave function span one wavelength, so k is 2 / 0.25 = 8 and the point at
    // 0.1 is read at 0.8. The turbulence must be sampled at that scaled point too, not at 0.1.
    const float k = 2.0f / 0.25f;
    const double x = 0.1 * k + 0.5 * WaveTurbulence({0.1f * k, 0, 0}, 32.0f);
    const double expected = (WaveSmooth(x, 0, 0, 0) - 0.5) * 2.0 * 0.05;
    const float turbulent = Deformed({{0.1f, 0, 0}})[0].y;
    EXPECT_NEAR(turbulent, expected, 1e-6);
    EXPECT_NE(turbulent, plain);
}

TEST_F(WaveTest, AlongXMeasuresOnlyX) {
    WithDefaultChannels();
    const float radial = Deformed({{0.1f, 0, 0}})[0].y;
    wave_->waveType = kWaveAlongX;
    // The z of 0.37 would change a radial distance but must not count here. In the next check the
    // point starts at y = 0.2, which is taken off to leave the movement alone, and x = -0.1 acts
    // like 0.1.
    EXPECT_NEAR(Deformed({{0.1f, 0, 0.37f}})[0].y, radial, 1e-6);
    EXPECT_NEAR(Deformed({{-0.1f, 0.2f, 0}})[0].y - 0.2f, radial, 1e-6);
}

// Types without a distance of their own act as the radial wave; a
// wavelength of 0 or below displaces nothing.
TEST_F(WaveTest, OtherTypesAndNoWavelength) {
    WithDefaultChannels();
    // The second point has x = 0, so a type wrongly measured along x would see distance 0 there
    // and differ from the radial result.
    const std::vector<Vec3> points = {{0.1f, 0, 0}, {0, 0.03f, 0.02f}};
    const std::vector<Vec3> radial = Deformed(points);
    for (const int32_t type : {1, 3, -5}) {
        wave_->waveType = type;
        const std::vector<Vec3> out = Deformed(points);
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(out[i].y, radial[i].y) << "type " << type << ", vertex " << i;
    }
    wave_->waveType = kWaveRadial;
    for (const float wavelength : {0.0f, -0.25f}) {
        wave_->wavelength = wavelength;
        const std::vector<Vec3> out = Deformed(points);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(out[i].x, points[i].x) << wavelength;
            EXPECT_EQ(out[i].y, points[i].y) << wavelength;
        }
    }
}

TEST_F(WaveTest, StockMesh) {
    // The loader supplies no mesh, so drawing yields 0 and the geometry stays null; the recorded
    // path still shows which stock file was asked for.
    SetStockGeometryLoader(LoadNoStockGeometry);
    EXPECT_EQ(wave_->PrepareDraw(nullptr, false, false, nullptr, nullptr), 0);
    EXPECT_EQ(loadedStockPath, ":Runtime:geometries:deform:wave2Sided.obj");
    EXPECT_EQ(wave_->geometry, nullptr);
}

}  // namespace
