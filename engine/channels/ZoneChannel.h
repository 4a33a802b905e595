// The zone channels: the channels that deform an actor's mesh across a joint.
//
// ZoneChannel is their base: the actor on the other side of the joint
// (otherActor), a centre, and three spheres in the owner's space (inner: full
// effect, outer: none beyond it, null: weight forced to 0), each kept with its
// inverse. The subclasses (one header for the family):
// - JointChannel, "jointX/Y/Z" and "twistX/Y/Z": bends or twists the mesh by
//   a per-vertex fraction of the joint's current angle (JointChannel.cpp);
// - SmoothScaleChannel, "smoothScaleX/Y/Z": blends the owner's scale into
//   the neighbour's near the joint (SmoothScaleChannel.cpp);
// - CurveChannel, "curve": lays the mesh on a Catmull-Rom curve through the
//   joint points of a chain of parts (CurveChannel.cpp);
// - ZoneOriginChannel (0x1180033): the base with copies of the owner's joint
//   points; made by the factory only.
// Per-vertex data lives in DynArrays owned by the channel and is rebuilt
// when the owner's mesh changes.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"

struct Geometry;

// Channel flag 0x100 on a zone channel: the partner channel of a joint, kept
// in the parent part ("flipped").
inline constexpr uint32_t kChannelFlipped = kChannelTwinCopy;

// Kinds of the zone channels.
inline constexpr int32_t kKindJointX = 30;
inline constexpr int32_t kKindJointZ = 32;
inline constexpr int32_t kKindTwistX = 33;
inline constexpr int32_t kKindTwistZ = 35;
inline constexpr int32_t kKindSmoothScale = 36;
inline constexpr int32_t kKindCurve = 45;

// Default sphere radii (uniform scales of the unit sphere).
inline constexpr float kInnerSphereRadius = 0.15f;
inline constexpr float kOuterSphereRadius = 0.2f;
inline constexpr float kNullSphereRadius = 0.1f;

// Where the line through a and b meets the unit sphere about the origin.
// With d = b - a and the roots t1 = q / A, t2 = C / q of the stable
// quadratic: a + t1 d when t1 >= 0, else a + t2 d when t2 >= 0. False when
// neither is (or the line misses).
bool IntersectUnitSphere(const Vec3& a, const Vec3& b, Vec3* out);

// a brought into [0, 360]: 720 gives 360, 360 stays 360, -30 gives 330.
// Large magnitudes are reduced first, so the loop always ends; infinities and
// NaN give NaN.
float WrapAngle360(float a);

// Where a point lies against the inner and outer spheres.
struct ZoneSphereTest {
    enum Where : uint8_t { Inside, Outside, Between, NoHit };
    Where where = NoHit;
    // Between: per coordinate, the position of the point from the outer hit
    // (0) to the inner point (1); 0 where the two agree in that coordinate.
    Vec3 position;
};

class ZoneChannel : public Channel {
public:
    explicit ZoneChannel(TypeCode code);

    // Channel::Init, then zoneActor = actor, otherActor = other, no
    // matrixActor, the spheres back to their defaults and unused.
    virtual void InitZone(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                          uint32_t initialFlags);
    // Store the spheres with their inverses and the use byte; a matrix that
    // cannot be inverted changes nothing (nor does its partner).
    virtual void SetSphereMats(const Matrix4& inner, const Matrix4& outer, uint8_t use);
    virtual void SetNullSphere(const Matrix4& matrix, uint8_t use);
    // Rebuilds the per-vertex data from the owner's mesh; nothing here.
    virtual void RecomputeWeights() {}
    virtual void Reserved1() {}
    virtual bool Reserved2(int32_t, int32_t, int32_t, int32_t) { return false; }
    virtual bool Reserved3(int32_t) { return false; }

    // True for otherActor and matrixActor.
    bool UsesActor(const Actor* actor) const override;
    // Forgets an actor that goes.
    void RemoveDependant(ListOwnerBase* object) override;
    void SaveState() override;
    // Without swap the saved centre, spheres and use bytes come back; with
    // swap each is exchanged with its saved copy. Then the base restore.
    void RestoreState(bool swap) override;
    // The factory's new channel of this class, InitZone, CopyFrom.
    Channel* Clone(Actor* actor) override;
    void CopyFrom(const Channel& other) override;

    // False without zoneActor; true when it has no body-part children or is
    // "hip", "head", "lHand" or "rHand".
    bool IsEndPart() const;
    bool IsFlipped() const { return (flags & kChannelFlipped) != 0; }

    // The inner and outer spheres against p (owner space); call only while
    // useSphereMats is set.
    ZoneSphereTest TestSpheres(const Vec3& p) const;
    // useNullSphere is set and p lies inside the null sphere.
    bool InNullSphere(const Vec3& p) const;

