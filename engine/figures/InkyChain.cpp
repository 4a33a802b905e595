/*
 * Builds and edits the ordered link records of an inverse-kinematics chain and derives from them
 * what the solver starts with. Setters store raw inputs such as points, rest matrices and parents;
 * PrepareSolve then turns them into normalised weights, world points, rest offsets and the root
 * frame, so it has to run after the inputs change and before Solve. linkCount, not the array's own
 * count, decides which records are live, and the index checks rest on it. The end of the file
 * steps movie frames for the chain's actors and looks chains up by internal name through a lazily
 * built index.
 */
#include "engine/figures/InkyChain.h"

#include <cstring>
#include <new>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"

void InitInkyLink(InkyLink* link) {
    if (link) *link = InkyLink{};
}

void InkyFramesBegin(int32_t, int32_t) {}

void InkyFramesEnd() {}

// A failed allocation leaves links null and the chain empty; EnsureRecords and AppendLink try
// again when a record is first needed.
InkyChain::InkyChain() {
    // Room for a few links; grows by the same step.
    links = DynArray::CreateWithGrowStepOf<InkyLink>(0, kInkyLinkRoom);
}

InkyChain::~InkyChain() {
    if (links) DynArray::Free(links);
}

// Grows the storage only: linkCount stays, so the caller raises it. The array may move, so
// references to records taken before the call must not be used after it.
bool InkyChain::EnsureRecords(int32_t count) {
    if (!links) {
        links = DynArray::CreateWithGrowStepOf<InkyLink>(0, kInkyLinkRoom);
        if (!links) return false;
    }
    if (DynArray::Count(links) >= count) return true;
    // Resize answers null when the out-of-memory flag refuses it and the
    // unchanged array when the new storage cannot be had.
    void* resized = DynArray::Resize(links, count);
    if (!resized) return false;
    links = static_cast<InkyLink*>(resized);
    // Catches the refusal in which the old array comes back unchanged, which the null test above
    // lets through.
    return DynArray::Count(links) >= count;
}

int32_t InkyChain::AppendLink(const InkyLink& link) {
    if (!links) {
        links = DynArray::CreateWithGrowStepOf<InkyLink>(0, kInkyLinkRoom);
        if (!links) return kInkyNoLink;
    }
    // With linkCount 2 and 3 records in the array, the new link goes into links[2] and 2 is
    // returned without any growth.
    if (DynArray::Count(links) > linkCount) {
        // A shrink that was refused left a spare record in the array.
        links[linkCount] = link;
    } else {
        int16_t failed = 0;
        InkyLink* grown = DynArray::AppendOf(links, &link, 1, &failed);
        if (grown) links = grown;
        if (failed) return kInkyNoLink;
    }
    return linkCount++;
}

int32_t InkyChain::AddEmptyLink() { return AppendLink(InkyLink{}); }

int32_t InkyChain::AddLink(float weight, const Vec3& origin, const Vec3& endPoint, const Vec3* axisPoint,
                           int32_t jointKind) {
    InkyLink link;
    link.weight = weight;
    link.origin = origin;
    link.endPoint = endPoint;
    if (axisPoint) link.axisPoint = *axisPoint;
    link.jointKind = jointKind;
    return AppendLink(link);
}

void InkyChain::SetLinkHinge(int32_t i, const Vec3& point) {
    if (!ValidLink(i)) return;
    links[i].axisPoint = point;
    links[i].jointKind = kInkyHinge;
}

void InkyChain::SetLinkLimits(int32_t i, float minAngle, float maxAngle) {
    if (!ValidLink(i)) return;
    links[i].minAngle = minAngle;
    links[i].maxAngle = maxAngle;
}

int32_t InkyChain::InsertLink(float weight, const Vec3& origin, const Vec3& endPoint, const Vec3* axisPoint,
                              int32_t jointKind, int32_t index) {
    const int32_t n = linkCount;
    if (index < 0) return kInkyBadIndex;
    if (index > n) return n;
    if (index == n) return AddLink(weight, origin, endPoint, axisPoint, jointKind);
    if (!EnsureRecords(n + 1)) return kInkyBadIndex;
    linkCount = n + 1;  // CopyLink checks its indices against the count
    // Runs from the tail down so that each record is copied before its slot is overwritten. With n
    // = 3 and index = 1, record 2 goes to 3, then 1 to 2.
    for (int32_t j = n; j > index; --j) {
        CopyLink(j, j - 1);
        // CopyLink keeps the destination's parent, so the parent has to be carried along
        // separately.
        links[j].parentIndex = links[j - 1].parentIndex;
    }
    // Parent indices follow the records they name, in every record.
    for (int32_t j = 0; j <= n; ++j) {
        if (j != index && links[j].parentIndex > index) ++links[j].parentIndex;
    }
    InkyLink& fresh = links[index];
    // The slot still holds the record that was moved up, including its actor, limits and parent;
    // the reset clears these before the given values go in.
    InitInkyLink(&fresh);
    fresh.weight = weight;
    fresh.origin = origin;
    fresh.endPoint = endPoint;
    if (axisPoint) fresh.axisPoint = *axisPoint;
    fresh.jointKind = jointKind;
    return linkCount;
}

