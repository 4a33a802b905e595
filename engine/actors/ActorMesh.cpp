// Actor mesh: installing and replacing the mesh, the tracking box, the
// origin indicator, the bone substitute of bones mode, the working copies,
// alternate geometries, resource meshes, material binding and the display
// queries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/GeometryResourceFile.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/PathLine.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/Intersection.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

// BuildBoxGeometry compares actor names with this one; the actor that matches gets a box of two
// faces instead of six.
constexpr char kGroundActorName[] = "GROUND";
// Applies to the tracking box of actors that are not props; props keep a box of the full mesh
// size.
constexpr float kBoxScaleOfParts = 0.75f;
// ComputeBounds gives this thickness to an axis on which the mesh has none.
constexpr float kFlatExtent = 0.2f;
// Half the length of an indicator arm is kIndicatorFactor times the largest extent of the bounds,
// but at least this. An extent of 2 gives 0.8; an extent of 0.1 would give 0.04 and is raised to
// 0.05.
constexpr float kIndicatorMinimum = 0.05f;
constexpr float kIndicatorFactor = 0.4f;
constexpr int16_t kGeometryFileMessage = 37;  // list 1031: a geometry file cannot be read
// Origin channels shown with the origin indicator.
constexpr int32_t kOriginChannelKinds[3] = {17, 19, 21};

// A unit cube about the origin: corners 0 to 3 lie at z = 0.5, and 4 to 7 are the same corners at
// z = -0.5. kBoxFaces indexes this order, so the two tables must change together.
constexpr Vec3 kBoxCorners[8] = {{-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
                                 {-0.5f, 0.5f, 0.5f},   {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
                                 {0.5f, 0.5f, -0.5f},   {-0.5f, 0.5f, -0.5f}};
// The corners of each face run counterclockwise seen from outside, so the normals point outwards.
// The faces are +z, -z, +x, +y, -x and -y in that order.
constexpr int32_t kBoxFaces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 6, 2},
                                     {2, 6, 7, 3}, {4, 0, 3, 7}, {4, 5, 1, 0}};
// Indices into kBoxFaces: the +y and -y faces, which leave the ground's box without sides.
constexpr int32_t kGroundFaces[2] = {3, 5};

bool IsProp(const Actor* actor) { return IsOfFamily(actor, kPropFamily); }

bool InBonesMode(const Actor* actor) { return actor->scene && (actor->scene->flags & kSceneBonesMode) != 0; }

// Appends count vertices to an empty mesh; false when the array cannot grow.
bool SetVertices(Geometry* g, const Vec3* points, int32_t count) {
    // The array is sized before the copy and the count is set last, so after a failure the mesh
    // still counts no new vertices.
    if (!SizeDynArray(g->vertices, count)) return false;
    std::memcpy(g->vertices, points, sizeof(Vec3) * static_cast<size_t>(count));
    g->vertexCount = count;
    return true;
}

// "Preview" and the normal arrays of a new helper mesh; false on failure.
bool FinishHelperMesh(Geometry* g) {
    // Requires vertices and polygons to be in place already. The normal arrays report nothing here
    // directly; their failure is read from the out-of-memory flag.
    if (AddPreviewMaterial(g) < 0) return false;
    EnsureGeometryNormalArrays(g);
    return !OutOfMemoryFlag();
}

// Binds the entry to the owner's (actor's or figure's) record of its name;
// make adds one when it is missing.
template <typename Owner>
void BindToRecord(Owner& owner, GeometryMaterialEntry& entry, void (Owner::*make)(GeometryMaterialEntry*)) {
    // When the lookup fails, make receives the entry itself, not just its name, so that it can set
    // the entry's record. Actor::AddMaterial leaves the entry as it was when no record can be
    // created.
    MaterialRecord* record = nullptr;
    if (owner.FindMaterial(entry.name, &record))
        entry.record = record;
    else
        (owner.*make)(&entry);
}

Channel* ChannelOfKind(const Actor* actor, int32_t kind) { return actor->FindChannelByKind(kind); }

}  // namespace

