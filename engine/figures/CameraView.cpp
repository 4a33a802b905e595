// The camera's view, projection and picking.
#include <algorithm>
#include <cmath>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Intersection.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/port/ShortRect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxScreen.h"

namespace {

constexpr float kMillimetresPerInch = 25.4f;
constexpr float kSmallestFocal = 0.01f;
// Twice 180 / pi: FieldOfView gets half the angle from atan2 and converts and doubles it in one
// multiplication.
constexpr double kTwiceRadiansToDegrees = 114.59155902616465;
constexpr float kAngleSnap = 1e-5f;
constexpr float kGroundLimit = 100000.0f;
constexpr float kTrackballLift = 0.375f;
constexpr int16_t kFocalNameEntry = 15;

// The scene's view rectangle as shorts (top, left, bottom, right).
ShortRect ViewRectOf(const Scene& scene) {
    LongRect wide;
    scene.GetViewRect(wide.v);
    ShortRect rect;
    ClampRectToShort(wide, &rect);
    return rect;
}

int32_t WidthOf(const ShortRect& r) { return r.v[3] - r.v[1]; }
int32_t HeightOf(const ShortRect& r) { return r.v[2] - r.v[0]; }

// Width over height, for example 640 x 480 gives 1.333; a rectangle of no height counts as square,
// which avoids the division by zero.
float AspectOf(const ShortRect& r) {
    const int32_t h = HeightOf(r);
    return h != 0 ? static_cast<float>(WidthOf(r)) / static_cast<float>(h) : 1.0f;
}

// The casts cut the fraction off, so an edge at 100.7 clips at 100.
void SetPortClip(float top, float left, float bottom, float right) {
    ToolboxRect clip;
    clip.top = static_cast<int16_t>(top);
    clip.left = static_cast<int16_t>(left);
    clip.bottom = static_cast<int16_t>(bottom);
    clip.right = static_cast<int16_t>(right);
    ToolboxClipRect(&clip);
}

}  // namespace

// The two public updates differ in the memory they pass: each keeps its own last window size and
// viewport, so a size change seen by one is still a change for the other.
void Camera::UpdateView() { UpdateViewWith(GetFiguresState().view, false); }

void Camera::UpdateViewLabelled() { UpdateViewWith(GetFiguresState().labelledView, true); }

