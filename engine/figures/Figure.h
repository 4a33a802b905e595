// Figure: a set of body-part actors under one root, with its materials and
// inverse-kinematics chains.
//
// First form: names and defaults, the actor list, the material records, the
// display switch and the owner notification. Materials kept in step with
// the actors' meshes, chains, transforms and set-up mode come with the
// figure work.
#pragma once

#include <cstdint>
#include <new>

#include "engine/figures/InkyChain.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;
struct GeometryMaterialEntry;

inline constexpr int32_t kNewFigureSetting = 1136;
// Sent to the scene when an actor leaves the figure.
inline constexpr int32_t kMessageFigureEdited = 1094;

// Figure flag bits.
inline constexpr uint32_t kFigureAllowsBending = 0x1;  // set at creation
inline constexpr uint32_t kFigureConforming = 0x2;
inline constexpr uint32_t kFigureKeysChanged = 0x4;
inline constexpr uint32_t kFigureLocked = 0x8;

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
    // Deletes the figure's actors and material records.
    ~Figure() override;

    // Both names and the defaults of a new figure.
    void Init(const char* name);
    void SetFigureType(int32_t type) { figureType = type; }
    // The owner's figure notification; 0 without owner.
    int32_t NotifyOwner(int32_t message, int32_t argument) override;

    bool IsDisplayOn() const { return displayOn != 0; }
    void SetDisplayOn(bool on) { displayOn = on ? 1 : 0; }

    // Appends (or inserts first) an actor not yet in the list, makes this
    // its figure and sets the scene's actor-added bit. False when the list
    // cannot grow.
    bool AddActor(Actor* actor);
    bool AddActorFirst(Actor* actor);
    // Takes the actor out of the list and notifies the scene.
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

    // Figure-wide passes that the figure work fills in.
    virtual void DrawGuides() {}
    virtual void UpdateTransforms(bool) {}
    virtual bool KeysChanged() const { return false; }
    virtual void RebuildKeySummary() {}
    virtual void Memorize() {}

    void PostReadHook() {}
    void UpdateInkyGoalChannels() {}
    int32_t InkyChainCount() const { return inkyChains.Count(); }
    // The chain at index (from 0), or none.
    InkyChain* GetInkyChain(int32_t index) const { return inkyChains.At(index); }
    // Appends a new empty chain and answers its index; the count (and no
    // chain) when it cannot be made.
    int32_t AddInkyChain() {
        const int32_t index = inkyChains.Count();
        auto* chain = new (std::nothrow) InkyChain;
        if (chain && !inkyChains.Add(chain)) delete chain;
        return index;
    }

    // --- Quaternion rotations and what the actor key work reads
    // (FigureQuaternion.cpp). IsLocked and MarkKeysChanged are first forms
    // until the figure key work takes them over.

    // Actor::SetQuaternionInterpolation(on) on every actor, in list order.
    void SetQuaternionInterpolation(uint8_t on);
    bool IsLocked() const { return (figureFlags & kFigureLocked) != 0; }
    // Flag 0x4 and the scene's change bit 0x01.
    void MarkKeysChanged();

    Actor* rootActor = nullptr;
    ObjList* actors = nullptr;  // owned with the actors
    int32_t figureType = 0;
    int32_t origFigureType = 0;
    int32_t setting = 0;
    int32_t number = 0;
    int32_t instanceNumber = 0;
    int32_t visible = 1;
    Actor* defaultPick = nullptr;
    MaterialRecord* materials = nullptr;  // owned chain
    uint8_t displayOn = 1;
    InkyChainList inkyChains;  // owned
    uint8_t chainsStale = 0;   // an actor's world transform changed since the chains were set
    Figure* conformFigure = nullptr;  // the figure this one conforms to (not owned)

    // The figure's actors may bend at their joints.
    bool AllowsBending() const { return (figureFlags & kFigureAllowsBending) != 0; }
    uint32_t figureFlags = kFigureAllowsBending;
};