// --- Installing the mesh ------------------------------------------------

int32_t Actor::SetGeometry(Geometry* mesh, const Vec3* offset, bool makeBox) {
    // Both marks describe the mesh being replaced, so they are cleared even when the new mesh is
    // null or the same one.
    weldNormalsDone = 0;
    copyNormalsCurrent = 0;
    Geometry* old = geometry;
    if (old && old != mesh) {
        // The actor gives up its hold on the old mesh here. From this point old serves only for
        // comparison and must not be read through.
        ReleaseActorMesh(old);
    } else if (old && old == mesh) {
        // Handed out again: one reference held is enough.
        if (GeometryCache* cache = CurrentGeometryCache(); cache && cache->HoldsGeometry(mesh)) cache->Release(mesh);
    }
    geometry = mesh;
    // The result is 0 for a complete installation and 1 for a null mesh or failed working copies.
    // A null mesh ends here, before the tracking box, bounds and copies are touched.
    if (!mesh) return 1;

    EnsureGeometryNormalArrays(mesh);
    float lo[3], hi[3], c[3];
    GetGeometryBounds(mesh, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &c[0], &c[1], &c[2]);
    // This is the centre of the mesh itself. ComputeBounds below does not replace it while there
    // is a box or a mesh to measure.
    centre = Vec3{c[0], c[1], c[2]};
    volume = 1.0;
    if (makeBox) {
        BuildBoxGeometry(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], c[0], c[1], c[2]);
    } else {
        // Without a box the tracking geometry is a full copy of the mesh, as the bone substitute
        // asks for.
        FreeGeometry(trackingBox);
        trackingBox = CopyGeometry(mesh, 0);
    }
    // Must follow the tracking box, because the bounds are measured on it in preference to the
    // mesh.
    ComputeBounds();
    // Channels are told only of a replacement, not of the first mesh an actor gets or of the same
    // mesh set again.
    if (old && old != mesh && channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* ch = ChannelInList(channels, i)) ch->OnGeometryChanged(mesh);
    }
    // A null offset means the mesh was just decoded, and the offset the reader left in the file
    // state applies. SwitchGeometry passes the address of this very field to keep its value.
    storageOffset = offset ? *offset : GetFileIoState().decodeOffset;

    // Only a figure's actor that is neither a prop nor marked for custom materials takes the
    // figure's records; the others bind to records of their own.
    if (figure && !IsProp(this) && !(flags & kActorCustomMaterial)) {
        figure->SyncMaterials(this);
    } else {
        BindOwnMaterials();
    }
    // On failure the new mesh stays installed with its materials bound; only the copies are
    // incomplete, and the caller learns of it through the 1.
    if (!MakeWorkingCopies()) return 1;
    // The actor's notification runs only when the mesh is not yet marked, so a mesh that is
    // already dirty is not announced again.
    if (!AreGeometryNormalsDirty(mesh)) {
        OnGeometryNormalsDirty();
        MarkGeometryNormalsDirty(mesh);
    }
    return 0;
}

// Call this before changing the mesh in place: a mesh held by the cache may be in use by other
// actors. True means there is nothing shared left to protect, which includes having no mesh at
// all.
bool Actor::OwnGeometry() {
    GeometryCache* cache = CurrentGeometryCache();
    if (!geometry || !cache || !cache->HoldsGeometry(geometry)) return true;
    Geometry* own = cache->MakeOwn(geometry);
    // When no own copy can be made, the actor keeps the shared mesh and the caller must not edit
    // it.
    if (!own) return false;
    geometry = own;
    // The shared entries point at the records of the actor that bound them
    // last; the own mesh's point at this actor's.
    if (!figure || (flags & kActorCustomMaterial)) {
        BindOwnMaterials();
    } else {
        BindFigureMaterials(own);
    }
    return true;
}

