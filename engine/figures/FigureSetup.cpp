// The single-mesh set-up of a figure: the body parts' meshes merged into one
// mesh on a "<figure>_SETUP" prop for editing, and cut apart again by their
// groups; the full-body prop, grouping by nearest bone and the group
// clean-ups.
//
// Group memberships change in passes that work out each distinct group set
// once (RewriteGroupSets), so a pass costs the polygons plus the distinct
// sets, whatever the number of body parts.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/WeldMaps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryMerge.h"
#include "engine/math/GeometryWeld.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

namespace ga = geometry_arrays;

// Names the set-up gives and looks for.
constexpr char kSetupSuffix[] = "_SETUP";
constexpr char kBendableSuffix[] = "_BENDABLE";
constexpr char kNoBoneGroup[] = "NO_BONE";
constexpr char kFullBodyGroup[] = "_FULL_BODY_";
// Parts the set-up treats apart: the neck helper is shown only meanwhile,
// the figure's body has no bone.
constexpr const char* kNeckDummyName = "neckDummy";

// The question whether to keep the polygons of no body part on the set-up
// prop; answer 2 cancels.
constexpr int16_t kSetupQuestionList = 3035;
constexpr int16_t kSetupQuestionEntry = 12;
constexpr int32_t kAnswerCancel = 2;

bool IsBodyPart(const Actor* actor) { return IsExactType(actor, kBodyPartCode); }
bool IsHidden(const Actor* actor) { return (actor->flags & kActorHidden) != 0; }
bool HasPolygons(const Actor* actor) { return actor->geometry && actor->geometry->polygonCount > 0; }

template <class Fn>
void ForEachFigureActor(const Figure& figure, Fn&& fn) {
    if (!figure.actors) return;
    for (int32_t i = 1; i <= figure.actors->Count(); ++i)
        if (Actor* actor = ActorInList(figure.actors, i)) fn(actor);
}

// A body part's group: its internal name cut at the last ':' (whole with
// keepFullName), in the form group names are stored in (no white space,
// at most 15 bytes), so that every lookup of it agrees.
void PartGroupName(const Actor* actor, bool keepFullName, char (&out)[kGroupNameBytes]) {
    char name[kObjectNameBytes];
    CopyFixedText(name, actor->internalName);
    if (!keepFullName)
        if (char* colon = std::strrchr(name, ':')) *colon = '\0';
    NormalizeGroupName(name, out);
}

// "<figure's display name>" followed by suffix, cut to a name field.
void FigureSuffixName(const char* figureName, const char* suffix, char (&out)[kObjectNameBytes]) {
    FormatText(out, sizeof out, "%s%s", figureName, suffix);
}

Actor* FigureSetupProp(const Figure& figure) {
    char name[kObjectNameBytes];
    FigureSuffixName(figure.displayName, kSetupSuffix, name);
    return figure.FindActorByInternalName(name);
}

// Gives every polygon of [first, end) the group words that rewrite(words,
// variant) makes of its own, with variant = variantOf(polygon). Each
// distinct (group set, variant) is worked out once. The group capacity must
// not change meanwhile. False when a group set cannot be added (the
// polygons before it are done).
template <class VariantOf, class Rewrite>
bool RewriteGroupSets(Geometry* g, int32_t first, int32_t end, VariantOf&& variantOf, Rewrite&& rewrite) {
    const int32_t wordCount = GeometryGroupWordCount(g);
    std::vector<uint32_t> words(static_cast<size_t>(std::max(wordCount, 0)));
    std::unordered_map<uint64_t, uint32_t> done;
    for (int32_t i = std::max(first, 0); i < std::min(end, g->polygonCount); ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        const uint32_t variant = variantOf(i);
        const uint64_t key = (uint64_t{p->groupSet} << 32) | variant;
        if (const auto hit = done.find(key); hit != done.end()) {
            p->groupSet = hit->second;
            continue;
        }
        for (int32_t w = 0; w < wordCount; ++w) words[static_cast<size_t>(w)] = GetPolygonGroupWord(g, p, w);
        rewrite(words.data(), variant);
        const int64_t set = FindOrAddGeometryGroupSetOfWords(g, words.data(), wordCount);
        if (set < 0) return false;
        done.emplace(key, static_cast<uint32_t>(set));
        p->groupSet = static_cast<uint32_t>(set);
    }
    return true;
}

