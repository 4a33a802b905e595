// The wave deformer: its channels, stock mesh, waveforms and deformation.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorRecipes.h"
#include "engine/channels/Channel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MathTables.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

constexpr char kWaveGeometryPath[] = ":Runtime:geometries:deform:wave2Sided.obj";
constexpr Vec3 kWaveEndPoint{0.0f, 0.1f, 0.0f};
constexpr int16_t kWaveNameList = 3019;
constexpr float kWaveFitScale = 1.25f;
constexpr float kWaveFitLead = 0.2f;
constexpr float kTurbulenceStart = 32.0f;
constexpr double kNoiseScale = 1.0 / 2147483648.0;  // 2^-31
// Cell numbers and hash inputs are kept well inside 32 bits before they
// become integers.
constexpr double kWaveCellLimit = 1073741824.0;  // 2^30

struct WaveColours {
    const char* name;
    float kd[4];
    float ks[4];
};
constexpr WaveColours kWaveColours[] = {
    {"waveTop", {0.309804f, 0.807843f, 0.02f, 1.0f}, {0.152627f, 0.155592f, 0.104382f, 1.0f}},
    {"waveBottom", {1.0f, 0.403f, 0.341f, 1.0f}, {0.237f, 0.2f, 0.065f, 1.0f}},
};

struct WaveChannelRow {
    TypeCode code;
    const char* internalName;  // null: the localised standard name
    int16_t nameEntry;         // entry of list 3019, or of list 1028 without internal name
    int32_t kind;
    float value;
    bool setMinimum;
    float minimum;
    bool setMaximum;
    float maximum;
    bool forced;
    bool hidden;
    float trackingScale;
    float secondScale;
};

constexpr float kNoLimit = 100000.0f;

// The channels of a new wave, in the order they apply.
constexpr WaveChannelRow kWaveChannels[] = {
    {0x8004D, "Phase", 1, 62, 0.0f, true, -kNoLimit, true, kNoLimit, false, false, 0.004f, 0.004f},
    {0x8004E, "Amplitude", 2, 50, 0.05f, true, 0.001f, true, kNoLimit, true, false, 0.002f, 0.004f},
    {0x80040, "Wavelength", 3, 52, 0.25f, true, 0.0001f, true, kNoLimit, true, false, 0.004f, 0.004f},
    {0x80042, "Stretch", 4, 53, 0.0f, true, -1.0f, true, 1.0f, true, false, 0.004f, 0.004f},
    {0x80041, "Amp Noise", 5, 63, 0.0f, true, 0.0f, true, 1000.0f, true, false, 0.003f, 0.003f},
    {0x80044, "Freq Noise", 6, 51, 0.0f, true, 0.0f, true, 1000.0f, true, false, 0.003f, 0.003f},
    {0x80045, "Sinusoidal", 7, 54, 1.0f, true, 0.0f, true, 1.0f, true, false, 0.001f, 0.001f},
    {0x80046, "Square", 8, 55, 0.0f, true, 0.0f, true, 1.0f, true, false, 0.001f, 0.001f},
    {0x80047, "Triangular", 9, 56, 0.0f, true, 0.0f, true, 1.0f, true, false, 0.001f, 0.001f},
    {0x80048, "Turbulence", 10, 57, 0.0f, true, 0.0f, true, kNoLimit, true, false, 0.002f, 0.002f},
    {0x8004F, "Offset", 11, 64, 0.5f, true, -1.0f, true, 1.0f, false, false, 0.004f, 0.004f},
    {kPropagatingScaleChannelCode, nullptr, 5, 10, 0.8f, true, 0.001f, false, 0.0f, false, false, 0.004f, 0.004f},
    {0x80023, nullptr, 8, 10, 0.6f, true, 0.6f, true, 0.6f, true, true, 0.004f, 0.004f},
    {kRotateYChannelCode, nullptr, 10, 2, 0.0f, false, 0.0f, false, 0.0f, false, false, 1.0f, 1.0f},
    {kRotateXChannelCode, nullptr, 9, 1, 0.0f, false, 0.0f, false, 0.0f, false, false, 1.0f, 1.0f},
    {kRotateZChannelCode, nullptr, 11, 3, 0.0f, false, 0.0f, false, 0.0f, false, false, 1.0f, 1.0f},
    {kTranslateXChannelCode, nullptr, 12, 4, 0.0f, true, -kNoLimit, true, kNoLimit, false, false, 0.002f, 0.002f},
    {kTranslateYChannelCode, nullptr, 13, 5, 0.0f, true, -kNoLimit, true, kNoLimit, false, false, 0.002f, 0.002f},
    {kTranslateZChannelCode, nullptr, 14, 6, 0.0f, true, -kNoLimit, true, kNoLimit, false, false, 0.002f, 0.002f},
};

