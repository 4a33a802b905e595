// Actor object and lifetime: construction, destruction, the plain accessors,
// the state flags, the after-load passes and the operations whose behaviour
// comes with later work.
#include "engine/actors/Actor.h"

#include <cstring>
#include <new>

#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/MeshHolders.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {


void FreeDynArray(void* array) {
    if (array) DynArray::Free(array);
}

}  // namespace

// Returns true only when it shows the message. A null name, or one already in the record, gives
// false. Names are compared by text, but the record keeps the caller's pointer, not a copy, so the
// string must outlive the actor state; a literal does.
bool ReportUnbuiltActorOperation(const char* operation) {
    if (!operation) return false;
    ActorState& state = GetActorState();
    for (int32_t i = 0; i < state.reportedUnbuiltCount; ++i)
        if (std::strcmp(state.reportedUnbuilt[i], operation) == 0) return false;
    // A full record stops remembering: later reports repeat rather than
    // growing the record.
    if (state.reportedUnbuiltCount < kMaxReportedUnbuilt)
        state.reportedUnbuilt[state.reportedUnbuiltCount++] = operation;
    // The fixed text takes 25 characters and the terminator one, which leaves 102 for the
    // operation name.
    char text[128];
    FormatText(text, sizeof text, "Actor::%s is not built yet\n", operation);
    SinkShowText(text);
    return true;
}

Actor::Actor(TypeCode code, Scene* owningScene, EngineOwner* engineOwner) : SceneObject(code, owningScene, engineOwner) {
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    MatIdentity(worldMatrix);
    MatIdentity(vertexWorldMatrix);
    MatIdentity(motionMatrix);
    MatIdentity(inverseVertexWorldMatrix);
    MatIdentity(orientationMatrix);
    MatIdentity(inverseOrientationMatrix);
    const EngineDocumentOptions& document = GetSceneState().options;
    for (int k = 0; k < 3; ++k) color[k] = document.defaultColor[k];
    // Taken once here: the actor keeps the offset that was current when it was constructed.
    storageOffset = GetFileIoState().decodeOffset;

    // The results are ignored, so after a failed allocation either list may be null; later code
    // tests them before use.
    EnsureList(channels);
    EnsureList(children);
    // The alternate-geometry list is made by the geometry work when it adds
    // the first record.

    ComputeBounds();
    // The world matrix is still the identity, so the local centre just computed is the world
    // centre too.
    worldCentre = centre;
    boneAxis = endPoint;
    keyTrack = KeyTrack::Create();

    // A plain assignment that drops any earlier bits, so every other flag has to be added after
    // it.
    flags = kActorNewFlags;
    if (document.quatInterpolation) flags |= kActorQuaternionKeys;
    if (owningScene) {
        // The root actor is "UNIVERSE" in every scene that has one; the
        // lookup covers scenes whose root is not set yet.
        Actor* universe = owningScene->rootActor;
        if (!universe || std::strcmp(universe->internalName, kUniverseActorName) != 0)
            universe = owningScene->FindActorByName(kUniverseActorName);
        // The actor must not become its own parent. When no universe is found it stays without
        // one.
        if (universe && universe != this) SetParent(universe, 0, 0, 0, nullptr, 0, 0);
    }
    flags |= kActorCastsShadow;
    AddLiveActor(this);
}

// Unhooks the actor from shared state first, while its own members are still intact, then frees
// what it owns, and last leaves its parent's and figure's lists. Channels, materials and alternate
// geometries go with it; children are only detached.
Actor::~Actor() {
    RemoveLiveActor(this);
    EndWorldVertices();
    if (conformTarget) SetConformingTarget(nullptr, false);
    if (scene) scene->MarkStructureChanged();
    if (GetActorState().CurrentActor == this) GetActorState().CurrentActor = nullptr;
    if (scene && scene->rootActor == this) scene->rootActor = nullptr;
    if (scene && scene->setupActor == this) scene->setupActor = nullptr;

    FreeGeometryWorkingCopy(meshCopy);
    FreeGeometryWorkingCopy(boxCopy);
    FreeGeometryWorkingCopy(originIndicatorCopy);
    FreeGeometryWorkingCopy(endPointIndicatorCopy);
    meshCopy = boxCopy = originIndicatorCopy = endPointIndicatorCopy = nullptr;
    DropFromWeldLists();
    for (int32_t i = 0; i < kMaxWelds; ++i) {
        FreeDynArray(weldMaps[i]);
        weldMaps[i] = nullptr;
    }
    // A mesh the current geometry cache holds gets its reference back.
    ReleaseActorMesh(geometry);
    geometry = nullptr;
    ReleaseActorMesh(savedMesh);
    savedMesh = nullptr;
    FreeGeometry(trackingBox);
    trackingBox = nullptr;

    // Each channel leaves the list before it is deleted, so the list never holds a pointer to a
    // destroyed channel.
    if (channels) {
        while (channels->Count() > 0) DeleteObjectCallback(channels->PopBack());
        delete channels;
        channels = nullptr;
    }
    // Either pointer may name a channel deleted just above.
    currentChannel = nullptr;
    pointAtChannel = nullptr;
    if (children) {
        while (children->Count() > 0) {
            // Clearing the child's parent keeps its own destructor, which may run later, from
            // reaching into this deleted actor's list.
            if (auto* child = static_cast<Actor*>(children->PopBack())) child->parent = nullptr;
        }
        delete children;
        children = nullptr;
    }
    if (alternateGeoms) {
        while (alternateGeoms->Count() > 0) delete static_cast<AlternateGeom*>(alternateGeoms->PopBack());
    }
    delete alternateGeoms;
    alternateGeoms = nullptr;

    if (keyTrack) keyTrack->Release();
    keyTrack = nullptr;
    FreeGeometry(originIndicator);
    originIndicator = nullptr;
    FreeDynArray(vertexNormals);
    vertexNormals = nullptr;
    FreeDynArray(vertexTangents);
    vertexTangents = nullptr;
    while (materials) {
        // The link is read first because freeing the record takes its next pointer with it.
        MaterialRecord* next = materials->next;
        FreeMaterialRecord(materials);
        materials = next;
    }
    materialIndex_.Reset();

    if (parent && parent->children) {
        parent->children->RemoveAt(parent->children->PositionFromEnds(this));
    }
    parent = nullptr;
    if (figure) figure->ForgetChainMember(this);
    if (figure && figure->actors) {
        // Position 0 means the figure does not list this actor; the name index is then left alone
        // too. Otherwise it is told only after the list has changed.
        if (const int32_t at = figure->actors->PositionFromEnds(this)) {
            figure->actors->RemoveAt(at);
            figure->actorNames.NoteRemoved(figure->actors, this);
        }
    }
    figure = nullptr;
}

