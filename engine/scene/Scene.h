// Scene: the engine's document. It owns every figure, every actor outside a
// figure (props, cameras, lights, the root actor "UNIVERSE"), the movie
// settings, the sketch settings and the animation sets, and holds the
// document-wide display options and change flags. A new scene becomes the
// current scene (SceneState) and so the default owner of new objects.
//
// First form: construction and tear-down, reading through the scene-file
// seam, the view rectangle and aspect, the frame range, the change flags and
// the animation sets. Evaluation passes, lookups, names, view regions and
// editing come with their own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ListMembership.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ActorNameIndex.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SketchSettings.h"
#include "engine/scene/UnlistedActors.h"
#include "engine/scene/ViewRegion.h"
#include "platform/crt/CrtRand.h"

class Actor;
class AnimSet;
class Camera;
class Channel;
class CollisionScene;
class CurveProp;
struct Geometry;
class Prop;
class DeformerProp;
struct DualPathSpec;
class FileStream;
class Figure;
class KeywordReader;
struct MaterialRecord;
class MeshSink;
class ExportSink;
class MovieInfo;
class OffscreenBuffer;

// Change-flag bits of Scene::flags.
inline constexpr uint32_t kSceneChanged = 0x01;
inline constexpr uint32_t kSceneChannelChanged = 0x02;
inline constexpr uint32_t kSceneStructureChanged = 0x04;
inline constexpr uint32_t kSceneDirtyBit8 = 0x08;
inline constexpr uint32_t kSceneDirtyBit16 = 0x10;
inline constexpr uint32_t kSceneActorAdded = 0x40;
inline constexpr uint32_t kSceneDeforming = 0x200;
inline constexpr uint32_t kSceneGuidePropsHidden = 0x800;
inline constexpr uint32_t kSceneAnimSetsChanged = 0x1000;
inline constexpr uint32_t kSceneFigureSetup = 0x2000;
// Bits that ClearChangeFlags clears (0x10 and the mode bits stay).
inline constexpr uint32_t kSceneClearableFlags = 0x11EF;

// Reader option words set around reads.
inline constexpr uint32_t kReaderOptionsIdle = 0x21;
inline constexpr uint32_t kReaderOptionsSceneRead = 0x20;
inline constexpr uint32_t kReaderOptionUniverse = 0x1;

// String list 2032: entry 44 names the universe file.
inline constexpr int16_t kScenePathList = 2032;
inline constexpr int16_t kUniverseFileEntry = 44;

inline constexpr int32_t kAnimSetNameBytes = 128;   // at most 127 characters and a terminator
inline constexpr int32_t kAnimSetInitialCapacity = 8;
inline constexpr int16_t kAnimSetGrowStep = 4;
inline constexpr int32_t kSceneCameraSlots = 11;
inline constexpr int32_t kNewFigureId = 1136;
inline constexpr int32_t kFrameMessage = 1072;

// Change bits of the passes.
inline constexpr uint32_t kSceneBonesShown = 0x2000;

// Status of a pass that found the out-of-memory flag set.
inline constexpr int32_t kSceneOutOfMemory = -666;
// String list 1031 entry 28: the renaming message.
inline constexpr int16_t kSceneMessageList = 1031;
inline constexpr int16_t kRenamedMessageEntry = 28;

// Name comparison: equal after each name is cut at its last ':'.
bool NameMatchesIgnoringSuffix(const char* a, const char* b);
// NameMatchesIgnoringSuffix on the object's internal name.
bool ActorNameMatches(const SceneObject* object, const char* name);
// The object's display name equals name exactly.
bool DisplayNameEquals(const SceneObject* object, const char* name);
// Raises (or adds) the numeric suffix of a name in place, keeping an instance
// suffix (":n"): "hip" -> "hip 1", "hip_9" -> "hip_10", "Figure 2:5" ->
// "Figure 3:5". The result fits size bytes (the stem is shortened when the
// number does not fit) and always differs from the input.
void BumpNameSuffix(char* name, size_t size);
// True when the name, cut at its first ':', is none of the seventeen
// localised standard part names.
bool IsNotStandardPartName(const char* name);
// The last scene-wide chain-dynamics step (no caller in the module).
void RunActorUpdatePasses(Scene* scene);
// Change propagation from one object through children, references and
// dependants (engine actors only, each once per propagation).
void PropagateActorChange(SceneObject* object);
// Recomputes each visited actor and clears its visited flag; then the children.
void FinishActorUpdateStep(Actor* actor);
// List-walk callbacks.
void EvaluateChannelsCallback(void* actor);
void RefreshActorCallback(void* actor);
void AfterLoadCallback(void* actor);
void ClampActorKeysCallback(void* actor);
void ShowFigureCallback(void* figure);
void MemorizeFigureCallback(void* figure);
void RefreshLightCallback(void* actor);
void LightsOptionCallback(void* actor);
void LightAfterLoadCallback(void* actor);
void LightJointPointsCallback(void* actor);
void EndPointFromChildCallback(void* actor);
// Set *flag to 1 on the first actor of geometry-source kind 5 / the first prop.
void FindGeometryKind5Callback(void* actor, void* flag);
void FindPropCallback(void* actor, void* flag);
// Actor::RebuildWeldMaps when enable (a byte) is set.
void RebuildWeldMapsCallback(void* actor, void* enable);
bool IsNonRootBodyPart(const Actor* actor);
bool DifferentObjects(const void* a, const void* b);

