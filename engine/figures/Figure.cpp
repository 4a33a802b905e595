// Figure object: lifetime, names, the actor list, flags, the queries other
// code makes of a figure, conforming and the rotation resets.
#include "engine/figures/Figure.h"

#include <cstring>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Prop.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/WorkingCopy.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

// Half the edge of the cube that stands in for a figure without bounds. Its edge is 0.8, so
// UpdateBoundingBox then gives a size of 0.8 * 20/37, about 0.432.
constexpr float kEmptyFigureHalfExtent = 0.4f;
constexpr double kFigureSizeFactor = 0.5405405405405405;  // 20/37
// Bound on the upward walk of DependsOn: a malformed hierarchy whose figure
// roots lead back down cannot make it run forever.
constexpr int32_t kMaxDependencySteps = 1 << 20;

// Positions run from 1 to Count(), not from 0. A slot may hold null, so callers either test the
// result or pass it to a function that accepts null.
Actor* ActorAt(const ObjList* list, int32_t i) { return static_cast<Actor*>(list->GetAt(i)); }

// a is b or hangs below it.
bool IsAtOrBelow(const Actor* a, const Actor* b) { return a && b && (a == b || a->HasAncestor(b)); }

bool SkipsRotationResets(const Actor* actor) {
    const TypeCode code = actor->GetTypeCode();
    return code == kMirrorActorCode || code == kLightCode || code == kCameraCode || code == kBasePropCode ||
           actor->IsKind(kPropFamily) || actor->IsKind(kDeformerPropFamily) || actor->IsKind(kZonePropFamily);
}

// Shared body of the reset and zero functions. A null actor is accepted, which lets the loops over
// the list pass ActorAt's result straight in. A rotation channel the actor lacks is skipped and
// the others are still set.
void SetRotations(Actor* actor, bool allKeys, bool toInitial) {
    if (!actor || SkipsRotationResets(actor)) return;
    for (int32_t kind = 1; kind <= 3; ++kind) {
        Channel* c = actor->FindChannelByKind(kind);
        if (!c) continue;
        const float v = toInitial ? c->initValue : 0.0f;
        if (allKeys)
            c->SetValueAtAllKeys(v);
        else
            c->SetValue(v);
    }
    // Runs once, after the three channels have their values, so the hierarchy is not updated from
    // a half-reset rotation.
    actor->UpdateHierarchy();
}

// Actors with a conform target take their placement from it. The others in the tree, such as parts
// that found no partner in the target figure, are placed by their own transform.
void FollowConformingFrom(Actor* actor) {
    WalkActorTree(actor, AnyActor, [](Actor* a) {
        if (a->conformTarget) {
            a->FollowConformingTarget();
        } else {
            // The world transform comes first so that the inverse is refreshed for the new
            // placement, not the previous one.
            a->UpdateWorldTransform();
            a->UpdateInverseWorldMatrix();
        }
        return true;
    });
}

}  // namespace

bool FigureActorDisplayNameIs(const Actor* actor, const char* name) {
    return actor && name && std::strcmp(actor->displayName, name) == 0;
}

bool FigureActorInternalNameMatches(const Actor* actor, const char* name) {
    return actor && name && NameMatchesIgnoringSuffix(actor->internalName, name);
}

void ResetActorRotations(Actor* actor, bool allKeys) { SetRotations(actor, allKeys, true); }

void ZeroActorRotations(Actor* actor, bool allKeys) { SetRotations(actor, allKeys, false); }

// A failed list allocation raises the out-of-memory flag and leaves actors null. The object still
// exists, which is why the methods here test actors before walking it. The defaults of a new
// figure come from Init, not from here.
Figure::Figure(Scene* owningScene, EngineOwner* engineOwner) : SceneObject(kFigureCode, owningScene, engineOwner) {
    actors = new (std::nothrow) ObjList;
    if (!actors) OutOfMemoryFlag() = 1;
    if (scene) actorNames.ReportTo(&scene->figureActorNames, this);
}