uint32_t NoVariant(int32_t) { return 0; }

// A group's bit and word, as FindOrAddGeometryGroup answers them.
struct GroupBit {
    int32_t word = 0;
    uint32_t bit = 0;
};

void SetBit(std::vector<uint32_t>& mask, const GroupBit& group) {
    if (!group.bit) return;
    const auto at = static_cast<size_t>(group.word);
    if (mask.size() <= at) mask.resize(at + 1, 0);
    mask[at] |= group.bit;
}

// Empties and blanks every named group that claimed(name) rejects.
template <class Claimed>
void RemoveGroupsUnclaimed(Geometry* g, Claimed&& claimed) {
    if (!g || !g->groupNames) return;
    std::vector<uint32_t> drop(static_cast<size_t>(GeometryGroupWordCount(g)), 0);
    bool any = false;
    for (int32_t slot = 0; slot < g->groupCapacity; ++slot) {
        const char* name = g->groupNames[slot].name;
        if (name[0] == '\0' || claimed(name)) continue;
        drop[static_cast<size_t>(slot / kGroupsPerWord)] |= 1u << (slot % kGroupsPerWord);
        any = true;
    }
    if (!any) return;
    RewriteGroupSets(g, 0, g->polygonCount, NoVariant, [&](uint32_t* words, uint32_t) {
        for (size_t w = 0; w < drop.size(); ++w) words[w] &= ~drop[w];
    });
    for (int32_t slot = 0; slot < g->groupCapacity; ++slot)
        if (drop[static_cast<size_t>(slot / kGroupsPerWord)] & (1u << (slot % kGroupsPerWord)))
            std::memset(g->groupNames[slot].name, 0, kGroupNameBytes);
}

// The compacted form of every non-empty name that name(actor) gives.
template <class Name>
std::unordered_set<std::string> CompactedNames(const Figure& figure, Name&& name) {
    std::unordered_set<std::string> names;
    ForEachFigureActor(figure, [&](Actor* actor) {
        const char* text = name(actor);
        if (!text || text[0] == '\0') return;
        char compacted[kGroupNameBytes];
        NormalizeGroupName(text, compacted);
        names.insert(compacted);
    });
    return names;
}

// A part's vertex array put back after the merge read its baked copy.
struct BakedVertices {
    Geometry* mesh = nullptr;
    Vec3* own = nullptr;
    uint32_t blockFlag = 0;
};

// Gives the mesh a copy of its vertices with the part's constant morph
// targets applied; the copy is dropped again when none applies.
void BakeMorphsIntoCopy(Actor* part, std::vector<BakedVertices>& baked) {
    Geometry* g = part->geometry;
    const uint32_t blockFlag = g->flags & kGeometryBlockVertices;
    Vec3* copy = ga::Copy(g->vertices, g->vertexCount, blockFlag == 0);
    if (!copy) return;
    Vec3* own = g->vertices;
    g->vertices = copy;
    g->flags &= ~kGeometryBlockVertices;
    if (part->BakeConstantMorphs()) {
        baked.push_back({g, own, blockFlag});
        return;
    }
    g->vertices = own;
    g->flags |= blockFlag;
    DynArray::Free(copy);
}

void RestoreBakedVertices(std::vector<BakedVertices>& baked) {
    // Last first: a mesh shared by two parts was copied twice.
    for (auto it = baked.rbegin(); it != baked.rend(); ++it) {
        DynArray::Free(it->mesh->vertices);
        it->mesh->vertices = it->own;
        it->mesh->flags |= it->blockFlag;
    }
    baked.clear();
}