// Container walks: the actors of a scene's universe-level list or of a
// figure, in list order.
void ForEachActorSaveState(const ObjList* actors);
void ForEachActorRestoreState(const ObjList* actors);
void ForEachActorAfterLoad(const ObjList* actors);
// Actor::RunChannelHook1, 2, 4, 6, 7 and 8 on every actor (results ignored).
void ForEachActorHook29(const ObjList* actors);
void ForEachActorHook30(const ObjList* actors);
void ForEachActorHook32(const ObjList* actors);
void ForEachActorHook34(const ObjList* actors);
void ForEachActorHook35(const ObjList* actors);
void ForEachActorHook36(const ObjList* actors);
// SaveChannelValues then PropagateChange, on standard parts only.
void ForEachStandardPartRefresh(const ObjList* actors);
void ForEachActorClampKeys(const ObjList* actors);

// Camera slots, in order.
enum SceneCameraSlot : int32_t {
    kFrontCamera, kTopCamera, kMainCamera, kAuxCamera, kRightCamera, kLeftCamera,
    kDollyCamera, kPosingCamera, kFaceCamera, kRightHandCamera, kLeftHandCamera,
};

// String lists of camera names and channel names.
inline constexpr int16_t kCameraNameList = 1025;
inline constexpr int16_t kChannelNameList = 1028;
// Entries of the channel name list for the transform channels.
enum ChannelNameEntry : int16_t {
    kScaleEntry = 5,
    kXScaleEntry = 6,
    kYScaleEntry = 7,
    kZScaleEntry = 8,
    kXrotEntry = 9,
    kYrotEntry = 10,
    kZrotEntry = 11,
    kXtranEntry = 12,
    kYtranEntry = 13,
    kZtranEntry = 14,
};

// View regions: the full-window region and the 20 layout regions.
inline constexpr int32_t kLayoutRegionCount = 20;
inline constexpr int32_t kViewRegionCount = kLayoutRegionCount + 1;

// Codes of Scene::CurrentCameraCode.
inline constexpr int32_t kMainCameraCode = 1024;
inline constexpr int32_t kRightCameraCode = 1029;
inline constexpr int32_t kLeftCameraCode = 1374;
inline constexpr int32_t kDollyCameraCode = 1375;
inline constexpr int32_t kPosingCameraCode = 1376;
inline constexpr int32_t kTopCameraCode = 1028;
inline constexpr int32_t kFrontCameraCode = 1027;
inline constexpr int32_t kFaceCameraCode = 1398;
inline constexpr int32_t kLeftHandCameraCode = 1396;
inline constexpr int32_t kRightHandCameraCode = 1397;
inline constexpr int32_t kAuxCameraCode = 1480;
inline constexpr int32_t kBackCameraCode = 1482;
inline constexpr int32_t kBottomCameraCode = 1481;

inline constexpr int32_t kStartupScriptTextBytes = 32;
inline constexpr int32_t kStartupScriptPathBytes = 256;  // at most 255 characters and a terminator
inline constexpr int32_t kBackgroundFileBytes = 256;     // at most 255 characters and a terminator

// The startup-script reference of the document block.
struct StartupScript {
    int32_t wordA = 0;
    int32_t wordB = 0;
    char text[kStartupScriptTextBytes] = {};
    char path[kStartupScriptPathBytes] = {};
    int16_t volume = 0;
    int32_t directory = 0;
};

// Marks polygons of the preview's polygon-selection display.
struct GeometryPolygon;
class SelectionPredicate {
public:
    virtual ~SelectionPredicate() = default;
    // Whether the polygon of the actor is marked.
    virtual bool Test(const Actor* actor, const GeometryPolygon* polygon) const = 0;
};

// The preview's polygon-selection display: polygons of one actor drawn red
// when marked (by polygon flag 0x10, by flag 0x8, or by a group: word
// groupWord of the polygon's group bits shares a bit with groupMask), the
// others dark grey; or every actor's polygons marked by a predicate.
struct PolygonSelectionDisplay {
    uint8_t on = 0;
    Actor* actor = nullptr;  // not owned
    uint8_t markByFlag10 = 0;
    uint8_t markByFlag8 = 0;
    int32_t groupWord = 0;
    uint32_t groupMask = 0;
    SelectionPredicate* predicate = nullptr;  // not owned
    uint8_t predicateOn = 0;
};