void Camera::UpdateViewWith(CameraViewMemory& memory, bool labelled) {
    if ((flags & kActorOff) || !scene || OutOfMemoryFlag()) return;
    // Kept in the argument order of SetViewRect, which takes bottom before top.
    const float saved[4] = {screenLeft, screenRight, screenBottom, screenTop};
    Camera* previous = scene->currentCamera;
    const bool swapped = previous != this;
    // The scene works with its current camera, so this one stands in for the length of the update.
    // The previous camera is put back at the end; if there was none, this one stays current.
    if (swapped) scene->SetCurrentCamera(this, false);

    int32_t width = 0;
    int32_t height = 0;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    ComputeScreenMapping(&width, &height, &left, &right, &bottom, &top);
    InvertInto(vertexWorldMatrix, viewMatrix);
    // A shadow camera depends on the bounds of the scene, so these are recomputed before its own
    // transform. That can change vertexWorldMatrix, hence the second inversion.
    if (model == kCameraModelDepth && parent) {
        scene->MarkAllActorsChanged();
        scene->ComputeBounds();
        UpdateHierarchy();
        InvertInto(vertexWorldMatrix, viewMatrix);
    }
    // The new size is stored before UpdateAll, so an update that comes back here with the same
    // memory finds no change and does not start another round. The view matrix is inverted again
    // because UpdateAll may move the camera.
    if (width != memory.windowWidth || height != memory.windowHeight) {
        memory.windowWidth = width;
        memory.windowHeight = height;
        updatePending = 1;
        scene->UpdateAll();
        InvertInto(vertexWorldMatrix, viewMatrix);
    }
    const FiguresState& state = GetFiguresState();
    if (labelled) ToolboxForeColor(state.labelColor[0], state.labelColor[1], state.labelColor[2]);

    const ShortRect rect = ViewRectOf(*scene);
    float localAspect = AspectOf(rect);
    // The depth pass draws into a square map, so both the viewport and the projection use 1.
    // Outside it a depth camera keeps the square projection, but its viewport still gets the
    // window's aspect.
    if (state.inDepthPass) {
        localAspect = 1.0f;
        aspect = 1.0f;
    } else {
        aspect = model == kCameraModelDepth ? 1.0f : localAspect;
    }
    MatViewport(left, right, top, bottom, localAspect, memory.viewport);
    MatProjection(aperture, aspect, focalInches, projectionMatrix);
    Matrix4 m;
    // The left factor applies first: points go through the projection and then the viewport. With
    // the view matrix in front, screen below takes world points straight to pixels.
    MatMultiply(projectionMatrix, memory.viewport, m);
    Matrix4 worldGeometry;
    MatMultiply(worldMatrix, geometryMatrix, worldGeometry);
    // Preloaded with the scene's present view matrix, because InvertInto leaves its output alone
    // for a singular matrix; the scene then keeps the view it had.
    Matrix4 v = scene->matrices[0];
    InvertInto(worldGeometry, v);
    Matrix4 screen;
    MatMultiply(v, m, screen);
    scene->matrices[0] = v;
    scene->matrices[1] = screen;
    if (state.inDepthPass && model == kCameraModelDepth && parent && parent->typeCode == kLightCode)
        static_cast<Light*>(parent)->depthMatrix = screen;
    // The name label goes through the renderer, which the model has not got:
    // nothing is written.
    ResetClip();
    // Has to come before UpdatePixelSize, which reaches this matrix through ScreenToWorld. A
    // singular screen matrix leaves the earlier inverse in place.
    InvertInto(screen, screenToWorldMatrix);
    const int32_t viewRect[4] = {rect.v[0], rect.v[1], rect.v[2], rect.v[3]};
    UpdatePixelSize(viewRect);
    if (labelled) SetViewRect(saved[0], saved[1], saved[2], saved[3]);
    if (swapped && previous) scene->SetCurrentCamera(previous, false);
}

void Camera::ComputeScreenMapping(int32_t* width, int32_t* height, float* left, float* right, float* bottom,
                                  float* top) {
    // In the depth pass the picture is the light's whole square map, and the port clip is left as
    // it is. A parent that is not a light gives a size of 0.
    if (GetFiguresState().inDepthPass && parent) {
        const int32_t n = parent->typeCode == kLightCode ? static_cast<Light*>(parent)->depthMapSize : 0;
        *width = *height = n;
        *left = 0.0f;
        *right = static_cast<float>(n);
        *bottom = static_cast<float>(n);
        *top = 0.0f;
        return;
    }
    const ShortRect rect = scene ? ViewRectOf(*scene) : ShortRect{};
    *width = WidthOf(rect);
    *height = HeightOf(rect);
    // The size returned is that of the whole view rectangle; only the four edges are scaled by the
    // camera's fractions. With a width of 640, fractions 0.5 and 1 give left 320 and right 640.
    const auto w = static_cast<float>(*width);
    const auto h = static_cast<float>(*height);
    *left = w * screenLeft;
    *right = w * screenRight;
    *bottom = h * screenBottom;
    *top = h * screenTop;
    SetPortClip(*top, *left, *bottom, *right);
}

// UpdateViewWith calls this after ComputeScreenMapping has narrowed the clip to the camera's part,
// so that later drawing reaches the whole view again.
void Camera::ResetClip() {
    if (!scene) return;
    const ShortRect rect = ViewRectOf(*scene);
    ToolboxRect clip;
    clip.top = rect.v[0];
    clip.left = rect.v[1];
    clip.bottom = rect.v[2];
    clip.right = rect.v[3];
    ToolboxClipRect(&clip);
}

