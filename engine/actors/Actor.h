// Actor: the scene-graph node shared by body parts, props, cameras and
// lights: names, a parent and children, channels, geometry and working
// copies, transforms, materials and a flags word.
//
// The code is split by concern: Actor.cpp (object and lifetime, the plain
// accessors and the operations that later work fills in), ActorHierarchy.cpp
// (parents, update marks, transforms, orientation), ActorNames.cpp (display
// and internal names), ActorChannels.cpp (the channel list), ActorKeys.cpp
// (keys and change marks), ActorChannelSets.cpp (standard channel sets and
// channel-wide operations), ActorQuaternion.cpp (quaternion rotations),
// ActorMesh.cpp (mesh, tracking box, indicators, alternates),
// ActorDeform.cpp (the per-frame deformation pass and posed meshes),
// ActorGeometrySource.cpp (where the mesh came from), ActorChainDrag.cpp
// (dragging a limb as a chain) and ActorRib.cpp (RIB output).
//
// Operations whose behaviour comes with later work (drawing, edge flags)
// are loud: the first call of each reports it through
// the message sink, and every call returns the documented neutral value.
#pragma once

#include <array>
#include <cstdint>

#include "engine/actors/ChannelKindIndex.h"
#include "engine/actors/ChannelNameIndex.h"
#include "engine/actors/MaterialIndex.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

struct AlternateGeom;
struct BoundingBox;
class Actor;
class Camera;
class Channel;
class FileStream;
class Figure;
class InkyChain;
class KeyTrack;
class MaterialChannel;
struct Geometry;
struct GeometryPolygon;
struct GeometryMaterialEntry;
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

