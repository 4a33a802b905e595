// Figure: a set of body-part actors under one root, with its materials and
// inverse-kinematics chains.
//
// The code is split by concern: Figure.cpp (object, names, actor list,
// queries and conforming), FigureChains.cpp (chain membership and goals),
// FigureIk.cpp (the solve pass and chain switching), FigureBalance.cpp,
// FigureKeys.cpp (key operations and the key summary) and FigureGuides.cpp
// (the preview guide meshes).
#pragma once

#include <cstdint>
#include <new>

#include "engine/actors/MaterialIndex.h"
#include "engine/figures/InkyChain.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ActorNameIndex.h"
#include "engine/scene/SceneObject.h"

class Actor;
class FileStream;
class Prop;
struct Geometry;
struct GeometryMaterialEntry;
struct GeometryWorkingCopy;
struct PoseRecord;
struct ProportionRecord;

inline constexpr int32_t kNewFigureSetting = 1136;
// Sent to the scene when an actor leaves the figure.
inline constexpr int32_t kMessageFigureEdited = 1094;

// Figure flag bits.
inline constexpr uint32_t kFigureAllowsBending = 0x1;  // set at creation
inline constexpr uint32_t kFigureConforming = 0x2;
inline constexpr uint32_t kFigureKeysStale = 0x4;  // the key summary must be rebuilt
inline constexpr uint32_t kFigureLocked = 0x8;

// Defaults of a new figure.
inline constexpr int32_t kDefaultOrigFigureType = 1078;
inline constexpr int32_t kDefaultFigureIdA = 1236;
inline constexpr int32_t kDefaultFigureIdB = 1241;
inline constexpr float kDefaultCanonType = 8.0f;
inline constexpr int32_t kFigureResFileBytes = 256;
inline constexpr int32_t kStartupScriptBytes = 256;  // at most 255 characters and a terminator

// Notifications of the chain and pose operations.
inline constexpr int32_t kMessageBeforeChainSwitch = 1117;
inline constexpr int32_t kMessageAfterChainSwitch = 1288;
inline constexpr int32_t kMessageChainToggled = 1094;
inline constexpr int32_t kMessageFigureRedraw = 1072;

// Display mode USEPARENT: the scene's mode.
inline constexpr int32_t kFigureDisplayUseParent = 9;

// The running minimum of LowestPoint.
inline constexpr float kNoLowestPoint = 100000.0f;

// The figure's own material values. Texts that code puts in its two buffers
// are freed with it.
struct FigureDefaultMaterial : MaterialRecord {
    FigureDefaultMaterial() = default;
    FigureDefaultMaterial(const FigureDefaultMaterial&) = delete;
    FigureDefaultMaterial& operator=(const FigureDefaultMaterial&) = delete;
    ~FigureDefaultMaterial() {
        for (MaterialBuffer& buffer : buffers) FreeMaterialText(buffer.text);
    }
};

class Figure : public SceneObject {
public:
    Figure(Scene* scene, EngineOwner* owner);
    // Frees the set-up parts, the material records, the actors, the guide
    // meshes and their working copies, the chains and the key-summary prop.
    ~Figure() override;

    // --- Object, names, actors and queries (Figure.cpp) -----------------

    // Both names and the defaults of a new figure; the guide box and head
    // guides; the key-summary prop.
    void Init(const char* name);
    void SetFigureType(int32_t type) { figureType = type; }
    // The owner's figure notification; 0 without owner.
    int32_t NotifyOwner(int32_t message, int32_t argument) override;
    // A copy cut to 31 characters (the caller's text is never written),
    // made unique in the scene; SetName also sets the scene's names bit.
    void SetName(const char* name, bool reportRename);
    void SetInternalName(const char* name, bool reportRename);

    bool IsDisplayOn() const { return displayOn != 0; }
    void SetDisplayOn(bool on) { displayOn = on ? 1 : 0; }
    // The figure's mode; for USEPARENT the scene's, 1 without a scene.
    int32_t DisplayMode() const;

    // Appends (or inserts first) an actor not yet in the list, makes this
    // its figure and sets the scene's actor-added bit (AddActor also when
    // the actor was listed). False when the list cannot grow.
    bool AddActor(Actor* actor);
    bool AddActorFirst(Actor* actor);
    // Takes the actor out of every chain and the list; the scene's
    // structure is marked changed and told. The actor is not destroyed.
    void RemoveActor(Actor* actor);

