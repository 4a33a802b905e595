// Actor object and lifetime: construction, destruction, the plain accessors,
// the state flags, the after-load passes, bounds, posed-mesh emission and the
// operations whose behaviour comes with later work.
#include "engine/actors/Actor.h"

#include <cstring>
#include <new>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {


void FreeDynArray(void* array) {
    if (array) DynArray::Free(array);
}

}  // namespace

bool ReportUnbuiltActorOperation(const char* operation) {
    if (!operation) return false;
    ActorState& state = GetActorState();
    for (int32_t i = 0; i < state.reportedUnbuiltCount; ++i)
        if (std::strcmp(state.reportedUnbuilt[i], operation) == 0) return false;
    // A full record stops remembering: later reports repeat rather than
    // growing the record.
    if (state.reportedUnbuiltCount < kMaxReportedUnbuilt)
        state.reportedUnbuilt[state.reportedUnbuiltCount++] = operation;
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
    storageOffset = GetFileIoState().decodeOffset;

    EnsureList(channels);
    EnsureList(children);
    // The alternate-geometry list is made by the geometry work when it adds
    // the first record.

    ComputeBounds();
    worldCentre = centre;
    boneAxis = endPoint;
    keyTrack = KeyTrack::Create();

    flags = kActorNewFlags;
    if (document.quatInterpolation) flags |= kActorQuaternionKeys;
    if (owningScene) {
        // The root actor is "UNIVERSE" in every scene that has one; the
        // lookup covers scenes whose root is not set yet.
        Actor* universe = owningScene->rootActor;
        if (!universe || std::strcmp(universe->internalName, kUniverseActorName) != 0)
            universe = owningScene->FindActorByName(kUniverseActorName);
        if (universe && universe != this) SetParent(universe, 0, 0, 0, nullptr, 0, 0);
    }
    flags |= kActorCastsShadow;
}

Actor::~Actor() {
    conformTarget = nullptr;
    if (scene) scene->MarkStructureChanged();
    if (GetActorState().CurrentActor == this) GetActorState().CurrentActor = nullptr;
    if (scene && scene->rootActor == this) scene->rootActor = nullptr;

    FreeGeometryWorkingCopy(meshCopy);
    FreeGeometryWorkingCopy(boxCopy);
    FreeGeometryWorkingCopy(originIndicatorCopy);
    FreeGeometryWorkingCopy(endPointIndicatorCopy);
    meshCopy = boxCopy = originIndicatorCopy = endPointIndicatorCopy = nullptr;
    for (int32_t i = 0; i < kMaxWelds; ++i) {
        FreeDynArray(weldMaps[i]);
        weldMaps[i] = nullptr;
    }
    // A mesh the current geometry cache holds belongs to the cache.
    GeometryCache* cache = CurrentGeometryCache();
    if (geometry && !(cache && cache->HoldsGeometry(geometry))) FreeGeometry(geometry);
    geometry = nullptr;
    if (savedMesh && !(cache && cache->HoldsGeometry(savedMesh))) FreeGeometry(savedMesh);
    savedMesh = nullptr;
    FreeGeometry(trackingBox);
    trackingBox = nullptr;

    if (channels) {
        while (channels->Count() > 0) DeleteObjectCallback(channels->PopBack());
        delete channels;
        channels = nullptr;
    }
    currentChannel = nullptr;
    pointAtChannel = nullptr;
    if (children) {
        while (children->Count() > 0) {
            if (auto* child = static_cast<Actor*>(children->PopBack())) child->parent = nullptr;
        }
        delete children;
        children = nullptr;
    }
    // The records belong to the geometry work; without it the list is empty.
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
        MaterialRecord* next = materials->next;
        DestroyMaterialRecord(materials);
        materials = next;
    }

    if (parent && parent->children) {
        if (const int32_t at = parent->children->IndexOf(this)) parent->children->RemoveAt(at);
    }
    parent = nullptr;
    if (figure && figure->actors) {
        if (const int32_t at = figure->actors->IndexOf(this)) figure->actors->RemoveAt(at);
    }
    figure = nullptr;
}