// Measures the tracking box when there is one, so for a body part the bounds are those of the
// reduced box and not of the whole mesh.
void Actor::ComputeBounds() {
    const Geometry* source = trackingBox ? trackingBox : geometry;
    if (!source) {
        // With nothing to measure the bounds take the empty actor's limits, and only in this case
        // is centre derived from the bounds.
        for (int k = 0; k < 3; ++k) {
            bounds[k] = kEmptyActorBoundsMin;
            bounds[3 + k] = kEmptyActorBoundsMax;
        }
        centre = Vec3{(bounds[0] + bounds[3]) * 0.5f, (bounds[1] + bounds[4]) * 0.5f, (bounds[2] + bounds[5]) * 0.5f};
        return;
    }
    float c[3];
    GetGeometryBounds(source, &bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5], &c[0], &c[1],
                      &c[2]);
    // A flat axis is widened on its upper side only: a plane at y = 0 gets bounds from 0 to 0.2,
    // so its extent is never zero.
    for (int k = 0; k < 3; ++k)
        if (bounds[3 + k] == bounds[k]) bounds[3 + k] = bounds[k] + kFlatExtent;
}

void Actor::BuildBoxGeometry(float sizeX, float sizeY, float sizeZ, float centreX, float centreY, float centreZ) {
    // The old box goes first and the new one is stored only when complete. After a failure
    // trackingBox is null and ComputeBounds falls back to the mesh.
    FreeGeometry(trackingBox);
    trackingBox = nullptr;
    Geometry* box = NewDefaultGeometry();
    if (!box) return;
    // The scale acts about the given centre. A body part 2 wide and centred at x = 1 gets corners
    // at 1 - 0.75 and 1 + 0.75, so from 0.25 to 1.75.
    const float factor = IsProp(this) ? 1.0f : kBoxScaleOfParts;
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3{kBoxCorners[i].x * sizeX * factor + centreX, kBoxCorners[i].y * sizeY * factor + centreY,
                          kBoxCorners[i].z * sizeZ * factor + centreZ};
    bool ok = SetVertices(box, corners, 8);
    auto addFace = [box](const int32_t* face) {
        return AddGeometryPolygon(box, face, 4, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0) != 0;
    };
    if (ActorNameMatches(this, kGroundActorName)) {
        // Once ok is false no further face is added, here and in the loop below, and the
        // unfinished box is freed.
        for (int32_t f : kGroundFaces) ok = ok && addFace(kBoxFaces[f]);
    } else {
        for (const auto& face : kBoxFaces) ok = ok && addFace(face);
    }
    if (!ok || !FinishHelperMesh(box)) {
        FreeGeometry(box);
        return;
    }
    trackingBox = box;
}

bool Actor::UseBoxGeometry() const {
    // Without a tracking box the answer is no, whatever the options say, so a caller told yes has
    // a box to draw. Fast tracking counts only during playback.
    if (!trackingBox) return false;
    const EngineDocumentOptions& options = GetSceneState().options;
    return options.boxesAlways || (AnimationPlaying() && options.fastTracking);
}

void Actor::BuildOriginIndicator() {
    // The arms are sized once from the bounds of that moment. An indicator that exists keeps its
    // size even if the mesh changes later.
    if (!originIndicator) {
        float extent = 0.0f;
        for (int k = 0; k < 3; ++k) extent = std::max(extent, bounds[3 + k] - bounds[k]);
        const float s = std::max(kIndicatorMinimum, kIndicatorFactor * extent);
        // Each arm is a pair of neighbouring points, along y, z and x in turn; the loop below
        // joins points 2 * arm and 2 * arm + 1.
        const Vec3 points[6] = {{0, -s, 0}, {0, s, 0}, {0, 0, -s}, {0, 0, s}, {-s, 0, 0}, {s, 0, 0}};
        Geometry* g = NewDefaultGeometry();
        if (!g) return;
        bool ok = SetVertices(g, points, 6);
        for (int32_t arm = 0; ok && arm < 3; ++arm) {
            const int32_t ends[2] = {2 * arm, 2 * arm + 1};
            ok = AddGeometryPolygon(g, ends, 2, nullptr, 0, kPolygonLine, nullptr, 0, nullptr, 0) != 0;
        }
        if (!ok) {
            FreeGeometry(g);
            return;
        }
        originIndicator = g;
    }
    // This also runs for an indicator built earlier. The normal arrays come after the material and
    // are skipped when it cannot be added.
    if (AddPreviewMaterial(originIndicator) >= 0) EnsureGeometryNormalArrays(originIndicator);
}