// Works from the current matrices without touching the scene, but it does overwrite
// projectionMatrix. The aspect comes from the view rectangle and not from the aspect field.
void Camera::ComputeViewProjection(Matrix4& out) {
    const float a = model == kCameraModelDepth || !scene ? 1.0f : AspectOf(ViewRectOf(*scene));
    MatProjection(aperture, a, focalInches, projectionMatrix);
    Matrix4 worldGeometry;
    MatMultiply(worldMatrix, geometryMatrix, worldGeometry);
    Matrix4 inverse;
    // A singular camera transform leaves this identity in place, so the result is then the
    // projection alone.
    MatIdentity(inverse);
    InvertInto(worldGeometry, inverse);
    Matrix4 unit;
    MatViewport(0.0f, 1.0f, 0.0f, 1.0f, 1.0f, unit);
    Matrix4 m;
    MatMultiply(inverse, projectionMatrix, m);
    MatMultiply(m, unit, out);
}

void Camera::EyePosition(Vec3* out) const { *out = CarriedBy(Vec3{}, vertexWorldMatrix); }

float Camera::DistanceToEye(const Vec3& point) const {
    Vec3 eye;
    EyePosition(&eye);
    return Vec3Length(Vec3Sub(point, eye));
}

// Uses ViewMatrix(), which recomputes the inverse, so the result follows the current
// vertexWorldMatrix. The sign is dropped: a point behind the eye gives the same depth as its
// mirror image in front.
float Camera::DepthOfPoint(const Vec3& point) {
    const Vec3 p = CarriedBy(CarriedBy(point, ViewMatrix()), geometryMatrix);
    return std::fabs(p.z);
}

void Camera::ScreenToWorld(const Vec3& screenPoint, Vec3* out) {
    const float depth = screenPoint.z;
    if (depth == 0.0f) {
        EyePosition(out);
        return;
    }
    // Two points of the same pixel at different screen depths, carried back to the world, give the
    // direction of the ray through it.
    const Vec3 a = CarriedBy(Vec3{screenPoint.x, screenPoint.y, 0.0f}, screenToWorldMatrix);
    const Vec3 b = CarriedBy(Vec3{screenPoint.x, screenPoint.y, -1.0f}, screenToWorldMatrix);
    const Vec3 d = Vec3Normalized(Vec3Sub(b, a));
    // Parallel rays do not meet at the eye, so the point is measured from the pixel's own ray
    // start.
    if (focalInches == 0.0f) {
        *out = Vec3Add(a, Vec3{d.x * depth, d.y * depth, d.z * depth});
        return;
    }
    const ShortRect rect = scene ? ViewRectOf(*scene) : ShortRect{};
    const auto w = static_cast<float>(WidthOf(rect));
    const auto h = static_cast<float>(HeightOf(rect));
    const float cx = static_cast<float>(rect.v[1]) + w / 2.0f;
    const float cy = static_cast<float>(rect.v[0]) + h / 2.0f;
    // An empty view rectangle puts every pixel on the view axis.
    const float u = w != 0.0f ? (screenPoint.x - cx) * aperture / w : 0.0f;
    // With aspect equal to width over height, h * aspect is the width, so both offsets use the
    // same scale per pixel.
    const float v = h * aspect != 0.0f ? (screenPoint.y - cy) * aperture / (h * aspect) : 0.0f;
    // The depth runs along the view axis, but the point is placed along the slanted ray, so the
    // distance must grow towards the edges. With focal 1, aperture 1 and a pixel at the right
    // edge, r is 0.5; depth 10 gives t = 5 and a distance of sqrt(125), about 11.18.
    const double r = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
    const double t = std::tan(std::atan2(r, static_cast<double>(focalInches))) * depth;
    const auto distance = static_cast<float>(std::sqrt(t * t + static_cast<double>(depth) * depth));
    Vec3 eye;
    EyePosition(&eye);
    *out = Vec3Add(eye, Vec3{d.x * distance, d.y * distance, d.z * distance});
}