// Sets all keys and the initial value alike. Null is accepted because FitToParent passes on
// lookups that may find no channel.
void SetWaveChannelValue(Channel* channel, float v) {
    if (!channel) return;
    channel->SetValueAtAllKeys(v);
    channel->SetInitValue(v);
}

enum class WaveShape : uint8_t { Square, Triangle, Smooth };

// The cell of x: x truncated toward zero, x - 1 for negative x.
double WaveCell(double x) { return x < 0.0 ? std::trunc(x - 1.0) : std::trunc(x); }

// A whole number clamped so that it and its neighbours stay integers of 32
// bits (NaN counts as the lower end).
int64_t ClampedWhole(double t) {
    // A negated comparison, because NaN fails every ordered comparison and converting it to an
    // integer would be undefined.
    if (!(t > -kWaveCellLimit)) return static_cast<int64_t>(-kWaveCellLimit);
    if (t > kWaveCellLimit) return static_cast<int64_t>(kWaveCellLimit);
    return static_cast<int64_t>(std::trunc(t));
}

// The noise at multiple x cell, in 32-bit wrap-around arithmetic.
double CellNoise(uint32_t multiple, int64_t cell) {
    return WaveNoise(multiple * static_cast<uint32_t>(cell));
}

// One wave value at x. Each unit of x is a cell: without noise, even cells rise from 0 to 1 and
// odd ones fall back, so a full wave spans two cells. s skews the rise and phi shifts the cell
// edges.
double WaveForm(WaveShape shape, double x, double s, double phi, double ampNoise) {
    // x = -0.25 gives cell -1 and f = 0.75. x = -2 gives cell -3 and f = 1, which the mirroring of
    // odd cells turns into 0, the start value of cell -2.
    const double cell = WaveCell(x);
    double f = x - cell;  // in [0, 1] also where the cell number is clamped
    const int64_t n = ClampedWhole(cell);
    int64_t a = n;
    int64_t b = n + 1;
    double noise = ampNoise;
    if (phi != 0.0) {
        if (shape == WaveShape::Square) {
            const double r0 = (CellNoise(17, n) - 0.5) * phi;
            const double r1 = (CellNoise(17, n + 1) - 0.5) * phi;
            // The shifted cell edges are r0 and 1 + r1, and f is rescaled between them: with r0 =
            // 0.2 and r1 = 0, f = 0.6 becomes 0.5.
            f = (f - r0) / (r1 + 1.0 - r0);
            noise = r0;
        } else {
            double r0 = (CellNoise(17, n) - 0.5) * phi;
            double h = (CellNoise(17, n + 1) - 0.5) * phi + 1.0;
            // The point lies before its shifted left edge, so it belongs to the previous cell.
            // With f = 0.1 and r0 = 0.2, f becomes 1.1 and the right edge 1.2; h must take r0
            // before r0 is overwritten.
            if (f < r0) {
                f += 1.0;
                a = n - 1;
                b = n;
                h = r0 + 1.0;
                r0 = (CellNoise(17, n - 1) - 0.5) * phi;
            } else if (f > h) {
                f -= 1.0;
                a = n + 1;
                b = n + 2;
                r0 = h - 1.0;
                h = (CellNoise(17, n + 2) - 0.5) * phi + 1.0;
            }
            f = (f - r0) / (h - r0);
            noise = r0;
        }
    }
    // A negative odd number leaves remainder -1, hence the test against 0. After the swap a is the
    // even edge, where the wave is low, so the cells on both sides of it use the same hash there.
    if (a % 2 != 0) {
        f = 1.0 - f;
        std::swap(a, b);
    }
    // Skews f but keeps 0 and 1 in place while s is strictly between -1 and 1: f = 0.5 becomes 2/3
    // for s = 0.5 and 1/3 for s = -0.5.
    if (s < 0.0) {
        f = (s + 1.0) * f / (f * s + 1.0);
    } else if (s > 0.0) {
        f = f / (f * s + 1.0 - s);
    }
    double v = 0.0;
    switch (shape) {
        case WaveShape::Square: v = f < 0.5 ? 0.0 : 1.0; break;
        case WaveShape::Triangle: v = f; break;
        case WaveShape::Smooth: v = (3.0 - 2.0 * f) * f * f; break;
    }
    if (noise == 0.0) return v;
    // Moves the low end to ra and the high end to 1 - CellNoise(97, b) * ra / 2. With noise 1 and
    // hashes 0.8 and 0.5 the wave runs from 0.4 to 0.9.
    const double ra = CellNoise(97, a) * noise * 0.5;
    return ((1.0 - ra) - CellNoise(97, b) * ra * 0.5) * v + ra;
}

}  // namespace

// Waveforms.