void Actor::SetDisplayOrigin(uint8_t on, bool hideChannels) {
    displayOrigin = on;
    if (on) {
        BuildOriginIndicator();
        if (originIndicator && !originIndicatorCopy) originIndicatorCopy = BuildGeometryWorkingCopy(originIndicator);
    }
    // Turning the origin on shows its channels, but turning it off hides them only when
    // hideChannels is set; otherwise their state is left alone.
    if (on || hideChannels) {
        for (int32_t kind : kOriginChannelKinds)
            if (Channel* c = ChannelOfKind(this, kind)) c->SetHidden(!on);
    }
    SetUpdatePending(1);
}

// The end point is drawn from the origin indicator's mesh, but with a working copy of its own.
// Turning it off clears the mark only and keeps the copies for the next time.
void Actor::ShowEndPointIndicator(bool on) {
    showEndPointIndicator = on ? 1 : 0;
    if (!on) return;
    BuildOriginIndicator();
    if (!originIndicator) return;
    if (!originIndicatorCopy) originIndicatorCopy = BuildGeometryWorkingCopy(originIndicator);
    if (!endPointIndicatorCopy) endPointIndicatorCopy = BuildGeometryWorkingCopy(originIndicator);
}

// --- Working copies ------------------------------------------------------

int32_t Actor::MakeWorkingCopies() {
    // Answers 1 for success and 0 for failure, the reverse of SetGeometry. Copies made before a
    // failure remain until the next FreeWorkingCopies, and the changed flag is then not set.
    FreeWorkingCopies();
    copyNormalsCurrent = 0;
    if (geometry && !(meshCopy = BuildGeometryWorkingCopy(geometry))) return 0;
    if (trackingBox && !(boxCopy = BuildGeometryWorkingCopy(trackingBox))) return 0;
    if (originIndicator) {
        if (!(originIndicatorCopy = BuildGeometryWorkingCopy(originIndicator))) return 0;
        if (!(endPointIndicatorCopy = BuildGeometryWorkingCopy(originIndicator))) return 0;
    }
    // The second arrays hold the undeformed vertices, not world ones yet.
    flags |= kActorGeometryChanged;
    return 1;
}

void Actor::FreeWorkingCopies() {
    FreeGeometryWorkingCopy(meshCopy);
    FreeGeometryWorkingCopy(boxCopy);
    FreeGeometryWorkingCopy(originIndicatorCopy);
    FreeGeometryWorkingCopy(endPointIndicatorCopy);
    // The pointers must be cleared because SetDisplayOrigin and ShowEndPointIndicator build a copy
    // only where they find null.
    meshCopy = boxCopy = originIndicatorCopy = endPointIndicatorCopy = nullptr;
}

void Actor::FreeProjectedPoints() {
    // Only the mesh and box copies are visited. Clearing the pointer after the free lets a
    // repeated call pass over the array.
    for (GeometryWorkingCopy* copy : {meshCopy, boxCopy}) {
        if (!copy || !copy->actorArrays[kCopyProjectedPoints]) continue;
        DynArray::Free(copy->actorArrays[kCopyProjectedPoints]);
        copy->actorArrays[kCopyProjectedPoints] = nullptr;
    }
}

// --- Alternate geometries ---------------------------------------------

AlternateGeom* Actor::FindAlternateGeom(const char* blockName) const {
    if (!alternateGeoms || !blockName) return nullptr;
    // List positions start at 1. The comparison is case-sensitive, and of records with equal names
    // the first added wins.
    for (int32_t i = 1; i <= alternateGeoms->Count(); ++i) {
        auto* record = static_cast<AlternateGeom*>(alternateGeoms->GetAt(i));
        if (record && std::strcmp(record->blockName, blockName) == 0) return record;
    }
    return nullptr;
}