// The document display options, one byte each, in their order.
struct DocumentDisplayOptions {
    uint8_t fastTracking = 1;
    uint8_t customRenderedDisplay = 0;
    uint8_t depthCue = 0;
    uint8_t byte3 = 0;
    uint8_t groundDisplay = 0;
    uint8_t optionByteA = 0;
    uint8_t headGuides = 0;
    uint8_t hipShoulder = 0;
    uint8_t vanishingLines = 0;
    uint8_t horizon = 0;
    uint8_t optionByteB = 0;
    uint8_t bgPicOn = 0;
    uint8_t useLimits = 0;
    uint8_t boxesAlways = 0;
    uint8_t lightsOption = 0;
    uint8_t loopInterpolation = 0;
    uint8_t byte16 = 0;
    uint8_t handLockOn = 0;
    uint8_t byte18 = 0;
};

// Takes the elements of list out from the front, each before fn(element)
// runs (fn may delete it). The list is turned round first, so that no step
// moves the rest of the list: a long list goes in time in step with its
// length.
template <class Fn>
void TakeEachFromFront(ObjList& list, Fn&& fn) {
    for (int32_t front = 1, back = list.Count(); front < back; ++front, --back) {
        void* first = list.GetAt(front);
        list.SetAt(list.GetAt(back), front);
        list.SetAt(first, back);
    }
    while (list.Count() > 0) fn(list.PopBack());
}

class Scene : public SceneObject {
public:
    // drawingBuffer is kept, not owned; owner receives the scene's
    // notifications (none in the module).
    Scene(OffscreenBuffer* drawingBuffer, EngineOwner* owner);
    ~Scene() override;

    // The owner's scene notification with (this, message); 0 without owner.
    int32_t NotifyOwner(int32_t message, int32_t argument) override;

    // Reads a scene file through ReadSceneFile: the given file, or without
    // one the path text of entry listIndex of string list 2032. Returns the
    // reader's status (-1 while no reader is installed).
    virtual int32_t ReadFile(int16_t listIndex, DualPathSpec* file);
    // Reads the universe file (entry 44 of list 2032 when path is null).
    virtual int32_t ReadUniverseFile(const char* path);
    virtual void ReservedSlot31() {}

    // (top, left, bottom, right); aspect = width / height, 1.0 when the
    // height is 0 or the aspect below 0.001.
    virtual void SetViewRect(int32_t top, int32_t left, int32_t bottom, int32_t right);
    // Copies the four values into out (top, left, bottom, right); returns out.
    virtual int32_t* GetViewRect(int32_t* out) const;
    // aspect = a / b in double precision, 1.0 when b is 0.
    virtual void SetAspect(int32_t a, int32_t b);
    // The stored range, or 0 .. frame count - 1 when both stored are 0.
    virtual int32_t GetFrameRange(int32_t* first, int32_t* last) const;

    // Change flags.
    void SetChangeFlag01() { flags |= kSceneChanged; }
    void SetChangeFlag02() { flags |= kSceneChannelChanged; }
    void MarkStructureChanged();
    virtual void MarkDirtyBit8(int32_t, int32_t) { flags |= kSceneDirtyBit8; }
    virtual void MarkDirtyBit16() { flags |= kSceneDirtyBit16; }
    void MarkActorAdded() { flags |= kSceneActorAdded; }
    void SetAnimSetsChanged() { flags |= kSceneAnimSetsChanged; }
    int32_t TestChangeFlag02() const { return (flags & kSceneChannelChanged) ? 1 : 0; }
    int32_t TestChangeFlag04() const { return (flags & kSceneStructureChanged) ? 1 : 0; }
    void ClearChangeFlags() { flags &= ~kSceneClearableFlags; }

    // Clears the engine-wide custom display flag and the scene's copy.
    void ClearCustomDisplayMode();
    void ApplyPaperTexture(int32_t) {}

    // Lookups (Scene lookups): the first match or none.
    Actor* FindActorByName(const char* name) const;
    Actor* FindActorByDisplayName(const char* name) const;
    Figure* FindFigureByDisplayName(const char* name) const;
    Figure* FindFigureByIdentifier(const char* name) const;

    // Membership.
    virtual void AddActor(Actor* actor, int32_t flag, bool toFigure);
    virtual void AddActorLast(Actor* actor, int32_t flag, bool toFigure);
    virtual void InsertActor(Actor* actor, int32_t ignored);
    // Takes the actor out of the universe-level list (nothing when not
    // listed); the name index follows.
    void TakeOutOfActorList(Actor* actor);
    // A light joins the light list once.
    void RegisterLight(Actor* light);
    void UnregisterLight(Actor* light);
    bool HoldsLight(const Actor* light) const;
    Actor* GetLight(int32_t index) const;
    int32_t LightCount() const;
    void SetFigureParent(const char* figureName, const char* actorName);
    void SetScreenPlace(int32_t x, int32_t y) { screenPlace[0] = x; screenPlace[1] = y; }
    void GetScreenPlace(int32_t* x, int32_t* y) const { *x = screenPlace[0]; *y = screenPlace[1]; }
    void SetUseLimits(uint8_t flag);
    virtual int32_t EvaluateHook() { return 0; }