    Actor* otherActor = nullptr;   // not owned
    Actor* zoneActor = nullptr;    // the owner, not owned
    Actor* matrixActor = nullptr;  // not owned
    Vec3 center;
    Vec3 endCenter;
    Matrix4 innerMatSphere;
    Matrix4 innerMatSphereInverse;
    Matrix4 outerMatSphere;
    Matrix4 outerMatSphereInverse;
    Matrix4 nullMatSphere;
    Matrix4 nullMatSphereInverse;
    uint8_t useSphereMats = 0;
    uint8_t useNullSphere = 0;

    // The copies SaveState keeps.
    Vec3 savedCenter;
    Matrix4 savedInnerMatSphere;
    Matrix4 savedOuterMatSphere;
    Matrix4 savedNullMatSphere;
    uint8_t savedUseSphereMats = 0;
    uint8_t savedUseNullSphere = 0;

protected:
    // Makes or resizes a zero-filled float array of n elements; false (array
    // kept as it was) when it cannot be had.
    static bool SizeFloatArray(float*& array, int32_t n);
    // The mesh's vertices, or null with *copy set to a DynArray copy carried
    // by m when m is given. *copy is null when no copy was made (or it could
    // not be had: the result is then null too).
    static const Vec3* FramePoints(const Geometry* geometry, const Matrix4* m, Vec3** copy);
    void ResetSpheres();
    void InvertSpheres();
    // Channel::Clone's steps with InitZone; the subclasses' Clone runs their
    // own init on the result.
    Channel* NewSameClass() const;
};

// "smoothScaleX/Y/Z" (kind 36): near the joint, blends each vertex of the
// owner from the owner's scale toward the neighbour's.
class SmoothScaleChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kSmoothScaleChannelCode;
    SmoothScaleChannel() : ZoneChannel(kCode) {}
    ~SmoothScaleChannel() override;
    // The common body, then "smoothZones", "otherActor", "flipped", the
    // sphere lines and "calcWeights" (ChannelWriter.cpp).
    void WriteBody(FileStream* stream) override;

    virtual void InitSmoothScale(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                                 uint32_t initialFlags, Geometry* geometry, const Vec3* centre, int32_t bandAxis,
                                 float start, float full, float fullEnd, float end);
    // The weight of a point of the owner's mesh (the index is not read).
    virtual float PointWeight(int32_t index, Vec3 p);
    virtual void ComputeWeights(const Geometry* geometry);
    virtual void SetBand(float start, float full, float fullEnd, float end);

    void Apply(float) override {}
    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    void OnGeometryChanged(Geometry* geometry) override;
    void RecomputeWeights() override;
    void SaveState() override;
    void RestoreState(bool swap) override;
    Channel* Clone(Actor* actor) override;
    void CopyFrom(const Channel& other) override;
    void Hook5() override {}

    // The owner, or its parent for a prop with a parent.
    Actor* EffectiveOwner() const;

    float* weights = nullptr;  // DynArray, owned
    int32_t reserved = 0;
    int32_t vertexCount = 0;
    int32_t axis = 0;  // 0 x, 1 y, else z
    float bandStart = 0.0f;
    float bandFull = 0.0f;
    float bandFullEnd = 0.0f;
    float bandEnd = 0.0f;
    int32_t reservedWords[12] = {};
    uint8_t isPrimary = 0;

    int32_t savedReserved = 0;
    int32_t savedAxis = 0;
    float savedBand[4] = {};
};