bool Actor::EnsureList(ObjList*& list) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) OutOfMemoryFlag() = 1;
    }
    return list != nullptr;
}

void Actor::RemoveDependant(ListOwnerBase* object) {
    ListOwnerBase::RemoveDependant(object);
    if (!object) return;
    if (object == static_cast<ListOwnerBase*>(conformTarget)) conformTarget = nullptr;
    if (object == static_cast<ListOwnerBase*>(nonInkyParent)) nonInkyParent = nullptr;
    if (object == static_cast<ListOwnerBase*>(inkyParent)) inkyParent = nullptr;
    if (object == static_cast<ListOwnerBase*>(pointAtChannel)) pointAtChannel = nullptr;
}

int32_t Actor::NotifyOwner(int32_t message, int32_t argument) { return SceneObject::NotifyOwner(message, argument); }

bool Actor::IsCurrentActor() const { return GetActorState().CurrentActor == this; }

void Actor::SetColor(uint16_t red, uint16_t green, uint16_t blue) {
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    colorSet = 1;
}

void Actor::SetChannelRefA(int32_t refKind, int32_t refValue) {
    channelRefA[0] = refKind;
    channelRefA[1] = refValue;
}

void Actor::SetChannelRefB(int32_t refKind, int32_t refValue) {
    channelRefB[0] = refKind;
    channelRefB[1] = refValue;
}

void Actor::GetChannelRefA(int32_t* refKind, int32_t* refValue) const {
    if (refKind) *refKind = channelRefA[0];
    if (refValue) *refValue = channelRefA[1];
}

void Actor::GetChannelRefB(int32_t* refKind, int32_t* refValue) const {
    if (refKind) *refKind = channelRefB[0];
    if (refValue) *refValue = channelRefB[1];
}

int32_t Actor::NotifyScene1032() { return scene ? scene->NotifyOwner(1032, 0) : 0; }

void Actor::EvaluateChannels(bool flag) {
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->UpdateValueFromKeys();
    }
    if (flag) AfterLoad();
}

void Actor::NotifyMovieInfo() {
    if (CurrentMovieInfo()) EvaluateChannels(false);
}

void Actor::AfterLoad() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelInList(channels, i)) c->AfterLoadRefresh();
}

void Actor::AfterLoad2() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelInList(channels, i)) c->AfterLoadRefresh2();
}

void Actor::SetKeyTracksFlag0(bool on) {
    const int32_t n = channels ? channels->Count() : 0;
    if (on) {
        bool anyStatic = false;
        for (int32_t i = 1; i <= n; ++i) {
            Channel* c = ChannelInList(channels, i);
            if (c && c->keyTrack && c->keyTrack->GetFlag0()) anyStatic = true;
        }
        if (!anyStatic) {
            for (int32_t i = 1; i <= n; ++i)
                if (Channel* c = ChannelInList(channels, i)) c->staticValue = c->value;
        }
    }
    if (keyTrack) keyTrack->SetFlag0(on);
    for (int32_t i = 1; i <= n; ++i) {
        Channel* c = ChannelInList(channels, i);
        if (c && c->keyTrack) c->keyTrack->SetFlag0(on);
    }
}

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
    if (geometry) {
        if (included)
            geometry->flags |= 1u;
        else
            geometry->flags &= ~1u;
    }
}

void Actor::MarkChanged() {
    flags |= kActorChanged;
    if (scene) scene->SetChangeFlag01();
}

bool Actor::FindMaterial(const char* name, MaterialRecord** out) const {
    *out = nullptr;
    if (!name) return false;
    for (MaterialRecord* m = materials; m; m = m->next) {
        if (std::strcmp(m->name, name) == 0) {
            *out = m;
            return true;
        }
    }
    return false;
}