    // Appends a new material record of that name (at most 31 characters);
    // null when it cannot be made.
    MaterialRecord* AddMaterial(const char* name);
    // The record of exactly that name; out is set to none first.
    bool FindMaterial(const char* name, MaterialRecord** out) const;

    // --- Materials (FigureMaterials.cpp) --------------------------------

    // A record with random colours named after the entry, appended to the
    // chain and bound to the entry; without memory the entry keeps no record
    // and the chain is unchanged.
    void CreateMaterial(GeometryMaterialEntry* entry);
    // Binds every material entry of the actor's mesh, then of its tracking
    // box, to the figure's record of the entry's name, creating the records
    // that are missing. Nothing for a null actor or one whose mesh has no
    // material entries.
    void SyncMaterials(Actor* actor);
    // The default material: colours are set with a fourth component of 1 and
    // read back multiplied by it.
    void SetDefaultKdColor(float red, float green, float blue);
    void SetDefaultKsColor(float red, float green, float blue);
    void SetDefaultTextureColor(float red, float green, float blue);
    void SetDefaultNsExponent(float value) { defaultMaterial.NsExponent = value; }
    void SetDefaultBumpStrength(float value) { defaultMaterial.bumpStrength = value; }
    void GetDefaultKdColor(float* red, float* green, float* blue) const;
    void GetDefaultKsColor(float* red, float* green, float* blue) const;
    void GetDefaultTextureColor(float* red, float* green, float* blue) const;
    float GetDefaultNsExponent() const { return defaultMaterial.NsExponent; }
    float GetDefaultBumpStrength() const { return defaultMaterial.bumpStrength; }
    // Every field of the default material into out (its next is kept, the
    // buffer texts are duplicated as CopyMaterialRecord does).
    void CopyDefaultMaterial(MaterialRecord* out) const;

    FigureDefaultMaterial defaultMaterial;

    void SetLocked(bool on);
    bool IsLocked() const { return (figureFlags & kFigureLocked) != 0; }
    void Memorize();
    void PostReadHook() {}
    bool ReservedQuery(int32_t, int32_t) const { return true; }
    // Solves the chains, then the lowest world y over the actors' bounds
    // (kNoLowestPoint without actors).
    void LowestPoint(float* y);
    // bounds over every actor (-0.4 .. 0.4 without any), centre, size.
    void UpdateBoundingBox();
    bool DependsOn(const Figure* other) const;
    bool ConformsTo(const Figure* other) const;
    void SetConformTarget(Figure* target);
    void UpdateConformingTransforms();
    bool HasDeformerPropChannels() const;
    void KeyChannelsAtCurrentFrame();
    // Distance between the origins of the left thigh and shin; 0 when
    // either is missing.
    float ThighLength() const;
    void SetStartupScript(int32_t number1, int32_t number2, bool keepFlag, int16_t volumeReference,
                          int32_t folderId, const char* path);
    void ZeroRotations(bool allKeys);
    // The actors of that display name (exactly) / internal name (":n"
    // ignored); none when missing.
    Actor* FindActorByDisplayName(const char* name) const;
    Actor* FindActorByInternalName(const char* name) const;

    // --- Key operations (FigureKeys.cpp) --------------------------------

    void ReduceKeys(int32_t fromFrame, int32_t toFrame);
    void ResampleKeys(int32_t fromFrame, int32_t toFrame, int32_t step);
    void MarkKeysChanged();
    bool KeysChanged() const { return (figureFlags & kFigureKeysStale) != 0; }
    // Frame 0 and every later frame at which an actor has a key.
    void RebuildKeySummary();

    // --- Guides (FigureGuides.cpp) --------------------------------------

    // Each rebuilds its mesh and working copy: 1, or 0 with neither left.
    int16_t BuildGuideBox();
    int16_t BuildHeadGuides();
    int16_t BuildHipMark();
    int16_t BuildShoulderMark();
    // Puts worldCentre and facingPoint (toward the scene camera's eye) up
    // to date, then draws the guides the document options switch on over
    // the figure (FigureGuidesDraw.cpp). Nothing is drawn without a
    // camera, in the depth-map pass, while overlays are hidden or in the
    // custom-rendered style.
    virtual void DrawGuides();

    // --- Chain membership and goals (FigureChains.cpp) ------------------