// Moves the vertices of a part's mesh onto the welded partner vertices.
void CloseSetupSeams(Actor* part) {
    if (!part->OwnGeometry()) return;
    Geometry* mine = part->geometry;
    for (int32_t k = 0; k < std::min(part->weldCount, kMaxWelds); ++k) {
        const Actor* partner = part->weldPartners[k];
        if (!partner || !partner->IsOn() || !partner->geometry) continue;
        const Geometry* theirs = partner->geometry;
        const int32_t* map = part->weldMaps[k];
        ForEachWeldedVertex(map, WeldMapCount(map), mine->vertexCount, theirs->vertexCount,
                            [&](int32_t vertex, int32_t partnerVertex) {
                                mine->vertices[vertex] = theirs->vertices[partnerVertex];
                            });
    }
}

// The set-up prop's state of a figure's prop: hung below the root (moving
// into the figure), on, the figure's materials.
void AttachSetupProp(Figure& figure, Actor* prop) {
    prop->SetParent(figure.rootActor, 0, 0, 1, nullptr, 0, 0);
    prop->SetOn(true);
    prop->flags &= ~kActorCustomMaterial;
    prop->SetFigure(&figure);
}

void MoveToFrontOfFigure(Figure& figure, Actor* actor) {
    if (figure.actors && figure.actorNames.Holds(figure.actors, actor)) figure.actors->MoveToFront(actor);
}

// A new plain prop of the scene (owned by its universe-level list), or null.
Prop* NewSceneProp(Scene* scene) {
    auto* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, scene, scene->owner));
    if (!prop) return nullptr;
    prop->InitDefaults();
    return prop;
}

// The "_FULL_BODY_" group of the figure's geometry file, read through the
// geometry cache (a reference taken), or null.
Geometry* LoadFullBodyGeometry(const Figure& figure) {
    GeometryCache* cache = CurrentGeometryCache();
    if (!cache || figure.figureResFile[0] == '\0') return nullptr;
    char windows[kMacPathWorkBytes];
    char full[kMacPathWorkBytes];
    if (MacPathToWinPath(figure.figureResFile, windows, sizeof windows) != 0 ||
        !FolderRelativeWinPath(0, 0, windows, full, sizeof full))
        return nullptr;
    return cache->ShareObjGroup(kFullBodyGroup, full);
}

// The slot of each named group of a mesh, looked up by name at a constant
// cost; the lowest slot where a name stands twice, as FindGeometryGroupIndex.
class GroupIndex {
public:
    explicit GroupIndex(const Geometry* g) {
        for (int32_t slot = 0; g && g->groupNames && slot < g->groupCapacity; ++slot)
            Note(g->groupNames[slot].name, slot);
    }
    // Records a group added at slot (kept when the name stands lower).
    void Note(const char* name, int32_t slot) {
        const size_t length = strnlen(name, kGroupNameBytes);
        if (length > 0 && length < static_cast<size_t>(kGroupNameBytes))
            slots_.emplace(std::string(name, length), slot);
    }
    int32_t Find(const char* name) const {
        const auto found = slots_.find(name);
        return found == slots_.end() ? kNoGeometryGroup : found->second;
    }
    GroupBit Bit(const char* name) const {
        GroupBit group;
        const int32_t slot = Find(name);
        if (slot != kNoGeometryGroup) {
            group.word = slot / kGroupsPerWord;
            group.bit = 1u << (slot % kGroupsPerWord);
        }
        return group;
    }

private:
    std::unordered_map<std::string, int32_t> slots_;
};