bool Camera::ScreenToGround(const Vec3& screenPoint, Vec3* out) {
    const Vec3 a = CarriedBy(Vec3{screenPoint.x, screenPoint.y, 0.0f}, screenToWorldMatrix);
    const Vec3 b = CarriedBy(Vec3{screenPoint.x, screenPoint.y, -1.0f}, screenToWorldMatrix);
    if (b.y == a.y) {
        *out = screenPoint;
        return false;
    }
    // t counts steps from a to b until y reaches 0: with a.y = 2 and b.y = 1.5 it is 4. The limit
    // below applies to this count.
    const float t = -a.y / (b.y - a.y);
    // Written as a negated range test so that a NaN is refused as well.
    if (!(t >= 0.0f && t < kGroundLimit)) {
        *out = screenPoint;
        return false;
    }
    *out = Vec3{a.x + t * (b.x - a.x), 0.0f, a.z + t * (b.z - a.z)};
    return true;
}

// Measures how far the world point moves when the centre pixel of rect shifts by one to the right,
// at the depth of the current actor, or of the camera itself when no other actor is current. The
// largest of the three axis differences is kept. screenToWorldMatrix, aperture and aspect must be
// up to date.
void Camera::UpdatePixelSize(const int32_t rect[4]) {
    Actor* current = CurrentActor();
    const Actor* reference = current && current != this ? current : this;
    const Vec3 point = CarriedBy(reference->origin, reference->vertexWorldMatrix);
    const float depth = DepthOfPoint(point);
    const float x = static_cast<float>(rect[1] + rect[3]) / 2.0f;
    const float y = static_cast<float>(rect[0] + rect[2]) / 2.0f;
    Vec3 w1;
    Vec3 w2;
    ScreenToWorld(Vec3{x, y, depth}, &w1);
    ScreenToWorld(Vec3{x + 1.0f, y, depth}, &w2);
    const float size = std::max({std::fabs(w1.x - w2.x), std::fabs(w1.y - w2.y), std::fabs(w1.z - w2.z)});
    // Also catches a NaN from a degenerate view.
    pixelSize = size >= kSmallestPixelSize ? size : kSmallestPixelSize;
}

void Camera::FocalInInches(float* out) const {
    const char* local = LocalizedName(kChannelNameList, kFocalNameEntry);
    float value = 0.0f;
    // A nonzero result means the channel was not found. The name is looked up in its localized
    // form, with the plain "focal" as fallback when that is missing or empty.
    if (GetChannelValueByName(local && local[0] ? local : "focal", &value) != 0) {
        *out = 1.0f;  // no focal channel: the default of one inch
        return;
    }
    // Values under 0.01, negative ones included, become exactly 0, which the rest of the camera
    // reads as a parallel projection. A channel value of 50.8 gives 2 inches.
    if (value < kSmallestFocal) value = 0.0f;
    *out = value / kMillimetresPerInch;
}

float Camera::FieldOfView() const {
    float f = 0.0f;
    FocalInInches(&f);
    if (f == 0.0f) return 90.0f;
    // Twice the arc tangent of aperture over twice the focal length: 1 and 1 give atan(0.5), or
    // 26.57 degrees, doubled to 53.13.
    return static_cast<float>(std::atan2(static_cast<double>(aperture), 2.0 * f) * kTwiceRadiansToDegrees);
}

