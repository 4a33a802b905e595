#include "engine/channels/ZoneChannel.h"

#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/figures/Props.h"

namespace {

constexpr float kFullTurn = 360.0f;

float WrapDegrees(float angle) {
    float r = std::fmod(angle, kFullTurn);
    if (r < 0.0f) r += kFullTurn;
    return r >= kFullTurn ? 0.0f : r;
}

}  // namespace

ZoneChannel::ZoneChannel(TypeCode code) : Channel(code, nullptr) {
    MatIdentity(zoneMatrixA);
    MatIdentity(zoneMatrixB);
}

void ZoneChannel::SetZoneMatrices(const Matrix4& a, const Matrix4& b, uint8_t flag) {
    zoneMatrixA = a;
    zoneMatrixB = b;
    zoneFlag = flag;
}

bool ZoneChannel::UsesActor(const Actor* actor) const { return actor && actor == ownerActor; }

void JointChannel::SetAngles(float a, float b, float c, float d) {
    angles[0] = a;
    angles[1] = b;
    angles[2] = c;
    angles[3] = d;
    reference = kFullTurn - d;
}

void JointChannel::GetAngles(float* a, float* b, float* c, float* d) const {
    float* out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = WrapDegrees(angles[i] + reference);
}

void JointChannel::SetTwistRange(int32_t, const Geometry*, float start, float end) {
    twistStart = start;
    twistEnd = end;
}

bool JointChannel::UsesActor(const Actor* actor) const {
    return ZoneChannel::UsesActor(actor) || (actor && actor == secondActor);
}

void JointChannel::RemoveDependant(ListOwnerBase* object) {
    ZoneChannel::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(secondActor)) secondActor = nullptr;
}

void DeformerPropChannel::RemoveDependant(ListOwnerBase* object) {
    Channel::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(deformer)) deformer = nullptr;
}

void PointAtChannel::RemoveDependant(ListOwnerBase* object) {
    Channel::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(target)) target = nullptr;
}
