// Actor: the scene-graph node shared by body parts, props, cameras and
// lights: names, a parent and children, channels, geometry and working
// copies, transforms, materials and a flags word.
//
// The code is split by concern: Actor.cpp (object and lifetime, the plain
// accessors and the operations that later work fills in), ActorHierarchy.cpp
// (parents, update marks, transforms, orientation), ActorNames.cpp (display
// and internal names) and ActorChannels.cpp (the channel list).
//
// Operations whose behaviour comes with later work (drawing, RIB output,
// chain drags, writers) are loud: the first call of each reports it through
// the message sink, and every call returns the documented neutral value.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

struct BoundingBox;
class Actor;
class Channel;
class FileStream;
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
inline constexpr uint32_t kActorCastsShadow = 0x10000;
inline constexpr uint32_t kActorIncluded = 0x20000;
inline constexpr uint32_t kActorBoneMesh = 0x40000;
inline constexpr uint32_t kActorGeometryChanged = 0x80000;

inline constexpr int32_t kMaxWelds = 8;
inline constexpr char kUniverseActorName[] = "UNIVERSE";

// Notifications around a re-parenting that keeps the world pose.
inline constexpr int32_t kMessageStructureEdit = 1094;
inline constexpr int32_t kMessageRedraw = 1072;

// Scene change bits the actor sets.
inline constexpr uint32_t kSceneChannelRemovedBit = 0x20;
inline constexpr uint32_t kSceneChannelAddedBit = 0x80;
inline constexpr uint32_t kSceneNamesOrHierarchyChanged = 0x100;

// Flags of a new actor (bend and the update mark), then castsShadow.
inline constexpr uint32_t kActorNewFlags = kActorUpdateMarkA | kActorBend;

// Display mode of a new actor: use the parent's (USEPARENT).
inline constexpr int32_t kDisplayModeUseParent = 9;
inline constexpr int32_t kActorDefaultIntSetting = 10;
inline constexpr int16_t kNoResourceFile = -1;
// Each axis of the bounds of an actor without mesh or box.
inline constexpr float kEmptyActorBoundsMin = 0.0f;
inline constexpr float kEmptyActorBoundsMax = 0.2f;

// Joint-point defaults.
inline constexpr Vec3 kDefaultEndPoint{0.0f, 0.0f, -0.1f};
inline constexpr Vec3 kDefaultUpPoint{0.0f, 0.1f, -0.1f};

// Called by SetParent's rehoming while another actor has the candidate
// internal name; it changes the candidate in place (32 bytes).
using ActorRenameCallback = void (*)(Actor* actor, char* candidate);

// SetParent results.
inline constexpr int32_t kParentRefused = -1;

// Bounds reported for an actor without a mesh.
inline constexpr float kNoBoundsMin = 100000.0f;
inline constexpr float kNoBoundsMax = -100000.0f;

class Actor : public SceneObject {
public:
    // Every field at its default, the lists and the key summary made, flags
    // 0x2010 (plus 0x4 under the document option "quatInterpolation"), the
    // scene's "UNIVERSE" actor as parent (none for "UNIVERSE" itself), then
    // castsShadow.
    Actor(TypeCode code, Scene* scene, EngineOwner* owner);
    // Drops the conforming target, tells the scene its structure changed,
    // frees the working copies, weld maps, the mesh (unless the current
    // geometry cache holds it), the saved mesh, the tracking box and the
    // origin indicator, deletes every channel and the lists (the children
    // are released, not deleted), releases the key summary and frees the own
    // material records. Also leaves the parent and the figure.
    ~Actor() override;

    virtual void InitDefaults() {}

    // --- Object and lifetime (Actor.cpp) ---------------------------------

    // Drops the actor's own pointers to the object that goes.
    void RemoveDependant(ListOwnerBase* object) override;
    // The owner's notification with (this, value); 0 without owner.
    int32_t NotifyOwner(int32_t message, int32_t argument) override;
    virtual bool ReservedQueryA(int32_t, int32_t, int32_t, int32_t) { return false; }
    virtual bool ReservedQueryB(int32_t) { return false; }
    virtual int32_t ReservedQueryC() { return 0; }
    virtual void ReservedNoOp() {}
    // Kept names of the three reserved slots.
    bool ReservedSlot4(int32_t a, int32_t b, int32_t c, int32_t d) { return ReservedQueryA(a, b, c, d); }
    bool ReservedSlot5(int32_t a) { return ReservedQueryB(a); }
    void ReservedSlot112(int32_t) { ReservedNoOp(); }