double WaveNoise(uint32_t n) {
    // Unsigned arithmetic wraps by definition, so the mixing cannot overflow. The mask keeps 31
    // bits, which the scale maps to 0 up to but not including 1; n = 0 gives about 0.641.
    const uint32_t m = n ^ (n << 13);
    const uint32_t r = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<double>(r) * kNoiseScale;
}

double WaveSquare(double x, double stretch, double frequencyNoise, double amplitudeNoise) {
    return WaveForm(WaveShape::Square, x, stretch, frequencyNoise, amplitudeNoise);
}

double WaveTriangle(double x, double stretch, double frequencyNoise, double amplitudeNoise) {
    return WaveForm(WaveShape::Triangle, x, stretch, frequencyNoise, amplitudeNoise);
}

double WaveSmooth(double x, double stretch, double frequencyNoise, double amplitudeNoise) {
    return WaveForm(WaveShape::Smooth, x, stretch, frequencyNoise, amplitudeNoise);
}

// Sums noise over halving frequencies, each divided by its frequency, so the coarsest pass weighs
// most. A start of 32 makes six passes, and the sum stays below 63/32.
float WaveTurbulence(const Vec3& p, float frequency) {
    if (frequency < 1.0f) return 0.0f;
    double sum = 0.0;
    double f = frequency;
    do {
        const double t = f * p.z * 29.0 + f * p.y * 23.0 + f * p.x * 17.0;
        sum += std::fabs(WaveNoise(static_cast<uint32_t>(ClampedWhole(t)))) / f;
        f /= 2.0;
    } while (f >= 1.0);
    return static_cast<float>(sum);
}

// Set-up.

void WaveDeformerProp::InitDefaults() {
    InitDeformer();
    SetIncludeInDepthCue(0);
    dynamicsLock = 1;
    flags |= kActorCustomMaterial;
    waveType = kWaveRadial;
    frequencyNoise = 0.0f;
    amplitudeNoise = 0.0f;
    amplitude = 0.1f;
    stretch = 0.0f;
    wavelength = 0.1f;
    turbulence = 0.0f;
    offset = 0.5f;
}

// Turns the rows of kWaveChannels into channels of this deformer. A row whose object cannot be
// made or added is skipped and the loop goes on, so later lookups must allow for missing channels.
void WaveDeformerProp::CreateParameters() {
    char name[kIndexedStringBytes];
    for (const WaveChannelRow& row : kWaveChannels) {
        SceneObject* made = CreateObjectByType(row.code, nullptr, nullptr);
        if (!made) continue;
        // The cast below is valid only for channels, so another kind of object is destroyed here.
        if (!IsChannelCode(made->GetTypeCode())) {
            delete made;
            continue;
        }
        auto* channel = static_cast<Channel*>(made);
        if (row.internalName) {
            GetIndexedString(name, kWaveNameList, row.nameEntry);
            // An empty list entry falls back to the internal name.
            channel->Init(name[0] ? name : row.internalName, 1, row.kind, this, 0);
            channel->SetInternalName(row.internalName);
        } else {
            channel->Init(LocalizedName(kChannelNameList, row.nameEntry), 1, row.kind, this, 0);
        }
        if (row.hidden) channel->SetHidden(true);
        if (row.setMinimum) channel->SetMin(row.minimum);
        if (row.setMaximum) channel->SetMax(row.maximum);
        if (row.forced) channel->SetForceLimits(true);
        SetWaveChannelValue(channel, row.value);
        channel->SetTrackingScale(row.trackingScale);
        channel->SetSecondScale(row.secondScale);
        if (!AddChannel(channel, 0)) delete channel;
    }
}

void WaveDeformerProp::FitToParent() {
    if (!parent) return;
    const float* b = parent->bounds;
    // The bounds hold the low corner, then the high corner. A parent spanning 0 to 2 in x and 0 to
    // 1 in y and z has extent 2: scale 2.5, x at -0.4, y and z centred at 0.5.
    const float extent = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]});
    SetWaveChannelValue(FindChannelByKind(kKindScale), kWaveFitScale * extent);
    SetWaveChannelValue(FindChannelByKind(kKindTranslateX), b[0] - kWaveFitLead * extent);
    SetWaveChannelValue(FindChannelByKind(kKindTranslateX + 1), (b[1] + b[4]) * 0.5f);
    SetWaveChannelValue(FindChannelByKind(kKindTranslateZ), (b[2] + b[5]) * 0.5f);
    AfterLoad();
}