void Actor::AddAlternateGeom(AlternateGeom* record) {
    if (!record || !EnsureList(alternateGeoms)) return;
    if (!alternateGeoms->Append(record)) return;
    // Index 0 is the actor's first mesh and 1 to Count are the alternates, so the channel's
    // maximum must grow with the list for the new one to be reachable.
    if (Channel* geomChannel = ChannelOfKind(this, kGeomSwitchKind))
        geomChannel->SetMax(static_cast<float>(alternateGeoms->Count()));
}

void Actor::SwitchGeometry(int32_t index) {
    // A remembered failure has to pass this test even when the index is current, so that it can
    // expire below.
    if (index == currentAlternate && !failedAlternate) return;
    const MovieInfo* movie = CurrentMovieInfo();
    const float frame = movie ? movie->GetCurrentFrame() : 0.0f;
    // A failure holds for the updates of its frame only, whatever they ask.
    if (failedAlternate && (!movie || frame != failedAtFrame)) failedAlternate = 0;
    // If alternate 2 failed at frame 10, asking for 2 again at frame 10 stops here without reading
    // the file; at frame 11 the failure is cleared and the load is tried again. Without a movie
    // the failure is cleared on each call.
    if (index == currentAlternate || (failedAlternate && index == failedAlternate)) return;
    failedAlternate = 0;
    // SetGeometry overwrites storageOffset. Saving the source fields here and restoring them at
    // the end keeps them describing the actor's own source while an alternate is shown.
    const GeometrySourceFields source = SaveGeometrySource(*this);
    if (index >= 1) {
        auto* record = alternateGeoms ? static_cast<AlternateGeom*>(alternateGeoms->GetAt(index)) : nullptr;
        if (record) {
            AlternateLoad ended = AlternateLoad::Unread;
            Geometry* loaded = LoadAlternateMesh(record->path, &ended);
            // Without its first mesh kept, a switch could never come back.
            if (loaded && geometry && currentAlternate == 0 && !savedMesh &&
                !(savedMesh = CopyGeometry(geometry, kCopyGeometryFlags | kCopyGeometryRecords))) {
                // The load is then treated as failed: the reference just taken is given back and
                // the current mesh stays.
                ReleaseActorMesh(loaded);
                loaded = nullptr;
            }
            if (loaded) {
                // The first mesh has been copied by now, which matters because this call releases
                // it. The weld maps are rebuilt afterwards, from the new mesh.
                SetGeometry(loaded, nullptr, true);
                RebuildWeldMaps();
                currentAlternate = index;
            } else {
                // The current mesh and index stay.
                if (ended != AlternateLoad::Said)
                    ShowListMessage(kReaderMessageList, kGeometryFileMessage, record->path);
                // Remembering the index and frame stops each further update of this frame from
                // reading the file and showing the message again.
                failedAlternate = index;
                failedAtFrame = frame;
            }
        }
    } else if (savedMesh) {
        Geometry* first = savedMesh;
        // Ownership passes to geometry through SetGeometry. With savedMesh null, the next switch
        // away from index 0 makes a fresh copy.
        savedMesh = nullptr;
        SetGeometry(first, &storageOffset, true);
        currentAlternate = 0;
        RebuildWeldMaps();
    }
    RestoreGeometrySource(*this, source);
    // Actors that depend on this one may be welded to its mesh, so their maps are rebuilt too.
    // This also runs when the load failed.
    if (ObjList* dependants = Dependants()) {
        for (int32_t i = 1; i <= dependants->Count(); ++i) {
            SceneObject* object = AsSceneObject(dependants->GetAt(i));
            if (object && IsOfFamily(object, kActorFamily)) static_cast<Actor*>(object)->RebuildWeldMaps();
        }
    }
}

// --- Resource meshes --------------------------------------------------

