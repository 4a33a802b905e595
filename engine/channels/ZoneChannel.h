// ZoneChannel: base of the channels that act on a zone of an actor's mesh
// (smooth scale, joint and twist, curve, and the unnamed 0x1180033 class):
// a centre, two zone matrices and a zone flag.
//
// First form: the fields and the setters the scene core uses. Weights,
// deformation and the joint-angle constraint come with the zone-channel
// work.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"
#include "engine/math/Matrix4.h"

struct Geometry;

class ZoneChannel : public Channel {
public:
    explicit ZoneChannel(TypeCode code);

    // The three operations after the base's: the first does nothing, the
    // other two answer false.
    virtual void ZoneSlotA() {}
    virtual bool ZoneSlotB(int32_t, int32_t, int32_t, int32_t) { return false; }
    virtual bool ZoneSlotC(int32_t, int32_t) { return false; }

    void SetZoneMatrices(const Matrix4& a, const Matrix4& b, uint8_t zoneFlag);
    // True for the owner actor.
    bool UsesActor(const Actor* actor) const override;

    float center[3] = {};
    Matrix4 zoneMatrixA;
    Matrix4 zoneMatrixB;
    uint8_t zoneFlag = 0;
};

// "smoothScaleX/Y/Z".
class SmoothScaleChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kSmoothScaleChannelCode;
    SmoothScaleChannel() : ZoneChannel(kCode) {}
    float zoneValues[4] = {};
    int32_t direction = 0;
};

// "jointX/Y/Z", "twistX/Y/Z": the bend of a joint between the owner and a
// second actor.
class JointChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kJointChannelCode;
    JointChannel() : ZoneChannel(kCode) {}

    // Stores the four angles; reference = 360 - d.
    void SetAngles(float a, float b, float c, float d);
    // The four angles relative to the reference, in [0, 360).
    void GetAngles(float* a, float* b, float* c, float* d) const;
    void SetPosBulgeLeft(float v) { bulge[0] = v; }
    void SetPosBulgeRight(float v) { bulge[1] = v; }
    void SetNegBulgeLeft(float v) { bulge[2] = v; }
    void SetNegBulgeRight(float v) { bulge[3] = v; }
    // Stores a twist channel's start and end.
    void SetTwistRange(int32_t twistKind, const Geometry* geometry, float start, float end);
    void SetUseWeightTable(uint8_t on) { useWeightTable = on; }
    void ComputeWeights(const Geometry*) {}

    bool UsesActor(const Actor* actor) const override;
    void RemoveDependant(ListOwnerBase* object) override;

    float angles[4] = {};
    float reference = 0.0f;
    float bulge[4] = {};  // posBulgeLeft, posBulgeRight, negBulgeLeft, negBulgeRight
    uint8_t useWeightTable = 0;
    float twistStart = 0.0f;
    float twistEnd = 0.0f;
    float jointFactorA = 0.0f;  // the factory sets 1.0
    float jointFactorB = 0.0f;  // the factory sets 0.1
    Actor* secondActor = nullptr;
};

// The zone channel class without keyword (never written).
class UnnamedZoneChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kUnnamedZoneChannelCode;
    UnnamedZoneChannel() : ZoneChannel(kCode) {}
};

// "curve".
class CurveChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kCurveChannelCode;
    CurveChannel() : ZoneChannel(kCode) {}
};