void WaveDeformerProp::LoadGeometry() {
    // After a failed load the prop has no mesh, and PrepareDraw tries again on its next call.
    if (!LoadStockPropGeometry(this, kWaveGeometryPath, StockSource::kWithMesh)) return;
    SetEndPoint(kWaveEndPoint);
    for (const WaveColours& row : kWaveColours) {
        MaterialRecord* record = nullptr;
        if (!FindMaterial(row.name, &record) || !record) continue;
        std::copy(std::begin(row.kd), std::end(row.kd), record->KdColor);
        std::copy(std::begin(row.ks), std::end(row.ks), record->KsColor);
    }
}

int32_t WaveDeformerProp::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest,
                                      float* farthest) {
    // Loading comes before the visibility test, so a hidden wave still gets its mesh.
    if (!geometry) LoadGeometry();
    if (!geometry || HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

// Deformation.

void WaveDeformerProp::Deform(Vec3* vertices, int32_t count, float blend, const Vec3*, const float* weights,
                              Actor* target, const Vec3*) {
    if (!vertices || !weights || !target || count <= 0) return;
    // Without a positive wavelength there is no wave.
    if (!(wavelength > 0.0f)) return;
    // WaveForm needs two cells per wave: a wavelength of 0.25 gives k = 8, so a distance of 0.25
    // gives x = 2.
    const float k = 2.0f / wavelength;

    Matrix4 toTarget;
    MatMultiply(vertexWorldMatrix, target->inverseVertexWorldMatrix, toTarget);
    // The wave's y axis in the target's space, along which vertices are pushed. It is normalised
    // next, so the wave's own scale does not change the push.
    Vec3 direction{toTarget[4], toTarget[5], toTarget[6]};  // (0, 1, 0) M - (0, 0, 0) M
    const auto inverseLength =
        static_cast<float>(InvSqrt(static_cast<double>(Vec3Dot(direction, direction))));
    direction = Vec3{direction.x * inverseLength, direction.y * inverseLength, direction.z * inverseLength};

    Matrix4 inverseWave;
    // Only the along-x wave needs this inverse. If worldMatrix cannot be inverted, the identity
    // makes the distance below the world x.
    if (waveType == kWaveAlongX && MatInvert(4, worldMatrix.m, inverseWave.m) != kMatInvertDone)
        MatIdentity(inverseWave);
    float sx = 1.0f;
    float sy = 1.0f;
    float sz = 1.0f;
    MatExtractScale(target->inverseVertexWorldMatrix, &sx, &sy, &sz);
    // Converts world lengths into the target's units: a target scaled by 2 has inverse scale 0.5,
    // and a push of 0.5 there moves the vertex by 1 in the world.
    const Vec3 push{sx * direction.x, sy * direction.y, sz * direction.z};
    const Vec3 waveOrigin{vertexWorldMatrix[12], vertexWorldMatrix[13], vertexWorldMatrix[14]};

    for (int32_t i = 0; i < count; ++i) {
        const Vec3 o = vertices[i];
        Vec3 q;
        // Distance is measured in world space, while o and the result stay in the target's own
        // space.
        MatTransformPoints(&o, &q, 1, target->vertexWorldMatrix);
        double d = 0.0;
        if (waveType == kWaveAlongX) {
            Vec3 local;
            MatTransformPoints(&q, &local, 1, inverseWave);
            // The absolute value makes the wave run outwards on both sides of the local x = 0
            // plane.
            d = std::fabs(local.x);
        } else {
            // Radial, and every type without a distance of its own.
            d = Vec3Length(Vec3Sub(q, waveOrigin));
        }
        double x = d * k;
        // Sampled at the vertex in the target's own space, so moving the target does not change
        // the turbulence pattern.
        if (turbulence != 0.0f) x += turbulence * WaveTurbulence(Vec3{o.x * k, o.y * k, o.z * k}, kTurbulenceStart);
        // A growing phase carries the crests away from the origin; 2 is one full wave.
        x -= phase;
        // Without noise the wave runs from 0 to 1, so with offset 0.5 it reaches 0.5 either way.
        // The factor 2 makes amplitude the full push for a weight of 1.
        const double g = 2.0 * weights[i];
        double mix = 0.0;
        if (squareWeight != 0.0f) mix += squareWeight * (WaveSquare(x, stretch, frequencyNoise, amplitudeNoise) - offset) * g;
        // The shapes add up without being normalised, so two shape weights of 1 can push twice as
        // far as one.
        if (sinusoidalWeight != 0.0f)
            mix += sinusoidalWeight * (WaveSmooth(x, stretch, frequencyNoise, amplitudeNoise) - offset) * g;
        if (triangularWeight != 0.0f)
            mix += triangularWeight * (WaveTriangle(x, stretch, frequencyNoise, amplitudeNoise) - offset) * g;
        const auto displacement = static_cast<float>(mix * amplitude);
        vertices[i] = Vec3{o.x + push.x * displacement * blend, o.y + push.y * displacement * blend,
                           o.z + push.z * displacement * blend};
    }
}