void Actor::ComputeBounds() {
    const Geometry* source = trackingBox ? trackingBox : geometry;
    if (!source || source->vertexCount < 1 || !source->vertices) {
        for (int k = 0; k < 3; ++k) {
            bounds[k] = kEmptyActorBoundsMin;
            bounds[3 + k] = kEmptyActorBoundsMax;
        }
    } else {
        float c[3];
        GetGeometryBounds(source, &bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5], &c[0],
                          &c[1], &c[2]);
    }
    centre = Vec3{(bounds[0] + bounds[3]) * 0.5f, (bounds[1] + bounds[4]) * 0.5f, (bounds[2] + bounds[5]) * 0.5f};
}

void Actor::GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centerX,
                      float* centerY, float* centerZ) const {
    float lo[3] = {kNoBoundsMin, kNoBoundsMin, kNoBoundsMin};
    float hi[3] = {kNoBoundsMax, kNoBoundsMax, kNoBoundsMax};
    if (geometry && geometry->vertices) {
        for (int32_t i = 0; i < geometry->vertexCount; ++i) {
            Vec3 p;
            MatTransformPoints(&geometry->vertices[i], &p, 1, worldMatrix);
            const float v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                if (v[k] < lo[k]) lo[k] = v[k];
                if (v[k] > hi[k]) hi[k] = v[k];
            }
        }
    }
    *minX = lo[0];
    *minY = lo[1];
    *minZ = lo[2];
    *maxX = hi[0];
    *maxY = hi[1];
    *maxZ = hi[2];
    *centerX = (lo[0] + hi[0]) * 0.5f;
    *centerY = (lo[1] + hi[1]) * 0.5f;
    *centerZ = (lo[2] + hi[2]) * 0.5f;
}

void Actor::GetWorldBounds(BoundingBox* box) const {
    if (!box) return;
    float center[3];
    GetBounds(&box->minX, &box->minY, &box->minZ, &box->maxX, &box->maxY, &box->maxZ, &center[0], &center[1],
              &center[2]);
}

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
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && position[sorted[j]] < position[sorted[j - 1]]; --j) {
            const int32_t t = sorted[j];
            sorted[j] = sorted[j - 1];
            sorted[j - 1] = t;
        }
    }
    for (int k = 0; k < 3; ++k) order[k] = sorted[k];
}

int32_t Actor::PrepareDraw(const Matrix4*, bool, bool collect, float*, float*) {
    return collect ? EmitPosedMesh() : 0;
}

int32_t Actor::EmitPosedMesh() {
    MeshSink* sink = scene ? scene->meshSink : nullptr;
    if (!sink || !geometry) return 0;
    // Bit 0 is the included mark (SetIncluded); an actor that is off is
    // left out.
    if (!IsOn()) geometry->flags &= ~1u;
    const char* parentInternal = parent ? parent->internalName : "";
    const char* parentDisplay = parent ? parent->displayName : "";
    return sink->AddPosedMesh(internalName, displayName, parentInternal, parentDisplay,
                              figure ? figure->displayName : nullptr, geometry, geometry->vertices,
                              geometry->polygonNormals);
}

void Actor::SwitchGeometry(int32_t index) {
    if (index == currentAlternate) return;
    if (index > AlternateGeomCount()) return;
    currentAlternate = index < 0 ? 0 : index;
}

void Actor::TransformJointSetup(const Matrix4& m, int32_t, int32_t) {
    MatTransformPoints(&origin, &origin, 1, m);
    MatTransformPoints(&endPoint, &endPoint, 1, m);
}

bool Actor::HasConformingLink() const { return conformTarget != nullptr || conformUseCount > 0; }

// Operations of later work. Each reports itself once and returns its
// neutral result; the out-parameters are set first.
#define VORIZ_UNBUILT(Signature, Name, Result) \
    Signature {                                \
        ReportUnbuiltActorOperation(Name);     \
        Result;                                \
    }