    virtual uint8_t SetSelected(uint8_t selectedByte) { return selected = selectedByte; }
    // The document's current actor is this one.
    virtual bool IsCurrentActor() const;
    virtual void SetIntSetting(int32_t value) { intSetting = value; }
    virtual void SetColor(uint16_t red, uint16_t green, uint16_t blue);
    virtual void SetIncludeInDepthCue(uint8_t on) { includeInDepthCue = on; }
    virtual void SetChannelRefA(int32_t refKind, int32_t refValue);
    virtual void SetChannelRefB(int32_t refKind, int32_t refValue);
    virtual void GetChannelRefA(int32_t* refKind, int32_t* refValue) const;
    virtual void GetChannelRefB(int32_t* refKind, int32_t* refValue) const;
    virtual ObjList* GetChannels() const { return channels; }
    virtual uint8_t GetOptionByte() const { return optionByte; }
    // Sends message 1032 to the scene's owner; its answer (0 without scene).
    virtual int32_t NotifyScene1032();
    virtual void SetFigure(Figure* owningFigure) { figure = owningFigure; }
    virtual bool IsOn() const { return (flags & kActorOff) == 0; }
    // Sets or clears flag 0x1 and flags the actor for update.
    virtual void SetOn(bool on);
    void SetIncluded(bool included);
    // flags 0x100 and the scene's change bit 0x01.
    void MarkChanged();
    uint32_t CommitChanges() const { return flags & kActorChanged; }
    void MarkDirty() { flags |= kActorDirty; }
    bool IsDirty() const { return (flags & kActorDirty) != 0; }
    void SetLocked(bool on) { flags = on ? flags | kActorLocked : flags & ~kActorLocked; }
    bool IsLocked() const { return (flags & kActorLocked) != 0; }
    // Clears the dirty, changed and current-channel marks together.
    void ClearChangeFlags() { flags &= ~(kActorDirty | kActorChanged | kActorCurrentChannelMark); }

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