    // Unique names, new figures and the current figure.
    void MakeActorNameUnique(Actor* actor, bool showMessage);
    void MakeAllActorNamesUnique();
    // A listed actor's names were changed: the name indexes follow.
    void NoteActorRenamed(const Actor* actor);
    // The actor's figure field changed (Actor::SetFigure).
    void NoteActorFigureSet(const Actor* actor);
    // The figure is going away: the actors of other figures' lists that
    // name it name none from now on.
    void NoteFigureGone(const Figure* figure);
    // Both names of the figure made unique against the other figures, the
    // universe-level actors and every figure's actors; the figure index
    // follows.
    void MakeFigureNameUnique(Figure* figure, bool showMessage);
    int16_t NewFigure();
    void SetCurrentFigure(Figure* figure);

    // Scene-wide walks.
    void ClearActorChangeFlags();
    uint32_t CommitChanges();
    int32_t CountActors() const;
    int32_t CountChannels() const;
    // New lists (the caller deletes the list, not its actors); none when the
    // list cannot be made.
    ObjList* CollectActiveActors() const;
    ObjList* CollectAllActors() const;
    void HideAllCameras();
    void CopyChannelValue(const char* sourcePart, const char* sourceChannel, const char* targetPart,
                          const char* targetChannel, float factor, int32_t kind);
    void NegateChannelValue(const char* partName, const char* channelName, int32_t kind);
    // The lookups of CopyChannelValue in every mode, without the
    // reading-values byte: channel A takes b x factor and B takes a x factor;
    // limits stay.
    void SwapChannelValues(const char* partA, const char* channelA, const char* partB, const char* channelB,
                           float factor, int32_t kind);

    // Editing tools (SceneEditTools.cpp).
    // Chooses the actor whose mesh group is edited: -1 (selection cleared)
    // for none, a camera, a light or an actor without mesh; 0 with the stored
    // group name kept when the mesh has it, else the first named group; 1
    // when no group has a name (mask, word and name cleared).
    int32_t SelectGroupActor(Actor* actor);
    // The ground's first material colour as 0x00RRGGBB; out (red, green,
    // blue, may be null) gets the 16-bit components, each trunc(fourth x
    // component x 65535) clamped to [0, 65535]. Without ground, mesh or
    // material: (0, 0.4, 0) with fourth 1.
    uint32_t GetGroundColor(uint16_t* out) const;
    // colour (red, green, blue) / 65535 with fourth value 1, when the ground
    // has a mesh and a first material.
    void SetGroundColor(const uint16_t* colour);
    // scope 1 the current actor, 2 the current figure, 3 every
    // universe-level actor and every figure; method 1 reduce, 2 resample
    // every step-th frame. Each actor is refreshed (AfterLoad), each figure
    // reported (1288). A resampled range is cut to frames 0 .. the movie's
    // frame count.
    void ThinKeys(int32_t scope, int32_t method, int32_t step, int32_t firstFrame, int32_t lastFrame);
    // mode 0 shows every deformer with its base and zones, 1 hides them, 2
    // shows only those that depend on the current actor; true when mode 2
    // changed an off bit. With no deformer the display mode ends at 2.
    bool SetDeformerDisplay(int32_t mode);
    // A value parameter on the current figure's root, driving every morph
    // target of the active actors with |value| >= 1e-5 by that value (delta
    // add). None without a current figure or root.
    Channel* CreateMasterMorph(const char* name);

