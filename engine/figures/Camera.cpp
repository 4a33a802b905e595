/*
 * Sets up a camera actor with its lens channels and mesh, converts the values and order of loaded
 * transform channels, and derives the camera's matrices. Data runs from localMatrix, with an eye
 * offset for one camera model, through the target, the parent or neither into worldMatrix and
 * vertexWorldMatrix, and by inversion into viewMatrix. Each stage reads what the one before
 * stored, so the local transform has to be current before the world transform, and that before the
 * view. A matrix that cannot be inverted leaves the previous inverse in place. The free helpers
 * load meshes, hand them to actors and carry points through matrices.
 */
#include "engine/figures/Camera.h"

#include <cstring>

#include "engine/actors/ActorRecipes.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/ObjReader.h"
#include "engine/figures/FigureMaterials.h"
#include "engine/figures/Light.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxCatalog.h"

namespace {

// Localised display name of the hither channel (list 3025 entry 544).
constexpr int16_t kHitherNameList = 3025;
constexpr int16_t kHitherNameEntry = 544;
constexpr int32_t kWireframeDisplay = 1;
// Distance from the eye at which the end and up points are placed.
constexpr float kJointPointStep = 0.1f;
constexpr int32_t kLongestPath = 1024;

// Camera transform channels: the ones that are converted and moved, and the
// two automatic centre channels that are only moved.
constexpr TypeCode kNegatedCodes[] = {0x8001E, 0x8001F, 0x80020, 0x80024, 0x80025,
                                      0x80026, 0x8002A, 0x8002B, 0x8002C};
constexpr TypeCode kInvertedCodes[] = {0x80018, 0x80019, 0x80021, 0x80022, 0x80023, 0x80027, 0x80028, 0x80029};
constexpr TypeCode kMovedOnlyCodes[] = {0x8000A, 0x8000B};

// Matches through IsKindOf, so a code belonging to the family of a listed one counts too.
template <size_t N>
bool IsOneOf(TypeCode code, const TypeCode (&codes)[N]) {
    for (TypeCode c : codes)
        if (IsKindOf(code, c)) return true;
    return false;
}

// Each key value that is not 0 replaced by convert(value).
template <class Convert>
void ConvertKeys(Channel* channel, Convert convert) {
    KeyTrack* track = channel->keyTrack;
    if (!track) return;
    for (int32_t i = 0; i < track->KeyCount(); ++i) {
        const KeyFrame* key = track->KeyAt(i);
        // Zero keys are skipped because the callers also pass a reciprocal, which would turn 0
        // into infinity. The key is written back at its own frame, so timing does not change.
        if (key && key->value != 0.0f) track->SetKey(key->frame, convert(key->value));
    }
}

}  // namespace

// Null when the path cannot be built, and otherwise whatever the reader returns; GiveActorMesh
// accepts null, so the two can be chained.
Geometry* LoadInstalledMesh(const char* relativePath) {
    char path[kLongestPath];
    if (!FolderRelativeWinPath(0, 0, relativePath, path, sizeof path)) return nullptr;
    return LoadObjGeometry(path);
}

// Takes over the mesh. If the actor does not end up holding this very pointer, the mesh is freed
// here, so the caller must not use it afterwards without checking actor->geometry.
void GiveActorMesh(Actor* actor, Geometry* mesh) {
    if (!mesh) return;
    actor->SetGeometry(mesh, nullptr, true);
    if (actor->geometry != mesh) FreeGeometry(mesh);
}