int16_t Actor::UseResourceFile() {
    const FileIoState& io = GetFileIoState();
    // The first file that is set wins: the actor's own, then the figure's for an actor in a
    // figure, then the current one. With none the answer is -1 and the selection is untouched;
    // otherwise it is the toolbox's error code.
    int16_t reference = resourceFile;
    if (reference == kNoResourceFile && figure) reference = io.FigureResourceFile.reference;
    if (reference == kNoResourceFile) reference = io.CurrentResourceFile.reference;
    if (reference == kNoResourceFile) return -1;
    ToolboxUseResourceFile(reference);
    return ToolboxResourceError();
}

bool Actor::LoadGeometryResource(int32_t id) {
    // The current resource file is process-wide state, so it is noted before the switch and put
    // back whether or not the mesh could be decoded.
    const int16_t remembered = ToolboxCurrentResourceFile();
    UseResourceFile();
    int32_t status = kGeometryResourceOk;
    Geometry* mesh = DecodeResourceGeometry(static_cast<int16_t>(id), &status);
    bool installed = false;
    if (mesh) {
        SetGeometrySource(kGeometrySourceResource, id);
        // False does not prove that the old mesh is still there: SetGeometry also reports failure
        // when only the working copies could not be made.
        installed = SetGeometry(mesh, nullptr, true) == 0;
    }
    if (remembered != kToolboxNoResourceFile) ToolboxUseResourceFile(remembered);
    return installed;
}

// --- Bone substitute --------------------------------------------------

void Actor::BuildBoneGeometry() {
    // Outside bones mode, and for the body actor, the mesh is left as it is.
    if (!InBonesMode(this) || NameMatchesIgnoringSuffix(internalName, kBodyActorName)) return;
    auto coincide = [](const Vec3& a, const Vec3& b) {
        return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
    };
    // A bone needs a direction for the perpendicular and the rotation below. Coinciding points are
    // parted by lowering the end 0.05 in y, and this changes the actor's own fields.
    if (coincide(originCopy, endPointCopy)) endPointCopy.y -= 0.05f;
    if (coincide(origin, endPoint)) endPoint.y -= 0.05f;

    Vec3 c;
    // c points sideways from the bone and gives the half width of a blade at the origin end.
    PerpendicularVector(originCopy, endPointCopy, c, 0.1f);
    Matrix4 turn;
    MatRotateAboutLine(originCopy, endPointCopy, 1.5707964, turn);
    // The rotation turns about the line through originCopy.
    Matrix4 about, back, m;
    // The product follows the order of application: move originCopy to zero, make the quarter
    // turn, move back. Without the two moves the blade would swing about the wrong line.
    MatTranslate(-originCopy.x, -originCopy.y, -originCopy.z, about);
    MatTranslate(originCopy.x, originCopy.y, originCopy.z, back);
    MatMultiply(about, turn, m);
    MatMultiply(m, back, m);
    Vec3 points[5] = {Vec3Add(originCopy, c), Vec3Sub(originCopy, c), endPointCopy, {}, {}};
    // Points 3 and 4 are points 0 and 1 turned by 90 degrees about the bone, giving two crossed
    // blades that share the tip, point 2.
    MatTransformPoints(&points[0], &points[3], 2, m);

    Geometry* bone = NewDefaultGeometry();
    if (!bone) return;
    bool ok = SetVertices(bone, points, 5);
    // Each blade is listed twice with opposite winding, so it has a face towards either side.
    const int32_t blades[4][3] = {{0, 1, 2}, {0, 2, 1}, {3, 2, 4}, {4, 2, 3}};
    for (const auto& t : blades)
        ok = ok && AddGeometryPolygon(bone, t, 3, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0) != 0;

    int32_t partChildren = 0;
    if (children)
        for (int32_t i = 1; i <= children->Count(); ++i)
            if (IsExactType(ActorInList(children, i), kBodyPartCode)) ++partChildren;
    // Lines from the end point to the children are added only where the bone branches; with a
    // single body part child there are none.
    if (ok && partChildren > 1) {
        int16_t failed = 0;
        bone->vertices = DynArray::AppendOf(bone->vertices, &endPoint, 1, &failed);
        ok = !failed && bone->vertices;
        if (ok) ++bone->vertexCount;
        for (int32_t i = 1; ok && i <= children->Count(); ++i) {
            Actor* child = ActorInList(children, i);
            if (!IsExactType(child, kBodyPartCode)) continue;
            const Vec3 pair[2] = {child->originCopy, endPoint};
            // Appending may move the array, so the returned pointer must be stored before anything
            // else uses the mesh.
            bone->vertices = DynArray::AppendOf(bone->vertices, pair, 2, &failed);
            ok = !failed && bone->vertices;
            if (!ok) break;
            // The count still excludes the pair just appended, so it is the index of its first
            // point. After five blade points and the end point, the first child gets 6 and 7 and
            // the second 8 and 9.
            const int32_t a = bone->vertexCount, b = bone->vertexCount + 1;
            bone->vertexCount += 2;
            const int32_t forward[2] = {a, b}, backward[2] = {b, a};
            ok = AddGeometryPolygon(bone, forward, 2, nullptr, 0, kPolygonLine, nullptr, 0, nullptr, 0) != 0 &&
                 AddGeometryPolygon(bone, backward, 2, nullptr, 0, kPolygonLine, nullptr, 0, nullptr, 0) != 0;
        }
    }
    // Nothing has been installed yet, so after a failure the actor simply keeps its current mesh.
    if (!ok || !FinishHelperMesh(bone)) {
        FreeGeometry(bone);
        return;
    }
    const Vec3 zero{};
    SetGeometry(bone, &zero, false);
    updatePending = 1;
    // GetDisplayMode checks this flag together with bones mode before it looks at the actor's own
    // display mode.
    flags |= kActorBoneMesh;
}

