// Actor: the scene-graph node shared by body parts, props, cameras and
// lights: names, a parent and children, channels, geometry and working
// copies, transforms, materials and a flags word.
//
// First form: construction and tear-down, names, the hierarchy (SetParent
// refuses cycles), the channel list and its lookups, the state flags, the
// after-load passes over the channels and the world bounds of the mesh.
// Transforms from channels, deformation, drawing, export, chain dynamics and
// the scene-file section come with the actor work.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

struct BoundingBox;
class Channel;
class Figure;
class InkyChain;
class KeyTrack;
struct Geometry;
struct GeometryWorkingCopy;
struct MaterialRecord;

// Actor flag bits.
inline constexpr uint32_t kActorOff = 0x1;
inline constexpr uint32_t kActorHidden = 0x2;
inline constexpr uint32_t kActorQuaternionKeys = 0x4;
inline constexpr uint32_t kActorBend = 0x10;
inline constexpr uint32_t kActorCustomMaterial = 0x20;
inline constexpr uint32_t kActorDirty = 0x80;
inline constexpr uint32_t kActorChanged = 0x100;
inline constexpr uint32_t kActorCurrentChannelMark = 0x200;
inline constexpr uint32_t kActorOrientation = 0x800;
inline constexpr uint32_t kActorUpdateMarkA = 0x2000;
inline constexpr uint32_t kActorUpdateMarkB = 0x4000;
inline constexpr uint32_t kActorLocked = 0x8000;
inline constexpr uint32_t kActorIncluded = 0x20000;
inline constexpr uint32_t kActorBoneMesh = 0x40000;
inline constexpr uint32_t kActorGeometryChanged = 0x80000;

inline constexpr int32_t kMaxWelds = 8;
inline constexpr char kUniverseActorName[] = "UNIVERSE";

// Notifications around a re-parenting that keeps the world pose.
inline constexpr int32_t kMessageStructureEdit = 1094;
inline constexpr int32_t kMessageRedraw = 1072;

// SetParent results.
inline constexpr int32_t kParentRefused = -1;

// Bounds reported for an actor without a mesh.
inline constexpr float kNoBoundsMin = 100000.0f;
inline constexpr float kNoBoundsMax = -100000.0f;

class Actor : public SceneObject {
public:
    // Parent = the scene's root actor when there is one.
    Actor(TypeCode code, Scene* scene, EngineOwner* owner);
    // Deletes the channels, leaves the parent and the figure, releases the
    // children and the actor's own key track; clears CurrentActor when it
    // is this actor.
    ~Actor() override;

    virtual void InitDefaults() {}

    // Copy at most 31 characters. The flag is for the name checks of the
    // naming work.
    virtual void SetDisplayName(const char* name, int32_t flag);
    virtual void SetInternalName(const char* name, int32_t flag);

    // Also drops the actor's own pointers to the object that goes.
    void RemoveDependant(ListOwnerBase* object) override;
    virtual void RemoveDependantFromList(ListOwnerBase* object) { ListOwnerBase::RemoveDependant(object); }

    // Makes this a child of parent (none: no parent), moving it between the
    // child lists. Refused (kParentRefused) for "UNIVERSE", for the actor
    // itself and for any of its descendants, so the hierarchy stays a tree.
    // keepWorldPose sends the scene 1094 before and 1072 after.
    virtual int32_t SetParent(Actor* parent, int32_t keepWorldPose, int32_t relinkFlag, int32_t reorderFlag,
                              void* callback, int32_t propFlag, int32_t dependantsFlag);
    virtual void SetFigure(Figure* owningFigure) { figure = owningFigure; }
    // SetParent (the actor the scene finds by that internal name, instance
    // suffix ignored, 0, 0, 0, none, 0, 0); a missing parent leaves the
    // parent as it is.
    virtual void SetParentByName(const char* name);
    // True when ancestor is this actor's parent, grandparent, ...
    bool HasAncestor(const Actor* ancestor) const;

