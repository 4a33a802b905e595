/*
 * Supplies the weights that limit where a deformer acts, together with the sphere meshes that show
 * those limits. InitZones prepares the falloff curve and group list that the weighting reads
 * later, while the mesh is built at the first draw that finds no geometry. To weigh a vertex,
 * SphereZoneProp carries it into zone coordinates and looks up its distance from the origin on the
 * curve; when group names are listed, MarkGroupVertices first picks out the vertices that count.
 * The destructor has to leave the deformers that refer to the zone before it frees what the zone
 * owns.
 */
#include "engine/figures/ZoneProps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/actors/ActorRecipes.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/Channel.h"
#include "engine/channels/SplineCurve.h"
#include "engine/figures/DeformerProps.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/Matrix4.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float kPropScaleMinimum = 0.001f;
constexpr float kPropScaleStep = 0.004f;
constexpr float kPropTranslateStep = 0.002f;
constexpr float kZoneFitScale = 0.8f;
constexpr int32_t kZoneGroupNameBytes = 256;

// The default falloff: full weight at the centre, none at the surface.
constexpr float kFalloffKeys[][2] = {{0.0f, 1.0f}, {0.2f, 0.93f}, {0.8f, 0.07f}, {1.0f, 0.0f}};

// The stock ball is 0.1 across and stands on the ground: move it down onto
// the origin, then scale it to radius 1.
constexpr float kBallLift = -0.05f;
constexpr float kBallScale = 20.0f;
constexpr Vec3 kSphereEndPoint{0.0f, 0.6f, 0.0f};
constexpr Vec3 kSpheres2EndPoint{0.0f, 0.1f, 0.0f};
constexpr float kPreviewKd[4] = {0.13f, 0.764965f, 0.166598f, 1.0f};
constexpr float kPreviewKs[4] = {0.1f, 0.1f, 0.1f, 1.0f};

// In the order the channels apply: scales, rotations y, x, z, translations.
constexpr TransformChannelRow kPropTransformChannels[] = {
    {kPropagatingScaleChannelCode, 10, 5, 1.0f, true, kPropScaleStep},
    {0x80021, 7, 6, 1.0f, true, kPropScaleStep},
    {0x80022, 8, 7, 1.0f, true, kPropScaleStep},
    {0x80023, 9, 8, 1.0f, true, kPropScaleStep},
    {kRotateYChannelCode, 2, 10, 0.0f, false, 1.0f},
    {kRotateXChannelCode, 1, 9, 0.0f, false, 1.0f},
    {kRotateZChannelCode, 3, 11, 0.0f, false, 1.0f},
    {kTranslateXChannelCode, 4, 12, 0.0f, false, kPropTranslateStep},
    {kTranslateYChannelCode, 5, 13, 0.0f, false, kPropTranslateStep},
    {kTranslateZChannelCode, 6, 14, 0.0f, false, kPropTranslateStep},
};

// Writes the initial value along with the current one, so that the two agree after a fit. Null is
// let through, so a caller can pass the result of a channel lookup unchecked.
void SetZoneChannelValue(Channel* channel, float v) {
    if (!channel) return;
    channel->SetValue(v);
    channel->SetInitValue(v);
}

}  // namespace

// Channels.

void AddPropTransformChannels(Actor* prop, bool axisScales) {
    for (const TransformChannelRow& row : kPropTransformChannels) {
        // Without axis scales the three rows from 0x80021 to 0x80023 drop out and seven channels
        // remain. The others keep their table order, which is the order they are applied in.
        if (!axisScales && row.scale && row.kind != kKindScale) continue;
        AddTransformChannel(prop, row, kPropScaleMinimum);  // one the factory cannot make is skipped
    }
}