    // A new prop under "UNIVERSE" that takes mesh, with its origin at the
    // centre of the bounds; added to the scene. None (nothing added) without
    // mesh or when the prop cannot be made.
    Prop* AddPropWithGeometry(Geometry* mesh, const char* propName);
    // A new prop under "UNIVERSE" with a copy of mesh, its own material
    // records (copies of the entries' records, in entry order, in front of
    // its list), rotation order "yxz" and its origin at the centre of the
    // bounds; added to the scene, which is told of the new name and redrawn.
    // None without mesh or when the copy or the prop cannot be made.
    Prop* CreatePropFromGeometry(const Geometry* mesh, const char* propName);
    // A prop of the OBJ file named after the file, origin (0, 0, 0), end
    // point (0, 0.3, 0); none (and nothing added) when the file cannot be
    // loaded.
    Prop* CreatePropFromObjFile(const char* path, int32_t (*progress)(float fraction));
    // A prop of the selected group of the group actor's mesh as its
    // deforming channels (deformer props, morph targets, runtime links) pose
    // it; origin at the centre, end point on top (a mesh flat in y points
    // along its wider side). None unless group edit is on with a named,
    // non-empty group. The actor's mesh is left as it was.
    Prop* CreatePropFromGroup(const char* propName);
    // A new curve prop under "UNIVERSE" with keys that do not move.
    CurveProp* CreateCurveProp();
    // A magnet (with its base prop) or a wave on source, named after
    // baseName, with a sphere zone when zoneKind asks for one; the deformer
    // acts on source. Names are cut to their fields with the stem shortened,
    // so that " 1" and the ":n" of the source's figure stay whole. None
    // without source or for another deformer kind (nothing is made).
    DeformerProp* CreateDeformer(Actor* source, const char* baseName, TypeCode kind, TypeCode zoneKind);

    // Left and right symmetry of the current figure (SceneSymmetry.cpp).
    // The side operations return 0 when done, 1 when the tested twin parts
    // differ in their inverse-kinematics goal state (nothing changed) and,
    // for the generic mirrors, 2 without a current figure.
    // Both parts missing, or neither an IK goal, or both goals of chains in
    // the same on-state.
    bool SidesHaveSameIkState(const char* partA, const char* partB) const;
    // The joint set-up of the source mirrored through x = 0 onto the
    // destination: end point, orientation, joint and twist zones, smooth
    // scale zones.
    void MirrorJointSetup(const char* sourcePart, const char* destinationPart);
    // Every part of the current figure whose name starts with the source
    // side's letter onto its twin: pose, shape and (withJoints) joint set-up.
    int32_t MirrorLeftToRight(bool withJoints);
    int32_t MirrorRightToLeft(bool withJoints);
    // The fixed arm and leg programs.
    int32_t CopyRightArmToLeft(bool withJoints);
    int32_t CopyLeftArmToRight(bool withJoints);
    int32_t CopyRightLegToLeft(bool withJoints);
    int32_t CopyLeftLegToRight(bool withJoints);
    int32_t SwapArms();
    int32_t SwapLegs();
    // Zeroes the rotations of abdomen, chest, neck and head; returns 0.
    int32_t StraightenTorso();
    // The origin of the universe-level actor displayed as the localised
    // "abdomen"; out is left alone when there is none.
    void UniverseAbdomenOrigin(Vec3* out) const;
    // The current camera's world matrix; none without a current camera.
    Matrix4* CurrentCameraMatrix() const;
    // Calls fn on every universe-level actor, then every figure's actors.
    void ForEachActor(void (*fn)(Actor*, void*), void* arg) const;

    // Change propagation and maintenance.
    void PropagateChanges(bool fromRoot, bool fromCamera, bool fromRootToo);
    void MarkActorChanged(Actor* actor);
    void MarkFigureChanged(Figure* figure);
    void SetActorUpdateMarks(bool flag);
    void FinishActorUpdate();
    // With the collision-on byte set: builds the box or the mesh collision
    // scene on first use (later additions to the scene are not seen), makes
    // it the one in use and runs its pass. Always 0.
    int32_t CollideActors();
    // Deletes both collision scenes and clears the three pointers.
    void FreeCollisionScenes();
    // The contact count of the last pass of the collision scene in use; 0
    // without one or without a report.
    int32_t CollisionContactCount() const;
    // Every figure's actors, then the universe-level actors, save their
    // state; the current figure's height preset is kept with it.
    virtual void SaveState();
    // Puts the saved states back and, when the current figure's height
    // preset is not the kept one, applies the kept one.
    virtual void RestoreState();
    void DeformAllForDraw();
    void FreeAllNormals();
    void SetAllActorsMarked(bool flag);
    void SetAllChannelsMarked(bool flag);
    void FlagAllKeyTracksChanged();
    void EmptyArrayTable();
    void FreeArrayTable();

    // Evaluation passes.
    int32_t Evaluate(const Matrix4* view, bool depthOnly, bool withLights, bool collisionPass);
    // Every actor's posed mesh to the mesh sink; goes on through every
    // actor and returns the first non-zero status of an emission.
    int32_t EmitPosedMeshes(bool withLights);
    void UpdateAll();
    void MarkAllActorsChanged();
    void ComputeBounds();
    void ComputeDepthRange(const Matrix4* view);

    // View regions and layouts (SceneViewRegions.cpp).
    // Sets the 21 rectangles and gives every region without camera its
    // default camera.
    void SetupViewRegionLayouts();
    // The current camera becomes camera, turned on; with assignToRegion the
    // current region (when there is one) shows it.
    void SetCurrentCamera(Camera* camera, bool assignToRegion);
    // The current region becomes region; its camera (possibly none) becomes
    // the current camera, not turned on.
    void SetCurrentViewRegion(ViewRegion* region);
    void DeactivateViewRegions();
    // Switch to the full-window view and back; nested pairs are counted and
    // only the outermost pair switches.
    void PushSingleViewRegion();
    void PopViewRegions();