    int32_t InkyChainCount() const { return inkyChains.Count(); }
    // The chain at index (from 0), or none.
    InkyChain* GetInkyChain(int32_t index) const { return inkyChains.At(index); }
    // Appends a new empty chain and answers its index; the count (and no
    // chain) when it cannot be made.
    int32_t AddInkyChain();
    void SetInkyChainGoal(int32_t index, Actor* actor);
    // The first chain whose internal name equals name exactly.
    virtual InkyChain* FindInkyChain(const char* name) const;
    void AddActorToInkyChain(InkyChain* chain, Actor* actor, bool asGoal);
    void RemoveActorFromInkyChain(InkyChain* chain, Actor* actor);
    // A null chain treats every chain.
    void AttachGoalsToNonInkyParents(InkyChain* chain, bool keepParents);
    void AttachGoalsToInkyParents(InkyChain* chain);
    static void SetGoalRotationClamping(Actor* actor, bool on);
    // An actor that is being destroyed leaves every chain: its links go and
    // a chain whose goal it is keeps none. Nothing else is moved.
    void ForgetChainMember(const Actor* actor);
    // Goals of chains that are off are clamped to their limits.
    void UpdateInkyGoalChannels();

    // --- Solving and switching (FigureIk.cpp) ---------------------------

    // The solve pass (only that chain when one is given); nothing unless
    // chainsStale is set.
    virtual void SolveInkyChains(InkyChain* chain);
    void KeyInkyChainFrames(InkyChain* chain);
    virtual void TurnInkyChainOff(InkyChain* chain, bool keepGoalParents, bool clampGoalRotation,
                                  int32_t linkArgument);
    virtual void TurnInkyChainOn(InkyChain* chain, bool keepGoalParents);
    void ToggleInkyChain(int32_t index, int32_t fromFrame, int32_t toFrame);
    virtual void TurnAllInkyChainsOff();
    // Every chain at once; nothing without a root or while the engine's
    // inverse-kinematics setting (SceneState) is off. With reparentOnly only
    // the goals go to their non-IK parents (engage) / back to their IK
    // parents for the chains that were on (release); otherwise each chain is
    // switched off (engage, its on-state then put back) or, when it was on,
    // has its goal motion carried back and stays off (release). from and to
    // are not read.
    void EngageAllInkyChains(int32_t from, int32_t to, bool keepGoalParents, int32_t linkArgument,
                             bool reparentOnly);
    void ReleaseAllInkyChains(int32_t from, int32_t to, bool keepGoalParents, bool reparentOnly);

    // --- Single-mesh set-up (FigureSetup.cpp) ---------------------------

    // The body parts' meshes merged into one new mesh (null when none has a
    // polygon): parts in list order (with skipOff, those that are off are
    // left out), seams closed through the weld maps, then the mesh of the
    // figure's "<name>_SETUP" actor. Each part's setupVertexBase becomes its
    // first vertex in the result, and each polygon ends in exactly one
    // body-part group (the part's internal name cut at its last ':', or
    // whole with keepFullNames), keeping its other groups unless
    // clearGroups. With bakeMorphs the constant morph targets are applied to
    // the copies merged; every part keeps its own vertices. With outActors
    // (and outCount) given, the parts merged are appended to it and counted.
    Geometry* BuildSetupMesh(bool clearGroups, bool keepFullNames, bool skipOff, bool bakeMorphs, int32_t* outCount,
                             ObjList* outActors);
    // Starts the set-up: the merged mesh on the "<name>_SETUP" prop (found
    // in the figure or the scene, else made), hung below the root and
    // remembered by the scene; the figure in its reset pose; "neckDummy"
    // shown; bone meshes for the visible parts. True when some actor has a
    // morph-target channel.
    bool BuildSetupActor();
    // Ends it: the set-up prop's mesh is cut back into the visible body
    // parts by their groups, the welds are rebuilt, and the prop keeps the
    // polygons of no part (after asking, unless quiet) or is deleted. 2 when
    // the user refused (nothing changed), else 0.
    int32_t FinishSetupActor(bool quiet);
    // Lists an actor the set-up made (the figure becomes its figure, display
    // mode 9, customMaterial cleared). 0; 0 for null; -1 without a scene or
    // memory.
    int32_t AddSetupPart(Actor* actor);
    // Destroys the listed actors that have no parent, then the list.
    void FreeSetupParts();
    // A "<internal name>_BENDABLE" prop of the "_FULL_BODY_" group of the
    // figure's geometry file, as a set-up part; only while there are no
    // set-up parts. Always 0.
    int32_t BuildBendableProp();
    // Groups the actor's polygons by the nearest bone of the figure's
    // visible body parts (the actor's vertices end where they were). 0; -1
    // for a null actor, one without a mesh, or without memory.
    int32_t AssignPolygonsToNearestBones(Actor* actor);