// --- Materials and display queries -------------------------------------

void Actor::BindOwnMaterials() {
    // The box and the indicator are bound along with the mesh, so their preview material gets a
    // record here as well.
    for (Geometry* g : {geometry, trackingBox, originIndicator}) {
        if (!g) continue;
        for (int32_t i = 0; i < g->materialCount; ++i) BindToRecord(*this, g->materials[i], &Actor::AddMaterial);
    }
}

// Unlike BindToRecord this only looks up: a name the figure does not know keeps the record it had.
void Actor::BindFigureMaterials(Geometry* g) {
    for (int32_t i = 0; figure && g && i < g->materialCount; ++i) {
        MaterialRecord* record = nullptr;
        if (figure->FindMaterial(g->materials[i].name, &record)) g->materials[i].record = record;
    }
}

MaterialRecord* Actor::BoundRecord(const GeometryMaterialEntry& entry) const {
    // Only the entries of a shared mesh may point at another user's records.
    const GeometryCache* cache = CurrentGeometryCache();
    // An own mesh's entries were bound for this actor and can be used directly. For a shared mesh
    // the record is looked up by name, and the entry's own record is only the fallback.
    if (!cache || !cache->HoldsGeometry(geometry)) return entry.record;
    MaterialRecord* record = nullptr;
    const bool figures = figure && !(flags & kActorCustomMaterial);
    if (figures ? figure->FindMaterial(entry.name, &record) : FindMaterial(entry.name, &record)) return record;
    return entry.record;
}

int32_t Actor::AddMaterialByName(const char* name) {
    // A shared mesh is replaced by an own copy first, because the new entry would otherwise appear
    // for the other users of that mesh.
    if (!geometry || !name || !OwnGeometry()) return -1;
    const int32_t index = FindOrAddGeometryMaterial(geometry, name);
    if (index < 0) return -1;
    // Taken only after the entry has been added, since adding may move the array.
    GeometryMaterialEntry& entry = geometry->materials[index];
    if ((flags & kActorCustomMaterial) || !figure)
        BindToRecord(*this, entry, &Actor::AddMaterial);
    else
        BindToRecord(*figure, entry, &Figure::CreateMaterial);
    // The mesh no longer matches the file or resource it came from, so its source is recorded as
    // custom.
    SetGeometrySource(kGeometrySourceCustom);
    return index;
}

MaterialRecord* Actor::GetMaterialList() const {
    if (flags & kActorCustomMaterial) return materials;
    return figure ? figure->materials : nullptr;
}