VORIZ_UNBUILT(void Actor::BuildBoxGeometry(float, float, float, float, float, float), "BuildBoxGeometry", return)
VORIZ_UNBUILT(void Actor::DeformForDraw(const Matrix4*), "DeformForDraw", return)
VORIZ_UNBUILT(void Actor::DeformBoxForDraw(const Matrix4*), "DeformBoxForDraw", return)
VORIZ_UNBUILT(void Actor::SetGeometry(Geometry*), "SetGeometry", return)
VORIZ_UNBUILT(void Actor::NormalizeMeshSize(), "NormalizeMeshSize", return)
VORIZ_UNBUILT(void Actor::MakeWorkingCopies(), "MakeWorkingCopies", return)
VORIZ_UNBUILT(void Actor::FreeWorkingCopies(), "FreeWorkingCopies", return)
VORIZ_UNBUILT(void Actor::CreateStandardChannels(), "CreateStandardChannels", return)
VORIZ_UNBUILT(int32_t Actor::Write(FileStream*), "Write", return -1)
VORIZ_UNBUILT(int32_t Actor::WriteGeometry(FileStream*), "WriteGeometry", return -1)
VORIZ_UNBUILT(int32_t Actor::WriteBody(FileStream*), "WriteBody", return -1)
VORIZ_UNBUILT(int32_t Actor::WriteChannels(FileStream*), "WriteChannels", return -1)
VORIZ_UNBUILT(int32_t Actor::WriteRib(FileStream*), "WriteRib", return -1)
VORIZ_UNBUILT(int32_t Actor::WriteDefaultGeomName(FileStream*), "WriteDefaultGeomName", return -1)
VORIZ_UNBUILT(int32_t Actor::ReadParameterList(void*), "ReadParameterList", return -1)
VORIZ_UNBUILT(void Actor::FlagEdgesByTable(), "FlagEdgesByTable", return)
VORIZ_UNBUILT(void Actor::FlagEdgesByNeighbour(), "FlagEdgesByNeighbour", return)
VORIZ_UNBUILT(void Actor::FlagEdgesByFacing(), "FlagEdgesByFacing", return)
VORIZ_UNBUILT(void Actor::ClearEdgeFlags(), "ClearEdgeFlags", return)
VORIZ_UNBUILT(void Actor::DragDynamicsGoal(const Vec3*), "DragDynamicsGoal", return)
VORIZ_UNBUILT(void Actor::RotateByDrag(float, float), "RotateByDrag", return)
VORIZ_UNBUILT(void Actor::UpdateEndPointFromChild(), "UpdateEndPointFromChild", return)
VORIZ_UNBUILT(bool Actor::LoadGeometryResource(), "LoadGeometryResource", return false)
VORIZ_UNBUILT(void Actor::SetGeometrySource(int32_t), "SetGeometrySource", return)
VORIZ_UNBUILT(void Actor::SetDisplayOrigin(uint8_t), "SetDisplayOrigin", return)
VORIZ_UNBUILT(void Actor::TransformOriginIndicator(const Matrix4*), "TransformOriginIndicator", return)
VORIZ_UNBUILT(void Actor::DrawPreview(), "DrawPreview", return)
VORIZ_UNBUILT(void Actor::BuildOriginIndicator(), "BuildOriginIndicator", return)
VORIZ_UNBUILT(void Actor::SetTransformFromMatrix(const Matrix4&, const Matrix4&, int32_t), "SetTransformFromMatrix",
              return)