    // Standard and attached cameras, the spot light (SceneCameras.cpp).
    void AttachFaceCamera();
    void AttachLeftHandCamera();
    void AttachRightHandCamera();
    void AttachPosingCamera();
    int32_t CurrentCameraCode() const;
    // A new spot light "spotLight 1" with its shadow camera "SHADOW_CAM_LITE
    // 4"; the fixed names are not made unique here.
    void CreateSpotLight();

    // Editing (SceneEditing.cpp).
    // Deletes the current actor: a prop, light or camera, a body part only
    // in set-up mode and never a figure's root there; anything else is
    // refused without a message. A light's shadow camera goes first; a
    // deformer takes its zones and base prop with it, a base prop its
    // magnet and the magnet's zones, a zone every magnet that uses it with
    // their base props. Children move to the actor's parent keeping their
    // world pose; the other actors lose the channels, dependant links and
    // weld entries that point at it. The current actor ends cleared and
    // LastPickedActor holds the current figure's default pick (its first
    // other actor when the deleted one was it) or "chest". Sends 1094.
    void DeleteCurrentActor();
    // Deletes the current figure, first freeing what hangs on it: lights go
    // to "UNIVERSE", universe-level actors lose their parent in it, other
    // figures' actors go to their own root and figures hanging from it to
    // "UNIVERSE"; cameras drop targets inside it. The next current figure
    // is the first shown one, else the first (then shown). LastPickedActor
    // becomes the actor of the current actor's display name (not "BODY"),
    // else the new figure's default pick, else the localised "chest". The
    // geometry cache drops its unused entries.
    void DeleteCurrentFigure();
    // Reads a figure file (reader options 0x60, with bit 0x10000000 for the
    // set-up) at frame 0 and goes back to the frame it found. 0 on success,
    // 1 when the reader failed (the options are then idle again and the
    // frame is back as well). A read that ran out of memory deletes the new
    // figure; the flag is cleared when the toolbox reports more than
    // 1,024,000 free bytes or a largest free block above 307,200. With
    // setup the figure is posed for set-up and the set-up actor joins it;
    // otherwise the leg chains are released.
    int32_t LoadFigureFile(const char* path, bool setup, int32_t extra);
    // Reads a prop file (reader options 0x20). Every prop the read added to
    // the universe-level list takes its display name without numeric suffix
    // followed by entry 12 of list 1026 and "1", and that bare name as
    // internal name; it is marked as having its own materials and selected.
    // 0 on success, 1 when the reader failed.
    int32_t ImportPropFile(const char* path, int32_t extra);
    // Copies each of the figure's material records over the record of that
    // name the actor draws with (its figure's, or its own without figure or
    // with custom materials).
    void CopyFigureMaterialsToActor(Actor* actor, Figure* figure);
    // Reads a hair file (the name, else the hair library folder, entry 59
    // of list 1032, with the sub-folder and the name) and makes the first
    // prop among the universe-level actors it added the current figure's
    // hair: the old "figureHair" of the figure is deleted, the new one is
    // named "figureHair" (display name without numeric suffix) and hangs
    // on the figure's "head" when it has one. A read that adds no prop
    // changes nothing. Always true.
    bool AttachHair(const char* name, const char* subFolder, bool fullPath);
    // Hooks around loads and edits; a host may override them.
    virtual void AfterLoadHook() {}
    virtual void AfterEditHook() {}
    virtual void BeforeFigureRemovalHook() {}
    // Remembers the set-up prop (none: forgets it).
    void SetSetupActor(Actor* actor) { setupActor = actor; }
    // Starts the figure set-up: a lone current prop becomes the set-up
    // actor, else the current figure builds its own (a note when morph
    // targets or a geometry switch are dropped); every keyed channel of the
    // scene turns static (flag 0x800), every actor's on-state is recorded,
    // and the props and body parts not of the set-up figure (the set-up
    // actor aside) are switched off. Without a set-up figure a new figure
    // with a "BODY" root is made. A call while the set-up runs changes
    // nothing. Always 0.
    virtual int32_t BeginFigureSetup();
    // Ends it: 2 (still set up) when the set-up figure refuses to finish;
    // else every recorded actor gets its on-state back and every channel
    // its keys. 0.
    virtual int32_t EndFigureSetup(bool quiet);
    // The anchor: set directly, or from the current actor (in the set-up
    // figure), the set-up figure's root or the set-up actor.
    void SetSetupFigureAnchor(Actor* actor);
    virtual void UpdateSetupFigureAnchor();
    // Remembers the figure as the set-up figure and puts its actors into the
    // reset pose: their key tracks static (keys kept), rotations and
    // translations 0, scales 1. Null forgets it.
    void ResetFigurePose(Figure* figure);

