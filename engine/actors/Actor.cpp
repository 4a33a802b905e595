#include "engine/actors/Actor.h"

#include <cstring>
#include <new>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/Geometry.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

bool SameTextIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

Channel* ChannelAt(const ObjList* list, int32_t position) { return static_cast<Channel*>(list->GetAt(position)); }

}  // namespace

Actor::Actor(TypeCode code, Scene* owningScene, EngineOwner* engineOwner) : SceneObject(code, owningScene, engineOwner) {
    MatIdentity(worldTransform);
    MatIdentity(worldMatrix);
    MatIdentity(inverseWorldMatrix);
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    MatIdentity(orientationMatrix);
    MatIdentity(inverseOrientationMatrix);
    MatIdentity(vertexWorldMatrix);
    MatIdentity(inverseVertexWorldMatrix);
    if (owningScene && owningScene->rootActor && owningScene->rootActor != this)
        SetParent(owningScene->rootActor, 0, 0, 0, nullptr, 0, 0);
}

Actor::~Actor() {
    if (GetActorState().CurrentActor == this) GetActorState().CurrentActor = nullptr;
    if (scene && scene->rootActor == this) scene->rootActor = nullptr;
    if (channels) {
        while (channels->Count() > 0) DeleteObjectCallback(channels->PopBack());
        delete channels;
        channels = nullptr;
    }
    if (keyTrack) keyTrack->Release();
    keyTrack = nullptr;
    if (children) {
        while (children->Count() > 0) {
            if (auto* child = static_cast<Actor*>(children->PopBack())) child->parent = nullptr;
        }
        delete children;
        children = nullptr;
    }
    if (parent && parent->children) {
        if (const int32_t at = parent->children->IndexOf(this)) parent->children->RemoveAt(at);
    }
    parent = nullptr;
    if (figure && figure->actors) {
        if (const int32_t at = figure->actors->IndexOf(this)) figure->actors->RemoveAt(at);
    }
    figure = nullptr;
    for (int32_t i = 0; i < kMaxWelds; ++i) {
        if (weldMaps[i]) DynArray::Free(weldMaps[i]);
        weldMaps[i] = nullptr;
    }
}

bool Actor::EnsureList(ObjList*& list) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) OutOfMemoryFlag() = 1;
    }
    return list != nullptr;
}

void Actor::SetDisplayName(const char* name, int32_t) { CopyFixedText(displayName, name); }

void Actor::SetInternalName(const char* name, int32_t) { CopyFixedText(internalName, name); }

void Actor::RemoveDependant(ListOwnerBase* object) {
    ListOwnerBase::RemoveDependant(object);
    if (!object) return;
    if (object == static_cast<ListOwnerBase*>(conformTarget)) conformTarget = nullptr;
    if (object == static_cast<ListOwnerBase*>(storedParent)) storedParent = nullptr;
    if (object == static_cast<ListOwnerBase*>(storedIkParent)) storedIkParent = nullptr;
}

bool Actor::HasAncestor(const Actor* ancestor) const {
    if (!ancestor) return false;
    // A walk bounded by the tree: SetParent never closes a cycle.
    for (const Actor* a = parent; a; a = a->parent)
        if (a == ancestor) return true;
    return false;
}

int32_t Actor::SetParent(Actor* newParent, int32_t keepWorldPose, int32_t, int32_t, void*, int32_t, int32_t) {
    if (std::strcmp(internalName, kUniverseActorName) == 0) return kParentRefused;
    if (newParent == this) return kParentRefused;
    // A descendant as parent would close a loop that every hierarchy walk
    // would follow forever.
    if (newParent && newParent->HasAncestor(this)) return kParentRefused;
    if (newParent == parent) return 0;
    if (newParent && !EnsureList(newParent->children)) return kParentRefused;

    if (keepWorldPose && scene) scene->NotifyOwner(kMessageStructureEdit, 0);
    if (parent && parent->children) {
        if (const int32_t at = parent->children->IndexOf(this)) parent->children->RemoveAt(at);
    }
    parent = nullptr;
    if (newParent) {
        const int32_t before = newParent->children->Count();
        if (newParent->children->Append(this) == before) return kParentRefused;
        parent = newParent;
    }
    if (keepWorldPose && scene) scene->NotifyOwner(kMessageRedraw, 0);
    return 0;
}

bool Actor::AddChannel(Channel* channel, int32_t) {
    if (!channel || !EnsureList(channels)) return false;
    const int32_t before = channels->Count();
    return channels->Append(channel) > before;
}

bool Actor::AddChannelFirst(Channel* channel) {
    if (!channel || !EnsureList(channels)) return false;
    return channels->InsertAt(channel, 1);
}

void Actor::RemoveChannel(Channel* channel) {
    if (!channels) return;
    if (const int32_t at = channels->IndexOf(channel)) channels->RemoveAt(at);
}

Channel* Actor::FindChannelByName(const char* name) const {
    if (!channels || !name) return nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelAt(channels, i);
        if (c && SameTextIgnoringCase(c->internalName, name)) return c;
    }
    return nullptr;
}