    // Material record of exactly that name in the actor's own list.
    bool FindMaterial(const char* name, MaterialRecord** out) const;
    // World-space bounds of the mesh; ±100000 (inverted) without a mesh.
    virtual void GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ,
                           float* centerX, float* centerY, float* centerZ) const;
    // GetBounds as a box.
    virtual void GetWorldBounds(BoundingBox* box) const;
    // bounds from the tracking box, else the mesh; 0 to 0.2 on each axis
    // without either.
    void ComputeBounds();

    // Joint points.
    virtual void GetOrigin(Vec3* out) const { *out = origin; }
    virtual void SetOrigin(const Vec3& point) { origin = point; }
    virtual void GetEndPoint(Vec3* out) const { *out = endPoint; }
    virtual void SetEndPoint(const Vec3& point) { endPoint = point; }
    // The pivot of the deforming channels: the origin.
    virtual void GetPivot(Vec3* out) const { *out = origin; }
    Vec3 GetPivot() const { return origin; }
    // The rotation order (axes 0 x, 1 y, 2 z, by ascending list position of
    // the rotateX/Y/Z channels; for equal positions z before y before x) and
    // the three rotation channels (null when missing). Outputs may be null.
    virtual void GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const;

    // Drawing and posing. PrepareDraw (view, depthOnly, collect, nearest,
    // farthest) returns a status; with collect the posed mesh goes to the
    // scene's mesh sink. The deformation work refines these.
    virtual int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest);
    // Hands the actor's mesh to the scene's mesh sink, clearing bit 0 of the
    // mesh's flags first when the actor is off; the sink's status, 0 without
    // sink or mesh.
    virtual int32_t EmitPosedMesh();
    // Shows alternate geometry index (0: the actor's own). First form:
    // records the index for an index that exists; loading the geometry comes
    // with the actor's geometry work.
    virtual void SwitchGeometry(int32_t index);
    int32_t AlternateGeomCount() const { return alternateGeoms ? alternateGeoms->Count() : 0; }

    // Operations of later work: loud, neutral results.
    virtual void BuildBoxGeometry(float, float, float, float, float, float);
    virtual void DeformForDraw(const Matrix4*);
    virtual void DeformBoxForDraw(const Matrix4*);
    virtual void SetGeometry(Geometry*);
    virtual void NormalizeMeshSize();
    virtual void MakeWorkingCopies();
    virtual void FreeWorkingCopies();
    // The rotation channels in the order of axisOrder ('x', 'y', 'z'; any
    // other character makes none at its place) with the three display
    // names, then, except on a light, the scale channels (ActorRecipes.cpp).
    virtual void CreateDefaultChannels(const char* axisOrder, const char* scaleName, const char* rotName0,
                                       const char* rotName1, const char* rotName2);
    virtual void CreateStandardChannels();
    virtual void GetDepthRange(float* nearest, float* farthest);
    virtual int32_t Write(FileStream*);
    virtual int32_t WriteGeometry(FileStream*);
    virtual int32_t WriteBody(FileStream*);
    virtual int32_t WriteChannels(FileStream*);
    virtual int32_t WriteRib(FileStream*);
    virtual int32_t WriteDefaultGeomName(FileStream*);
    virtual int32_t ReadParameterList(void*);
    virtual void FlagEdgesByTable();
    virtual void FlagEdgesByNeighbour();
    virtual void FlagEdgesByFacing();
    virtual void ClearEdgeFlags();
    virtual void DragDynamicsGoal(const Vec3*);
    virtual void RotateByDrag(float, float);
    virtual void UpdateEndPointFromChild();
    virtual bool LoadGeometryResource();
    virtual void SetGeometrySource(int32_t);
    virtual void SetDisplayOrigin(uint8_t);
    virtual void TransformOriginIndicator(const Matrix4*);
    virtual void DrawPreview();
    virtual void BuildOriginIndicator();
    virtual void SetTransformFromMatrix(const Matrix4&, const Matrix4&, int32_t);
    virtual int32_t FindAlternateGeom(const char*);
    virtual int32_t AddAlternateGeom(const char*, const char*);
    virtual bool UseResourceFile();
    virtual bool UsesTextures();
    virtual MaterialRecord* GetMaterialList();
    virtual int32_t GetDisplayMode();
    virtual void MoveToPoints(int32_t, const Vec3*, const Vec3*, const Vec3*);
    virtual void ApplyPointAt(bool);
    virtual void PropagateChange();
    virtual void SaveChannelValues();
    virtual void SaveState();
    virtual void RestoreState();
    virtual void ChannelsHook29();
    virtual void ChannelsHook30();
    virtual void ChannelsHook32();
    virtual void ChannelsHook34();
    virtual void ChannelsHook35();
    virtual void ChannelsHook36();
    virtual void EndPointFromFirstChild();
    virtual void RebuildWeldMaps();
    virtual void FreeNormals();
    virtual void BuildBoneGeometry();
    virtual void SaveJointPoints();
    virtual void ComputeJointUpPoint();
    virtual void GetWorldJointPoints(Vec3*, Vec3*, Vec3*);
    virtual void UpdateLinkedChannels(bool, int32_t);
    virtual void ResetEndPointCopy();
    virtual void SetOriginCopy(const Vec3& point, bool alsoCopy);
    virtual bool CanTranslate();
    virtual bool HasConformingLink() const;
    // Moves the joint set-up by m (the bones-mode follow-up of channels).
    // First form: the origin and the end point; the zone spheres follow
    // with the joint set-up work.
    virtual void TransformJointSetup(const Matrix4& m, int32_t moveOrigin, int32_t moveZones);

    // Chain dynamics, one step in Runge-Kutta stages.
    virtual void BeginChainStep();
    virtual void SetChainAnchors();
    virtual void ComputeChainDerivative();
    virtual void ApplyChainDerivative();
    virtual void Rk4Accumulate();
    virtual void TakeChainState();
    virtual void UpdateChainPoints();
    virtual void IsLockedCurrent(bool);
    virtual void CommitChainMotion();
    virtual void LinkDynamicsChain();
    void ClearInChain() { inChain = 0; }
    // CommitChainMotion, then the end point from the copy BeginChainStep took.
    void CommitChainMotionAndEndPoint() {
        CommitChainMotion();
        SetEndPoint(endPointCopy);
    }

    // --- Hierarchy and transforms (ActorHierarchy.cpp) --------------------

    virtual void SetLocalMatrix(const Matrix4& m) { localMatrix = m; }
    virtual void GetLocalMatrix(Matrix4& out) const { out = localMatrix; }
    virtual void SetGeometryMatrix(const Matrix4& m) { geometryMatrix = m; }
    virtual void GetGeometryMatrix(Matrix4& out) const { out = geometryMatrix; }
    virtual void GetWorldTransform(Matrix4& out) const { out = worldMatrix; }
    // Without constrain: worldMatrix = m. With constrain: the rotation of m
    // relative to the parent, decomposed in the rotation order, clamped to
    // the rotation channels' limits and rebuilt at the current translation
    // about the origin. vertexWorldMatrix follows. Channels are not changed.
    virtual void SetWorldMatrix(const Matrix4& m, bool constrain);
    // localMatrix and geometryMatrix from the channels (identity for body
    // parts and props in bones mode unless set-up actor), then the
    // orientation.
    virtual void UpdateTransform();
    // worldMatrix = localMatrix (moved by the parent's joint displacement) x
    // the parent's worldMatrix; vertexWorldMatrix = geometryMatrix x
    // worldMatrix; marks the figure's chains stale.
    virtual void UpdateWorldTransform();
    // inverseVertexWorldMatrix from vertexWorldMatrix.
    virtual void UpdateInverseWorldMatrix();
    // Marks the figure, then UpdateSubtree on this actor.
    virtual void UpdateHierarchy();
    // Pending mark, the three updates, then every child, depth first.
    static void UpdateSubtree(Actor* actor);
    virtual uint8_t IsUpdatePending() const { return updatePending; }
    // Stores the byte; a change from clear to set spreads to the dependants.
    virtual void SetUpdatePending(uint8_t pending);
    // The dependants are the actor's dependant links (AddReference from the
    // dependant): added once, at the end; null ignored.
    virtual void AddDependant(ListOwnerBase* object);
    virtual void RemoveDependantFromList(ListOwnerBase* object);

    // Makes this a child of parent (none: no parent), moving it between the
    // child lists. Refused (kParentRefused) for "UNIVERSE" with a parent,
    // for the actor itself and for any of its descendants, so the hierarchy
    // stays a tree. rehome moves the actor and its subtree into the new
    // parent's figure, renaming with ":n" (renameCallback, when given,
    // resolves clashes) and reordering the scene's figure list so that every
    // figure follows the one it hangs from. dropZoneChannels removes a
    // prop's zone channels. keepWorldPose, bakeIntoParent and
    // relinkDeformers come with the joint set-up work (reported once).
    virtual int32_t SetParent(Actor* parent, int32_t keepWorldPose, int32_t bakeIntoParent, int32_t rehome,
                              ActorRenameCallback renameCallback, int32_t dropZoneChannels, int32_t relinkDeformers);
    // SetParent with every option off to the actor found by name; else
    // "Parent Actor < name > not found" to the message sink.
    virtual void SetParentByName(const char* name);
    // Moves this actor and its subtree into the parent's figure (or the
    // universe list) with figure-unique internal names.
    void RehomeInFigure(ActorRenameCallback renameCallback);
    // True when ancestor is this actor's parent, grandparent, ...
    bool HasAncestor(const Actor* ancestor) const;

    // Orientation: angles in degrees about the origin; (0, 0, 0) switches it
    // off. Refreshes the zone channels and, with a mesh (or forceBox), the
    // tracking box.
    void SetOrientation(float x, float y, float z, bool forceBox);
    // While flag 0x800 is set: the orientation matrices about the origin.
    void BuildOrientationMatrices();
    // Orientation that turns the first axis of the rotation order onto the
    // bone (the single child's origin, else the end point).
    void OrientAlongBone();
    void RefreshZoneChannels();
    void ApplyToZoneChannels();
    // Turns the rotation channels by m (skipping the first axis of the order
    // when asked), keying them at the current frame with addKeys.
    void ApplyRotationMatrix(const Matrix4& m, bool addKeys, bool skipFirstAxis);
    // May bend across its joint ("bendBodies", bend flag, a figure that
    // allows it, not a camera, not a bone mesh in bones mode).
    // Flag 0x800: the orientation matrices take part in the transforms.
    bool UsesOrientation() const { return (flags & kActorOrientation) != 0; }
    virtual bool Bends() const;
    // Channel transforms: localMatrix and geometryMatrix to identity, then
    // Apply(1.0) on every channel in list order. A channel that asks to go
    // after its apply leaves the list, and is destroyed, once the walk is
    // over.
    void ApplyChannelTransforms();
    // The joint point (translation + origin) deformed by the parent's
    // channels and geometryMatrix, minus itself; (0, 0, 0) without parent.
    Vec3 JointDisplacement() const;

    // --- Names (ActorNames.cpp) -----------------------------------------

    // At most 31 characters are copied (the caller's text is not touched);
    // an empty internal name takes the display name. Then the name is made
    // unique in the scene and the scene's names-changed bit 0x100 is set.
    virtual void SetDisplayName(const char* name, int32_t announce);
    // At most 31 characters, made unique in the scene; no change bit.
    virtual void SetInternalName(const char* name, int32_t announce);

    // --- Channel list (ActorChannels.cpp) -------------------------------

    // Without plain, morph targets go after the last deformer-prop channel
    // (first when there is none) and deformer-prop channels first; every
    // other channel is appended (scene change bit 0x80).
    virtual bool AddChannel(Channel* channel, int32_t plain);
    virtual bool AddChannelFirst(Channel* channel);
    // A smooth-scale channel marks the actor and is primary when it is the
    // actor's first (no kind-36 channel yet).
    void NoteSmoothScale(Channel* channel);
    // Takes the channel out and deletes it; the current channel moves on to
    // another selectable one.
    virtual void RemoveChannel(Channel* channel);
    // Lookups compare names without regard to case; by name also tries the
    // file form of a localised name.
    virtual Channel* FindChannelByName(const char* name) const;
    virtual Channel* FindChannelByDisplayName(const char* name) const;
    virtual Channel* FindChannelByKind(int32_t kindNumber) const;
    bool HasGeomSwitchChannel() const { return FindChannelByKind(kGeomSwitchKind) != nullptr; }
    bool HasMorphTargetChannel() const { return FindChannelByKind(kMorphTargetKind) != nullptr; }
    virtual void SetChannelValueByName(const char* name, float value);
    virtual void SetChannelInitValueByName(const char* name, float value);
    virtual void SetChannelMinByName(const char* name, float minimum, uint8_t clampMin);
    virtual void SetChannelMaxByName(const char* name, float maximum, uint8_t clampMax);
    // 0, or -1 without such a channel.
    virtual int32_t GetChannelValueByName(const char* name, float* value) const;
    virtual void ResetChannelValues();
    virtual void Select();
    void SetCurrentChannel(Channel* channel);
    void ChooseCurrentChannel();
    Channel* GetCurrentChannel() const { return currentChannel; }
    virtual void CreateOriginChannels(const Vec3& point);
    void CreateOriginFromBounds();
    virtual void CreateTransformChannels(const char* order);
    int32_t CreateMaterialChannels(MaterialRecord* material, bool show);
    void RefreshMaterialChannels(MaterialRecord* material);
    Channel* CreateMorphFromGeometry(Geometry* target, const char* name);
    void CreateMorphFromDeformers(const char* name);
    Channel* LoadMorphTarget(const char* path, const char* name, int16_t volume, int32_t directory);
    bool BakeConstantMorphs();

    static constexpr int32_t kGeomSwitchKind = 43;
    static constexpr int32_t kMorphTargetKind = 42;

    // Channels and hierarchy.
    ObjList* channels = nullptr;  // owned with its channels; made by the constructor
    ObjList* children = nullptr;  // the children are not owned
    int32_t channelRefA[2] = {};
    int32_t channelRefB[2] = {};
    uint32_t flags = 0;
    Vec3 centre;
    Vec3 viewCentre;
    Figure* figure = nullptr;
    Geometry* geometry = nullptr;       // the mesh; owned unless the geometry cache holds it
    Geometry* trackingBox = nullptr;    // owned
    Geometry* originIndicator = nullptr;  // owned
    Vec3 translation;
    uint8_t displayOrigin = 0;
    Matrix4 localMatrix;               // identity
    Matrix4 geometryMatrix;            // identity
    Matrix4 worldMatrix;               // identity
    Matrix4 vertexWorldMatrix;         // identity
    GeometryWorkingCopy* meshCopy = nullptr;
    GeometryWorkingCopy* boxCopy = nullptr;
    GeometryWorkingCopy* originIndicatorCopy = nullptr;
    GeometryWorkingCopy* endPointIndicatorCopy = nullptr;
    uint16_t color[3] = {};
    uint8_t includeInDepthCue = 1;
    uint8_t updatePending = 1;
    int32_t intSetting = kActorDefaultIntSetting;
    Actor* parent = nullptr;
    Actor* inkyParent = nullptr;
    Actor* nonInkyParent = nullptr;
    InkyChain* ikChain = nullptr;   // not owned
    InkyChain* ikChain2 = nullptr;  // not owned
    uint32_t chainFlags = 0;        // bit 0: inverse-kinematics mode

    // Chain-drag dynamics.
    Actor* chainChild = nullptr;
    uint8_t dynamicsLock = 0;
    uint8_t inChain = 0;
    uint8_t optionByte = 1;
    Vec3 chainTranslation;
    Vec3 chainTranslationStep;
    float chainAngle = 0.0f;
    float chainAngleStep = 0.0f;
    Vec3 chainGoal;
    Vec3 chainAnchor;
    Vec3 chainAxis;
    void* goalOfChain = nullptr;

    // Joint points.
    Vec3 originCopy;
    Vec3 endPointCopy = kDefaultEndPoint;
    Vec3 upPointCopy = kDefaultUpPoint;
    Vec3 origin;
    Vec3 endPoint = kDefaultEndPoint;
    Vec3 upPoint = kDefaultUpPoint;
    Vec3 worldOrigin;
    Vec3 worldEndPoint;
    Vec3 worldUpPoint;
    Vec3 startWorldOrigin;
    Vec3 startWorldEndPoint;
    Vec3 fileOrigin;
    Vec3 fileEndPoint;
    Matrix4 motionMatrix;              // identity
    Matrix4 inverseVertexWorldMatrix;  // identity

    // Welds.
    Actor* weldPartners[kMaxWelds] = {};
    int32_t* weldMaps[kMaxWelds] = {};  // DynArrays, owned
    int32_t weldCount = 0;
    Vec3* vertexNormals = nullptr;      // DynArray, owned

    KeyTrack* keyTrack = nullptr;  // the key summary; one reference held
    int32_t geometrySourceKind = 1;
    Vec3 storageOffset;
    float lastEulerAngles[3] = {};
    ObjList* alternateGeoms = nullptr;  // made on demand; records owned by the geometry work
    int32_t currentAlternate = 0;
    Geometry* savedMesh = nullptr;  // owned
    float bounds[6] = {};           // minimum x, y, z, maximum x, y, z
    MaterialRecord* materials = nullptr;  // owned chain through next
    float* vertexTangents = nullptr;      // DynArray, owned
    uint8_t hasSmoothScale = 0;
    float screenRect[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    uint8_t colorSet = 0;
    uint8_t weldNormalsDone = 0;
    int16_t resourceFile = kNoResourceFile;
    int32_t setupVertexBase = 0;
    double subtreeMass = 0.0;
    Vec3 subtreeMassCentre;
    int32_t displayMode = kDisplayModeUseParent;
    Matrix4 orientationMatrix;         // identity
    Matrix4 inverseOrientationMatrix;  // identity
    Vec3 orientation;                  // degrees
    Vec3* savedVertices = nullptr;
    uint8_t selected = 0;
    Channel* currentChannel = nullptr;
    Channel* pointAtChannel = nullptr;
    uint8_t showEndPointIndicator = 0;
    double volume = 0.0;
    float mass = 0.0f;
    Vec3 worldCentre;
    Vec3 boneAxis;
    Actor* conformTarget = nullptr;
    int32_t conformUseCount = 0;
    Vec3 savedOrigin;
    Vec3 savedEndPoint;
    Vec3 savedOriginCopy;
    Vec3 savedEndPointCopy;
    int32_t channelWalkDepth = 0;  // ApplyChannelTransforms under way

private:
    bool EnsureList(ObjList*& list);
};
