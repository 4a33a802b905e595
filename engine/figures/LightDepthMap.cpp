// A light's shadow depth map: the map and its reduced level, the depth pass
// that has the scene's owner fill the map through the shadow camera, and the
// filtered lookup.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/channels/Channel.h"
#include "engine/fileio/ListMessage.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/MathState.h"
#include "engine/math/Matrix4.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ViewRegion.h"
#include "platform/toolbox/ToolboxGraphics.h"
#include "platform/toolbox/ToolboxMemory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A sample is lit up to this far behind the stored depth, plus a jitter of
// up to kSampleJitter; the blend weights get a jitter of the same size.
constexpr float kDepthTolerance = 0.0125f;
constexpr double kSampleJitter = 0.0025;
constexpr float kNinth = 1.0f / 9.0f;
// The shadow camera of an infinite light looks from this far back.
constexpr float kInfiniteCameraDistance = -100.0f;

// ninthSums[k]: k ninths added one at a time, as a block's lit samples sum.
const std::array<float, 10> kNinthSums = [] {
    std::array<float, 10> sums{};
    float sum = 0.0f;
    for (size_t k = 1; k < sums.size(); ++k) sums[k] = sum += kNinth;
    return sums;
}();

// The lit samples of a block: the set bits of a 9-bit mask.
const std::array<uint8_t, 512> kBitsSet = [] {
    std::array<uint8_t, 512> counts{};
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<uint8_t>(std::popcount(i));
    return counts;
}();

// The lookup's 36 samples: four 3 x 3 blocks over the 4 x 4 cells of the
// rows and columns (above-left, above-right, below-left, below-right), rows
// outer; each block's nine in one run.
constexpr int32_t kSamples = 36;

// Bit i set where sample i is lit: nothing seen there, or not more than the
// tolerance plus its jitter in front of the point (zt: its depth plus the
// tolerance).
uint64_t LitSamples(const float* samples, const float* jitters, float zt) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 nothing = _mm_set1_ps(kDepthMapNothing);
    const __m128 depth = _mm_set1_ps(zt);
    for (int32_t i = 0; i < kSamples; i += 4) {
        const __m128 s = _mm_loadu_ps(samples + i);
        const __m128 limit = _mm_add_ps(depth, _mm_loadu_ps(jitters + i));
        const __m128 lit = _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(s, zero), _mm_cmpeq_ps(s, nothing)), _mm_cmple_ps(s, limit));
        bits |= static_cast<uint64_t>(_mm_movemask_ps(lit)) << i;
    }
#else
    for (int32_t i = 0; i < kSamples; ++i) {
        const float s = samples[i];
        if (s == 0.0f || s == kDepthMapNothing || s <= zt + jitters[i]) bits |= uint64_t{1} << i;
    }
#endif
    return bits;
}

// Frees an array of levels and the levels in it.
void FreeLevelArray(float**& levels, int32_t& count) {
    if (levels)
        for (int32_t i = 0; i < count; ++i) DynArray::Free(levels[i]);
    DynArray::Free(levels);
    levels = nullptr;
    count = 0;
}

