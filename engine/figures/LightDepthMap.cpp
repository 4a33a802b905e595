// A light's shadow depth map: the map and its reduced level, the depth pass
// that has the scene's owner fill the map through the shadow camera, and the
// filtered lookup.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

namespace {

// A sample is lit up to this far behind the stored depth, plus a jitter of
// up to kSampleJitter; the blend weights get a jitter of the same size.
constexpr float kDepthTolerance = 0.0125f;
constexpr double kSampleJitter = 0.0025;
constexpr float kNinth = 1.0f / 9.0f;
// The shadow camera of an infinite light looks from this far back.
constexpr float kInfiniteCameraDistance = -100.0f;

// The lookup's jitters in the order they are drawn: each one
// TableRandomInRange(0, kSampleJitter) as a float, read from the random
// table in place; the table's cursor is written back when the draws end.
class JitterDraws {
public:
    JitterDraws() : state_(GetMathState()) {
        if (state_.randomTableNotDrawn == 1) {
            // The table is drawn as the first TableRandom draws it.
            const int32_t before = state_.randomCursor;
            (void)TableRandom();
            state_.randomCursor = before;
        }
        cursor_ = state_.randomCursor;
    }
    ~JitterDraws() { state_.randomCursor = cursor_; }
    JitterDraws(const JitterDraws&) = delete;
    JitterDraws& operator=(const JitterDraws&) = delete;

    float Next() {
        if (++cursor_ < 0 || cursor_ >= kRandomTableSize) cursor_ = 0;
        return static_cast<float>(0.0 + state_.randomTable[cursor_] * (kSampleJitter - 0.0));
    }

private:
    MathState& state_;
    int32_t cursor_ = 0;
};

// ninthSums[k]: k ninths added one at a time, as a block's lit samples sum.
const std::array<float, 10> kNinthSums = [] {
    std::array<float, 10> sums{};
    float sum = 0.0f;
    for (size_t k = 1; k < sums.size(); ++k) sums[k] = sum += kNinth;
    return sums;
}();

// Sum over rows r[0..2] and columns c[0..2], 1/9 for every lit sample; the
// jitter is drawn for every sample, rows outer. zt: the depth plus the
// tolerance.
float BlockSum(const float* const rows[3], const int32_t columns[3], float zt, JitterDraws& jitter) {
    int32_t lit = 0;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            const float s = rows[r][columns[c]];
            const float j = jitter.Next();
            lit += (s == 0.0f || s == kDepthMapNothing || s <= zt + j) ? 1 : 0;
        }
    return kNinthSums[static_cast<size_t>(lit)];
}

void FreeLevelArray(float**& levels, int32_t& count) {
    if (levels)
        for (int32_t i = 0; i < count; ++i) DynArray::Free(levels[i]);
    DynArray::Free(levels);
    levels = nullptr;
    count = 0;
}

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
        if (shadowCameraCurrent_) scene_->SetCurrentCamera(regionCamera_, true);
        scene_->PopViewRegions();
        scene_->SetCurrentViewRegion(region_);
        scene_->SetCurrentCamera(current_, true);
        if (Camera* again = scene_->currentCamera) {
            again->SetUpdatePending(1);
            again->UpdateHierarchy();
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

float ShadowPcfSample(const float* map, int32_t n, float x, float y, float z) {
    if (!map || n < kMinDepthMapSize || std::isnan(x) || std::isnan(y) || std::isnan(z)) return 1.0f;
    // Neighbours stay inside the map: a point in the last column or row
    // reads that column or row again.
    const int32_t x0 = CellOf(x, n);
    const int32_t y0 = CellOf(y, n);
    const int32_t last = n - 2;
    const int32_t xm = std::max(x0 - 1, 0);
    const int32_t x1 = std::min(x0 + 1, last);
    const int32_t x2 = std::min(x0 + 2, last);
    const int32_t ym = std::max(y0 - 1, 0);
    const int32_t y1 = std::min(y0 + 1, last);
    const int32_t y2 = std::min(y0 + 2, last);
    const auto row = [&](int32_t r) { return map + static_cast<int64_t>(r) * n; };
    const float* const rowsAbove[3] = {row(ym), row(y0), row(y1)};
    const float* const rowsBelow[3] = {row(y0), row(y1), row(y2)};
    const int32_t columnsLeft[3] = {xm, x0, x1};
    const int32_t columnsRight[3] = {x0, x1, x2};
    const float zt = z + kDepthTolerance;
    JitterDraws jitter;
    const float a = BlockSum(rowsAbove, columnsLeft, zt, jitter);
    const float b = BlockSum(rowsAbove, columnsRight, zt, jitter);
    const float c = BlockSum(rowsBelow, columnsLeft, zt, jitter);
    const float d = BlockSum(rowsBelow, columnsRight, zt, jitter);
    const float fx = std::clamp(x - static_cast<float>(x0) + jitter.Next(), 0.0f, 1.0f);
    const float fy = std::clamp(y - static_cast<float>(y0) + jitter.Next(), 0.0f, 1.0f);
    return (1.0f - fy) * ((1.0f - fx) * a + fx * b) + fy * ((1.0f - fx) * c + fx * d);
}

float Light::ShadowLookup(const Vec3& p) const {
    if (!depthMap || depthMapSide < kMinDepthMapSize) return 1.0f;
    if (scene && shadowCamera && scene->currentCamera == shadowCamera) return 1.0f;
    const auto size = static_cast<float>(depthMapSide);
    // Written so that a coordinate that is not a number is outside.
    if (!(p.x >= 0.0f && p.x < size && p.y >= 0.0f && p.y < size)) return 1.0f;
    float f = ShadowPcfSample(depthMap, depthMapSide, p.x, p.y, p.z);
    if (depthLevels && depthLevelCount >= 1 && depthLevels[0])
        f = 0.5f * f + 0.5f * ShadowPcfSample(depthLevels[0], depthMapSide / 2, p.x / 2.0f, p.y / 2.0f, p.z);
    const float s = std::min(shadowStrength, 1.0f);
    return 1.0f - s * (1.0f - f);
}

float Light::ShadowAt(const Vec3& point) const {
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
    return ShadowLookup(p);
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
    const bool reused = shelvedLevels && shelvedLevelCount == count && shelvedLevelsSide == depthMapSide;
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
        ShowListMessage(kReaderMessageList, kDepthMapFailedMessage, nullptr);
        return;
    }
    BuildDepthLevels();
}