    // Channels (the actor owns them).
    virtual bool AddChannel(Channel* channel, int32_t flag);
    virtual bool AddChannelFirst(Channel* channel);
    virtual void RemoveChannel(Channel* channel);
    // Lookups compare names without regard to case.
    virtual Channel* FindChannelByName(const char* name) const;
    virtual Channel* FindChannelByDisplayName(const char* name) const;
    virtual Channel* FindChannelByKind(int32_t kindNumber) const;
    // The rotation order (axes 0 x, 1 y, 2 z by ascending list position of
    // the rotation channels of kinds 1 to 3, z before y before x among equal
    // positions) and those channels (null when missing).
    virtual void GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const;
    bool HasGeomSwitchChannel() const { return FindChannelByKind(kGeomSwitchKind) != nullptr; }
    virtual void SetChannelRefA(int32_t refKind, int32_t refValue);
    virtual void SetChannelRefB(int32_t refKind, int32_t refValue);
    // The rotation channels in the order of axisOrder ('x', 'y', 'z'; any
    // other character makes none at its place) with the three display
    // names, then, except on a light, the scale channels (ActorChannels.cpp).
    virtual void CreateDefaultChannels(const char* axisOrder, const char* scaleName, const char* rotName0,
                                       const char* rotName1, const char* rotName2);

    // Every channel from its keys at the current frame; with flag, AfterLoad.
    void EvaluateChannels(bool flag);
    // Has the current movie settings re-evaluate the channels from their keys
    // at the current frame; nothing without movie settings.
    virtual void NotifyMovieInfo();
    virtual void AfterLoad();
    virtual void AfterLoad2();
    // Turning on with no channel static yet keeps each channel's value as
    // its static value; then sets or clears flag 0 of every track.
    void SetKeyTracksFlag0(bool on);

    // State.
    virtual void SetOn(bool on);
    bool IsOn() const { return (flags & kActorOff) == 0; }
    void SetIncluded(bool included);
    virtual void SetUpdatePending(uint8_t pending);
    // flags 0x100 and the scene's change bit 0x01.
    void MarkChanged();
    uint32_t CommitChanges() const { return flags & kActorChanged; }
    void MarkDirty() { flags |= kActorDirty; }
    bool IsDirty() const { return (flags & kActorDirty) != 0; }
    void SetLocked(bool on) { flags = on ? flags | kActorLocked : flags & ~kActorLocked; }
    bool IsLocked() const { return (flags & kActorLocked) != 0; }

    // Channel transforms: localMatrix and geometryMatrix to identity, then
    // Apply(1.0) on every channel in list order. A channel that asks to go
    // after its apply leaves the list, and is destroyed, once the walk is
    // over.
    void ApplyChannelTransforms();
    // While flag 0x800 is set: the orientation matrices about the origin.
    void BuildOrientationMatrices();
    // Moves the joint set-up by m (the bones-mode follow-up of channels).
    // First form: the origin and the end point; the zone spheres follow
    // with the joint set-up work.
    virtual void TransformJointSetup(const Matrix4& m, int32_t moveOrigin, int32_t moveZones);
    // Shows alternate geometry index (0: the actor's own). First form:
    // records the index for an index that exists; loading the geometry comes
    // with the actor's geometry work.
    virtual void SwitchGeometry(int32_t index);
    int32_t AlternateGeomCount() const { return alternateGeoms ? alternateGeoms->Count() : 0; }
    // Clears the dirty, changed and current-channel marks together.
    void ClearChangeFlags() { flags &= ~(kActorDirty | kActorChanged | kActorCurrentChannelMark); }
    uint8_t SetSelected(uint8_t selectedByte) { return selected = selectedByte; }
    virtual bool ReservedSlot4(int32_t, int32_t, int32_t, int32_t) { return false; }
    virtual bool ReservedSlot5(int32_t) { return false; }
    virtual void ReservedSlot112(int32_t) {}