    // Operations of the scene reader and writer (SceneReadOperations.cpp).
    // Stores the byte; when set, hides the genitals at once.
    void SetDisableGenitals(uint8_t flag);
    // For every figure: the geometry channel (kind 43) of its "hip" gets 0.0
    // (show) or 1.0 (hide) at every key and as initial value, and its
    // "genital" is switched on or off (left alone when "hip" exists without
    // that channel). Sends 1072.
    void ApplyDisableGenitals(bool show);
    // Stores the two words, the text (none: empty), volume and directory;
    // the path (its first 255 characters) only when present, not empty and
    // not exactly two double quotes, else the stored path is emptied.
    void SetStartupScript(int32_t wordA, int32_t wordB, const char* text, int16_t volume, int32_t directory,
                          const char* path);

    // Animation sets.
    AnimSet* CurrentAnimSet() const;
    // Index of the first set whose stored name equals name (cut to 127
    // characters as stored); -1 when none.
    int32_t FindAnimSet(const char* name) const;
    // Index of the named set, made when missing; -1 when it cannot be made
    // or the array cannot grow (the sets already there stay).
    int32_t AddAnimSet(const char* name);
    bool SelectAnimSetByName(const char* name);
    void SelectAnimSet(int32_t index);
    // The "animSets" block; nothing for no sets. The status of the last set
    // written.
    int32_t WriteAnimSets(FileStream* stream);
    int32_t AnimSetCount() const { return animSetCount; }
    int32_t AnimSetCapacity() const { return animSetCapacity; }
    AnimSet* AnimSetAt(int32_t index) const;

    // Lists (the scene owns figures and universe-level actors; the light
    // list holds lights that the actor list owns).
    ObjList* figures = nullptr;
    ObjList* actors = nullptr;
    // Name index of actors; Scene::AddActor, AddActorLast and InsertActor
    // report their changes to it.
    mutable ActorNameIndex actorNames;
    // Name index of figures (appends followed, Figure::SetName reports
    // renames), and the names the figures' actor indexes hold together.
    mutable FigureNameIndex figureNames;
    mutable NameCensus figureActorNames;
    ObjList* lights = nullptr;
    // Membership of lights; RegisterLight and UnregisterLight report their
    // changes to it.
    mutable ListMembership lightMembership;
    OffscreenBuffer* drawingBuffer = nullptr;
    OffscreenBuffer* ownBuffer = nullptr;  // owned
    Figure* currentFigure = nullptr;
    // Frames per second that playback achieved over its last loop pass.
    float measuredFrameRate = 0.0f;
    int32_t figureCounter = 0;
    // The generator new materials' random colours are drawn from
    // (RandomizeMaterialColours): started alike in every scene, so that the
    // colours depend on what the scene is made of alone.
    CrtRandState materialColours;
    Actor* rootActor = nullptr;
    Actor* setupActor = nullptr;  // the prop being set up (not owned)
    Figure* setupFigure = nullptr;  // the figure being set up (not owned)
    Actor* setupAnchor = nullptr;   // the set-up figure's anchor (not owned)
    Camera* cameras[kSceneCameraSlots] = {};
    Camera* currentCamera = nullptr;
    MovieInfo* movieInfo = nullptr;  // owned
    SketchSettings* sketchSettings = nullptr;  // owned
    float aspect = 1.0f;
    DocumentDisplayOptions display;
    int32_t viewRect[4] = {0, 0, 350, 350};  // top, left, bottom, right
    int32_t screenPlace[2] = {6, 44};
    void* perActorTable = nullptr;  // DynArray of 8-byte entries
    int32_t perActorCount = 0;
    // The view matrix (world to camera) and the screen matrix (view x
    // projection x viewport), both written by Camera::UpdateView.
    Matrix4 matrices[2];
    Matrix4& GetViewProjection() { return matrices[1]; }
    const Matrix4& GetViewProjection() const { return matrices[1]; }
    // Off unless a selection tool turns it on.
    PolygonSelectionDisplay polygonSelection;
    int32_t storedFirstFrame = 0;
    int32_t storedLastFrame = 0;
    uint32_t flags = kSceneDirtyBit16;
    int32_t displayMode = 1;
    uint8_t displayModeRead = 0;  // the scene file's doc block named a display mode
    int32_t deformerDisplayMode = 2;
    uint8_t readingValues = 0;  // set while channel values are read for copying
    uint8_t collisionStop = 0;
    uint8_t collisionOn = 0;
    uint8_t customDisplay = 0;
    uint8_t propHiding[2] = {};  // either set: helper props are not drawn
    MeshSink* meshSink = nullptr;  // not owned; set by the host around an emitting pass
    ExportSink* exportSink = nullptr;  // not owned; set by the plug-in host around an export pass
    CollisionScene* collisionScenes[3] = {};  // in use, box, mesh (the last two owned)
    // Scene-file reading: the top-level reader of the file being read (made
    // and destroyed by the read), the frames "clearFigureKeys" clears
    // (0, 0 outside a read).
    KeywordReader* keywordReader = nullptr;
    // What the scene's files made and no list took (owned, in no walk).
    UnlistedActors unlisted;
    int32_t keyClearFirst = 0;
    int32_t keyClearLast = 0;