void InitZoneLook(Prop* prop) {
    if (!prop) return;
    // The qualified call runs the actor's defaults alone, past any override in Prop or a zone
    // class; the prop's own fields are cleared by hand below.
    prop->Actor::InitDefaults();
    prop->flags |= kActorCustomMaterial;
    prop->kindWord = 0;
    prop->smartParent = 0;
    if (MaterialRecord* first = prop->materials) {
        constexpr float kZoneLook[4] = {0.0f, 1.0f, 1.0f, 1.0f};
        std::copy(std::begin(kZoneLook), std::end(kZoneLook), first->KdColor);
        std::copy(std::begin(kZoneLook), std::end(kZoneLook), first->KsColor);
        std::copy(std::begin(kZoneLook), std::end(kZoneLook), first->KaColor);
    }
    prop->displayMode = kDisplayModeEdgesOnly;
}

// ZoneProp.

ZoneProp::~ZoneProp() {
    // Leave the deformers and channels while still a zone.
    if (ObjList* links = References()) {
        // Counting down and testing the count again keeps the index valid if a RemoveZone call
        // shortens this list, even by several entries at once.
        for (int32_t i = links->Count(); i >= 1; --i) {
            if (i > links->Count()) continue;
            SceneObject* other = AsSceneObject(links->GetAt(i));
            if (IsOfFamily(other, kDeformerPropFamily))
                static_cast<DeformerProp*>(other)->RemoveZone(this);
            else if (IsExactType(other, kDeformerPropChannelCode))
                static_cast<DeformerPropChannel*>(other)->RemoveZone(this);
        }
    }
    if (zoneGroups) {
        // Each name is a separate DynArray block made by AddZoneGroup, so the names are freed
        // before the list that holds their pointers.
        for (int32_t i = 1; i <= zoneGroups->Count(); ++i) DynArray::Free(zoneGroups->GetAt(i));
        delete zoneGroups;
        zoneGroups = nullptr;
    }
    delete falloffCurve;
    falloffCurve = nullptr;
}

void ZoneProp::InitZones() {
    // Must stay qualified: InitDefaults is virtual and the zone classes' versions call InitZones,
    // so a plain call would recurse without end.
    Prop::InitDefaults();
    displayMode = kDisplayModeEdgesOnly;
    SetIncludeInDepthCue(0);
    flags |= kActorCustomMaterial;
    dynamicsLock = 1;
    delete falloffCurve;
    // A second run replaces the curve but keeps an existing group list with its names. If the
    // allocation fails the zone lives on without a curve, and FalloffAt then gives 0 everywhere.
    falloffCurve = new (std::nothrow) SplineCurve(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    if (!falloffCurve) OutOfMemoryFlag() = 1;
    ResetFalloff();
    useCount = 0;
    zoneGroupsOn = 0;
    if (!zoneGroups) {
        zoneGroups = new (std::nothrow) ObjList;
        if (!zoneGroups) OutOfMemoryFlag() = 1;
    }
    flags &= ~kActorCastsShadow;
}

void ZoneProp::ResetFalloff() {
    if (!falloffCurve) return;
    while (falloffCurve->GetKeyCount() > 0) falloffCurve->DeleteKey(falloffCurve->GetKeyCount());
    // The old keys are gone by now, so a curve edited earlier ends with exactly these four.
    // Recompute follows once, after the last insertion.
    for (const auto& key : kFalloffKeys) falloffCurve->InsertKey(key[0], key[1], false);
    falloffCurve->Recompute();
}

// A distance of -0.3 counts as 0, and 1.5 gives 0 without asking the curve, while exactly 1 still
// reads it. A missing or empty curve gives 0, so such a zone has no effect.
float ZoneProp::FalloffAt(float distance) const {
    if (distance < 0.0f) distance = 0.0f;
    if (distance > 1.0f) return 0.0f;
    if (!falloffCurve || falloffCurve->GetKeyCount() == 0) return 0.0f;
    return static_cast<float>(falloffCurve->Evaluate(distance));
}

void ZoneProp::CreateDefaultChannels() { AddPropTransformChannels(this, true); }

// Leaves the caller's array as it was. Spheres2ZoneProp does not override this, so it writes no
// weights either.
void ZoneProp::ComputeZoneWeights(const Vec3*, int32_t, float*, Actor*) {}

bool ZoneProp::AddZoneGroup(const char* name) {
    if (!name) return false;
    if (!zoneGroups) {
        zoneGroups = new (std::nothrow) ObjList;
        if (!zoneGroups) {
            OutOfMemoryFlag() = 1;
            return false;
        }
    }
    // The length is cut before it is narrowed to 32 bits. A name of 300 characters keeps 255, and
    // with the terminator fills 256 bytes.
    const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(name), kZoneGroupNameBytes - 1));
    char* copy = DynArray::CreateOf<char>(length + 1, 0);
    if (!copy) return false;
    std::memcpy(copy, name, static_cast<size_t>(length));
    copy[length] = '\0';
    const int32_t before = zoneGroups->Count();
    // A result equal to the old count means that nothing was added. The list then does not hold
    // the copy, so it is freed here.
    if (zoneGroups->Append(copy) == before) {
        DynArray::Free(copy);
        return false;
    }
    return true;
}