// Answers of the export operations besides 0 and the sink's own, tested in
// this order.
inline constexpr int32_t kExportNoMesh = 1;
inline constexpr int32_t kExportNoMeshCopy = 2;
inline constexpr int32_t kExportNotIncluded = 3;
inline constexpr int32_t kExportNoVertices = 4;
inline constexpr int32_t kExportNoPolygons = 5;
inline constexpr int32_t kExportNoMemory = 6;  // the posed copy could not be made
inline constexpr int32_t kGeometrySourceNameBytes = 32;
inline constexpr int32_t kGeometrySourcePathBytes = 128;
inline constexpr char kUniverseActorName[] = "UNIVERSE";
// A figure's body actor, the root of its parts.
inline constexpr char kBodyActorName[] = "BODY";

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
    // The owner's object notification with (this, message, 0): the
    // argument is not passed on. 0 without owner (ActorMaterials.cpp).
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
    virtual uint8_t GetOptionByte() const { return optionByte; }
    // Sends message 1032 to the scene's owner; its answer (0 without scene).
    virtual int32_t NotifyScene1032();
    // Reported to the scene's name indexes (whom the actor's names clash with).
    virtual void SetFigure(Figure* owningFigure);
    virtual bool IsOn() const { return (flags & kActorOff) == 0; }
    // Sets or clears flag 0x1 and flags the actor for update.
    virtual void SetOn(bool on);
    void SetIncluded(bool included);

    // Material record of exactly that name in the actor's own list.
    bool FindMaterial(const char* name, MaterialRecord** out) const;
    // bounds from the tracking box, else the mesh; 0 to 0.2 on each axis
    // without either (ActorMesh.cpp).
    void ComputeBounds();

    // Joint points.
    virtual void GetOrigin(Vec3* out) const { *out = origin; }
    virtual void SetOrigin(const Vec3& point) { origin = point; }
    virtual void GetEndPoint(Vec3* out) const { *out = endPoint; }
    // The pivot of the deforming channels: the origin.
    virtual void GetPivot(Vec3* out) const { *out = origin; }
    Vec3 GetPivot() const { return origin; }
    // The rotation order (axes 0 x, 1 y, 2 z, by ascending list position of
    // the rotateX/Y/Z channels; for equal positions z before y before x) and
    // the three rotation channels (null when missing). Outputs may be null.
    virtual void GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const;

    // Section writers (ActorSectionWriter.cpp). Write: the body-part
    // section ("actor", the body, the closing brace); nothing under the
    // tagged write for an untagged actor, nor for "BODY" under 0x8000.
    // WriteBody: the common body between a section's header and its own
    // lines: name, switches, links and geometry names, the channels block,
    // joint points, display and materials, as the option word's
    // library-file mode lets them through. WriteGeometry: the geometry lines
    // of the declaration block for the actor's geometry source.
    // WriteDefaultGeomName: the alternate-geometry blocks and the
    // "defaultGeomName" line. Each answers 0, or -1 for a failed write.
    virtual int32_t Write(FileStream* stream);
    virtual int32_t WriteGeometry(FileStream* stream);
    virtual int32_t WriteBody(FileStream* stream);
    // True for a prop whose parent is written as a "smartparent" line.
    virtual bool UsesSmartParent() const { return false; }
    // The channels block: "channels" (or "ikchannels" under option
    // 0x400000), each channel's block in list order, then the closing
    // brace. 0, or -1 (and WriteFailedFlag set) when the stream reports a
    // failed write (ActorChannelsWriter.cpp).
    virtual int32_t WriteChannels(FileStream* stream);
    virtual int32_t WriteDefaultGeomName(FileStream* stream);
    // RIB output (ActorRib.cpp): the posed mesh (the working copy deformed
    // by the channels, in world space, with its normals; also for an actor
    // that is off), then, unless the actor is off, one attribute block: the
    // display name as shading group, per material the colour, opacity and
    // surface lines, and per triangle of each polygon's fan one "Polygon"
    // with positions, vertex normals and texture coordinates (v flipped).
    // Names and paths are written as escaped RIB strings. Nothing without a
    // mesh or working copy. 0; -1 without a stream, when the working copy
    // cannot be made, or after a failed write.
    virtual int32_t WriteRib(FileStream* file);
    // Outline edge flags (ActorEdges.cpp): the mark bit (kHalfEdgeOutline)
    // of every edge of copy's outline list (ActorEdges.h) from the copy's
    // facing bytes as a mark table, or from the facing of the polygons of
    // drawn (the copy's mesh) on the edge's two sides. Edges of points keep
    // their mark except under ClearEdgeFlags. Nothing of the actor is used.
    // Mark = the polygon is marked.
    virtual void FlagEdgesByTable(const Geometry* drawn, GeometryWorkingCopy* copy);
    // Mark = the polygon is marked, or the opposite polygon is not.
    virtual void FlagEdgesByNeighbour(const Geometry* drawn, GeometryWorkingCopy* copy);
    // Mark = the polygon faces away; on a border, unless it is a line; else
    // when the opposite polygon faces the viewer.
    virtual void FlagEdgesByFacing(const Geometry* drawn, GeometryWorkingCopy* copy);
    virtual void ClearEdgeFlags(const Geometry* drawn, GeometryWorkingCopy* copy);
    // Draws one geometry of the actor (mesh, tracking box or indicator)
    // from its working copy into the interactive preview (ActorPreview.h);
    // linesOnly asks for edges without fills.
    virtual void DrawPreview(Geometry* drawn, GeometryWorkingCopy* workingCopy, uint8_t linesOnly);
    // Hands one material record to the renderer for a display mode: its
    // shininess, colours, draw mode, texture and opacity; polygonColour gets
    // the colour to draw the polygon with where the mode gives one. scene,
    // polygon and actor (each may be null) serve the polygon-selection
    // display; geometry holds the polygon's group bits (null: the actor's
    // mesh). A null material sets only the shading model. Called only while
    // a renderer exists.
    static void SetPreviewMaterial(const MaterialRecord* material, std::array<uint16_t, 3> colour, Vec3* polygonColour,
                                   int32_t mode, Scene* scene, const GeometryPolygon* polygon, const Actor* actor,
                                   const Geometry* geometry = nullptr);
    Scene* GetScene() const { return scene; }
    // Operations of later work: loud, neutral results.
    virtual void FreeNormals();

    // --- Chain drags (ActorChainDrag.cpp) --------------------------------

    // Dragging the end of a limb: the parts between the dragged actor and a
    // locked ancestor turn about their origins so that each axis (origin to
    // end point) points at the next part, relaxed in Runge-Kutta steps that
    // the scene's update passes run. An actor takes part while inChain is
    // set and it is unlocked or the current actor.
    // Makes this the dragged actor, its goal the end point moved by the
    // offset (null: none), and tells the scene's owner (message 1070).
    virtual void DragDynamicsGoal(const Vec3* offset);
    // The end point from the chain child's origin (for the dragged actor:
    // from a body-part first child, except for end parts such as hands).
    virtual void UpdateEndPointFromChild();
    // One step in four stages: the start points and cleared accumulators;
    // per stage the anchor and goal, the rate of turn and move, a trial
    // step and the weighted sum; then the moved joint points and the
    // rotation channels.
    virtual void BeginChainStep();
    virtual void SetChainAnchors();
    virtual void ComputeChainDerivative();
    virtual void ApplyChainDerivative();
    virtual void Rk4Accumulate();
    virtual void TakeChainState();
    virtual void UpdateChainPoints();
    // False without dynamicsLock, else whether this is the current actor;
    // the argument is not read.
    virtual bool IsLockedCurrent(bool);
    virtual void CommitChainMotion();
    // Marks the chain from this (dragged) actor up to the first locked
    // ancestor, or to the part just below the figure's root, which it locks.
    virtual void LinkDynamicsChain();
    void ClearInChain() { inChain = 0; }
    // CommitChainMotion, then the end point from the copy BeginChainStep took.
    void CommitChainMotionAndEndPoint() {
        CommitChainMotion();
        SetEndPoint(endPointCopy);
    }

    // --- Joint set-up (ActorJoints.cpp) ---------------------------------

    // Reorders the rotation channels to order (axes 0 x, 1 y, 2 z; the first
    // is the twist axis) and the joint, twist, smooth-scale and curve
    // channels with them; with create, missing pairs are made and renamed in
    // place; with useCurve, the bend pairs give way to a "curve" channel.
    // 2: nothing changed; 3: a rotation channel is missing; else 1 when the
    // twist axis changed, 0 when it did not.
    int32_t SetRotationOrder(const int32_t order[3], bool create, bool useCurve);
    int32_t SetRotationOrderAxes(int32_t a, int32_t b, int32_t c, bool create, bool useCurve);
    // The rotation order from the bone's longest extent, the joint channels
    // set up for it, then the file joint points.
    void RefreshJointZones();
    // Zone centres, the twist range and the bend channels' four angles for
    // the rotation order and the bone's direction; partners follow.
    void SetJointAngles(bool orientAlongBone);
    // The own (not partner) zone channel of that kind with its table name.
    Channel* FindOwnJointChannel(int32_t kindNumber) const;
    // A joint pair with the parent (none without a parent, or one named
    // "BODY" or "UNIVERSE"); returns the channel made in this actor.
    Channel* CreateTwistChannelPair(int32_t axis);
    Channel* CreateJointChannelPair(int32_t axis);
    Channel* CreateSmoothScalePair(int32_t axis);
    Channel* CreateCurveChannel();

    // Joint points.
    // endPoint and its copy; in bones mode a bone mesh is rebuilt.
    virtual void SetEndPoint(const Vec3& point);
    // origin (and with alsoCopy originCopy and the own zone centres) and
    // the six origin-offset channels at every key.
    virtual void SetOriginCopy(const Vec3& point, bool alsoCopy);
    virtual void ResetEndPointCopy();
    virtual void EndPointFromFirstChild();
    // upPoint: beside the bone's midpoint, 0.15 across the bone.
    virtual void ComputeJointUpPoint();
    // The joint points carried to the world by vertexWorldMatrix (the end
    // point first taken from a body-part child, or below the hip).
    virtual void GetWorldJointPoints(Vec3* o, Vec3* e, Vec3* u);
    virtual void SaveJointPoints();
    virtual void SaveState();
    // Exchanges the joint points and channel states with their saved copies:
    // a second call undoes the first.
    virtual void RestoreState();
    // Re-fits this actor and its subtree to their world joint points.
    virtual void UpdateLinkedChannels(bool onlyChains, int32_t moveOption);
    // Moves the joint set-up (origin, end point, zone spheres and centres)
    // of a body part of a figure by m, with its subtree. flag is not read.
    virtual void TransformJointSetup(const Matrix4& m, int32_t flag, int32_t adjustParent);
    // TransformJointSetup's steps for this actor alone, before and after its
    // children; Enter is false for an actor that is no figure's body part.
    bool TransformJointSetupEnter(const Matrix4& m, bool adjustParent);
    void TransformJointSetupLeave(const Matrix4& m);
    // The zone centres of the channels that serve this actor's joint, across
    // the figure, re-applied / this actor's own, not re-applied.
    void UpdateZoneCentres(const Vec3& point);
    void SetZoneChannelCentres(const Vec3& point);
    // Marks and recomputes the actors below the parent (or the root).
    virtual void PropagateChange();
    virtual bool CanTranslate();
    virtual bool HasConformingLink() const;
    bool HasDescendantInActiveChain() const;

    // --- Posing (ActorPosing.cpp) -----------------------------------------

    // Turns (and with allowTranslate moves) the actor so that its joint
    // points land on worldOrigin / worldEndPoint / worldUpPoint, or on the
    // given world points, which are rewritten in the parent's space. With
    // applyToMatrices only worldMatrix and vertexWorldMatrix change.
    virtual void MoveToPoints(bool allowTranslate, bool applyToMatrices, Vec3* newOrigin, Vec3* newEndPoint);
    // Rotation, scale and translation channels from worldMatrix relative to
    // a new parent, keeping the origin's place in the world.
    virtual void SetTransformFromMatrix(const Matrix4& parentWorld, const Matrix4& parentGeometry, int32_t withScale);
    // Bends or twists the part toward a pointer moved by (dx, dy, dz).
    virtual void RotateByDrag(float dx, float dy, float dz, float twist);
    // translateY moved so that the lowest world point rests at height.
    void DropToHeight(float height);
    // A prop's mesh carried into the parent's space with the parent's joint
    // set-up and zone channels; -1 for a non-prop, no mesh or no parent.
    int32_t BakeIntoParent(Actor* newParent);

    // --- Balance, conforming and pointAt (ActorConform.cpp) -------------

    // mass = volume / density; 1.0 for density 0.
    void SetMassFromDensity(double density);
    // worldCentre = centre through vertexWorldMatrix.
    void SetWorldPointFromLocal();
    void GetWorldCentre(Vec3* out) const;
    // "head" and "neck" only, not while current: the unit world bone axis.
    void UpdateBoneAxis();
    // The mass sums of the subtree (without the head and hands below it),
    // added to the parent's.
    void AccumulateMass();
    bool CanBalance() const;
    // From this actor down: moves the hip and turns the parts above it
    // toward the figure's balance anchor.
    void SolveBalance();
    // SolveBalance's step for this actor alone; false when the walk stops
    // here.
    bool SolveBalanceHere();
    // The target refers to this actor and counts the use; with a target the
    // figure is marked conforming; without one and clearFigureMark, cleared.
    void SetConformingTarget(Actor* target, bool clearFigureMark);
    void FollowConformingTarget();
    // Makes the pointAt channel (first in the list) when needed and sets its
    // target.
    void SetPointAtTarget(Actor* target);
    void SetPointAtChannel(Channel* channel);
    // Turns the actor's axis toward the pointAt target by the channel's
    // value; children follow.
    virtual void ApplyPointAt(bool refresh);
    // ApplyPointAt's step for this actor alone: true when it was turned.
    bool PointAtHere(bool refresh);
    // After the actor's subtree has been pointed (a camera rebuilds its
    // view matrix).
    virtual void FinishPointAt(bool) {}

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
    // prop's zone channels. keepWorldPose keys the world pose of every frame
    // under the new parent; bakeIntoParent bakes a prop into it;
    // relinkDeformers moves the joint set-up to it.
    virtual int32_t SetParent(Actor* parent, int32_t keepWorldPose, int32_t bakeIntoParent, int32_t rehome,
                              ActorRenameCallback renameCallback, int32_t dropZoneChannels, int32_t relinkDeformers);
    // SetParent with every option off to the actor found by name; else
    // "Parent Actor < name > not found" to the message sink.
    virtual void SetParentByName(const char* name);
    // keepWorldPose: at every frame, the channels keyed with the transform
    // that keeps the world pose under newParent.
    void KeyWorldPoseUnder(Actor* newParent);
    // relinkDeformers: the channels across the old joint go, the weld map
    // and the joint set-up are rebuilt with the new parent.
    void RelinkJointTo(Actor* oldParent);
    // Moves this actor and its subtree into the parent's figure (or the
    // universe list) with figure-unique internal names.
    void RehomeInFigure(ActorRenameCallback renameCallback);
    // RehomeInFigure's step for this actor alone; false when its subtree
    // stays where it is.
    bool RehomeOne(ActorRenameCallback renameCallback);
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
    // point deformed by every channel of the list in list order, as a
    // one-vertex array about the pivot (Channel::Deform).
    Vec3 DeformPointByChannel(const Vec3& point) const;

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
    // A channel's internal name changed (Channel::Init, SetInternalName):
    // the name index follows.
    void NoteChannelRenamed(Channel* channel);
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
    // A new material channel of material: its material name, appended, the
    // material's current value at every key and as initial value, linear
    // keys from frame 0 to the current frame, tracking scale 0.01.
    void SetupMaterialChannel(MaterialChannel* channel, const MaterialRecord& material);
    Channel* CreateMorphFromGeometry(Geometry* target, const char* name);
    void CreateMorphFromDeformers(const char* name);
    Channel* LoadMorphTarget(const char* path, const char* name, int16_t volume, int32_t directory);
    // Applies the morph targets whose keys all hold one value other than 0
    // to the mesh's vertices, in place (true when one applied): the caller
    // makes the mesh its own first (OwnGeometry).
    bool BakeConstantMorphs();

    // --- Weld maps (WeldMaps.cpp) ----------------------------------------

    // The partner's index in the weld list, appending it (and making this
    // actor its dependant) when absent; -1 for null or a full list.
    int32_t AddWeldActor(Actor* partner);
    // Adds the partner and builds its map: for every vertex of the mesh the
    // partner vertex within the weld tolerance on all three axes, or -1;
    // all -1 when the partner has no vertices. The map is null when it
    // cannot be sized. Nothing for null or a full list.
    void BuildWeldMap(Actor* partner);
    // BuildWeldMap again for every partner still there, in list order.
    virtual void RebuildWeldMaps();
    // Along the seam with partner weldIndex: every edge of the mesh copy's
    // edge table whose two ends are welded to the two ends of an edge of the
    // partner's table adds one to the use count of both edges. Map entries
    // outside either mesh are skipped.
    void CountEdgeUse(int32_t weldIndex);
    // Clears this actor from the weld lists of the actors welded to it (its
    // dependants); the destructor calls it so no list keeps a dangling
    // partner.
    void DropFromWeldLists();

    // --- Own materials and small operations (ActorMaterials.cpp) ---------

    // A new record with random colours named after the entry, appended to
    // the own chain and bound to the entry. No check for an existing name
    // (callers look it up first). Without memory the entry keeps no record.
    void AddMaterial(GeometryMaterialEntry* entry);
    // True when ancestor is actor itself or reached from it through parent
    // links; false when either is null.
    static bool IsDescendantOf(const Actor* actor, const Actor* ancestor);
    // The nearest ancestor (not the actor itself) named "rHand" or "lHand",
    // an instance suffix after the last ':' ignored; null when none.
    Actor* FindHandAncestor() const;

    // --- Texture projection (ActorProjectTexture.cpp) --------------------

    // Texture coordinates for the polygons of group as the camera sees the
    // posed mesh (x, 1 - y of the unit picture). 0, or -1 without camera,
    // mesh or working copy, for a group the mesh has not got or when an
    // array cannot be had.
    int32_t ProjectTextureFromCamera(Camera* camera, const char* group);

    static constexpr int32_t kGeomSwitchKind = 43;
    static constexpr int32_t kMorphTargetKind = 42;

    // --- Mesh, tracking box and alternate geometry (ActorMesh.cpp) ---------

    // Installs mesh, taking over the reference (or, for a mesh the geometry
    // cache does not hold, the ownership) the caller got with it; the old
    // mesh is given back (freed unless the cache holds it). A mesh the actor
    // holds already keeps one reference: the new one is given back. Then:
    // normal arrays, centre, the tracking box (a box around the mesh
    // with makeBox, else a full copy), bounds, the channels told of a
    // replaced mesh, the storage offset (the given one, else the current
    // one), materials and working copies. 0; 1 for a null mesh (after the
    // old one was dropped) or when the working copies cannot be made.
    virtual int32_t SetGeometry(Geometry* mesh, const Vec3* offset, bool makeBox);
    // Makes the mesh the actor's own before it is changed in place: a mesh
    // the geometry cache holds is shared with its other users, so the actor
    // trades its reference for a mesh of its own (GeometryCache::MakeOwn: a
    // copy, records included, or the cache's mesh itself when no other user
    // holds it); the cache's mesh stays as it is, for them. False, the mesh
    // unchanged, when the copy cannot be made.
    bool OwnGeometry();
    // A new tracking box of the unit cube's faces ("GROUND": the two faces
    // (2, 6, 7, 3) and (4, 5, 1, 0)) scaled by the sizes (0.75 of them for
    // anything but a prop) and moved to the centre; none on failure.
    virtual void BuildBoxGeometry(float sizeX, float sizeY, float sizeZ, float centreX, float centreY, float centreZ);
    // A tracking box exists and "boxesAlways" is on, or the animation plays
    // under "fastTracking".
    bool UseBoxGeometry() const;
    // The six-point cross of arms max(0.05, 0.4 x the largest extent of the
    // bounds); an existing indicator is kept.
    virtual void BuildOriginIndicator();
    // On builds the indicator and its copy and shows the three origin
    // channels; off with hideChannels hides them. The actor is flagged for
    // update either way.
    virtual void SetDisplayOrigin(uint8_t on, bool hideChannels);
    void ShowEndPointIndicator(bool on);
    // Rebuilds the four working copies; 0 when one cannot be made.
    virtual int32_t MakeWorkingCopies();
    virtual void FreeWorkingCopies();
    void FreeProjectedPoints();
    // Alternate geometries: the first record of exactly that block name;
    // appending sets the maximum of the geometry-switch channel.
    virtual AlternateGeom* FindAlternateGeom(const char* blockName) const;
    virtual void AddAlternateGeom(AlternateGeom* record);
    int32_t AlternateGeomCount() const { return alternateGeoms ? alternateGeoms->Count() : 0; }
    // Shows alternate index (1-based; 0 or less: the actor's own mesh). The
    // geometry source is left as it was. An alternate that cannot be loaded
    // keeps the current mesh and index and is reported with its file.
    virtual void SwitchGeometry(int32_t index);
    // Makes the actor's resource file current (its own, its figure's or the
    // document's default); the toolbox's status, -1 when none is set.
    virtual int16_t UseResourceFile();
    // Loads 'ACTR' resource id from the actor's resource file and installs
    // it with a box; true when a mesh was installed. The current resource
    // file is restored in every case.
    virtual bool LoadGeometryResource(int32_t id);
    // The bone substitute of bones mode (two crossed blades, plus lines to
    // the body-part children when there are several).
    virtual void BuildBoneGeometry();
    // Points every material entry of the mesh, box and indicator at the
    // actor's own record of that name, made when missing.
    void BindOwnMaterials();
    // Points every material entry of g at the figure's record of that name,
    // where the figure has one.
    void BindFigureMaterials(Geometry* g);
    // The record entry (of the actor's mesh) stands for: the entry's own
    // record, except on a mesh the geometry cache shares, whose entries
    // point at the records of whichever user bound them last: there the
    // record the draw would bind (the figure's record of the name for a
    // figure's part without materials of its own, else the actor's own),
    // the entry's when there is none of that name. Readers ask this rather
    // than the entry.
    MaterialRecord* BoundRecord(const GeometryMaterialEntry& entry) const;
    // Finds or adds the mesh material entry and binds it; its index, -1 on
    // failure.
    int32_t AddMaterialByName(const char* name);
    // The own records with customMaterial, else the figure's; none without.
    virtual MaterialRecord* GetMaterialList() const;
    virtual bool UsesTextures() const;
    // Bones mode with a bone mesh: 1; the own mode unless USEPARENT; then
    // the figure's (which may be the document's); without a figure the
    // document's, 1 without a scene.
    virtual int32_t GetDisplayMode(int32_t ignorePicking = 0) const;
    virtual void NormalizeMeshSize();

    // --- Geometry sources (ActorGeometrySource.cpp) ----------------------

    // Records where the mesh came from (kind 1 none, 2 figure file group,
    // 3 resource, 4 group of a named file, 5 custom, 6 whole OBJ file).
    // Anything but a prop loses customMaterial unless the kind is 5. Name
    // and path are cut to 31 and 127 characters; null leaves them empty.
    virtual void SetGeometrySource(int32_t kind, int32_t id = 0, const char* name = nullptr, int32_t volume = 0,
                                   int32_t folder = 0, const char* path = nullptr);

    // --- Deformation pass (ActorDeform.cpp) ------------------------------

    // The per-frame pass: depth only, emission of the posed mesh, or the
    // deformation for view. 0; -1 when the failure flag is set.
    virtual int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool emit, float* minDepth, float* maxDepth);
    virtual void DeformForDraw(const Matrix4* view);
    virtual void DeformBoxForDraw(const Matrix4* view);
    virtual void TransformOriginIndicator(const Matrix4* view);
    virtual void TransformEndPointIndicator(const Matrix4* view);
    // z range of the deformed vertices in view; 100000 / -100000 when the
    // actor is off or has nothing to measure.
    virtual void GetDepthRange(const Matrix4* view, float* minDepth, float* maxDepth);
    // Hands the posed mesh to the scene's collector: 0; -1 when the
    // collector fails or the rest-pose copy cannot be made.
    virtual int32_t EmitPosedMesh();
    // World-space bounds of the undeformed mesh; ±100000 (inverted) without
    // a mesh, the centre outputs then unwritten.
    virtual void GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ,
                           float* centreX, float* centreY, float* centreZ) const;
    // Extends box by the deformed world-space vertices (never for "GROUND",
    // cameras, lights, actors that are off or cast no shadow).
    virtual void GetWorldBounds(BoundingBox* box) const;
    // Deformed world-space vertices for collision tests, or null.
    Vec3* RebuildDeformedGeometry();
    Vec3* RebuildDeformedBoxGeometry();
    // Puts deformed world-space vertices in place of the mesh's and back.
    void BeginWorldVertices();
    void EndWorldVertices();
    // The list callback of every pass: the channel deforms the drawn
    // working vertices about the actor's pivot.
    static void DeformByChannel(Channel* channel, Actor* actor);
    // Newell normals of the polygons over vertices (lines, points and
    // polygons of fewer than 3 corners get (0, 0, 1)); backFacing (may be
    // null) gets 1 where the normal points away from an eye at the origin.
    // Corners outside [0, vertexCount) give a polygon the default too.
    static void ComputeFaceNormals(const Geometry* geometry, const Vec3* vertices, int32_t vertexCount,
                                   bool normalize, Vec3* out, uint8_t* backFacing);
    // Unit polygon normals of the mesh copy's working vertices into the
    // copy's polygon normals (the ones EmitPosedMesh hands over), then per
    // vertex the normalised sum of the normals of the faces using it.
    // False when an array cannot be had.
    bool ComputeVertexNormals();
    // The matrix that carries the working vertices into world space.
    const Matrix4& VertexMatrix() const;

    // --- Export to the scene's export sink (ActorExport.cpp) --------------

    // Adds this actor's counts to the five running totals: triangles and
    // polygons of the visible faces of three or more corners, the largest
    // corner count, vertices and texture vertices. 0, or one of the
    // kExport codes (the totals then untouched).
    int32_t CountExportGeometry(int32_t* triangles, int32_t* polygons, int32_t* vertices, int32_t* textureVertices,
                                int32_t* maxCorners) const;
    // Appends the posed world-space mesh to the scene's export sink: the
    // vertices, texture coordinates, triangles (withTriangles only) and
    // vertex normals. vertexBase and textureBase are the sink's indices of
    // this actor's first vertex and texture vertex. 0, a kExport code, or
    // the first non-zero answer of the sink (-1 also without a sink).
    int32_t ExportGeometry(int32_t vertexBase, int32_t textureBase, bool withTriangles);
    // --- Keys and change marks (ActorKeys.cpp) ----------------------------

    // Flag 0x80: the actor's values changed since the last change pass.
    void MarkDirty() { flags |= kActorDirty; }
    bool IsDirty() const { return (flags & kActorDirty) != 0; }
    // Flag 0x100 and the scene's change bit 0x01.
    void MarkChanged();
    // With flag 0x100: the key summary rebuilt, the scene's change bit 0x01
    // and the figure's keys marked changed. Answers the 0x100 bit, which
    // stays until ClearChangeFlags.
    uint32_t CommitChanges();
    // Clears the dirty, changed and current-channel marks together.
    void ClearChangeFlags() { flags &= ~(kActorDirty | kActorChanged | kActorCurrentChannelMark); }
    // Chooses a current channel when there is none; then flag 0x200 as 0 or 1.
    int32_t HasCurrentChannelMark();
    // Flag 0x8000 and the locked bit of the key summary and of every
    // channel's track; the scene's change bit 0x08. An actor of a locked
    // figure cannot be unlocked.
    void SetLocked(bool on);
    bool IsLocked() const { return (flags & kActorLocked) != 0; }

    // Every channel keys its current track value (initValue without keys)
    // at the current frame; MarkChanged; with runAfterLoad, AfterLoad.
    void KeyChannelsAtCurrentFrame(bool runAfterLoad);
    // KeyChannelsAtCurrentFrame(false) while there are movie settings.
    virtual void NotifyMovieInfo();
    // The same for the rotate and translate channels (exact classes).
    void KeyTransformChannelsAtCurrentFrame();
    // Keys this actor, then every parent up to the first one with
    // dynamicsLock whose inChain byte is 1.
    void KeyActorAndChainAtCurrentFrame();
    // Every track drops its key at the current frame (never frame 0 nor a
    // track's only key); MarkChanged; with runAfterLoad, AfterLoad.
    void DeleteKeysAtCurrentFrame(bool runAfterLoad);
    // With flag 0x4 the rotation keys are prepared as quaternion keys; then
    // every channel's KeysHook (AfterLoad) or MarkKeysChanged (AfterLoad2).
    virtual void AfterLoad();
    virtual void AfterLoad2();
    // The key summary: one key at every frame where a channel that is
    // neither hidden nor a driver has a key; interpolation bits and sl come
    // from the channels (unless their track's style is locked), the last
    // channel in list order winning.
    void RefreshKeyCaches();

    // Frame-range operations on every track, then MarkChanged and AfterLoad.
    void SetKeysLinearInRange(int32_t first, int32_t last);
    void SetKeysSplineInRange(int32_t first, int32_t last);
    void SetKeysConstantInRange(int32_t first, int32_t last);
    // Sets or clears the break of the key at frame.
    void SetBreakAtFrame(int32_t frame, bool on);
    // Thins the keys of first..last: a key whose neighbour lies within the
    // channel's step size (compared with the squared distance) of the line
    // through the two keys before it goes; then steep spline keys get a
    // break.
    void ReduceKeysInRange(int32_t first, int32_t last);
    // Every channel keys every step-th frame of first..last and drops the
    // keys between.
    void ResampleKeysInRange(int32_t first, int32_t last, int32_t step);

    // Frame caches of every channel.
    void CacheChannelValues();
    void SetChannelCacheFlags();
    void ClearChannelCacheFlags();
    // False at the first channel whose cache cannot be made.
    bool AllocFrameCaches();
    void FreeFrameCaches();
    // False when a track is static; else true when a track has two keys or
    // more and a key value differs from its first key's.
    bool IsAnimated() const;

    // --- Standard channel sets and channel-wide operations (ActorChannelSets.cpp)

    // The rotation channels in the order of axisOrder ('x', 'y', 'z'; any
    // other character makes none at its place) with the three display
    // names, then, except on a light, the scale channels. A channel the
    // factory cannot make is skipped.
    virtual void CreateDefaultChannels(const char* axisOrder, const char* scaleName, const char* rotName0,
                                       const char* rotName1, const char* rotName2);
    // The ten channels of a figure's root: propagating scales, rotations in
    // the order y, x, z, translations (names localised).
    virtual void CreateStandardChannels();
    // The translations ("xtran".. by name, else kinds 4..6) to 0, then kinds
    // 7..10 to 1 and 1..3 to 0: at every key with allKeys, else at the
    // current frame. Missing channels are skipped.
    void ResetTransformChannels(bool allKeys);
    void ResetTranslationChannels(bool allKeys);
    // Channel::HookN over every channel in list order. RunChannelHook4 stops
    // calling the channels once memory ran out, fits the key summary to the
    // movie, marks the actor changed and answers false after a failure.
    virtual void RunChannelHook1();
    virtual void RunChannelHook2();
    virtual void RunChannelHook3();
    virtual bool RunChannelHook4();
    virtual void RunChannelHook5();
    virtual void RunChannelHook6();
    virtual void RunChannelHook7();
    virtual void RunChannelHook8();
    // The per-actor pass of the scene's refresh walks: RunChannelHook3.
    virtual void SaveChannelValues() { RunChannelHook3(); }
    void HideTranslationChannels();
    void ShowTranslationChannels();
    // Turning on while no track is static yet first takes every channel's
    // current value (without value operations) into its value field; then
    // the key summary and every track become static, or stop being so.
    void SetKeyTracksStatic(bool on);
    bool AnyKeyTrackStatic() const;
    // The channel kinds a two-axis control drives.
    virtual void SetChannelRefA(int32_t kind1, int32_t kind2);
    virtual void SetChannelRefB(int32_t kind1, int32_t kind2);
    // The actor's channels of the stored kinds (null where there is none).
    virtual void GetChannelRefA(Channel** channel1, Channel** channel2) const;
    virtual void GetChannelRefB(Channel** channel1, Channel** channel2) const;
    virtual ObjList* GetChannels() const { return channels; }
    // The parameter list of the old scene layout: a count, then per entry a
    // type and a name token; "PARM" entries carry one value per movie frame,
    // the limits and (after version 1.1) the initial value for the channel
    // of that name or kind, and are skipped when there is none. Rotations
    // read in another order than the actor's are turned into its order.
    // 0, or -1 when a token or a number cannot be read (values read so far
    // stay).
    virtual int32_t ReadParameterList(FileStream* stream);

    // --- Quaternion rotations (ActorQuaternion.cpp) -----------------------

    // Puts the rotations into (on) or out of quaternion interpolation: flag
    // 0x4 and the quaternion bit of the three rotation tracks, the resampled
    // values dropped. Without all three rotation channels flag 0x4 is
    // cleared and no track changes.
    void SetQuaternionInterpolation(uint8_t on);
    // After a load, with flag 0x4 and a movie of more than one frame: every
    // track fitted to the movie, then SetQuaternionInterpolation(1) unless
    // the three rotation channels share one track.
    void PrepareQuaternionKeys();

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
    // The alternate a switch could not have, and the frame it was tried at:
    // the updates of that frame do not try it again, which would say so each
    // time; an update at any other frame forgets it, so it is tried again
    // when asked for there or when its frame comes back (its file may be
    // there by then).
    int32_t failedAlternate = 0;
    float failedAtFrame = 0.0f;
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

    // Geometry source (besides geometrySourceKind), the alternate shown and
    // the mesh work's own state.
    int32_t geometrySourceId = 0;
    char geometrySourceName[kGeometrySourceNameBytes] = {};
    char geometrySourcePath[kGeometrySourcePathBytes] = {};
    int32_t geometrySourceVolume = 0;
    int32_t geometrySourceFolder = 0;
    // --- Default geometry name (the "defaultGeomName" line of the scene file) ---
    char defaultGeomName[kGeometrySourceNameBytes] = {};
    // Bit per working copy (1 mesh, 2 box): its vertex normals and polygon
    // normals belong to its current working vertices.
    uint8_t copyNormalsCurrent = 0;