// The order matters: the set-up parts go first, then the scene drops its references to this
// figure, and only then are the actors destroyed. The scene is therefore told while the actor list
// is still intact.
Figure::~Figure() {
    FreeSetupParts();
    if (scene && scene->setupFigure == this) scene->setupFigure = nullptr;
    // Actors that other figures' lists hold may still name this one.
    if (scene) scene->NoteFigureGone(this);
    if (actors) {
        TakeEachFromFront(*actors, [](void* element) {
            auto* actor = static_cast<Actor*>(element);
            if (!actor) return;
            // Cleared before the delete, so the actor's destructor finds no figure and cannot call
            // back into one that is being torn down.
            actor->figure = nullptr;
            delete actor;
        });
        delete actors;
        actors = nullptr;
    }
    rootActor = nullptr;
    while (materials) {
        // The link is read before the record is freed, since it lives inside the record.
        MaterialRecord* next = materials->next;
        FreeMaterialRecord(materials);
        materials = next;
    }
    materialIndex_.Reset();
    defaultPick = nullptr;
    for (Geometry** g : {&guideBoxGeometry, &headGuideGeometry, &hipMarkGeometry, &shoulderMarkGeometry}) {
        FreeGeometry(*g);
        *g = nullptr;
    }
    for (GeometryWorkingCopy** c : {&guideBoxCopy, &headGuideCopy, &hipMarkCopy, &shoulderMarkCopy}) {
        FreeGeometryWorkingCopy(*c);
        *c = nullptr;
    }
    // The chains go with inkyChains.
    delete keySummaryProp;
    keySummaryProp = nullptr;
}

// Fields are reset, but the actor list is not emptied here and an existing key-summary prop is
// kept, so a second call does not create another prop.
void Figure::Init(const char* name) {
    SetName(name, false);
    SetInternalName(name, false);
    setting = kNewFigureSetting;
    visible = 1;
    rootActor = nullptr;
    defaultPick = nullptr;
    figureResFile[0] = '\0';
    figureResId = -1;
    figureType = 0;
    origFigureType = kDefaultOrigFigureType;
    savedFigureType = kDefaultOrigFigureType;
    // A plain assignment: any conforming, locked or stale-keys bit set earlier is dropped.
    figureFlags = kFigureAllowsBending;
    canonType = kDefaultCanonType;
    figureIdA = kDefaultFigureIdA;
    figureIdB = kDefaultFigureIdB;
    savedIdB = kDefaultFigureIdB;
    savedIdA = kDefaultFigureIdA;
    displayOn = 1;
    BuildGuideBox();
    BuildHeadGuides();
    displayMode = kFigureDisplayUseParent;
    chainsStale = 1;
    facingPoint = Vec3{0.0f, 0.2f, 0.0f};
    worldCentre = Vec3{};
    if (!keySummaryProp) {
        keySummaryProp = static_cast<Prop*>(CreateObjectByType(kPropCode, scene, nullptr));
        if (keySummaryProp) {
            keySummaryProp->InitDefaults();
            // The summary prop stays outside the hierarchy, so a parent it was given on creation
            // is taken away again.
            if (keySummaryProp->parent) keySummaryProp->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
        }
    }
}

// Only the message reaches the owner; the second argument is dropped.
int32_t Figure::NotifyOwner(int32_t message, int32_t) { return owner ? owner->FigureNotify(this, message) : 0; }

void Figure::SetName(const char* name, bool reportRename) {
    // A cut copy: the caller's text is never written.
    CopyFixedText(displayName, name);
    if (!scene) return;
    // Works on the name already stored in the figure, so the copy has to come first. Without a
    // scene the name is kept as given, duplicates included.
    scene->MakeFigureNameUnique(this, reportRename);
    scene->flags |= kSceneNamesOrHierarchyChanged;
}

void Figure::SetInternalName(const char* name, bool reportRename) {
    CopyFixedText(internalName, name);
    if (scene) scene->MakeFigureNameUnique(this, reportRename);
}

int32_t Figure::DisplayMode() const {
    if (displayMode != kFigureDisplayUseParent) return displayMode;
    return scene ? scene->displayMode : 1;
}