Channel* Actor::FindChannelByDisplayName(const char* name) const {
    if (!channels || !name) return nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelAt(channels, i);
        if (c && SameTextIgnoringCase(c->displayName, name)) return c;
    }
    return nullptr;
}

Channel* Actor::FindChannelByKind(int32_t kindNumber) const {
    if (!channels) return nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelAt(channels, i);
        if (c && c->kind == kindNumber) return c;
    }
    return nullptr;
}

void Actor::SetChannelRefA(int32_t refKind, int32_t refValue) {
    channelRefA[0] = refKind;
    channelRefA[1] = refValue;
}

void Actor::SetChannelRefB(int32_t refKind, int32_t refValue) {
    channelRefB[0] = refKind;
    channelRefB[1] = refValue;
}

void Actor::EvaluateChannels(bool flag) {
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelAt(channels, i)) c->UpdateValueFromKeys();
    }
    if (flag) AfterLoad();
}

void Actor::NotifyMovieInfo() {
    if (CurrentMovieInfo()) EvaluateChannels(false);
}

void Actor::AfterLoad() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelAt(channels, i)) c->AfterLoadRefresh();
}

void Actor::AfterLoad2() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelAt(channels, i)) c->AfterLoadRefresh2();
}

void Actor::SetKeyTracksFlag0(bool on) {
    const int32_t n = channels ? channels->Count() : 0;
    if (on) {
        bool anyStatic = false;
        for (int32_t i = 1; i <= n; ++i) {
            Channel* c = ChannelAt(channels, i);
            if (c && c->keyTrack && c->keyTrack->GetFlag0()) anyStatic = true;
        }
        if (!anyStatic) {
            for (int32_t i = 1; i <= n; ++i)
                if (Channel* c = ChannelAt(channels, i)) c->staticValue = c->value;
        }
    }
    if (keyTrack) keyTrack->SetFlag0(on);
    for (int32_t i = 1; i <= n; ++i) {
        Channel* c = ChannelAt(channels, i);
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

void Actor::SetUpdatePending(uint8_t pending) {
    const bool becomesSet = pending && !updatePending;
    updatePending = pending;
    if (!becomesSet) return;
    ObjList* list = Dependants();
    if (!list) return;
    // Spreads only on a change from clear to set, so loops end.
    for (int32_t i = 1; i <= list->Count(); ++i) {
        SceneObject* object = AsSceneObject(list->GetAt(i));
        if (object && object->IsKind(kActorFamily)) static_cast<Actor*>(object)->SetUpdatePending(1);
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

void Actor::ApplyChannelTransforms() {
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    if (!channels) return;
    ++channelWalkDepth;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelAt(channels, i)) c->Apply(1.0f);
    --channelWalkDepth;
    if (channelWalkDepth > 0) return;
    // Channels that asked to go during the walk.
    for (int32_t i = channels->Count(); i >= 1; --i) {
        Channel* c = ChannelAt(channels, i);
        if (c && c->removeAfterWalk) {
            channels->RemoveAt(i);
            delete c;
        }
    }
}

void Actor::BuildOrientationMatrices() {
    if (!(flags & kActorOrientation)) return;
    const Vec3& o = origin;
    Matrix4 toOrigin;
    Matrix4 back;
    Matrix4 r;
    MatTranslate(-o.x, -o.y, -o.z, toOrigin);
    MatTranslate(o.x, o.y, o.z, back);
    constexpr double kRadians = 0.017453292519943295;
    const double ax = orientation.x * kRadians;
    const double ay = orientation.y * kRadians;
    const double az = orientation.z * kRadians;
    // T(-o) x Rz(-az) x Ry(-ay) x Rx(-ax) x T(o)
    Matrix4& m = orientationMatrix;
    m = toOrigin;
    MatMultiply(m, MatRotateAxis('z', -az, r), m);
    MatMultiply(m, MatRotateAxis('y', -ay, r), m);
    MatMultiply(m, MatRotateAxis('x', -ax, r), m);
    MatMultiply(m, back, m);
    // T(-o) x Rx(ax) x Ry(ay) x Rz(az) x T(o)
    Matrix4& n = inverseOrientationMatrix;
    n = toOrigin;
    MatMultiply(n, MatRotateAxis('x', ax, r), n);
    MatMultiply(n, MatRotateAxis('y', ay, r), n);
    MatMultiply(n, MatRotateAxis('z', az, r), n);
    MatMultiply(n, back, n);
}

void Actor::TransformJointSetup(const Matrix4& m, int32_t, int32_t) {
    MatTransformPoints(&origin, &origin, 1, m);
    MatTransformPoints(&endPoint, &endPoint, 1, m);
}

void Actor::SwitchGeometry(int32_t index) {
    if (index == currentAlternate) return;
    if (index > AlternateGeomCount()) return;
    currentAlternate = index < 0 ? 0 : index;
}