protected:
    // Index of materials by name (reset where the chain is freed).
    mutable MaterialIndex materialIndex_;
    // Index of the channel list by internal name.
    mutable ChannelNameIndex channelNames_;
    // The first channel of each kind asked for.
    mutable ChannelKindIndex channelKinds_;

private:
    bool EnsureList(ObjList*& list);
    // The joint and twist pairs (ActorJoints.cpp).
    Channel* CreateZonePair(int32_t axis, const char* const* names, const char* const* partnerPatterns,
                            int32_t kindBase, bool partnerFirst);
    // The conforming target is being destroyed (ActorConform.cpp).
    void DropGoneConformingTarget();
    // Steps of the deformation pass (ActorDeform.cpp).
    void FinishDraw(const Matrix4* view, Geometry* drawn, GeometryWorkingCopy* copy, bool box);
    bool PrepareLighting(Geometry* drawn, GeometryWorkingCopy* copy, Vec3* scratch, bool box);
    void CloseSeams(int32_t mode);
    void PlaceIndicator(GeometryWorkingCopy* copy, const Matrix4& m);
};

// The partner of channel in actor: same kind, the two actors crossed.
Channel* FindPartnerZoneChannel(const Actor* actor, const Channel* channel);
// List callbacks that copy a joint's settings from source onto its partner
// channel c (nothing when c is not the partner).
void CopyJointChannelToPartner(Channel* c, Channel* source);
void CopyTwistChannelToPartner(Channel* c, Channel* source);
void CopySmoothScaleToPartner(Channel* c, Channel* source);

// One of the parts whose end point never comes from a child ("BODY", "hip",
// "head", "lHand", "rHand", an instance suffix ignored).
bool IsEndPartName(const Actor* actor);
// List callback of a chain drag: CommitChainMotion on the actor (an Actor*);
// nothing for null.
void CommitActorChainMotion(void* actor);