// The polygons of the mesh in each group slot of slots (kNoGeometryGroup:
// none), in polygon order, from one pass that works out each distinct group
// set once.
std::vector<std::vector<int32_t>> PolygonsOfGroups(const Geometry* g, const std::vector<int32_t>& slots) {
    std::unordered_map<int32_t, std::vector<size_t>> listsOfSlot;
    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k] != kNoGeometryGroup) listsOfSlot[slots[k]].push_back(k);
    std::vector<std::vector<int32_t>> lists(slots.size());
    std::unordered_map<uint32_t, std::vector<size_t>> listsOfSet;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const uint32_t set = GeometryPolygonAt(g, i)->groupSet;
        auto it = listsOfSet.find(set);
        if (it == listsOfSet.end()) {
            std::vector<size_t> targets;
            const GroupSetSlots members = GetGeometryGroupSet(g, set);
            for (int32_t m = 0; m < members.count; ++m)
                if (const auto hit = listsOfSlot.find(members.slots[m]); hit != listsOfSlot.end())
                    targets.insert(targets.end(), hit->second.begin(), hit->second.end());
            it = listsOfSet.emplace(set, std::move(targets)).first;
        }
        for (size_t k : it->second) lists[k].push_back(i);
    }
    return lists;
}

// One candidate bone of the nearest-bone grouping.
struct BoneRecord {
    Vec3 originCopy;
    Vec3 endPointCopy;
    float key = 0.0f;
    GroupBit group;
};

// The squared distance from c to the bone: to the nearer end, or to the line
// through both ends when c projects strictly between them.
float BoneDistance(const Vec3& c, const BoneRecord& bone) {
    const Vec3 fromOrigin = Vec3Sub(c, bone.originCopy);
    const Vec3 fromEnd = Vec3Sub(c, bone.endPointCopy);
    const Vec3 axis = Vec3Sub(bone.endPointCopy, bone.originCopy);
    float d = std::min(Vec3Dot(fromOrigin, fromOrigin), Vec3Dot(fromEnd, fromEnd));
    const float along = Vec3Dot(fromOrigin, axis);
    const float back = -Vec3Dot(fromEnd, axis);
    const float length2 = Vec3Dot(axis, axis);
    if (along > 0.0f && back > 0.0f && length2 > 0.0f) {
        const float line = Vec3Dot(fromOrigin, fromOrigin) - along * along / length2;
        if (line <= d) d = line;
    }
    return d;
}

// The average of the polygon's corner vertices; false without a corner
// inside the mesh.
bool PolygonCentre(const Geometry* g, int32_t polygon, Vec3* out) {
    const GeometryPolygon* p = GeometryPolygonAt(g, polygon);
    if (p->cornerCount <= 0 || p->firstCorner < 0 || int64_t{p->firstCorner} + p->cornerCount > g->cornerCount)
        return false;
    Vec3 sum{};
    int32_t used = 0;
    for (int32_t c = 0; c < p->cornerCount; ++c) {
        const int32_t v = g->cornerVertexIndices[p->firstCorner + c];
        if (v < 0 || v >= g->vertexCount) continue;
        sum = Vec3Add(sum, g->vertices[v]);
        ++used;
    }
    if (used == 0) return false;
    const float n = static_cast<float>(used);
    *out = Vec3{sum.x / n, sum.y / n, sum.z / n};
    return true;
}

}  // namespace

// --- Merging -----------------------------------------------------------------