// Whole column or row index of a coordinate, kept inside 0 .. n - 1.
int32_t CellOf(float v, int32_t n) {
    if (v <= 0.0f) return 0;
    if (v >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int32_t>(v);
}

void SetAtAllKeys(Camera* camera, const char* channelName, float value) {
    if (Channel* channel = camera->FindChannelByName(channelName)) channel->SetValueAtAllKeys(value);
}

// The depth pass's state: the flag, the drawing world, the cameras and the
// view regions, taken when the pass starts and put back however it ends.
class DepthPassScope {
public:
    DepthPassScope(Scene* scene, Camera* shadowCamera)
        : scene_(scene), shadowCamera_(shadowCamera), current_(scene->currentCamera), region_(scene->currentRegion) {
        ToolboxGetWorld(&port_, &device_);
        scene_->PushSingleViewRegion();
        if (current_) current_->SetOn(false);
        shadowCamera_->SetOn(true);
        GetFiguresState().inDepthPass = 1;
    }
    ~DepthPassScope() {
        if (current_) current_->SetOn(true);
        shadowCamera_->SetOn(false);
        // This may run while an exception that ended the pass unwinds: a
        // second one from bringing the cameras back would end the process.
        try {
            if (shadowCameraCurrent_) scene_->SetCurrentCamera(regionCamera_, true);
            scene_->PopViewRegions();
            scene_->SetCurrentViewRegion(region_);
            scene_->SetCurrentCamera(current_, true);
            if (Camera* again = scene_->currentCamera) {
                again->SetUpdatePending(1);
                again->UpdateHierarchy();
            }
        } catch (...) {
        }
        ToolboxSetWorld(port_, device_);
        GetFiguresState().inDepthPass = 0;
    }
    DepthPassScope(const DepthPassScope&) = delete;
    DepthPassScope& operator=(const DepthPassScope&) = delete;

    // The shadow camera becomes the current one (and its region's).
    void MakeShadowCameraCurrent() {
        regionCamera_ = scene_->currentRegion ? scene_->currentRegion->camera : nullptr;
        shadowCameraCurrent_ = true;
        scene_->SetCurrentCamera(shadowCamera_, true);
    }

private:
    Scene* scene_;
    Camera* shadowCamera_;
    Camera* current_;
    ViewRegion* region_;
    Camera* regionCamera_ = nullptr;
    void* port_ = nullptr;
    ToolboxDevice* device_ = nullptr;
    bool shadowCameraCurrent_ = false;
};

}  // namespace

ShadowJitter::ShadowJitter(bool copied) : copied_(copied) {}

ShadowJitter::~ShadowJitter() {
    if (taken_) GetMathState().randomCursor = cursor_;
}

const float* ShadowJitter::Take() {
    MathState& state = GetMathState();
    if (!taken_) {
        if (state.randomTableNotDrawn == 1) {
            // Drawn as the first TableRandom draws it.
            const int32_t before = state.randomCursor;
            (void)TableRandom();
            state.randomCursor = before;
        }
        cursor_ = state.randomCursor;
        taken_ = true;
        if (copied_) {
            // Twice over, so that a run of draws reads on past the end.
            copy_.resize(2 * static_cast<size_t>(kRandomTableSize));
            for (size_t i = 0; i < copy_.size(); ++i) copy_[i] = JitterOf(state.randomTable[i % kRandomTableSize]);
        }
    }
    // TableRandom: the cursor moves on, and back to entry 0 past the end.
    int32_t first = cursor_ + 1;
    if (first < 0 || first >= kRandomTableSize) first = 0;
    cursor_ = (first + kShadowSampleJitters - 1) % kRandomTableSize;
    if (copied_) return copy_.data() + first;
    for (int32_t i = 0; i < kShadowSampleJitters; ++i)
        drawn_[i] = JitterOf(state.randomTable[(first + i) % kRandomTableSize]);
    return drawn_;
}

float ShadowJitter::JitterOf(double tableValue) {
    // TableRandomInRange(0, kSampleJitter).
    return static_cast<float>(0.0 + tableValue * (kSampleJitter - 0.0));
}

float ShadowPcfSample(const float* map, int32_t n, float x, float y, float z) {
    ShadowJitter jitter;
    return ShadowPcfSample(map, n, x, y, z, jitter);
}