// Both drag points are cast onto a sphere about the window centre, and the turn between them is
// combined with the local transform and written back as channel values. Every early return comes
// before the first SetValue, so a failed step leaves the channels as they were.
void Camera::TrackballRotate(const Vec3& from, const Vec3& to) {
    if (!scene) return;
    const ShortRect rect = ViewRectOf(*scene);
    const auto w = static_cast<float>(WidthOf(rect));
    const auto h = static_cast<float>(HeightOf(rect));
    const Vec3 eye{w / 2.0f, h / 2.0f, w / 2.0f};
    const Vec3 sphereCentre{w / 2.0f, h / 2.0f, 0.0f};
    Vec3 onSphere[2];
    const Vec3 dragged[2] = {from, to};
    for (int32_t i = 0; i < 2; ++i) {
        const Vec3 mirrored{w - dragged[i].x, dragged[i].y, 0.0f};
        if (!IntersectRaySphere(mirrored, eye, sphereCentre, w, onSphere[i])) return;
    }
    // The rotation frame: the local transform (about the studio camera's
    // centre for model 1).
    Matrix4 local = localMatrix;
    if (model == kCameraModelVoriz) {
        Matrix4 back;
        MatTranslate(0.0f, 0.0f, -kStudioEyeOffset, back);
        MatMultiply(back, localMatrix, local);
    }
    Matrix4 frame;
    // Carries the sphere points into the camera's own frame, where the turn is built; without an
    // inverse the drag is dropped.
    if (!InvertInto(local, frame)) return;
    const Vec3 c = CarriedBy(sphereCentre, frame);
    const Vec3 u = Vec3Normalized(Vec3Sub(CarriedBy(onSphere[0], frame), c));
    const Vec3 v = Vec3Normalized(Vec3Sub(CarriedBy(onSphere[1], frame), c));
    Vec3 axis;
    u.Cross(axis, v);
    axis = Vec3Normalized(axis);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double cosine = std::clamp(static_cast<double>(Vec3Dot(u, v)), -1.0, 1.0);
    // The factor 360 / pi gives twice the angle in degrees, so points 10 degrees apart on the
    // sphere turn the camera by 20.
    const auto angle = static_cast<float>(-std::acos(cosine) * 360.0 / 3.141592653589793);
    Matrix4 turn;
    MatRotateAxisAngleDeg(axis, angle, turn);
    Matrix4 r;
    if (!InvertInto(turn, r)) return;
    // Only a studio camera that is not attached to a figure turns about the lifted pivot and gets
    // new translations; the others only have their rotation channels set.
    const bool freeStudio = model == kCameraModelVoriz && (!parent || !parent->figure);
    if (freeStudio) {
        Matrix4 down;
        Matrix4 up;
        MatTranslate(0.0f, -kTrackballLift, 0.0f, down);
        MatTranslate(0.0f, kTrackballLift, 0.0f, up);
        Matrix4 t;
        // Down, turn, up: the point at height 0.375 lands on the origin, stays there during the
        // turn and returns, so it is the pivot.
        MatMultiply(down, r, t);
        MatMultiply(t, up, r);
    }
    Matrix4 combined;
    MatMultiply(r, local, combined);
    Matrix4 n;
    // The channels describe the opposite sense of the combined transform, so angles and offsets
    // are read from the inverse and negated when written.
    if (!InvertInto(combined, n)) return;
    int32_t order[3] = {0, 1, 2};
    Channel* rotation[3] = {};
    GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    float angles[3] = {};
    MatToEulerOrder(n, angles, order, lastEulerAngles[0], lastEulerAngles[1], lastEulerAngles[2]);
    for (int32_t k = 0; k < 3; ++k) {
        float a = angles[k];
        if (a > -kAngleSnap && a < kAngleSnap) a = 0.0f;
        // angles is indexed by place in the rotation order, rotation by axis. With the order {1,
        // 0, 2} the first angle goes to rotation[1]. Axes without a channel are skipped.
        if (Channel* channel = rotation[order[k]]) channel->SetValue(-a);
    }
    if (freeStudio) {
        // Elements 12 to 14 hold the translation. The loop relies on the X, Y and Z translate
        // kinds being consecutive.
        const float moved[3] = {n[12], n[13], n[14]};
        for (int32_t axisIndex = 0; axisIndex < 3; ++axisIndex)
            if (Channel* t = FindChannelByKind(kKindTranslateX + axisIndex)) t->SetValue(-moved[axisIndex]);
    }
    UpdateHierarchy();
}

void AccumulateDepthRange(Actor* actor, const Matrix4* view) {
    float nearest = 0.0f;
    float farthest = 0.0f;
    actor->GetDepthRange(view, &nearest, &farthest);
    FiguresState& state = GetFiguresState();
    // The range only widens, so depthNear and depthFar must be reset before a walk starts.
    state.depthNear = std::min(state.depthNear, nearest);
    state.depthFar = std::max(state.depthFar, farthest);
}

void MarkActorUpdatePending(Actor* actor) { actor->SetUpdatePending(1); }