int32_t ZoneProp::ZoneGroupCount() const { return zoneGroups ? zoneGroups->Count() : 0; }

const char* ZoneProp::ZoneGroupAt(int32_t position) const {
    return zoneGroups ? static_cast<const char*>(zoneGroups->GetAt(position)) : nullptr;
}

void ZoneProp::MarkGroupVertices(const Actor* actor, float* weights, int32_t count) const {
    // These early returns leave weights untouched, which is why ComputeZoneWeights clears the
    // array itself before calling.
    if (!actor || !actor->geometry || !weights || ZoneGroupCount() == 0) return;
    const Geometry* mesh = actor->geometry;
    std::fill(weights, weights + std::max(count, 0), 0.0f);
    struct GroupBit {
        uint32_t mask;
        int32_t word;
    };
    GroupBit* found = DynArray::CreateOf<GroupBit>(ZoneGroupCount(), 0);
    if (!found) return;
    int32_t foundCount = 0;
    // Names are resolved to a word and bit mask once, so the polygon loop only tests bits. A name
    // the mesh lacks gives mask 0 and is dropped; if none is found, all weights stay 0.
    for (int32_t i = 1; i <= ZoneGroupCount(); ++i) {
        int32_t word = 0;
        const uint32_t mask = FindGeometryGroup(mesh, ZoneGroupAt(i), &word);
        if (mask) found[foundCount++] = {mask, word};
    }
    for (int32_t p = 0; p < mesh->polygonCount && foundCount > 0; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(mesh, p);
        if (polygon->cornerCount <= 0) continue;
        bool member = false;
        // One matching group is enough: several names select the union of their polygons.
        for (int32_t g = 0; g < foundCount && !member; ++g)
            member = (GetPolygonGroupWord(mesh, polygon, found[g].word) & found[g].mask) != 0;
        if (!member) continue;
        for (int32_t c = 0; c < polygon->cornerCount; ++c) {
            const int32_t corner = polygon->firstCorner + c;
            // Corners outside the mesh's table, and vertices at or above count, are passed over,
            // so a mesh with more vertices than the weight array cannot write past its end.
            if (corner < 0 || corner >= mesh->cornerCount) continue;
            const int32_t v = mesh->cornerVertexIndices[corner];
            if (v >= 0 && v < count) weights[v] = 1.0f;
        }
    }
    DynArray::Free(found);
}

void ZoneProp::FitToParent() {
    if (!parent) return;
    // The box holds its minimum in b[0] to b[2] and its maximum in b[3] to b[5]. From (0, 0, 0) to
    // (1, 2, 0.5) the extent is 2, so the scale becomes 1.6 and the translation (0.5, 1, 0.25).
    const float* b = parent->bounds;
    const float extent = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]});
    SetZoneChannelValue(FindChannelByKind(kKindScale), kZoneFitScale * extent);
    for (int32_t axis = 0; axis < 3; ++axis)
        SetZoneChannelValue(FindChannelByKind(kKindTranslateX + axis), 0.5f * (b[axis] + b[axis + 3]));
    AfterLoad();
}