float ShadowPcfSample(const float* map, int32_t n, float x, float y, float z, ShadowJitter& jitter) {
    if (!map || n < kMinDepthMapSize || std::isnan(x) || std::isnan(y) || std::isnan(z)) return 1.0f;
    // Neighbours stay inside the map: a point in the last column or row
    // reads that column or row again.
    const int32_t x0 = CellOf(x, n);
    const int32_t y0 = CellOf(y, n);
    const int32_t last = n - 2;
    const int32_t columns[4] = {std::max(x0 - 1, 0), x0, std::min(x0 + 1, last), std::min(x0 + 2, last)};
    const int32_t rows[4] = {std::max(y0 - 1, 0), y0, std::min(y0 + 1, last), std::min(y0 + 2, last)};
    float cells[4][4];
    for (int32_t r = 0; r < 4; ++r) {
        const float* row = map + static_cast<int64_t>(rows[r]) * n;
        for (int32_t c = 0; c < 4; ++c) cells[r][c] = row[columns[c]];
    }
    float samples[kSamples];
    float* out = samples;
    for (const int32_t top : {0, 1})
        for (const int32_t left : {0, 1})
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t c = 0; c < 3; ++c) *out++ = cells[top + r][left + c];
    const float* jitters = jitter.Take();
    const uint64_t lit = LitSamples(samples, jitters, z + kDepthTolerance);
    const auto block = [&](int32_t k) {
        return kNinthSums[kBitsSet[(lit >> (9 * k)) & 0x1FFu]];
    };
    const float a = block(0);
    const float b = block(1);
    const float c = block(2);
    const float d = block(3);
    const float fx = std::clamp(x - static_cast<float>(x0) + jitters[kSamples], 0.0f, 1.0f);
    const float fy = std::clamp(y - static_cast<float>(y0) + jitters[kSamples + 1], 0.0f, 1.0f);
    return (1.0f - fy) * ((1.0f - fx) * a + fx * b) + fy * ((1.0f - fx) * c + fx * d);
}

float Light::ShadowLookup(const Vec3& p) const {
    ShadowJitter jitter;
    return ShadowLookup(p, jitter);
}

float Light::ShadowLookup(const Vec3& p, ShadowJitter& jitter) const {
    if (!depthMap || depthMapSide < kMinDepthMapSize) return 1.0f;
    if (scene && shadowCamera && scene->currentCamera == shadowCamera) return 1.0f;
    const auto size = static_cast<float>(depthMapSide);
    // Written so that a coordinate that is not a number is outside.
    if (!(p.x >= 0.0f && p.x < size && p.y >= 0.0f && p.y < size)) return 1.0f;
    float f = ShadowPcfSample(depthMap, depthMapSide, p.x, p.y, p.z, jitter);
    if (depthLevels && depthLevelCount >= 1 && depthLevels[0])
        f = 0.5f * f + 0.5f * ShadowPcfSample(depthLevels[0], depthMapSide / 2, p.x / 2.0f, p.y / 2.0f, p.z, jitter);
    const float s = std::min(shadowStrength, 1.0f);
    return 1.0f - s * (1.0f - f);
}

float Light::ShadowAt(const Vec3& point) const {
    ShadowJitter jitter;
    return ShadowAt(point, jitter);
}

float Light::ShadowAt(const Vec3& point, ShadowJitter& jitter) const {
    if (!CastsShadows()) return 1.0f;
    Vec3 p;
    float w = 0.0f;
    MatTransformPointsW(&point, &p, &w, 1, depthMatrix);
    if (w < -0.01f || w == 1.0f) {
        p.x /= w;
        p.y /= w;
        if (lightType != kLightInfinite) p.z /= w;
    } else {
        p.y = -10000.0f;
    }
    return ShadowLookup(p, jitter);
}

void Light::AllocDepthMap() {
    if (depthMap && depthMapSide == depthMapSize) {
        // Kept while its size holds: every pass starts from zeros, and the
        // levels of the old contents wait for BuildDepthLevels.
        const int32_t side = depthMapSide + 1;
        std::fill_n(depthMap, static_cast<int64_t>(side) * side, 0.0f);
        ShelveDepthLevels();
        return;
    }
    if (depthMap) FreeDepthMap();
    uint8_t& failure = OutOfMemoryFlag();
    const uint8_t failedBefore = failure;
    // The size comes from a file or a truncated channel value: it is bounded
    // before the count is formed.
    if (depthMapSize >= kMinDepthMapSize && depthMapSize <= kMaxDepthMapSize) {
        const int32_t side = depthMapSize + 1;
        const int32_t count = side * side;
        if (count <= ToolboxFreeMemory()) depthMap = DynArray::CreateOf<float>(count, 0);
        if (depthMap) depthMapSide = depthMapSize;
    }
    if (!depthMap) {
        ShowListMessage(kReaderMessageList, kDepthMapFailedMessage, nullptr);
        failure = failedBefore;
    }
}

void Light::FreeDepthMap() {
    DynArray::Free(depthMap);
    depthMap = nullptr;
    depthMapSide = 0;
    FreeDepthLevels();
}