// Creates the list only when the pointer is null, so repeated calls keep the existing one. On
// failure the pointer stays null, the out-of-memory flag is set and the result is false.
bool Actor::EnsureList(ObjList*& list) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) OutOfMemoryFlag() = 1;
    }
    return list != nullptr;
}

void Actor::RemoveDependant(ListOwnerBase* object) {
    ListOwnerBase::RemoveDependant(object);
    // Without this return a null object would equal an unset conformTarget and run the drop for a
    // target that never existed.
    if (!object) return;
    if (object == static_cast<ListOwnerBase*>(conformTarget)) DropGoneConformingTarget();
    if (object == static_cast<ListOwnerBase*>(nonInkyParent)) nonInkyParent = nullptr;
    if (object == static_cast<ListOwnerBase*>(inkyParent)) inkyParent = nullptr;
    if (object == static_cast<ListOwnerBase*>(pointAtChannel)) pointAtChannel = nullptr;
}

bool Actor::IsCurrentActor() const { return GetActorState().CurrentActor == this; }

void Actor::SetColor(uint16_t red, uint16_t green, uint16_t blue) {
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    colorSet = 1;
}

int32_t Actor::NotifyScene1032() { return scene ? scene->NotifyOwner(1032, 0) : 0; }

// The stored bit means off, so turning the actor on clears it. An update is requested even when
// the state does not change.
void Actor::SetOn(bool on) {
    if (on)
        flags &= ~kActorOff;
    else
        flags |= kActorOff;
    SetUpdatePending(1);
}

void Actor::SetIncluded(bool included) {
    if (included)
        flags |= kActorIncluded;
    else
        flags &= ~kActorIncluded;
    // Bit 0 of the mesh flags mirrors the actor's flag. Only the mesh held at this moment is
    // updated.
    if (geometry) {
        if (included)
            geometry->flags |= 1u;
        else
            geometry->flags &= ~1u;
    }
}

// Always writes the result, null when nothing matches, so the out pointer itself must be valid.
bool Actor::FindMaterial(const char* name, MaterialRecord** out) const {
    *out = materialIndex_.Find(materials, name);
    return *out != nullptr;
}

// Writes axis numbers (0 x, 1 y, 2 z) in the order their channels stand in the list. Each
// out-parameter may be null. An axis without a channel counts as position 0. With x at 3, y at 5
// and z at 4 the order is 0, 2, 1.
void Actor::GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const {
    Channel* rotation[3] = {FindChannelByKind(1), FindChannelByKind(2), FindChannelByKind(3)};
    int32_t position[3];
    for (int k = 0; k < 3; ++k) position[k] = rotation[k] && channels ? channels->IndexOf(rotation[k]) : 0;
    if (rotX) *rotX = rotation[0];
    if (rotY) *rotY = rotation[1];
    if (rotZ) *rotZ = rotation[2];
    if (!order) return;
    // Ascending position; among equal positions z before y before x.
    int32_t sorted[3] = {2, 1, 0};
    // Insertion sort; the strict comparison never swaps equal positions, which preserves the
    // starting z, y, x order for ties.
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && position[sorted[j]] < position[sorted[j - 1]]; --j) {
            const int32_t t = sorted[j];
            sorted[j] = sorted[j - 1];
            sorted[j - 1] = t;
        }
    }
    for (int k = 0; k < 3; ++k) order[k] = sorted[k];
}


// Operations of later work. Each reports itself once and returns its
// neutral result; the out-parameters are set first.
#define VORIZ_UNBUILT(Signature, Name, Result) \
    Signature {                                \
        ReportUnbuiltActorOperation(Name);     \
        Result;                                \
    }

VORIZ_UNBUILT(void Actor::FreeNormals(), "FreeNormals", return)
#undef VORIZ_UNBUILT

void Actor::SetFigure(Figure* owningFigure) {
    // Stored before the scene is told, so that scene code reading the actor's figure finds the new
    // one.
    figure = owningFigure;
    if (scene) scene->NoteActorFigureSet(this);
}