int32_t ZoneProp::PrepareZoneDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) {
    // The mesh is built even when helper props are hidden. If building fails, geometry stays null,
    // nothing is drawn and the next draw tries again.
    if (!geometry) BuildSphere();
    if (!geometry || HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

// SphereZoneProp.

void SphereZoneProp::InitDefaults() {
    InitZones();
    displayMode = kDisplayModeEdgesOnly;
    SetIncludeInDepthCue(0);
    dynamicsLock = 1;
    flags |= kActorCustomMaterial;
}

void SphereZoneProp::BuildSphere() {
    if (!LoadStockPropGeometry(this, kZoneBallGeometryPath, StockSource::kWithMesh)) return;
    Matrix4 lift;
    Matrix4 scale;
    Matrix4 m;
    MatTranslate(0.0f, kBallLift, 0.0f, lift);
    MatScale(kBallScale, kBallScale, kBallScale, scale);
    // The left factor applies first: the ball's top at y 0.1 moves to 0.05 and is then scaled to
    // 1. With the factors swapped the centre would end at 0.95 instead of 0.
    MatMultiply(lift, scale, m);
    MatTransformPoints(geometry->vertices, geometry->vertices, geometry->vertexCount, m);
    // Copies the mesh to the tracking box and ignores the sizes passed. It has to follow the
    // transform above, as do the bounds and working copies, or they would describe the
    // untransformed ball.
    BuildBoxGeometry(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    centre = Vec3{};
    ComputeBounds();
    MakeWorkingCopies();
    SetEndPoint(kSphereEndPoint);
    MaterialRecord* preview = nullptr;
    if (FindMaterial("Preview", &preview) && preview) {
        std::copy(std::begin(kPreviewKd), std::end(kPreviewKd), preview->KdColor);
        std::copy(std::begin(kPreviewKs), std::end(kPreviewKs), preview->KsColor);
    }
}

void SphereZoneProp::ComputeZoneWeights(const Vec3* vertices, int32_t count, float* weights, Actor* actor) {
    if (!vertices || !weights || !actor || count <= 0) return;
    Vec3* points = DynArray::CreateOf<Vec3>(count, 0);
    if (!points) return;
    Matrix4 zoneInverse;
    // A matrix that cannot be inverted is replaced by the identity, so distances are then measured
    // in world coordinates.
    if (MatInvert(4, vertexWorldMatrix.m, zoneInverse.m) != kMatInvertDone) MatIdentity(zoneInverse);
    Matrix4 toZone;
    // Goes from actor-local to world to zone coordinates. With a zone scaled by 2, a vertex 1
    // world unit from its centre lands at distance 0.5.
    MatMultiply(actor->vertexWorldMatrix, zoneInverse, toZone);
    MatTransformPoints(vertices, points, count, toZone);
    const bool grouped = ZoneGroupCount() > 0;
    if (grouped) {
        // Vertices outside the named groups keep 0, also without a mesh.
        std::fill(weights, weights + count, 0.0f);
        MarkGroupVertices(actor, weights, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        // The 1 from MarkGroupVertices is only a mark, replaced below by the falloff value; a 0 is
        // already the final weight.
        if (grouped && weights[i] == 0.0f) continue;
        weights[i] = FalloffAt(Vec3Length(points[i]));
    }
    DynArray::Free(points);
}

// Spheres2ZoneProp.

void Spheres2ZoneProp::InitDefaults() {
    InitZones();
    displayMode = kDisplayModeEdgesOnly;
    SetIncludeInDepthCue(0);
    dynamicsLock = 1;
    flags |= kActorCustomMaterial;
}

void Spheres2ZoneProp::BuildSphere() {
    if (!LoadStockPropGeometry(this, kZoneBallGeometryPath, StockSource::kWithMesh)) return;
    // The ball keeps its stock size and place here, so the end point at y 0.1 lies at its top.
    SetEndPoint(kSpheres2EndPoint);
}
