// The base prop and the magnet deformer.

#include <algorithm>
#include <iterator>

#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"

namespace {

constexpr char kBaseGeometryPath[] = ":Runtime:geometries:deform:base.obj";
constexpr char kMagnetGeometryPath[] = ":Runtime:geometries:deform:magnet.obj";
constexpr Vec3 kBaseEndPoint{0.0f, 0.1f, 0.0f};
constexpr Vec3 kMagnetEndPoint{0.0f, 0.9f, 0.0f};
constexpr float kBaseFitScale = 1.6f;
// Strengths strictly between -0.00001 and 0.00001 count as zero in Deform, which then returns
// before touching a vertex or a channel.
constexpr float kMagnetMinimumValue = 0.00001f;

struct MaterialColours {
    const char* name;
    float kd[4];
    float ks[4];
};

constexpr MaterialColours kBaseColours[] = {
    {"base", {0.819989f, 0.792615f, 0.0f, 1.0f}, {0.339971f, 0.305959f, 0.0f, 1.0f}},
};
constexpr MaterialColours kMagnetColours[] = {
    {"magnet1", {0.764965f, 0.135012f, 0.166598f, 1.0f}, {0.112627f, 0.105592f, 0.114382f, 1.0f}},
    {"magnet2", {0.695796f, 0.575662f, 0.524193f, 1.0f}, {0.0699931f, 0.0672007f, 0.0727855f, 1.0f}},
};

// The colours of each named material the prop has.
template <size_t N>
void ColourMaterials(Actor* prop, const MaterialColours (&table)[N]) {
    // Rows are matched by material name. A prop without that material skips the row and goes on to
    // the next, so a table may list more names than a geometry has.
    for (const MaterialColours& row : table) {
        MaterialRecord* record = nullptr;
        if (!prop->FindMaterial(row.name, &record) || !record) continue;
        std::copy(std::begin(row.kd), std::end(row.kd), record->KdColor);
        std::copy(std::begin(row.ks), std::end(row.ks), record->KsColor);
    }
}

// Writes the value at the channel's keys and also makes it the initial value. A null channel is
// ignored, which lets FitToParent pass the result of FindChannelByKind straight in.
void SetChannelValueAndInit(Channel* channel, float v) {
    if (!channel) return;
    channel->SetValueAtAllKeys(v);
    channel->SetInitValue(v);
}

}  // namespace

// BaseProp.

void BaseProp::InitBaseProp() {
    Prop::InitDefaults();
    SetIncludeInDepthCue(0);
    dynamicsLock = 1;
    // Going through the setter unlinks a magnet that is already held, where a plain assignment
    // would leave its reference behind.
    SetDeformerProp(nullptr);
    flags |= kActorCustomMaterial;
    flags &= ~kActorCastsShadow;
}

void BaseProp::RemoveDependant(ListOwnerBase* object) {
    Prop::RemoveDependant(object);
    // The pointer is only cleared. The magnet is not asked to unlink, unlike in SetDeformerProp.
    if (object && object == static_cast<ListOwnerBase*>(deformerProp)) deformerProp = nullptr;
}

// Null clears the link. An object of the wrong family is refused with the old link intact, and
// setting the magnet already held succeeds without adding a second reference.
bool BaseProp::SetDeformerProp(SceneObject* object) {
    if (object && !IsOfFamily(object, kDeformerPropFamily)) return false;
    auto* magnet = static_cast<DeformerProp*>(object);
    if (deformerProp == magnet) return true;
    if (deformerProp) deformerProp->UnlinkReference(this);
    deformerProp = magnet;
    if (magnet) magnet->AddReference(this);
    return true;
}

void BaseProp::LoadGeometry() {
    LoadStockPropGeometry(this, kBaseGeometryPath, StockSource::kAlways);
    SetEndPoint(kBaseEndPoint);
    ColourMaterials(this, kBaseColours);
}

void BaseProp::CreateDefaultChannels() { AddPropTransformChannels(this, false); }

// Sizes and places the base from the parent's box, stored as minimum x, y, z and then maximum x,
// y, z. For a box from (-1, 0, -2) to (1, 3, 4) the extents are 2, 3 and 6, so the scale is 1.6 *
// 6 = 9.6 and the translation is (0, 0, 1). Without a parent nothing changes.
void BaseProp::FitToParent() {
    if (!parent) return;
    const float* b = parent->bounds;
    const float extent = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]});
    SetChannelValueAndInit(FindChannelByKind(kKindScale), kBaseFitScale * extent);
    SetChannelValueAndInit(FindChannelByKind(kKindTranslateX), (b[0] + b[3]) * 0.5f);
    // The bottom of the box, not its centre.
    SetChannelValueAndInit(FindChannelByKind(kKindTranslateX + 1), b[1]);
    SetChannelValueAndInit(FindChannelByKind(kKindTranslateZ), (b[2] + b[5]) * 0.5f);
    AfterLoad();
}