// "jointX/Y/Z" (kinds 30 to 32) bend the mesh about an axis through the
// centre, with optional bulges; "twistX/Y/Z" (33 to 35) turn it about the
// owner's own axis. The value is not used: Deform measures the joint's angle
// from the two actors' matrices on every pass.
class JointChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kJointChannelCode;
    JointChannel() : ZoneChannel(kCode) {}
    ~JointChannel() override;
    // The common body, then the zone lines: angles and bulges (joint kinds),
    // actors, centre, twist range (twist kinds), "flipped", spheres and
    // "calcWeights" (ChannelWriter.cpp).
    void WriteBody(FileStream* stream) override;

    virtual void InitJoint(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                           uint32_t initialFlags, Geometry* geometry, const Vec3* centre, float a1, float a2, float a3,
                           float a4, float start, float end);
    // The stored weight of a point at angle theta (degrees, relative to the
    // fourth zone angle).
    virtual float ZoneWeight(float theta, const Vec3& p);
    virtual void ComputeWeights(const Geometry* geometry);
    virtual void SetDoBulge(uint8_t flag);
    virtual void SetPosBulgeLeft(float v) { posBulgeLeft = v; }
    virtual void SetPosBulgeRight(float v) { posBulgeRight = v; }
    virtual void SetNegBulgeLeft(float v) { negBulgeLeft = v; }
    virtual void SetNegBulgeRight(float v) { negBulgeRight = v; }
    virtual float BulgeWeight(float theta, const Vec3& p);
    virtual void SetJointMult(float v) { jointMult = v; }
    virtual void InitTwist(int32_t twistKind, const Geometry* geometry, float start, float end);
    // On: the per-vertex weight table, sized for the owner's mesh (an empty
    // table without mesh); off: the table goes.
    void SetUseWeightTable(uint8_t on);
    bool UsesWeightTable() const { return weights != nullptr; }
    // The stored weight of a point at coordinate t along the twist axis.
    virtual float TwistWeight(float t, const Vec3& p);

    // The four zone angles (degrees): stored relative to the fourth.
    void SetAngles(float a1, float a2, float a3, float a4);
    void GetAngles(float* a1, float* a2, float* a3, float* a4) const;

    void Apply(float) override {}
    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    void OnGeometryChanged(Geometry* geometry) override;
    void RecomputeWeights() override;
    void SaveState() override;
    // Takes the joint fields back in both modes (never exchanges them);
    // jointMult stays.
    void RestoreState(bool swap) override;
    Channel* Clone(Actor* actor) override;
    void CopyFrom(const Channel& other) override;
    void Hook5() override {}

    bool IsTwist() const { return kind >= kKindTwistX && kind <= kKindTwistZ; }
    // 0 x, 1 y, 2 z for the six kinds; -1 for any other.
    int32_t Axis() const;

    float angles[4] = {};  // A, B, C and 0
    float* weights = nullptr;  // DynArray, owned
    float angleBase = 0.0f;
    float posBulgeLeft = 0.0f;
    float posBulgeRight = 0.0f;
    float negBulgeLeft = 0.0f;
    float negBulgeRight = 0.0f;
    int32_t vertexCount = 0;
    float* bulgeWeights = nullptr;  // DynArray, owned
    float jointMult = 1.0f;
    uint8_t doBulge = 0;
    Vec3 reservedPoints[4] = {};
    float twistStart = 0.0f;
    float twistEnd = 0.1f;
    int32_t reservedWords[6] = {};

    float savedAngles[4] = {};
    float savedAngleBase = 0.0f;
    float savedBulges[4] = {};
    float savedTwistStart = 0.0f;
    float savedTwistEnd = 0.0f;
    uint8_t savedDoBulge = 0;

private:
    const Vec3* WeightFramePoints(const Geometry* geometry, Vec3** copy) const;
    float SphereLimited(float a, const Vec3& p) const;
};

// Keeps the angles of the four zone edges of a joint in descending circular
// order, at least 1 degree apart; edited (1 to 3) names the one the user
// moved.
void ConstrainJointAngles(float* a1, float* a2, float* a3, float* a4, int32_t edited);

// The factory's zone channel class without keyword: the base with copies of
// the owner's joint points.
class ZoneOriginChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kUnnamedZoneChannelCode;
    ZoneOriginChannel() : ZoneChannel(kCode) {}
    virtual void InitZoneOrigin(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                                uint32_t initialFlags);
    virtual void SetOriginCopy(float x, float y, float z) { originCopy = Vec3{x, y, z}; }
    virtual void SetEndPointCopy(float x, float y, float z) { endPointCopy = Vec3{x, y, z}; }
    Vec3 originCopy;
    Vec3 endPointCopy;
};

// "curve" (kind 45): bends the owner's mesh onto a Catmull-Rom curve through
// the joint points of its chain; the value is the strength (0 none, 1 full).
class CurveChannel : public ZoneChannel {
public:
    static constexpr TypeCode kCode = kCurveChannelCode;
    CurveChannel() : ZoneChannel(kCode) {}
    ~CurveChannel() override;

    virtual void InitCurve(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                           uint32_t initialFlags, Geometry* geometry);
    virtual void SetGeometry(Geometry* geometry) { OnGeometryChanged(geometry); }

    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    // Sizes the per-vertex arrays for the mesh; when they cannot be had the
    // channel keeps vertexCount 0 and deforms nothing.
    void OnGeometryChanged(Geometry* geometry) override;
    // The links, control points and per-vertex segments from the owner's
    // mesh.
    void RecomputeWeights() override;
    Channel* Clone(Actor* actor) override;
    void CopyFrom(const Channel& other) override;

    // The parent, grandparent, first child and first grandchild links.
    void FindLinks();
    // The links still stand as the hierarchy does (no link actor has gone or
    // moved since FindLinks).
    bool LinksCurrent() const;
    void ComputeControlPoints();

    Actor* parentLink = nullptr;
    Actor* grandparentLink = nullptr;
    Actor* childLink = nullptr;
    Actor* grandchildLink = nullptr;
    Vec3 controlPoints[6] = {};
    Vec3 worldControlPoints[6] = {};
    int32_t vertexCount = 0;
    float* segmentParams = nullptr;  // DynArray, owned
    int32_t* segments = nullptr;     // DynArray, owned: 1, 2 or 3
};

// The parameter of p on the segment from s along d: (p - s).d / |d|^2 on both
// sides of s; 0 for a zero d.
float ProjectOnSegment(const Vec3& p, const Vec3& s, const Vec3& d);