Vec3 CarriedBy(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// out is written only on success, which lets callers keep their last good inverse. The result is
// built in a local, so m and out may be the same matrix.
bool InvertInto(const Matrix4& m, Matrix4& out) {
    Matrix4 inverse;
    if (MatInvert(4, m.m, inverse.m) != kMatInvertDone) return false;
    out = inverse;
    return true;
}

// The matrices start as identity so that they can be read before the first update; SetUp fills in
// the lens values.
Camera::Camera(Scene* inScene, EngineOwner* inOwner) : Actor(kCode, inScene, inOwner) {
    MatIdentity(projectionMatrix);
    MatIdentity(screenToWorldMatrix);
    MatIdentity(parentRotationInverse);
    MatIdentity(viewMatrix);
}

void Camera::RemoveDependant(ListOwnerBase* object) {
    Actor::RemoveDependant(object);
    // Without this the target pointer would outlive its actor, and TargetPoint would read through
    // it.
    if (object && object == static_cast<ListOwnerBase*>(target)) target = nullptr;
}

// The lens fields are set beside the channels that carry them, and hither 0.0156 and yon 10 appear
// in both places: change them together. The two state arguments decide whether
// ConvertLoadedChannels still has work: a value below kCameraChannelsDone leaves that part of the
// conversion open.
void Camera::SetUp(int32_t orderState, int32_t valueState) {
    aspect = focalInches = aperture = 1.0f;
    hither = 0.0156f;
    yon = 10.0f;
    // Bottom is 1 and top is 0, so the vertical coordinate of the view rectangle grows downward.
    SetViewRect(0.0f, 1.0f, 1.0f, 0.0f);
    pixelSize = kSmallestPixelSize;
    model = kCameraModelVoriz;
    Actor::InitDefaults();

    auto lens = [](TypeCode code, const char* name, int32_t kind, uint32_t initialFlags, float value,
                   float trackingScale, float secondScale) {
        ChannelRecipe r;
        r.code = code;
        r.internalName = name;
        r.kind = kind;
        r.initialFlags = initialFlags;
        r.value = r.initValue = value;
        r.trackingScale = trackingScale;
        r.secondScale = secondScale;
        return r;
    };
    const ChannelRecipe recipes[] = {
        lens(0x80009, "aspect", 11, kChannelHidden, 1.0f, 0.01f, 1.0f),
        lens(0x80010, "focal", 12, 0, 25.4f, 0.1f, 0.1f),
        lens(0x80008, "aperture", 13, kChannelHidden, 1.0f, 0.025f, 0.025f),
        lens(0x80012, "hither", 14, 0, 0.0156f, 0.005f, 0.005f),
        lens(0x80013, "yon", 15, kChannelHidden, 10.0f, 0.1f, 0.1f),
    };
    for (const ChannelRecipe& recipe : recipes) {
        Channel* channel = AddRecipeChannel(this, recipe);
        const char* local = LocalizedName(kHitherNameList, kHitherNameEntry);
        // Only the hither channel, kind 14, gets the localised name; a missing or empty string
        // leaves the name from the recipe.
        if (channel && channel->kind == 14 && local && local[0]) channel->SetName(local);
    }

    // The mesh may fail to load; the actor is then left as it is, and the source is recorded all
    // the same.
    GiveActorMesh(this, LoadInstalledMesh(kCameraMeshPath));
    SetGeometrySource(kGeometrySourceInstalled, 0, nullptr, 0, 0, kCameraMeshSource);
    displayMode = kWireframeDisplay;
    for (MaterialRecord* record = materials; record; record = record->next) RandomizeMaterialColours(record, scene);
    SetIncludeInDepthCue(0);
    SetUpdatePending(1);
    MatIdentity(parentRotationInverse);
    MatIdentity(screenToWorldMatrix);
    MatIdentity(viewMatrix);
    // The target is told to drop its link to this camera before the pointer is cleared, since
    // afterwards there is no way to reach it.
    if (target) target->UnlinkReference(this);
    target = nullptr;
    channelOrderState = orderState;
    channelValueState = valueState;
}

void Camera::SetViewRect(float left, float right, float bottom, float top) {
    screenLeft = left;
    screenRight = right;
    screenBottom = bottom;
    screenTop = top;
}

bool Camera::IsLightDepthCamera() const {
    // The type code is tested before the parent is cast to Light below.
    if (model != kCameraModelDepth || !parent || parent->typeCode != kLightCode) return false;
    return static_cast<const Light*>(parent)->lightType == kLightInfinite;
}

// Recomputes on each call and returns the member itself, so the reference shows later changes as
// well. The inverse is that of vertexWorldMatrix, whereas FinishPointAt fills the same member from
// worldMatrix.
Matrix4& Camera::ViewMatrix() {
    InvertInto(vertexWorldMatrix, viewMatrix);
    return viewMatrix;
}

// Works once: both states are set to done at the end, even with no channels, and a later call
// returns false. Values and order have separate states, so either can be done alone.
// negateInitialValues governs the initial values of both groups, while keys are converted
// regardless. The result reports moves only, not converted values.
bool Camera::ConvertLoadedChannels(bool negateInitialValues) {
    if (channelValueState >= kCameraChannelsDone && channelOrderState >= kCameraChannelsDone) return false;
    bool moved = false;
    // Walking from the last position down keeps the loop valid while channels move to the end: a
    // move shifts only the positions above the current one, which have been visited. Moved
    // channels end up in reverse order, so A, B, C, all moving, become C, B, A.
    for (int32_t position = channels ? channels->Count() : 0; position >= 1; --position) {
        auto* channel = static_cast<Channel*>(channels->GetAt(position));
        if (!channel) continue;
        const TypeCode code = channel->typeCode;
        const bool negated = IsOneOf(code, kNegatedCodes);
        const bool inverted = IsOneOf(code, kInvertedCodes);
        if (channelValueState < kCameraChannelsDone && negated) {
            if (negateInitialValues) channel->SetInitValue(-channel->initValue);
            ConvertKeys(channel, [](float v) { return -v; });
        }
        // Reciprocals: an initial value of 4 becomes 0.25 and a key of 2 becomes 0.5, while 0
        // stays 0 in both.
        if (channelValueState < kCameraChannelsDone && inverted) {
            if (negateInitialValues && channel->initValue != 0.0f) channel->SetInitValue(1.0f / channel->initValue);
            ConvertKeys(channel, [](float v) { return 1.0f / v; });
        }
        if (channelOrderState < kCameraChannelsDone && (negated || inverted || IsOneOf(code, kMovedOnlyCodes))) {
            moved = true;
            channels->MoveTo(channel, channels->Count());
        }
    }
    channelValueState = kCameraChannelsDone;
    channelOrderState = kCameraChannelsDone;
    return moved;
}

int32_t Camera::NotifyOwner(int32_t message, int32_t argument) {
    return owner ? owner->Reserved3(this, message, argument) : 0;
}

void Camera::Select() {
    SetSelected(1);
    Actor::Select();
}

// target must be set; both callers test it first. The point is in world space and is as current as
// the target's worldMatrix.
Vec3 Camera::TargetPoint() const { return CarriedBy(target->origin, target->worldMatrix); }

void Camera::GetLocalMatrix(Matrix4& out) const {
    out = localMatrix;
    if (!target) return;
    const Vec3 p = TargetPoint();
    MatPostTranslate(localMatrix, p.x, p.y, p.z, out);
}

void Camera::UpdateHierarchy() {
    if (scene) scene->MarkAllActorsChanged();
    Actor::UpdateHierarchy();
}

int32_t Camera::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) {
    // Returns before the base call, so nearest and farthest are not touched in these cases.
    if (GetSceneState().options.customRenderedDisplay || focalInches == 0.0f) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

void Camera::UpdateTransform() {
    Actor::UpdateTransform();
    if (model != kCameraModelVoriz) return;
    Matrix4 eye;
    MatTranslate(0.0f, 0.0f, kStudioEyeOffset, eye);
    // The offset stands on the left, as the child does in local times parent, so it applies in the
    // camera's own space before its rotation and position. localMatrix is copied because it is
    // also the output.
    MatMultiply(eye, Matrix4(localMatrix), localMatrix);
}

// A target takes precedence over the parent: the local matrix is combined with the root actor's
// world matrix, or identity without one, and then shifted by the target's point, so the parent's
// matrix plays no part.
void Camera::UpdateWorldTransform() {
    if (target) {
        const Vec3 p = TargetPoint();
        Matrix4 root;
        MatIdentity(root);
        if (scene && scene->rootActor) root = scene->rootActor->worldMatrix;
        Matrix4 m;
        MatMultiply(localMatrix, root, m);
        MatPostTranslate(m, p.x, p.y, p.z, worldMatrix);
        MatMultiply(geometryMatrix, worldMatrix, vertexWorldMatrix);
        MatIdentity(parentRotationInverse);
        return;
    }
    if (!parent) {
        worldMatrix = localMatrix;
        MatIdentity(parentRotationInverse);
    } else if (parent->typeCode == kLightCode && static_cast<const Light*>(parent)->lightType == kLightInfinite) {
        Matrix4 r = parent->worldMatrix;
        // Elements 12 to 14 hold the translation. Clearing them lets the camera turn with an
        // infinite light but ignore its place: under an unrotated, unscaled light at (5,2,0), a
        // camera at local (0,0,1) stays at (0,0,1) instead of (5,2,1).
        r[12] = r[13] = r[14] = 0.0f;
        MatMultiply(localMatrix, r, worldMatrix);
        InvertInto(r, parentRotationInverse);
    } else {
        // Here the whole parent matrix is inverted, translation included, unlike the light case
        // above.
        InvertInto(parent->worldMatrix, parentRotationInverse);
        MatMultiply(localMatrix, parent->worldMatrix, worldMatrix);
    }
    MatMultiply(worldMatrix, geometryMatrix, vertexWorldMatrix);
}

// The points lie at the eye, 0.1 along -z from it and 0.1 along +y from it, all carried by
// vertexWorldMatrix, which must be up to date. z0 moves them by the studio eye offset for the same
// model that gets it in UpdateTransform.
void Camera::GetWorldJointPoints(Vec3* originOut, Vec3* endPointOut, Vec3* upPointOut) {
    ComputeJointUpPoint();
    const float z0 = model == kCameraModelVoriz ? kStudioEyeOffset : 0.0f;
    *originOut = CarriedBy(Vec3{0.0f, 0.0f, z0}, vertexWorldMatrix);
    *endPointOut = CarriedBy(Vec3{0.0f, 0.0f, z0 - kJointPointStep}, vertexWorldMatrix);
    *upPointOut = CarriedBy(Vec3{0.0f, kJointPointStep, z0}, vertexWorldMatrix);
}

void Camera::FinishPointAt(bool refresh) {
    // Without refresh, viewMatrix keeps its earlier value, as it also does when worldMatrix cannot
    // be inverted.
    if (refresh) InvertInto(worldMatrix, viewMatrix);
}