    // View regions: the full window, the current one (one of the 21 or
    // none) and the layout regions in table order; the single-view nesting
    // counter and the saved active bytes (full window first).
    ViewRegion fullRegion;
    ViewRegion* currentRegion = nullptr;
    ViewRegion layoutRegions[kLayoutRegionCount];
    int32_t singleViewNesting = 0;
    uint8_t savedRegionActive[kViewRegionCount] = {1};

    // Group-edit selection: the group's word index and bit mask in the
    // polygons' group words, its name (at most 15 characters), the actor
    // whose mesh is edited (not owned) and the active byte.
    int32_t groupWord = 0;
    uint32_t groupMask = 0;
    char groupName[16] = {};
    Actor* groupActor = nullptr;
    uint8_t groupEditActive = 0;

    uint8_t disableGenitals = 0;
    StartupScript startupScript;

    // --- document block (DocBlockReader.cpp) ---
    // The background picture file the "doc" block names (empty: none).
    char backgroundFile[kBackgroundFileBytes] = {};

private:
    int32_t MirrorSides(bool leftToRight, bool withJoints);
    // Steps of DeleteCurrentActor.
    void DeleteDependant(Actor* dependant, Actor* actor);
    void DeleteDependants(Actor* actor);
    void DetachDeletedActor(Actor* actor);
    void ForgetDeletedActor(Actor* actor);
    void RebuildBonesWithout(const Actor* actor);
    // The current figure's default pick, made its first actor other than
    // actor when it was actor; "chest" without figure or default pick.
    Actor* DefaultPickAfterDeleting(const Actor* actor);
    // Steps of DeleteCurrentFigure.
    void ReleaseFromFigure(Figure* gone);
    Figure* ChooseNextFigure();
    // Steps of the set-up mode.
    void MakeSetupFigure();
    // Steps of the loads.
    void GoToFrameQuietly(int32_t frame);
    void PoseLoadedFigure(Figure* figure, bool setup);
    void JoinSetupActorToFigure(Figure* figure);
    // Whether an actor of a listed figure other than self holds that
    // internal (display) name; its internal name is not empty. apartOnly:
    // only a prop, camera or light, or an actor naming self's figure, counts.
    bool FigureActorHolds(bool byDisplay, const char* name, const Actor* self, bool apartOnly);
    // Where the name sequences ended, by the name each started from
    // (display, internal): every name before the end was held then, and
    // stays held while no name index forgets a name that nothing else holds.
    struct NameRuns {
        uint64_t forgotten = 0;
        std::unordered_map<std::string, std::string, NameTextHash, std::equal_to<>> ends[2];
    };
    // Of figures not yet listed; of props, cameras and lights (whose names
    // clash with every actor's alike).
    NameRuns figureNameRuns_;
    NameRuns looseActorNameRuns_;
    AnimSet** animSets = nullptr;  // DynArray of pointers, owned with the sets
    int32_t animSetCapacity = 0;
    int32_t animSetCount = 0;
    int32_t currentAnimSet = -1;
};

// The value of the figure-type table's first row holding id; 4,000,000
// when none does.
int32_t FigureTypeTableValue(int32_t id);
// Figure list callbacks: solve the figure's chains; clear the counter
// (int32_t) when the figure is hidden; add 1 when it is shown.
void FigureUpdateTransformsCallback(void* figure);
void FigureClearIfHidden(void* figure, void* counter);
void FigureCountIfShown(void* figure, void* counter);

// Cuts a numeric suffix in place: the name is cut at the last '_' or blank
// (not its first or last character) when only decimal digits follow it.
void StripNumericSuffix(char* name);
// Neither exactly a light nor exactly a camera.
bool IsNotLightOrCamera(const Actor* actor);
// The record of that name the actor draws with: its figure's, or its own
// without figure or with custom materials. Null when there is none.
MaterialRecord* FindDrawnMaterial(const Actor* actor, const char* name);

// Copies the settings of the source actor's materials (its figure's, or
// its own without figure or with custom materials) over the prop's
// materials of the same name.
void CopyMatchingMaterials(const Actor* source, Actor* prop);

// The scene shows bones instead of meshes (null: no).
inline bool InBonesMode(const Scene* scene) { return scene && (scene->flags & kSceneBonesShown) != 0; }