void Light::FreeDepthLevels() {
    FreeLevelArray(depthLevels, depthLevelCount);
    FreeLevelArray(shelvedLevels, shelvedLevelCount);
    shelvedLevelsSide = 0;
}

void Light::ShelveDepthLevels() {
    if (!depthLevels) return;
    FreeLevelArray(shelvedLevels, shelvedLevelCount);
    shelvedLevels = std::exchange(depthLevels, nullptr);
    shelvedLevelCount = std::exchange(depthLevelCount, 0);
    shelvedLevelsSide = depthMapSide;
}

int32_t Light::BuildDepthLevels() {
    if (!depthMap || depthMapSide < kMinDepthMapSize) {
        FreeDepthLevels();
        return -1;
    }
    int32_t count = 0;
    for (int32_t h = depthMapSide / 2; h > 1; h /= 2) ++count;
    count = std::min(count, 1);
    // The levels made for a map of this side are written over.
    ShelveDepthLevels();
    const bool reused = shelvedLevels && shelvedLevelCount == count && shelvedLevelsSide == depthMapSide &&
                        std::all_of(shelvedLevels, shelvedLevels + count, [](const float* level) { return level; });
    if (reused) {
        depthLevels = std::exchange(shelvedLevels, nullptr);
        depthLevelCount = std::exchange(shelvedLevelCount, 0);
        shelvedLevelsSide = 0;
    } else {
        FreeDepthLevels();
        if (count == 0) return 0;
        depthLevels = DynArray::CreateOf<float*>(count, 0);
        if (!depthLevels) return -1;
        depthLevelCount = count;
    }
    const float* source = depthMap;
    int32_t side = depthMapSide;
    for (int32_t level = 0; level < count; ++level) {
        const int32_t half = side / 2;
        float* made = reused ? depthLevels[level] : DynArray::CreateOf<float>(half * half, 0);
        if (!made) {
            FreeDepthLevels();
            return -1;
        }
        for (int32_t j = 0; j < half; ++j)
            for (int32_t i = 0; i < half; ++i) {
                const float* top = source + static_cast<int64_t>(2 * j) * side + 2 * i;
                const float* below = top + side;
                made[j * half + i] = std::max(std::max(top[0], top[1]), std::max(below[0], below[1]));
            }
        depthLevels[level] = made;
        source = made;
        side = half;
    }
    return 0;
}

void Light::RenderDepthMap() {
    if (!shadowCamera || !CastsShadows() || !scene) return;
    if (GetFiguresState().inDepthPass) return;  // a pass inside a pass is not supported
    AllocDepthMap();
    if (!depthMap) return;
    const int32_t madeFor = depthMapSide;
    {
        // Frees the map unless the pass completes: a map half filled
        // shadows nothing it should.
        struct MapUnlessDone {
            Light* light;
            bool done = false;
            ~MapUnlessDone() {
                if (!done) light->FreeDepthMap();
            }
        } map{this};
        DepthPassScope pass(scene, shadowCamera);
        if (lightType == kLightInfinite) {
            SetAtAllKeys(shadowCamera, "focal", 0.0f);  // parallel projection
            SetAtAllKeys(shadowCamera, "ztran", kInfiniteCameraDistance);
        } else {
            SetAtAllKeys(shadowCamera, "ztran", 0.0f);
        }
        pass.MakeShadowCameraCurrent();
        SetUpdatePending(1);
        UpdateHierarchy();
        shadowCamera->UpdateHierarchy();
        scene->NotifyOwner(kFrameMessage, 0);  // the owner redraws: the map fills
        // The map was made for one side; a pass drawn at another (the size
        // follows channels the pass itself set) filled nothing it can use.
        map.done = depthMapSize == depthMapSide;
    }
    if (!depthMap) {
        if (depthMapSize != madeFor) {
            const std::string sizes = std::to_string(madeFor) + " to " + std::to_string(depthMapSize);
            ShowListMessage(kReaderMessageList, kDepthMapSizeChangedMessage, sizes.c_str());
        } else {
            ShowListMessage(kReaderMessageList, kDepthMapFailedMessage, nullptr);
        }
        return;
    }
    BuildDepthLevels();
}