Geometry* Figure::BuildSetupMesh(bool clearGroups, bool keepFullNames, bool skipOff, bool bakeMorphs,
                                 int32_t* outCount, ObjList* outActors) {
    if (outCount) *outCount = 0;
    if (!actors) return nullptr;
    auto skipped = [skipOff](const Actor* a) { return skipOff && (a->flags & kActorOff); };

    // The merged parts and the polygons each brings, in merge order.
    struct MergedPart {
        Actor* actor;
        int32_t polygons;
    };
    std::vector<Geometry*> meshes;
    std::vector<MergedPart> merged;
    std::vector<BakedVertices> baked;
    int32_t vertexBase = 0;
    ForEachFigureActor(*this, [&](Actor* a) {
        if (!IsBodyPart(a) || skipped(a) || !HasPolygons(a)) return;
        // Baking lends the mesh other vertices for the merge, and closing
        // the seams moves them for good: the part's own mesh, not one it
        // shares.
        if (bakeMorphs || a->weldCount > 0) a->OwnGeometry();
        Geometry* g = a->geometry;
        EnsureGeometryNormalArrays(g);
        meshes.push_back(g);
        if (bakeMorphs) BakeMorphsIntoCopy(a, baked);
        if (outCount && outActors) {
            const int32_t before = outActors->Count();
            if (outActors->Append(a) > before) ++*outCount;
        }
        a->setupVertexBase = vertexBase;
        vertexBase += g->vertexCount;
        merged.push_back({a, g->polygonCount});
    });
    ForEachFigureActor(*this, [&](Actor* a) {
        if (IsBodyPart(a) && !skipped(a) && a->weldCount > 0 && HasPolygons(a)) CloseSetupSeams(a);
    });
    if (Actor* prop = FigureSetupProp(*this); prop && HasPolygons(prop)) meshes.push_back(prop->geometry);

    Geometry* result = nullptr;
    if (!meshes.empty())
        MergeGeometries(static_cast<int32_t>(meshes.size()), meshes.data(), &result, nullptr, nullptr, nullptr,
                        nullptr, false, false);
    RestoreBakedVertices(baked);
    if (!result) return nullptr;

    // Every body-part group, then the polygons of each part into its own.
    std::vector<uint32_t> partMask;
    std::optional<GeometryGroupLookup> groups(std::in_place, result);
    ForEachFigureActor(*this, [&](Actor* a) {
        if (!IsBodyPart(a) || !a->geometry) return;
        char name[kGroupNameBytes];
        PartGroupName(a, keepFullNames, name);
        GroupBit group;
        group.bit = groups->FindOrAdd(name, &group.word);
        SetBit(partMask, group);
    });
    if (clearGroups) {
        for (int32_t i = 0; i < result->polygonCount; ++i) GeometryPolygonAt(result, i)->groupSet = kNoGroupSet;
        for (int32_t slot = 0; result->groupNames && slot < result->groupCapacity; ++slot)
            std::memset(result->groupNames[slot].name, 0, kGroupNameBytes);
        groups.emplace(result);
    }
    std::vector<GroupBit> partGroups;
    for (const MergedPart& part : merged) {
        char name[kGroupNameBytes];
        PartGroupName(part.actor, keepFullNames, name);
        GroupBit group;
        group.bit = groups->FindOrAdd(name, &group.word);
        partGroups.push_back(group);
    }
    int32_t first = 0;
    for (size_t k = 0; k < merged.size(); ++k) {
        const GroupBit group = partGroups[k];
        const int32_t end = first + merged[k].polygons;
        RewriteGroupSets(result, first, end, NoVariant, [&](uint32_t* words, uint32_t) {
            for (size_t w = 0; w < partMask.size() && w < static_cast<size_t>(GeometryGroupWordCount(result)); ++w)
                words[w] &= ~partMask[w];
            if (group.bit) words[group.word] |= group.bit;
        });
        first = end;
    }
    return result;
}

// --- Starting and ending -------------------------------------------------------

bool Figure::BuildSetupActor() {
    FreeSetupParts();
    EngageAllInkyChains(0, 0, true, 0, true);
    Geometry* merged = BuildSetupMesh(false, false, false, false, nullptr, nullptr);

    char name[kObjectNameBytes];
    FigureSuffixName(displayName, kSetupSuffix, name);
    Actor* prop = FindActorByInternalName(name);
    if (!prop && scene) prop = scene->FindActorByName(name);
    if (!prop && scene) {
        if (Prop* made = NewSceneProp(scene)) {
            made->SetDisplayName(name, 0);
            made->SetInternalName(name, 0);
            made->CreateTransformChannels("xyz");
            scene->AddActor(made, 0, false);
            prop = made;
        }
    }
    if (!prop) {
        FreeGeometryWithMaterials(merged);
        return false;
    }
    if (merged) {
        // The merge's own copies of the records give way to the figure's.
        ReleaseGeometryMaterialRecords(merged);
        prop->SetGeometry(merged, nullptr, true);
    }
    AttachSetupProp(*this, prop);
    SyncMaterials(prop);
    if (scene) scene->MarkActorAdded();
    MoveToFrontOfFigure(*this, prop);
    if (scene) {
        scene->ResetFigurePose(this);
        scene->SetSetupActor(prop);
    }

    bool hasMorphs = false;
    ForEachFigureActor(*this, [&](Actor* a) {
        if (a->HasMorphTargetChannel()) hasMorphs = true;
        if (ActorNameMatches(a, kNeckDummyName)) a->flags &= ~(kActorOff | kActorHidden);
        if (IsBodyPart(a) && !IsHidden(a) && !ActorNameMatches(a, kBodyActorName)) a->BuildBoneGeometry();
    });
    return hasMorphs;
}