int32_t InkyChain::RemoveLink(int32_t index) {
    const int32_t n = linkCount;
    if (!ValidLink(index)) return kInkyBadIndex;
    for (int32_t j = index; j < n - 1; ++j) {
        CopyLink(j, j + 1);
        links[j].parentIndex = links[j + 1].parentIndex;
    }
    // Lowered only after the moves, because CopyLink would reject the last source index against
    // the smaller count.
    linkCount = n - 1;
    for (int32_t j = 0; j < linkCount; ++j) {
        // With parents -1, 0, 1 and link 1 removed, the old link 2 becomes link 1 and its parent
        // drops from 1 to 0. A parent of -1 is below every valid index and stays.
        if (links[j].parentIndex >= index) --links[j].parentIndex;
    }
    // A refused shrink leaves a spare record behind; the next append reuses it.
    if (void* resized = DynArray::Resize(links, linkCount)) links = static_cast<InkyLink*>(resized);
    return 0;
}

// The world points are copies that go stale when matrix or an own-space point changes; setters do
// not refresh them.
void InkyChain::TransformLinkPoints(int32_t i) {
    if (!ValidLink(i)) return;
    InkyLink& link = links[i];
    MatTransformPoints(&link.origin, &link.worldOrigin, 1, link.matrix);
    MatTransformPoints(&link.endPoint, &link.worldEndPoint, 1, link.matrix);
    MatTransformPoints(&link.axisPoint, &link.worldAxisPoint, 1, link.matrix);
}

void InkyChain::PrepareSolve() {
    NormaliseWeights();
    for (int32_t i = 0; i < linkCount; ++i) {
        TransformLinkPoints(i);
        InkyLink& link = links[i];
        // For a link without a parent, restOffset is the inverse rest frame itself, which
        // GetLinkLocalMatrix multiplies straight onto the link's matrix.
        if (link.parentIndex < 0) {
            MatInvert(4, link.restMatrix.m, link.restOffset.m);
        } else if (!link.noParentOffset) {
            // Stores the rest frame relative to the parent's present matrix, so that
            // GetLinkLocalMatrix can rebuild it from wherever the solve leaves the parent. A link
            // with noParentOffset keeps its old restOffset, which is not read while the link has a
            // parent.
            Matrix4 inverseParent;
            MatInvert(4, links[link.parentIndex].matrix.m, inverseParent.m);
            MatMultiply(link.restMatrix, inverseParent, link.restOffset);
        }
    }
    // Without links rootFrame keeps its value.
    if (linkCount > 0) {
        // Solve pins the first link's joint to where rootFrame puts it, so a different root frame
        // must be set after this call.
        MatCopy(links[0].matrix, rootFrame);
        MatCopy(links[0].matrix, savedRootFrame);
    }
    MatCopy(goalFrame, savedGoalFrame);
}

void InkyChain::SaveFrames() {
    MatCopy(rootFrame, savedRootFrame);
    MatCopy(goalFrame, savedGoalFrame);
}

void InkyChain::SetGoalFrame(const Matrix4& frame) { MatCopy(frame, goalFrame); }

void InkyChain::SetGoalPoint(const Vec3& point) { goalPoint = point; }

// restOffset still belongs to the old parent until PrepareSolve runs again; noParentOffset is left
// as it was.
void InkyChain::SetLinkParent(int32_t i, int32_t parent) {
    if (!ValidLink(i) || (parent != -1 && !ValidLink(parent))) return;
    links[i].parentIndex = parent;
}

void InkyChain::SetLinkParentDirect(int32_t i, int32_t parent, uint8_t noOffset) {
    if (!ValidLink(i) || (parent != -1 && !ValidLink(parent))) return;
    links[i].parentIndex = parent;
    links[i].noParentOffset = noOffset;
}

void InkyChain::SetLinkRestMatrix(int32_t i, const Matrix4& m) {
    if (ValidLink(i)) MatCopy(m, links[i].restMatrix);
}

void InkyChain::SetLinkOrigin(int32_t i, const Vec3& point) {
    if (ValidLink(i)) links[i].origin = point;
}