VORIZ_UNBUILT(int32_t Actor::FindAlternateGeom(const char*), "FindAlternateGeom", return -1)
VORIZ_UNBUILT(int32_t Actor::AddAlternateGeom(const char*, const char*), "AddAlternateGeom", return -1)
VORIZ_UNBUILT(bool Actor::UseResourceFile(), "UseResourceFile", return false)
VORIZ_UNBUILT(bool Actor::UsesTextures(), "UsesTextures", return false)
VORIZ_UNBUILT(MaterialRecord* Actor::GetMaterialList(), "GetMaterialList", return nullptr)
VORIZ_UNBUILT(int32_t Actor::GetDisplayMode(), "GetDisplayMode", return displayMode)
VORIZ_UNBUILT(void Actor::MoveToPoints(int32_t, const Vec3*, const Vec3*, const Vec3*), "MoveToPoints", return)
VORIZ_UNBUILT(void Actor::ApplyPointAt(bool), "ApplyPointAt", return)
VORIZ_UNBUILT(void Actor::PropagateChange(), "PropagateChange", return)
VORIZ_UNBUILT(void Actor::SaveChannelValues(), "SaveChannelValues", return)
VORIZ_UNBUILT(void Actor::SaveState(), "SaveState", return)
VORIZ_UNBUILT(void Actor::RestoreState(), "RestoreState", return)
VORIZ_UNBUILT(void Actor::ChannelsHook29(), "ChannelsHook29", return)
VORIZ_UNBUILT(void Actor::ChannelsHook30(), "ChannelsHook30", return)
VORIZ_UNBUILT(void Actor::ChannelsHook32(), "ChannelsHook32", return)
VORIZ_UNBUILT(void Actor::ChannelsHook34(), "ChannelsHook34", return)
VORIZ_UNBUILT(void Actor::ChannelsHook35(), "ChannelsHook35", return)
VORIZ_UNBUILT(void Actor::ChannelsHook36(), "ChannelsHook36", return)
VORIZ_UNBUILT(void Actor::EndPointFromFirstChild(), "EndPointFromFirstChild", return)
VORIZ_UNBUILT(void Actor::RebuildWeldMaps(), "RebuildWeldMaps", return)
VORIZ_UNBUILT(void Actor::FreeNormals(), "FreeNormals", return)
VORIZ_UNBUILT(void Actor::BuildBoneGeometry(), "BuildBoneGeometry", return)
VORIZ_UNBUILT(void Actor::SaveJointPoints(), "SaveJointPoints", return)
VORIZ_UNBUILT(void Actor::ComputeJointUpPoint(), "ComputeJointUpPoint", return)
VORIZ_UNBUILT(void Actor::UpdateLinkedChannels(bool, int32_t), "UpdateLinkedChannels", return)
VORIZ_UNBUILT(void Actor::ResetEndPointCopy(), "ResetEndPointCopy", return)
VORIZ_UNBUILT(void Actor::SetOriginCopy(const Vec3& point, bool), "SetOriginCopy", origin = point)
VORIZ_UNBUILT(bool Actor::CanTranslate(), "CanTranslate", return true)
VORIZ_UNBUILT(void Actor::BeginChainStep(), "BeginChainStep", return)
VORIZ_UNBUILT(void Actor::SetChainAnchors(), "SetChainAnchors", return)
VORIZ_UNBUILT(void Actor::ComputeChainDerivative(), "ComputeChainDerivative", return)
VORIZ_UNBUILT(void Actor::ApplyChainDerivative(), "ApplyChainDerivative", return)
VORIZ_UNBUILT(void Actor::Rk4Accumulate(), "Rk4Accumulate", return)
VORIZ_UNBUILT(void Actor::TakeChainState(), "TakeChainState", return)
VORIZ_UNBUILT(void Actor::UpdateChainPoints(), "UpdateChainPoints", return)
VORIZ_UNBUILT(void Actor::IsLockedCurrent(bool), "IsLockedCurrent", return)
VORIZ_UNBUILT(void Actor::CommitChainMotion(), "CommitChainMotion", return)
VORIZ_UNBUILT(void Actor::LinkDynamicsChain(), "LinkDynamicsChain", return)
#undef VORIZ_UNBUILT

void Actor::GetDepthRange(float* nearest, float* farthest) {
    if (nearest) *nearest = kNoBoundsMin;
    if (farthest) *farthest = kNoBoundsMax;
    ReportUnbuiltActorOperation("GetDepthRange");
}

void Actor::GetWorldJointPoints(Vec3* o, Vec3* e, Vec3* u) {
    if (o) *o = worldOrigin;
    if (e) *e = worldEndPoint;
    if (u) *u = worldUpPoint;
    ReportUnbuiltActorOperation("GetWorldJointPoints");
}