int32_t Figure::FinishSetupActor(bool quiet) {
    Actor* prop = scene ? scene->setupActor : nullptr;
    // The merged mesh is regrouped and moved into the world below: the
    // set-up prop's own (a plain prop may share its file's).
    if (prop && !prop->OwnGeometry()) return -1;
    Geometry* merged = prop ? prop->geometry : nullptr;
    Geometry* leftover = nullptr;
    // The merged mesh's groups by name, looked up once a part.
    GroupIndex mergedGroups(merged);
    if (merged) {
        // "NO_BONE": the polygons of no visible body part's group.
        const bool hadNoBone = FindGeometryGroup(merged, kNoBoneGroup, nullptr) != 0;
        std::vector<uint32_t> partMask;
        ForEachFigureActor(*this, [&](Actor* a) {
            if (!IsBodyPart(a) || IsHidden(a)) return;
            char name[kGroupNameBytes];
            PartGroupName(a, false, name);
            SetBit(partMask, mergedGroups.Bit(name));
        });
        GroupBit noBone;
        noBone.bit = FindOrAddGeometryGroup(merged, kNoBoneGroup, &noBone.word);
        if (noBone.bit) {
            const int32_t slot = noBone.word * kGroupsPerWord + std::countr_zero(noBone.bit);
            mergedGroups.Note(merged->groupNames[slot].name, slot);
        }
        if (noBone.bit) {
            RewriteGroupSets(merged, 0, merged->polygonCount, NoVariant, [&](uint32_t* words, uint32_t) {
                words[noBone.word] |= noBone.bit;
                for (size_t w = 0; w < partMask.size(); ++w)
                    if (words[w] & partMask[w]) {
                        words[noBone.word] &= ~noBone.bit;
                        break;
                    }
            });
        }
        leftover = ExtractGeometryGroup(merged, kNoBoneGroup, true);
        RemoveGroupFromGroup(merged, kNoBoneGroup, kNoBoneGroup);
        if (!quiet && leftover && leftover->polygonCount > 0 &&
            SinkAsk(kSetupQuestionList, kSetupQuestionEntry) == kAnswerCancel) {
            FreeGeometry(leftover);
            if (!hadNoBone) {
                const int32_t slot = FindGeometryGroupIndex(merged, kNoBoneGroup);
                if (slot != kNoGeometryGroup) std::memset(merged->groupNames[slot].name, 0, kGroupNameBytes);
            }
            return kAnswerCancel;
        }
        MatTransformPoints(merged->vertices, merged->vertices, merged->vertexCount, prop->vertexWorldMatrix);
    }

    ReleaseAllInkyChains(0, 0, true, true);
    // The polygons of every visible part's group (neckDummy is hidden below
    // before its turn), found in one pass.
    std::vector<int32_t> partSlots;
    ForEachFigureActor(*this, [&](Actor* a) {
        if (!IsBodyPart(a) || IsHidden(a) || ActorNameMatches(a, kNeckDummyName)) return;
        char name[kGroupNameBytes];
        PartGroupName(a, false, name);
        partSlots.push_back(mergedGroups.Find(name));
    });
    const std::vector<std::vector<int32_t>> partPolygons =
        merged ? PolygonsOfGroups(merged, partSlots) : std::vector<std::vector<int32_t>>(partSlots.size());
    size_t nextPart = 0;
    const Vec3 zero{};
    ForEachFigureActor(*this, [&](Actor* a) {
        a->flags &= ~kActorBoneMesh;
        if (ActorNameMatches(a, kNeckDummyName)) {
            a->flags |= kActorOff | kActorHidden;
            a->SetGeometry(nullptr, nullptr, true);
        }
        if (!IsBodyPart(a) || IsHidden(a) || nextPart >= partSlots.size()) return;
        const size_t k = nextPart++;
        Geometry* part = nullptr;
        if (merged && partSlots[k] != kNoGeometryGroup) {
            const std::vector<int32_t>& polygons = partPolygons[k];
            part =
                ExtractGeometryPolygonsWithTheirGroups(merged, polygons.data(), static_cast<int32_t>(polygons.size()));
            if (part && part->polygonCount == 0) {
                FreeGeometry(part);
                part = nullptr;
            }
        }
        a->SetGeometry(part, &zero, true);
        a->SetGeometrySource(kGeometrySourceCustom);
    });
    ForEachFigureActor(*this, [&](Actor* a) {
        if (!IsBodyPart(a) || !a->geometry) return;
        if (a->parent && a->parent != rootActor) a->AddWeldActor(a->parent);
        a->RebuildWeldMaps();
    });

    Actor* current = CurrentActor();
    if (prop && current == prop) current = rootActor;
    if (prop) {
        if (leftover && leftover->polygonCount > 0) {
            prop->SetGeometry(leftover, nullptr, true);
            leftover = nullptr;
            char name[kObjectNameBytes];
            FigureSuffixName(displayName, kSetupSuffix, name);
            prop->SetDisplayName(name, 0);
            prop->SetInternalName(name, 0);
            AttachSetupProp(*this, prop);
            MoveToFrontOfFigure(*this, prop);
        } else if (scene) {
            GetActorState().CurrentActor = prop;
            scene->DeleteCurrentActor();
        }
    }
    FreeGeometry(leftover);
    if (scene) {
        scene->ResetFigurePose(nullptr);
        scene->SetSetupActor(nullptr);
    }
    GetActorState().CurrentActor = current;
    return 0;
}