    // --- Balance (FigureBalance.cpp) ------------------------------------

    void PrepareBalance();
    void ApplyBalance();

    // --- Height presets and proportions (FigureProportions.cpp) ---------

    // Sets canonType and scales the standard body parts (values and initial
    // values) to the proportions of the preset (kHeightPresetRows); any other
    // id, the neutral one included, keeps canonType and sets neutral values.
    // The guides are rebuilt; true when the guide box could be.
    bool ApplyHeightPreset(int32_t presetId);
    // The preset of canonType (the tallest for a height without one).
    int32_t HeightPresetId() const;
    // The records' proportions and pose applied to the figure (nothing
    // without a "BODY" or a movie) and read back. Applying proportions keeps
    // the lowest point where it was.
    void ApplyProportions(const ProportionRecord& record);
    void ReadProportions(ProportionRecord& record) const;
    void ApplyPose(const PoseRecord& record);
    void ReadPose(PoseRecord& record) const;
    // Moves the children of "BODY" (their translation channels, keyed at
    // the current frame) so that the lowest point comes to height. A child
    // whose parent's transform cannot be inverted is left where it is.
    void MoveLowestPointTo(float height);

    // --- Writing (FigureWriter.cpp) ---------------------------------------

    // The "figureResFile" line (outside library files) and the declaration
    // blocks of the actors the option word admits. Always 0.
    virtual int32_t WriteDeclarations(FileStream* stream);
    // The "figureResFile" line, the actors' data sections and the "figure"
    // block. 0, or -1 when a line of the block's body failed (the closing
    // brace is then not written).
    virtual int32_t WriteFigureBlock(FileStream* stream);

    // --- Library files (FigureLibraryFiles.cpp; the kind-specific writers
    // and readers are in FigureLibraryFiles.h) ------------------------------

    // The generic library file of the figure: its declarations and data
    // (pose root, name as given), with the whole animation as keys or the
    // scene's frame range; writeClearKeys adds the "clearFigureKeys" line
    // when the range is not written as keys. 1 written, 0 not.
    uint8_t WriteLibraryFile(const char* name, const char* subfolder, uint8_t wholeAnimation, uint32_t baseOptions,
                             int32_t unused, uint8_t writeClearKeys);
    // Reads a generic library file (pose root, name as given) onto the
    // figure's scene. 1 read, 0 when the file could not be read.
    uint8_t ReadLibraryFile(const char* name, const char* subfolder, int32_t unusedA, int32_t unusedB);
    // The pose file of the null name ("_DADAD_EDU_.pz2" under the pose
    // root): the current pose, or the whole animation. 1 written, 0 not.
    uint8_t WriteTempPoseFile(uint8_t wholeAnimation);
    // A pose file (pose root and extension rule) that holds only the
    // version block and "clearFigureKeys" with the frame count. 1 written.
    uint8_t WriteClearKeysFile(const char* name, const char* subfolder);
    // folder and file joined with ':' (one ':' between them whether or not
    // folder ends in one) into out; false, out empty, when it does not fit
    // capacity bytes or an argument is null.
    static bool MakeLibraryPath(const char* folder, const char* file, char* out, int32_t capacity);
    // 1 when the figure belongs to a family: its top (FamilyTop) is another
    // figure, or another figure of the scene depends on it.
    bool HasRelatedFigures() const;
    // The family's top: conforming figures climb to the figure they conform
    // to, others through their root's parents to the first actor of a
    // figure. The climb stops at the first figure met twice.
    Figure* FamilyTop() const;

    // --- Quaternion rotations (FigureQuaternion.cpp) --------------------

    // Actor::SetQuaternionInterpolation(on) on every actor, in list order.
    void SetQuaternionInterpolation(uint8_t on);