bool Actor::UsesTextures() const {
    const ActorState& state = GetActorState();
    if (!GetSceneState().options.customRenderedDisplay || GetFiguresState().inDepthPass || !state.TextureDisplay)
        return false;
    if (!geometry || !geometry->textureData) return false;
    // A single record with a texture map is enough; an empty list means no textures.
    for (const MaterialRecord* m = GetMaterialList(); m; m = m->next)
        if (m->textureMap >= 1) return true;
    return false;
}

int32_t Actor::GetDisplayMode(int32_t) const {
    // The order is bone substitute, the actor's own mode, the figure's, then the scene's. An actor
    // with no figure or scene gets 1.
    if (InBonesMode(this) && (flags & kActorBoneMesh)) return 1;
    if (displayMode != kDisplayModeUseParent) return displayMode;
    if (figure) return figure->DisplayMode();
    return scene ? scene->displayMode : 1;
}

void Actor::NormalizeMeshSize() {
    // Resizing rewrites the mesh in place, so it is skipped when no own copy could be made.
    if (OwnGeometry()) NormalizeGeometrySize(geometry);
}

// --- Helpers shared by the mesh files -------------------------------------

void ReleaseActorMesh(Geometry* mesh) {
    if (!mesh) return;
    GeometryCache* cache = CurrentGeometryCache();
    // The cache is asked first. Freeing a mesh it holds would leave its other users with a
    // dangling pointer, so only a mesh it does not accept is freed.
    if (!(cache && cache->Release(mesh))) FreeGeometry(mesh);
}

bool AnimationPlaying() {
    const MovieInfo* movie = CurrentMovieInfo();
    return movie && movie->playing;
}

// A mesh returned here is a reference shared through the cache, to be given up with
// ReleaseActorMesh. Said tells the caller that the user has already seen a message, so
// SwitchGeometry shows its own only for other failures.
Geometry* LoadAlternateMesh(const char* path, AlternateLoad* result) {
    *result = AlternateLoad::Unread;
    GeometryCache* cache = CurrentGeometryCache();
    if (!cache || !path || !path[0]) return nullptr;
    // Taken in the engine current folder, as every geometry line of a scene
    // takes its path, and cached by that form: never looked for in the
    // process's working folder.
    char full[kJoinedWinPathBytes];
    if (!JoinWindowsPath(path, 0, 0, full, sizeof full)) {
        if (JoinedPathTooLong(path, 0, 0)) {
            ReportPathTooLong(path);
            *result = AlternateLoad::Said;
        }
        return nullptr;
    }
    // A null mesh alone does not tell whether the cache has reported the reason; request does.
    GroupRequest request = GroupRequest::Found;
    Geometry* mesh = cache->ShareObjFile(full, &request);
    if (mesh)
        *result = AlternateLoad::Loaded;
    else if (request == GroupRequest::FileRefused)
        *result = AlternateLoad::Said;  // by the cache, with the reason
    return mesh;
}

// Works as a pair with RestoreGeometrySource: a field added to one has to be added to the other,
// or a geometry switch would lose it.
GeometrySourceFields SaveGeometrySource(const Actor& actor) {
    GeometrySourceFields fields;
    fields.kind = actor.geometrySourceKind;
    fields.id = actor.geometrySourceId;
    CopyToField(fields.name, actor.geometrySourceName);
    CopyToField(fields.path, actor.geometrySourcePath);
    fields.volume = actor.geometrySourceVolume;
    fields.folder = actor.geometrySourceFolder;
    fields.storageOffset = actor.storageOffset;
    return fields;
}

void RestoreGeometrySource(Actor& actor, const GeometrySourceFields& fields) {
    actor.geometrySourceKind = fields.kind;
    actor.geometrySourceId = fields.id;
    CopyToField(actor.geometrySourceName, fields.name);
    CopyToField(actor.geometrySourcePath, fields.path);
    actor.geometrySourceVolume = fields.volume;
    actor.geometrySourceFolder = fields.folder;
    actor.storageOffset = fields.storageOffset;
}