// --- Set-up parts ------------------------------------------------------------------

int32_t Figure::AddSetupPart(Actor* actor) {
    if (!actor) return 0;
    if (!scene) return -1;
    if (!setupParts && !(setupParts = new (std::nothrow) ObjList)) return -1;
    const int32_t before = setupParts->Count();
    if (setupParts->Append(actor) == before) return -1;
    actor->SetFigure(this);
    actor->displayMode = kDisplayModeUseParent;
    actor->flags &= ~kActorCustomMaterial;
    return 0;
}

void Figure::FreeSetupParts() {
    ObjList* list = setupParts;
    if (!list) return;
    setupParts = nullptr;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        Actor* actor = ActorInList(list, i);
        if (actor && !actor->parent) delete actor;
    }
    delete list;
}

int32_t Figure::BuildBendableProp() {
    if ((setupParts && setupParts->Count() > 0) || !scene) return 0;
    // The cached full-body mesh is shared: the prop cleans a copy of its own.
    Geometry* mesh = LoadFullBodyGeometry(*this);
    if (GeometryCache* cache = CurrentGeometryCache(); mesh && cache) {
        Geometry* own = cache->MakeOwn(mesh);
        if (!own) cache->Release(mesh);
        mesh = own;
    }
    if (mesh) {
        EnsureGeometryNormalArrays(mesh);
        RemoveGroupsWithoutSource(mesh, this);
        MergeCoincidentVerticesAll(mesh, nullptr, nullptr);
    }
    Prop* prop = NewSceneProp(scene);
    if (!prop) {
        FreeGeometry(mesh);
        return 0;
    }
    char name[kObjectNameBytes];
    FigureSuffixName(internalName, kBendableSuffix, name);
    prop->SetDisplayName(name, 0);
    if (mesh) prop->SetGeometry(mesh, nullptr, true);
    prop->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    prop->SetOn(true);
    if (AddSetupPart(prop) != 0) delete prop;
    return 0;
}