// An actor already listed is not appended twice, but it still gets its figure pointer, its
// materials and the scene mark again.
bool Figure::AddActor(Actor* actor) {
    if (!actor || !actors) return false;
    if (!actorNames.Holds(actors, actor)) {
        const int32_t before = actors->Count();
        // An unchanged count means the list could not grow. Returning here leaves the actor
        // untouched, still with its previous figure.
        if (actors->Append(actor) == before) return false;
        // After an append the count is also the new actor's position, which is what the index is
        // told.
        actorNames.NoteInserted(actors, actors->Count());
    }
    actor->SetFigure(this);
    // Actors flagged with a custom material are not bound to the figure's records.
    if (!(actor->flags & kActorCustomMaterial)) SyncMaterials(actor);
    if (scene) scene->MarkActorAdded();
    return true;
}

// An actor that is already listed keeps its place; it is not moved to the front.
bool Figure::AddActorFirst(Actor* actor) {
    if (!actor || !actors) return false;
    if (!actorNames.Holds(actors, actor)) {
        if (!actors->InsertAt(actor, 1)) return false;
        actorNames.NoteInserted(actors, 1);
    }
    actor->SetFigure(this);
    if (!(actor->flags & kActorCustomMaterial)) SyncMaterials(actor);
    return true;
}

void Figure::RemoveActor(Actor* actor) {
    if (!actors || !actor) return;
    // The chains are cleared even when the actor turns out not to be in the list.
    for (int32_t i = 0; i < InkyChainCount(); ++i) RemoveActorFromInkyChain(GetInkyChain(i), actor);
    // Position 0 means the actor is not listed, so neither the list nor the name index changes.
    if (const int32_t at = actors->PositionFromEnds(actor)) {
        actors->RemoveAt(at);
        actorNames.NoteRemoved(actors, actor);
    }
    // The actor lives on and may be deleted by its holder later, so the figure must not keep
    // pointers to it. The actor's own figure pointer is not reset here.
    if (rootActor == actor) rootActor = nullptr;
    if (defaultPick == actor) defaultPick = nullptr;
    if (!scene) return;
    scene->MarkStructureChanged();
    scene->NotifyOwner(kMessageFigureEdited, 0);
}

// No check is made for a record of the same name; a caller that wants names unique has to try
// FindMaterial first.
MaterialRecord* Figure::AddMaterial(const char* name) {
    MaterialRecord* record = CreateMaterialRecord();
    if (!record) return nullptr;
    CopyFixedText(record->name, name);
    // An empty chain has no last record, and the new one then becomes its head.
    if (MaterialRecord* last = materialIndex_.Last(materials))
        last->next = record;
    else
        materials = record;
    return record;
}

bool Figure::FindMaterial(const char* name, MaterialRecord** out) const {
    *out = materialIndex_.Find(materials, name);
    return *out != nullptr;
}

// The lock is passed on to the actors listed at the time of the call, in addition to the figure's
// own bit.
void Figure::SetLocked(bool on) {
    if (on)
        figureFlags |= kFigureLocked;
    else
        figureFlags &= ~kFigureLocked;
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i)
            if (Actor* a = ActorAt(actors, i)) a->SetLocked(on);
    }
    if (scene) scene->flags |= kSceneDirtyBit8;
}

// Takes a snapshot: each actor saves its joint points, and the current ids and type go into the
// saved fields, replacing the previous snapshot.
void Figure::Memorize() {
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i)
            if (Actor* a = ActorAt(actors, i)) a->SaveJointPoints();
    }
    savedIdB = figureIdB;
    savedIdA = figureIdA;
    savedFigureType = figureType;
}

void Figure::LowestPoint(float* y) {
    float lowest = kNoLowestPoint;
    // Solving can move actors, so it has to precede the reading of their bounds.
    SolveInkyChains(nullptr);
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            Actor* a = ActorAt(actors, i);
            if (!a) continue;
            float lo[3], hi[3], c[3];
            a->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &c[0], &c[1], &c[2]);
            // Index 1 is y. Actors reaching down to 0.3 and -0.1 give -0.1.
            if (lo[1] <= lowest) lowest = lo[1];
        }
    }
    if (y) *y = lowest;
}