void InkyChain::SetLinkEndPoint(int32_t i, const Vec3& point) {
    if (ValidLink(i)) links[i].endPoint = point;
}

void InkyChain::SetLinkAxisPoint(int32_t i, const Vec3& point) {
    if (ValidLink(i)) links[i].axisPoint = point;
}

void InkyChain::SetLinkJointKind(int32_t i, int32_t kind) {
    if (ValidLink(i)) links[i].jointKind = kind;
}

void InkyChain::SetLinkAngleRange(int32_t i, float minAngle, float maxAngle) {
    SetLinkLimits(i, minAngle, maxAngle);
}

int32_t InkyChain::CopyLink(int32_t destination, int32_t source) {
    if (!ValidLink(destination) || !ValidLink(source)) return kInkyBadIndex;
    if (destination == source) return 0;
    // The parent belongs to the position in the chain rather than to the copied contents, so it is
    // saved across the whole-record assignment. The actor pointer is copied, and both records name
    // the same actor until one is changed.
    const int32_t keptParent = links[destination].parentIndex;
    links[destination] = links[source];
    links[destination].parentIndex = keptParent;
    return 0;
}

Actor* InkyChain::LinkActor(int32_t i) const { return ValidLink(i) ? links[i].actor : nullptr; }

void InkyChain::SetLinkActor(int32_t i, Actor* actor) {
    if (ValidLink(i)) links[i].actor = actor;
}

void InkyChain::SetName(const char* text) { CopyToField(name, text); }

void InkyChain::SetInternalName(const char* text) {
    CopyToField(internalName, text);
    // The holder is null until a list's Find has indexed this chain; before that no index can hold
    // the old name.
    if (nameIndexHolder) nameIndexHolder->NoteRenamed();
}

void InkyChain::SetOn(uint8_t on) {
    if (on)
        flags |= kInkyOn;
    else
        flags &= ~kInkyOn;
}

bool InkyChain::IsOn() const { return linkCount > 0 && (flags & kInkyOn) != 0; }

int32_t InkyChain::FindLinkByActor(const Actor* actor) const {
    for (int32_t i = 0; i < linkCount; ++i)
        if (links[i].actor == actor) return i;
    return kInkyNoLink;
}

void InkyChain::SetLinkReferenceAngles(int32_t i, float x, float y, float z) {
    if (!ValidLink(i)) return;
    links[i].refAngles[0] = x;
    links[i].refAngles[1] = y;
    links[i].refAngles[2] = z;
}

void InkyChain::EvaluateFrames(int32_t firstFrame, int32_t lastFrame) {
    if (lastFrame < 0) return;
    SceneState& scene = GetSceneState();
    // The earlier value is put back at the end instead of 0, so a hold already set by the caller
    // survives.
    const uint8_t keptHold = scene.SceneUpdateHold;
    scene.SceneUpdateHold = 1;
    // A 64-bit counter: a last frame of INT32_MAX must not overflow it.
    for (int64_t frame = firstFrame > 0 ? firstFrame : 0; frame <= lastFrame; ++frame) {
        // The movie stays on the last frame stepped; a caller that needs its earlier frame has to
        // restore it.
        if (MovieInfo* movie = CurrentMovieInfo()) movie->SetCurrentFrame(static_cast<float>(frame), 0, false);
        for (int32_t i = 0; i < linkCount; ++i)
            if (Actor* actor = links[i].actor) actor->NotifyMovieInfo();
        if (goal) goal->NotifyMovieInfo();
    }
    scene.SceneUpdateHold = keptHold;
}

InkyChain* InkyChainList::Find(const char* name) const {
    if (!name) return nullptr;
    // A zero count means a first call, a rename or a failed build, so names left in the map may be
    // stale and are dropped.
    if (indexed_ == 0) byName_.clear();
    try {
        // Continues where the last call stopped: with 3 chains indexed and 5 in the list, only
        // indices 3 and 4 are added.
        for (; indexed_ < chains_.Count(); ++indexed_) {
            InkyChain* chain = At(indexed_);
            if (!chain) continue;
            chain->nameIndexHolder = this;
            // try_emplace leaves an existing entry alone, so among equal names the earliest chain
            // wins, as in the plain walk below.
            byName_.try_emplace(chain->internalName, indexed_);
        }
    } catch (const std::bad_alloc&) {
        // Without the index the chains are walked in order.
        indexed_ = 0;
        for (int32_t i = 0; i < chains_.Count(); ++i)
            if (InkyChain* chain = At(i); chain && std::strcmp(chain->internalName, name) == 0) return chain;
        return nullptr;
    }
    const auto found = byName_.find(name);
    return found != byName_.end() ? At(found->second) : nullptr;
}