    Actor* rootActor = nullptr;
    ObjList* actors = nullptr;  // owned with the actors
    // Name index of actors; AddActor, AddActorFirst and RemoveActor report
    // their changes to it, and it reports its names to the scene's census.
    mutable ActorNameIndex actorNames;
    ObjList* setupParts = nullptr;  // the single-mesh set-up's; none until used
    int32_t displayMode = kFigureDisplayUseParent;
    int32_t figureType = 0;
    int32_t origFigureType = 0;
    int32_t setting = 0;
    int32_t number = 0;
    int32_t instanceNumber = 0;
    int32_t visible = 1;
    Actor* defaultPick = nullptr;
    Prop* keySummaryProp = nullptr;  // owned; its key track is the key summary
    int32_t figureIdA = 0;
    int32_t figureIdB = 0;
    int32_t savedIdB = 0;
    int32_t savedIdA = 0;
    int32_t savedFigureType = 0;
    float canonType = kDefaultCanonType;  // height in head heights
    MaterialRecord* materials = nullptr;  // owned chain
    uint8_t displayOn = 1;
    Geometry* guideBoxGeometry = nullptr;  // owned, like the three below
    Geometry* headGuideGeometry = nullptr;
    Geometry* hipMarkGeometry = nullptr;
    Geometry* shoulderMarkGeometry = nullptr;
    GeometryWorkingCopy* guideBoxCopy = nullptr;  // owned, like the three below
    GeometryWorkingCopy* headGuideCopy = nullptr;
    GeometryWorkingCopy* hipMarkCopy = nullptr;
    GeometryWorkingCopy* shoulderMarkCopy = nullptr;
    char figureResFile[kFigureResFileBytes] = {};
    int16_t figureResId = -1;
    InkyChainList inkyChains;  // owned
    float bounds[6] = {};  // minimum x, y, z, maximum x, y, z
    Vec3 centre;
    Vec3 worldCentre;
    float size = 0.0f;
    Vec3 facingPoint{0.0f, 0.2f, 0.0f};
    uint8_t chainsStale = 1;  // an actor's world transform changed since the chains were solved
    Figure* conformFigure = nullptr;  // the figure this one conforms to (not owned)
    Vec3 centreOfMass;
    Vec3 balanceAnchor;
    Vec3 balanceAnchorSource;
    float totalMass = 0.0f;
    uint8_t balanceAnchorTaken = 0;  // per figure: balanceAnchorSource has been taken
    // The start-up script reference.
    int32_t startupNumber1 = 0;
    int32_t startupNumber2 = 0;
    uint8_t startupFlag = 0;
    char startupScriptPath[kStartupScriptBytes] = {};
    int16_t startupVolume = 0;
    int32_t startupFolderId = 0;

    // The figure's actors may bend at their joints.
    bool AllowsBending() const { return (figureFlags & kFigureAllowsBending) != 0; }
    uint32_t figureFlags = kFigureAllowsBending;

private:
    // Walks for the balance pass (FigureBalance.cpp).
    void ComputeCentreOfMass();
    // Index of materials by name (reset where the chain is freed).
    mutable MaterialIndex materialIndex_;
};

// Group clean-up of a mesh against the figure's actors: a named group that
// no actor claims (by compacted internal name / by geometry-source file
// name) is emptied and its name blanked.
void RemoveGroupsWithoutPart(Geometry* geometry, const Figure* figure);
void RemoveGroupsWithoutSource(Geometry* geometry, const Figure* figure);

// The two list predicates of the figure's actor lookups.
bool FigureActorDisplayNameIs(const Actor* actor, const char* name);
bool FigureActorInternalNameMatches(const Actor* actor, const char* name);

// Rotation resets of the conforming and set-up code: the rotation channels
// (kinds 1 to 3) to their initial value / 0, at the current frame or every
// key; props, cameras, lights, mirrors, deformer and zone props are skipped.
void ResetActorRotations(Actor* actor, bool allKeys);
void ZeroActorRotations(Actor* actor, bool allKeys);
// The chain's link actors: clear the dynamics lock of an actor that is a
// link of a chain that is on.
void ClearDynamicsLockOnChainLinks(Actor* actor);
// The index of the actor's link; a new link (weight 1, the actor's joint
// points) when it has none; kInkyNoLink when the link cannot be added.
int32_t AddLinkIfAbsent(InkyChain* chain, Actor* actor);
// The actor is the link, one of its dependants, or the link hangs below it.
bool IsChainRelatedActor(const Actor* actor, const Actor* link);
// Goes to the next frame at which an actor tied to the chain has a key;
// frame 0 when there is none (or without a figure).
void StepToNextChainKey(const InkyChain* chain, const Figure* figure);