void Figure::UpdateBoundingBox() {
    // A separate pass over the whole list, so that the zone channels of every actor have been
    // applied before the first bounds are read.
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i)
            if (Actor* a = ActorAt(actors, i)) a->ApplyToZoneChannels();
    }
    if (scene) scene->MarkFigureChanged(this);
    BoundingBox box;
    InitBox(box);
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            Actor* a = ActorAt(actors, i);
            if (!a) continue;
            BoundingBox part;
            a->GetWorldBounds(&part);
            // An actor without a mesh answers an inverted box: it has no
            // bounds to add.
            if (part.minX > part.maxX) continue;
            if (part.minX < box.minX) box.minX = part.minX;
            if (part.minY < box.minY) box.minY = part.minY;
            if (part.minZ < box.minZ) box.minZ = part.minZ;
            if (part.maxX > box.maxX) box.maxX = part.maxX;
            if (part.maxY > box.maxY) box.maxY = part.maxY;
            if (part.maxZ > box.maxZ) box.maxZ = part.maxZ;
        }
    }
    // An untouched starting value shows that no actor contributed bounds, whether the list is
    // empty or its actors have no mesh.
    if (box.minX == kEmptyBoxBound) {
        box.minX = box.minY = box.minZ = -kEmptyFigureHalfExtent;
        box.maxX = box.maxY = box.maxZ = kEmptyFigureHalfExtent;
    }
    const float values[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
    float largest = 0.0f;
    float mid[3];
    for (int k = 0; k < 3; ++k) {
        bounds[k] = values[k];
        bounds[3 + k] = values[3 + k];
        mid[k] = (values[k] + values[3 + k]) * 0.5f;
        const float extent = values[3 + k] - values[k];
        // The first axis is taken unconditionally, so largest starts from a real extent.
        if (k == 0 || extent > largest) largest = extent;
    }
    centre = Vec3{mid[0], mid[1], mid[2]};
    // For example, a box whose longest side is 1.85 gets the size 1.85 * 20/37 = 1.0.
    size = static_cast<float>(largest * kFigureSizeFactor);
}

// Three routes are tried in turn: this root hangs at or below the other's root, the figure
// conforms to the other or to something below it, or a figure met while climbing the parents is
// the other or conforms to it. A figure never depends on itself.
bool Figure::DependsOn(const Figure* other) const {
    if (!other || other == this || !rootActor) return false;
    if (other->rootActor && IsAtOrBelow(rootActor, other->rootActor)) return true;
    if ((figureFlags & kFigureConforming) && conformFigure) {
        if (conformFigure == other) return true;
        if (IsAtOrBelow(conformFigure->rootActor, other->rootActor)) return true;
    }
    // The climb begins at the root's grandparent, so without one there is nothing left to test.
    if (!rootActor->parent || !rootActor->parent->parent) return false;
    Actor* a = rootActor->parent->parent;
    for (int32_t steps = 0; a && steps < kMaxDependencySteps; ++steps) {
        Figure* f = a->figure;
        if (f == other) return true;
        if (f && f->ConformsTo(other)) return true;
        // Inside a figure the climb jumps to the parent of that figure's root, skipping the actors
        // between. An actor without a figure is climbed one parent at a time.
        a = f && f->rootActor ? f->rootActor->parent : a->parent;
    }
    return false;
}

// One actor bound to a part of the other figure is enough, even when conformFigure names a
// different one. Without the conforming flag the targets are not looked at.
bool Figure::ConformsTo(const Figure* other) const {
    if (!other || other == this || !(figureFlags & kFigureConforming)) return false;
    if (conformFigure == other) return true;
    if (!actors) return false;
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        const Actor* a = ActorAt(actors, i);
        if (a && a->conformTarget && a->conformTarget->figure == other) return true;
    }
    return false;
}

// With duplicate names the first actor in list order wins.
Actor* Figure::FindActorByDisplayName(const char* name) const {
    if (!actors || !name) return nullptr;
    for (int32_t i = 1; i <= actors->Count(); ++i)
        if (Actor* a = ActorAt(actors, i); FigureActorDisplayNameIs(a, name)) return a;
    return nullptr;
}

// The index answers as the walk in list order would (ActorNameIndex.h).
Actor* Figure::FindActorByInternalName(const char* name) const {
    if (!actors || !name) return nullptr;
    return actorNames.FindByStem(actors, name);
}

