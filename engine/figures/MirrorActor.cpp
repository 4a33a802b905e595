// The mirror actor: a run-time actor that shows and poses one sphere of a
// zone channel.
#include <cmath>

#include "engine/actors/ActorRecipes.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Prop.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"

void MirrorActor::SetMirrored(ZoneChannel* channel) {
    // The old link is cut before the field changes, because UnlinkReference clears the source
    // matrix only while followedChannel still names the object being unlinked. Passing null ends
    // here with parent and on state as they were.
    if (followedChannel && followedChannel != channel) UnlinkReference(followedChannel);
    followedChannel = channel;
    if (!channel) return;
    // The link lets the channel's destruction reach this actor.
    AddReference(channel);
    SetParent(channel->zoneActor, 0, 0, 0, nullptr, 1, 0);
    SetOn(true);
}

void MirrorActor::SetFromMatrix(const Matrix4& matrix) {
    // Only the address is kept, and UpdateFromSource reads through it later. The caller's matrix
    // must therefore stay alive until the channel is unlinked or another matrix is set.
    sourceMatrix = &matrix;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f, rx = 0.0f, ry = 0.0f, rz = 0.0f, tx = 0.0f, ty = 0.0f, tz = 0.0f;
    MatDecompose(matrix, &sx, &sy, &sz, &rx, &ry, &rz, &tx, &ty, &tz);
    // The standard names, localised (their file form while none is loaded).
    const struct {
        int16_t entry;
        const char* fileForm;
        float value;
    } values[] = {
        {kScaleEntry, "scale", 1.0f},          {kXScaleEntry, "xScale", std::fabs(sx)},
        {kYScaleEntry, "yScale", std::fabs(sy)}, {kZScaleEntry, "zScale", std::fabs(sz)},
        {kXrotEntry, "xrot", rx},              {kYrotEntry, "yrot", ry},
        {kZrotEntry, "zrot", rz},              {kXtranEntry, "xtran", tx},
        {kYtranEntry, "ytran", ty},            {kZtranEntry, "ztran", tz},
    };
    for (const auto& v : values) SetChannelValueByName(LocalizedChannelName(v.entry, v.fileForm), v.value);
    UpdateHierarchy();
    SaveJointPoints();
}

bool MirrorActor::IsShown() const {
    if (!followedChannel || !IsOn()) return false;
    return followedChannel->useSphereMats != 0;
}

void MirrorActor::UpdateFromSource() {
    if (!followedChannel || !sourceMatrix || !followedChannel->zoneActor) return;
    SetUpdatePending(1);
    ownMatrix = *sourceMatrix;
}

// The sizes are ignored: the tracking box is a copy of the actor's geometry, or null when there is
// none. The previous box is freed once the copy exists.
void MirrorActor::BuildBoxGeometry(float, float, float, float, float, float) {
    Geometry* box = geometry ? CopyGeometry(geometry, kCopyGeometryFlags | kCopyGeometryRecords) : nullptr;
    FreeGeometry(trackingBox);
    trackingBox = box;
}

int32_t MirrorActor::PrepareDraw(const Matrix4* view, bool depthOnly, bool emit, float* minDepth, float* maxDepth) {
    if (HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, emit, minDepth, maxDepth);
}

void MirrorActor::UpdateWorldTransform() {
    Actor::UpdateWorldTransform();
    // Recomputed after the base class update, this replaces whatever UpdateFromSource had copied
    // into ownMatrix.
    MatMultiply(geometryMatrix, localMatrix, ownMatrix);
    SetUpdatePending(1);
}

void MirrorActor::UnlinkReference(ListOwnerBase* object) {
    if (object && object == static_cast<ListOwnerBase*>(followedChannel)) {
        followedChannel = nullptr;
        // The matrix pointer goes together with the channel, so UpdateFromSource cannot read it
        // after the link is gone.
        sourceMatrix = nullptr;
    }
    Actor::UnlinkReference(object);
}