int32_t BaseProp::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) {
    // The geometry is loaded on the first draw, even while helper props are hidden. If loading
    // leaves it null, nothing is drawn and the next draw tries again.
    if (!geometry) LoadGeometry();
    if (!geometry || HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

// MagnetDeformerProp.

void BlendMatrixWithIdentity(const Matrix4& source, Matrix4& destination, float t) {
    for (int32_t i = 0; i < 16; ++i) {
        // In a 4 by 4 matrix held as 16 floats the diagonal sits at 0, 5, 10 and 15. Those
        // elements blend towards 1 and the rest towards 0, so t = 0 gives the identity and t = 1
        // the source. With t = 0.5 a diagonal 3 becomes 2 and an off-diagonal 4 becomes 2.
        const bool diagonal = i % 5 == 0;
        destination[i] = diagonal ? (source[i] - 1.0f) * t + 1.0f : source[i] * t;
    }
}

void MagnetDeformerProp::InitMagnet() {
    InitDeformer();
    SetIncludeInDepthCue(0);
    dynamicsLock = 1;
    // Selects the branch of Deform that builds a matrix for each vertex instead of one for the
    // whole mesh.
    transformPerVertex = 1;
    flags |= kActorCustomMaterial;
}

void MagnetDeformerProp::LoadGeometry() {
    LoadStockPropGeometry(this, kMagnetGeometryPath, StockSource::kAlways);
    SetEndPoint(kMagnetEndPoint);
    ColourMaterials(this, kMagnetColours);
}

int32_t MagnetDeformerProp::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest,
                                        float* farthest) {
    if (!geometry) LoadGeometry();
    if (!geometry || HelperPropsHidden(scene)) return 0;
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

// Rebuilds localMatrix and geometryMatrix from the identity with the channels applied at the given
// weight. The reset matters because Deform calls this once per vertex, and without it each vertex
// would build on the matrices of the one before.
void MagnetDeformerProp::ApplyChannelsWeighted(float weight) {
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* channel = ChannelInList(channels, i)) channel->Apply(weight);
}

// Moves the vertices in place, with one weight per vertex. Either a single matrix serves the whole
// mesh and the weight blends positions, or the weight goes into the channels and a matrix is built
// for each vertex.
void MagnetDeformerProp::Deform(Vec3* vertices, int32_t count, float value, const Vec3*, const float* weights,
                                Actor* target, const Vec3*) {
    if (!baseProp || !vertices || !weights || !target || count <= 0) return;
    if (value > -kMagnetMinimumValue && value < kMagnetMinimumValue) return;

    if (!transformPerVertex) {
        Vec3* moved = DynArray::CreateWithGrowStepOf<Vec3>(count, 0);
        if (!moved) return;
        Matrix4 m;
        MatMultiply(baseProp->inverseVertexWorldMatrix, vertexWorldMatrix, m);
        // With a parent on the base, the matrix is wrapped between the parent's world matrix and
        // its inverse. Both calls name m as input and output, so they rely on MatMultiply allowing
        // that.
        if (const Actor* p = baseProp->parent) {
            MatMultiply(p->worldMatrix, m, m);
            MatMultiply(m, p->inverseVertexWorldMatrix, m);
        }
        MatTransformPoints(vertices, moved, count, m);
        // A weight of 0 keeps the vertex and 1 takes the moved point: x going from 2 to 6 with
        // weight 0.25 ends at 3.
        for (int32_t i = 0; i < count; ++i) {
            const float w = weights[i];
            vertices[i] = Vec3{vertices[i].x + w * (moved[i].x - vertices[i].x),
                               vertices[i].y + w * (moved[i].y - vertices[i].y),
                               vertices[i].z + w * (moved[i].z - vertices[i].z)};
        }
        DynArray::Free(moved);
        return;
    }

    Matrix4 a;
    Matrix4 b;
    // Matrix a leads from the target's space through the world into the base's space, and b leads
    // back. The magnet's own matrix is placed between them, so it acts relative to the base.
    MatMultiply(target->vertexWorldMatrix, baseProp->inverseVertexWorldMatrix, a);
    MatMultiply(baseProp->vertexWorldMatrix, target->inverseVertexWorldMatrix, b);
    // A magnet parented to its base is already relative to it. Any other parent needs the two
    // extra blended matrices in the loop.
    const bool otherParent = parent != static_cast<Actor*>(baseProp);
    Matrix4 parentBlend;
    Matrix4 baseBlend;

    // The channel values are read once and served from the caches.
    const int32_t channelCount = channels ? channels->Count() : 0;
    for (int32_t c = 1; c <= channelCount; ++c) {
        if (Channel* channel = ChannelInList(channels, c)) {
            channel->CacheCurrentValue();
            channel->SetCacheFlag(1);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const float w = weights[i];
        const Vec3 p = vertices[i];
        ApplyChannelsWeighted(w);
        Matrix4 l;
        MatMultiplyAffine(geometryMatrix, localMatrix, l);
        localMatrix = l;
        if (otherParent) {
            // The parent's world matrix and the base's inverse are faded by the same weight as the
            // channels, so at weight 0 both are the identity and add no movement.
            if (parent) {
                BlendMatrixWithIdentity(parent->worldMatrix, parentBlend, w);
                MatMultiplyAffine(l, parentBlend, l);
            }
            BlendMatrixWithIdentity(baseProp->inverseVertexWorldMatrix, baseBlend, w);
            MatMultiplyAffine(l, baseBlend, l);
        }
        Matrix4 t;
        MatMultiplyAffine(a, l, t);
        MatMultiplyAffine(t, b, t);
        Vec3 moved;
        MatTransformPoints(&p, &moved, 1, t);
        // The weight is already inside t, so value alone scales the offset here. With x = 1 moved
        // to 3, a value of 0.5 gives 2 and a value of -1 gives -1.
        vertices[i] = Vec3{p.x + value * (moved.x - p.x), p.y + value * (moved.y - p.y), p.z + value * (moved.z - p.z)};
    }
    for (int32_t c = 1; c <= channelCount; ++c)
        if (Channel* channel = ChannelInList(channels, c)) channel->SetCacheFlag(0);
    // The loop leaves the last vertex's weighted matrices in the magnet, so its transform has to
    // be refreshed once the channels no longer use their caches.
    UpdateTransform();
}