// A null target ends conforming and unbinds each actor; the rotations are left as they are. With a
// target, the order is reset, then bind, then reorder in the scene.
void Figure::SetConformTarget(Figure* target) {
    if (!target) {
        figureFlags &= ~kFigureConforming;
        conformFigure = nullptr;
        if (actors) {
            for (int32_t i = 1; i <= actors->Count(); ++i)
                if (Actor* a = ActorAt(actors, i)) a->SetConformingTarget(nullptr, false);
        }
        return;
    }
    if (actors) {
        // Rotations return to their initial values at every key before partners are set, so
        // earlier posing or animation is not left beneath the conforming.
        for (int32_t i = 1; i <= actors->Count(); ++i) ResetActorRotations(ActorAt(actors, i), true);
    }
    conformFigure = target;
    figureFlags |= kFigureConforming;
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            Actor* a = ActorAt(actors, i);
            if (!a) continue;
            Actor* partner = target->FindActorByDisplayName(a->displayName);
            // The display name is tried first and the internal name only as a fallback. When both
            // fail the null partner is still passed on, so the actor loses any former target.
            if (!partner) partner = target->FindActorByInternalName(a->internalName);
            // The root, its direct children and chain goals currently away from their non-IK
            // parent get a reset of their channel values, beyond the rotations already reset
            // above.
            if (a == rootActor) a->ResetChannelValues();
            if (rootActor && a->parent == rootActor) a->ResetChannelValues();
            if ((a->chainFlags & 1u) && a->parent != a->nonInkyParent) a->ResetChannelValues();
            a->SetConformingTarget(partner, false);
        }
    }
    // A conformed figure follows its target in the scene's list.
    if (scene && scene->figures) {
        const int32_t mine = scene->figures->IndexOf(this);
        const int32_t theirs = scene->figures->IndexOf(target);
        // Position 0 means not in the list. With this figure at 2 and the target at 5 it moves to
        // 5; at 5 and 2 the order already holds and nothing moves.
        if (mine && theirs && mine < theirs) scene->figures->MoveTo(this, theirs);
    }
}

void Figure::UpdateConformingTransforms() {
    if (!rootActor || !(figureFlags & kFigureConforming)) return;
    FollowConformingFrom(rootActor);
}

bool Figure::HasDeformerPropChannels() const {
    if (!actors) return false;
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        const Actor* a = ActorAt(actors, i);
        if (!a || !a->channels) continue;
        for (int32_t j = 1; j <= a->channels->Count(); ++j) {
            const auto* c = static_cast<const Channel*>(a->channels->GetAt(j));
            if (c && c->IsKind(kDeformerPropChannelCode)) return true;
        }
    }
    return false;
}

void Figure::KeyChannelsAtCurrentFrame() {
    if (!actors) return;
    for (int32_t i = 1; i <= actors->Count(); ++i)
        if (Actor* a = ActorAt(actors, i)) a->KeyChannelsAtCurrentFrame(false);
}

float Figure::ThighLength() const {
    // Looks for the canonical internal name first, then translates it to the local part name and
    // searches the display names, so a figure with only localised names can still be measured.
    auto find = [this](const char* name) {
        if (Actor* a = FindActorByInternalName(name)) return a;
        char local[kObjectNameBytes];
        CanonicalToLocalPartName(name, local, sizeof local);
        return FindActorByDisplayName(local);
    };
    const Actor* thigh = find("lThigh");
    const Actor* shin = find("lShin");
    if (!thigh || !shin) return 0.0f;
    return Vec3Length(Vec3Sub(thigh->origin, shin->origin));
}

void Figure::SetStartupScript(int32_t number1, int32_t number2, bool keepFlag, int16_t volumeReference,
                              int32_t folderId, const char* path) {
    startupNumber1 = number1;
    startupNumber2 = number2;
    // The flag is only ever cleared here; with keepFlag it stays as it was.
    if (!keepFlag) startupFlag = 0;
    // A null path, an empty one and a literal pair of quote marks are all stored as an empty path.
    // The volume and folder id are stored regardless.
    if (!path || path[0] == '\0' || std::strcmp(path, "\"\"") == 0)
        startupScriptPath[0] = '\0';
    else
        CopyFixedText(startupScriptPath, path);
    startupVolume = volumeReference;
    startupFolderId = folderId;
}

void Figure::ZeroRotations(bool allKeys) {
    if (!actors) return;
    for (int32_t i = 1; i <= actors->Count(); ++i) ZeroActorRotations(ActorAt(actors, i), allKeys);
}