// --- Nearest-bone grouping ------------------------------------------------------------

int32_t Figure::AssignPolygonsToNearestBones(Actor* actor) {
    if (!actor || !actor->geometry || !actor->OwnGeometry()) return -1;
    Geometry* g = actor->geometry;
    std::vector<BoneRecord> bones;
    std::vector<uint32_t> boneMask;
    ForEachFigureActor(*this, [&](Actor* a) {
        if (!IsBodyPart(a) || a == actor || IsHidden(a) || ActorNameMatches(a, kBodyActorName)) return;
        BoneRecord bone;
        bone.originCopy = a->originCopy;
        bone.endPointCopy = a->endPointCopy;
        bone.key = std::max(a->originCopy.x, a->endPointCopy.x);
        char name[kGroupNameBytes];
        PartGroupName(a, false, name);
        bone.group.bit = FindOrAddGeometryGroup(g, name, &bone.group.word);
        SetBit(boneMask, bone.group);
        bones.push_back(bone);
    });
    // Equal keys keep the actor order.
    std::stable_sort(bones.begin(), bones.end(),
                     [](const BoneRecord& a, const BoneRecord& b) { return a.key < b.key; });

    Matrix4 inverse;
    MatInvert(4, actor->vertexWorldMatrix.m, inverse.m);
    MatTransformPoints(g->vertices, g->vertices, g->vertexCount, actor->vertexWorldMatrix);
    // The winner of each polygon, as an index into bones (bones.size(): none).
    const auto none = static_cast<uint32_t>(bones.size());
    std::vector<uint32_t> winner(static_cast<size_t>(std::max(g->polygonCount, 0)), none);
    for (int32_t i = 0; i < g->polygonCount && !bones.empty(); ++i) {
        Vec3 c;
        if (!PolygonCentre(g, i, &c)) continue;
        float best = BoneDistance(c, bones[0]);
        uint32_t at = 0;
        for (size_t b = 1; b < bones.size(); ++b) {
            const float d = BoneDistance(c, bones[b]);
            if (d < best) {
                best = d;
                at = static_cast<uint32_t>(b);
            }
        }
        winner[static_cast<size_t>(i)] = at;
    }
    const size_t wordCount = static_cast<size_t>(GeometryGroupWordCount(g));
    RewriteGroupSets(
        g, 0, g->polygonCount, [&](int32_t i) { return winner[static_cast<size_t>(i)]; },
        [&](uint32_t* words, uint32_t at) {
            for (size_t w = 0; w < boneMask.size() && w < wordCount; ++w) words[w] &= ~boneMask[w];
            if (at != none && bones[at].group.bit) words[bones[at].group.word] |= bones[at].group.bit;
        });
    PruneUnusedGroups(g);
    MatTransformPoints(g->vertices, g->vertices, g->vertexCount, inverse);
    return 0;
}

// --- Group clean-up ------------------------------------------------------------------

void RemoveGroupsWithoutPart(Geometry* geometry, const Figure* figure) {
    if (!geometry || !figure) return;
    const auto names = CompactedNames(*figure, [](const Actor* a) { return a->internalName; });
    RemoveGroupsUnclaimed(geometry, [&](const char* group) { return names.count(group) != 0; });
}

void RemoveGroupsWithoutSource(Geometry* geometry, const Figure* figure) {
    if (!geometry || !figure) return;
    const auto names = CompactedNames(*figure, [](const Actor* a) { return a->geometrySourceName; });
    RemoveGroupsUnclaimed(geometry, [&](const char* group) { return names.count(group) != 0; });
}