    // Material record of exactly that name in the actor's own list.
    bool FindMaterial(const char* name, MaterialRecord** out) const;
    // World-space bounds of the mesh; ±100000 (inverted) without a mesh.
    virtual void GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ,
                           float* centerX, float* centerY, float* centerZ) const;
    virtual Vec3 GetPivot() const { return origin; }
    virtual void GetOrigin(Vec3* out) const { *out = origin; }
    virtual void SetEndPoint(const Vec3& point) { endPoint = point; }
    // GetBounds as a box.
    virtual void GetWorldBounds(BoundingBox* box) const;

    // Drawing and posing. PrepareDraw (view, depthOnly, collect, nearest,
    // farthest) returns a status; with collect the posed mesh goes to the
    // scene's mesh sink. The posing work refines these.
    virtual int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest);
    // Hands the actor's mesh to the scene's mesh sink, clearing bit 0 of the
    // mesh's flags first when the actor is off; the sink's status, 0 without
    // sink or mesh.
    virtual int32_t EmitPosedMesh();
    virtual void UpdateTransform() {}
    virtual void UpdateWorldTransform() {}
    virtual void UpdateInverseWorldMatrix() {}
    virtual void ApplyPointAt(bool) {}
    virtual void PropagateChange() {}
    virtual void SaveChannelValues() {}
    virtual void SaveState() {}
    virtual void RestoreState() {}
    virtual void ChannelsHook29() {}
    virtual void ChannelsHook30() {}
    virtual void ChannelsHook32() {}
    virtual void ChannelsHook34() {}
    virtual void ChannelsHook35() {}
    virtual void ChannelsHook36() {}
    virtual void EndPointFromFirstChild() {}
    virtual void RebuildWeldMaps() {}
    virtual void FreeNormals() {}
    virtual void DeformForDraw(const Matrix4*) {}
    virtual void BuildBoneGeometry() {}
    virtual void SaveJointPoints() {}
    virtual void UpdateHierarchy() {}

    // Chain dynamics, one step in Runge-Kutta stages.
    virtual void BeginChainStep() {}
    virtual void SetChainAnchors() {}
    virtual void ComputeChainDerivative() {}
    virtual void ApplyChainDerivative() {}
    virtual void Rk4Accumulate() {}
    virtual void TakeChainState() {}
    virtual void UpdateChainPoints() {}
    virtual void IsLockedCurrent(bool) {}
    virtual void CommitChainMotion() {}
    virtual void LinkDynamicsChain() {}
    void ClearInChain() { inChain = 0; }
    // CommitChainMotion, then the end point from the copy BeginChainStep took.
    void CommitChainMotionAndEndPoint() {
        CommitChainMotion();
        SetEndPoint(endPointCopy);
    }

    static constexpr int32_t kGeomSwitchKind = 42;

    Figure* figure = nullptr;
    Actor* parent = nullptr;
    ObjList* children = nullptr;  // made on demand
    ObjList* channels = nullptr;  // owned with its channels; made on demand
    KeyTrack* keyTrack = nullptr;
    Geometry* geometry = nullptr;      // not owned in this form
    Geometry* trackingBox = nullptr;   // not owned in this form
    GeometryWorkingCopy* meshCopy = nullptr;
    GeometryWorkingCopy* boxCopy = nullptr;
    GeometryWorkingCopy* originIndicatorCopy = nullptr;
    Matrix4 worldTransform;
    Matrix4 worldMatrix;
    Matrix4 inverseWorldMatrix;
    Actor* storedParent = nullptr;
    Actor* storedIkParent = nullptr;
    Vec3 origin;
    Vec3 endPoint;
    Vec3 endPointCopy;
    Vec3 orientation;
    MaterialRecord* materials = nullptr;  // chain through next
    uint8_t inChain = 0;
    void* goalOfChain = nullptr;
    Actor* conformTarget = nullptr;
    int32_t geometrySourceKind = 0;
    uint8_t selected = 0;
    uint8_t dynamicsLock = 0;
    uint8_t inDepthCue = 0;
    int32_t weldCount = 0;
    Actor* weldActors[kMaxWelds] = {};
    int32_t* weldMaps[kMaxWelds] = {};
    uint32_t flags = 0;
    uint8_t updatePending = 0;
    int32_t displayMode = 0;
    int32_t channelRefA[2] = {};
    int32_t channelRefB[2] = {};

    // Transforms built by the channels.
    Matrix4 localMatrix;     // identity
    Matrix4 geometryMatrix;  // identity
    Matrix4 orientationMatrix;         // identity
    Matrix4 inverseOrientationMatrix;  // identity
    Vec3 translation;
    float lastEulerAngles[3] = {};
    Vec3 originCopy;
    InkyChain* ikChain2 = nullptr;  // not owned
    uint32_t chainFlags = 0;        // bit 0: inverse-kinematics mode
    ObjList* alternateGeoms = nullptr;  // records owned by the geometry work
    int32_t currentAlternate = 0;
    int32_t channelWalkDepth = 0;  // ApplyChannelTransforms under way

    // Joint bending (the zone channels read these).
    // True when the document's "bendBodies" is on, the bend flag 0x10 is set,
    // the figure allows bending, the actor is no camera and not a bone mesh
    // in bones mode.
    bool Bends() const;
    bool UsesOrientation() const { return (flags & kActorOrientation) != 0; }
    Matrix4 vertexWorldMatrix;         // geometryMatrix x worldMatrix; identity
    Matrix4 inverseVertexWorldMatrix;  // identity
    Actor* nonInkyParent = nullptr;    // the parent off inverse-kinematics chains

private:
    bool EnsureList(ObjList*& list);
};
