/*
 * Exercises actors in an otherwise empty scene: how they hang in the parent tree, find channels
 * and materials, key channels at the movie's current frame, pass on change marks, and let go of
 * meshes, children and pointers on destruction. NewActor puts actors into the fixture's scene,
 * while tests that need other construction conditions create theirs directly. Some of the state is
 * global, such as the scene options, the movie settings and the geometry cache, so tests that
 * change these put them back. An actor in the scene's list is removed from it before it is
 * deleted.
 */
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ActorTest : public ModelTest {
protected:
    // Names the actor only after creating it, so construction cannot depend on its name, and
    // appends it last, when both names are in place.
    Actor* NewActor(const char* name, TypeCode code = kBodyPartCode) {
        auto* a = static_cast<Actor*>(CreateObjectByType(code, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        a->SetDisplayName(name, 0);
        scene_->actors->Append(a);
        return a;
    }
    // Belongs to the fixture and so outlives the locals of a test body: anything on the stack that
    // the scene or its actors point at has to be unhooked before the body ends.
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>(nullptr, nullptr);
};

TEST_F(ActorTest, NewActorsHangUnderTheRoot) {
    Actor* root = NewActor("UNIVERSE");
    EXPECT_EQ(root->parent, nullptr);
    // Set before the prop is made, because the prop gets its parent without any SetParent call.
    scene_->rootActor = root;
    Actor* prop = NewActor("ball", kPropCode);
    EXPECT_EQ(prop->parent, root);
    EXPECT_TRUE(root->children->Contains(prop));
}

// Forty characters go in through each setter and 31 come back. Reading the fields as C strings
// also shows that a terminator follows the cut.
TEST_F(ActorTest, NamesAreCutTo31Characters) {
    Actor* a = NewActor("x");
    const std::string longName(40, 'n');
    a->SetDisplayName(longName.c_str(), 0);
    a->SetInternalName(longName.c_str(), 0);
    EXPECT_EQ(std::string(a->displayName), std::string(31, 'n'));
    EXPECT_EQ(std::string(a->internalName), std::string(31, 'n'));
}

TEST_F(ActorTest, SetParentMovesBetweenChildLists) {
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    Actor* neck = NewActor("neck");
    EXPECT_EQ(neck->SetParent(chest, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(neck->parent, chest);
    EXPECT_EQ(neck->SetParent(hip, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_FALSE(chest->children->Contains(neck));
    EXPECT_TRUE(hip->children->Contains(neck));
    // A null parent detaches: neck leaves hip's child list and is not handed to another actor.
    EXPECT_EQ(neck->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(neck->parent, nullptr);
    EXPECT_EQ(hip->children->Count(), 0);
}

// The chain is hip, then chest, then neck. Putting an actor under itself or under anything below
// it would close a ring, and a walk up the parents would never end.
TEST_F(ActorTest, SetParentRefusesLoops) {
    Actor* universe = NewActor("UNIVERSE");
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    Actor* neck = NewActor("neck");
    ASSERT_EQ(chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0), 0);
    ASSERT_EQ(neck->SetParent(chest, 0, 0, 0, nullptr, 0, 0), 0);

    const struct {
        const char* label;
        Actor* child;
        Actor* parent;
    } refused[] = {
        {"itself", hip, hip},
        {"its child", chest, neck},
        {"its grandchild", hip, neck},
        {"the universe never gets a parent", universe, hip},
    };
    for (const auto& c : refused) {
        // Kept so that a refused call is shown to leave the old link in place, not merely to
        // return the refusal code.
        Actor* before = c.child->parent;
        EXPECT_EQ(c.child->SetParent(c.parent, 0, 0, 0, nullptr, 0, 0), kParentRefused) << c.label;
        EXPECT_EQ(c.child->parent, before) << c.label;
    }
    // The hierarchy is still a tree: every walk up ends.
    EXPECT_TRUE(neck->HasAncestor(hip));
    EXPECT_FALSE(hip->HasAncestor(neck));
    // Two actors parented to each other, as a broken file would ask.
    Actor* a = NewActor("a");
    // The first link, a under b, is legal. The second would give a, b, a and is refused, so the
    // order of the two requests decides which link survives.
    Actor* b = NewActor("b");
    EXPECT_EQ(a->SetParent(b, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(b->SetParent(a, 0, 0, 0, nullptr, 0, 0), kParentRefused);
}

// The second argument of SetParent is 1 here and 0 in the other tests. The owner is attached
// before the actors are made and the whole message list is compared, so creating and naming them
// must add no scene message of their own.
TEST_F(ActorTest, KeepWorldPoseNotifiesTheScene) {
    RecordingOwner owner;
    scene_->owner = &owner;
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    chest->SetParent(hip, 1, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{1094, 1072}));
    // The recorder is a local, and the scene would otherwise keep a pointer to it after the test
    // body ends.
    scene_->owner = nullptr;
}

TEST_F(ActorTest, DeletingAnActorReleasesItsChildrenAndLeavesItsParent) {
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    Actor* neck = NewActor("neck");
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    neck->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    GetActorState().CurrentActor = chest;
    // Remove only unlinks the actor; the delete that follows runs the destructor. Without this
    // step the scene's list would keep a pointer to a dead object.
    scene_->actors->Remove(chest);
    delete chest;
    // The child is left without a parent: it is neither deleted along with chest nor moved up to
    // hip.
    EXPECT_EQ(neck->parent, nullptr);
    EXPECT_EQ(hip->children->Count(), 0);
    EXPECT_EQ(CurrentActor(), nullptr);
}

TEST_F(ActorTest, ChannelListAndLookups) {
    Actor* a = NewActor("hip");
    auto* x = static_cast<Channel*>(CreateObjectByType(kRotateXChannelCode, nullptr, nullptr));
    auto* y = static_cast<Channel*>(CreateObjectByType(kRotateYChannelCode, nullptr, nullptr));
    auto* g = static_cast<Channel*>(CreateObjectByType(0x80011, nullptr, nullptr));
    x->Init("xrot", 1, 1, a, 0);
    y->Init("yrot", 1, 2, a, 0);
    g->Init("geomSwitch", 1, 43, a, 0);
    // SetName changes the display name only. The internal name stays "yrot", which is why the
    // search by name for "Bend" finds nothing while the search by display name succeeds. Both
    // searches ignore case.
    y->SetName("Bend");
    EXPECT_FALSE(a->HasGeomSwitchChannel());
    a->AddChannel(x, 0);
    a->AddChannelFirst(y);
    a->AddChannel(g, 0);
    // List positions start at 1. The list is now y, x, g, because y was put in front of x.
    EXPECT_EQ(a->channels->GetAt(1), y);
    EXPECT_EQ(a->FindChannelByName("XROT"), x);
    EXPECT_EQ(a->FindChannelByName("Bend"), nullptr);
    EXPECT_EQ(a->FindChannelByDisplayName("bend"), y);
    EXPECT_EQ(a->FindChannelByKind(2), y);
    EXPECT_EQ(a->FindChannelByKind(7), nullptr);
    EXPECT_TRUE(a->HasGeomSwitchChannel());
    a->RemoveChannel(g);
    EXPECT_FALSE(a->HasGeomSwitchChannel());
}

// Follows one track through keying, loading, static mode and the movie settings. The steps build
// on each other: the index expected for frame 15 at the end counts the key made at frame 10.
TEST_F(ActorTest, KeyingPassesKeepChannelValuesAsKeys) {
    scene_->movieInfo->SetFrameCount(30, 0, false);
    Actor* a = NewActor("hip");
    auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateYChannelCode, nullptr, nullptr));
    c->Init("ytran", 1, 5, a, 0);
    a->AddChannel(c, 0);
    c->keyTrack->SetKey(0, 3.0f);
    c->keyTrack->SetKey(20, 5.0f);
    scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
    // Cleared first, so that the flag seen afterwards can only have been set by the keying.
    a->flags &= ~kActorChanged;
    a->KeyChannelsAtCurrentFrame(false);
    // Key indices start at 0: with keys at frames 0, 10 and 20, the new one has index 1.
    ASSERT_EQ(c->keyTrack->IndexOfFrame(10), 1);
    EXPECT_EQ(c->keyTrack->KeyAt(1)->value, c->keyTrack->ValueAt(10.0f));
    EXPECT_TRUE(a->flags & kActorChanged);
    c->keyTrack->changed = 0;
    a->AfterLoad2();
    EXPECT_EQ(c->keyTrack->changed, 1);

    // A value that is not on the track, so the switch to static is seen to replace it with the
    // track's value at frame 10.
    c->value = 8.0f;
    a->SetKeyTracksStatic(true);
    EXPECT_FLOAT_EQ(c->value, c->keyTrack->ValueAt(10.0f));  // the value at the frame
    EXPECT_TRUE(c->keyTrack->IsStatic());
    c->value = 9.0f;
    a->SetKeyTracksStatic(true);  // a track is static already: values stay
    EXPECT_EQ(c->value, 9.0f);
    a->SetKeyTracksStatic(false);
    EXPECT_FALSE(c->keyTrack->IsStatic());

    // The movie settings' keying: only while there are settings.
    scene_->movieInfo->SetCurrentFrame(15.0f, 0, false);
    SceneState& state = GetSceneState();
    MovieInfo* kept = state.CurrentMovieInfo;
    // Without current settings NotifyMovieInfo must return without adding a key. The pointer is
    // global, so it is put back straight after the call.
    state.CurrentMovieInfo = nullptr;
    a->NotifyMovieInfo();
    state.CurrentMovieInfo = kept;
    EXPECT_EQ(c->keyTrack->IndexOfFrame(15), -1);
    a->NotifyMovieInfo();
    // The keys now stand at frames 0, 10, 15 and 20, which puts frame 15 at index 2.
    EXPECT_EQ(c->keyTrack->IndexOfFrame(15), 2);
}

TEST_F(ActorTest, StateFlags) {
    Actor* a = NewActor("hip");
    scene_->flags = 0;
    a->MarkChanged();
    EXPECT_EQ(a->CommitChanges(), kActorChanged);
    EXPECT_EQ(scene_->flags, kSceneChanged);
    a->ClearChangeFlags();
    EXPECT_EQ(a->CommitChanges(), 0u);

    a->SetOn(false);
    EXPECT_FALSE(a->IsOn());
    EXPECT_EQ(a->updatePending, 1);
    a->SetOn(true);
    EXPECT_TRUE(a->IsOn());

    Geometry mesh;
    a->geometry = &mesh;
    // The actor's included flag is mirrored in the lowest bit of its mesh's flags, so both change
    // together.
    a->SetIncluded(true);
    EXPECT_TRUE(a->flags & kActorIncluded);
    EXPECT_EQ(mesh.flags & 1u, 1u);
    a->SetIncluded(false);
    EXPECT_EQ(mesh.flags & 1u, 0u);
    // The mesh is on the stack, while a destroyed actor frees the mesh it still holds, so the
    // pointer has to be cleared here.
    a->geometry = nullptr;

    EXPECT_EQ(a->SetSelected(3), 3);
    EXPECT_FALSE(a->ReservedSlot4(1, 2, 3, 4));
    EXPECT_FALSE(a->ReservedSlot5(1));
}

TEST_F(ActorTest, UpdatePendingSpreadsThroughDependantsAndEndsOnLoops) {
    Actor* a = NewActor("a");
    Actor* b = NewActor("b");
    Actor* c = NewActor("c");
    b->AddReference(a);  // b depends on a
    c->AddReference(b);
    a->AddReference(c);  // and round again
    // A dependant that is a plain SceneObject, so the spread also meets something that is not an
    // Actor.
    SceneObject channelLike(0x80008, nullptr, nullptr);
    channelLike.AddReference(a);
    // The references form a ring, so the spread comes round to a again. That this call returns at
    // all is part of the check.
    a->SetUpdatePending(1);
    EXPECT_EQ(b->updatePending, 1);
    EXPECT_EQ(c->updatePending, 1);
}

TEST_F(ActorTest, DropsItsPointersToObjectsThatGo) {
    Actor* a = NewActor("a");
    // Made directly and not appended to the scene's list, so it can be deleted without being
    // removed first.
    auto* target = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
    a->conformTarget = target;
    a->nonInkyParent = target;
    target->AddReference(a);
    // Two pointers of a name the same actor, so this one deletion has to clear both.
    delete target;
    EXPECT_EQ(a->conformTarget, nullptr);
    EXPECT_EQ(a->nonInkyParent, nullptr);
}

TEST_F(ActorTest, BoundsAndMaterials) {
    Actor* a = NewActor("a");
    float v[9];
    // No mesh is set, so the box comes back inside out, with 100000 in the first slot and -100000
    // in the fourth. A caller must not take it for a real extent.
    a->GetBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    EXPECT_EQ(v[0], 100000.0f);
    EXPECT_EQ(v[3], -100000.0f);

    MaterialRecord skin, cloth;
    std::strcpy(skin.name, "skin");
    std::strcpy(cloth.name, "cloth");
    // Records form a chain through next, and "cloth" is reached only by walking past "skin".
    skin.next = &cloth;
    a->materials = &skin;
    MaterialRecord* found = &skin;
    EXPECT_TRUE(a->FindMaterial("cloth", &found));
    EXPECT_EQ(found, &cloth);
    // Material names are compared with case, unlike channel names. A failed search also sets the
    // output to null, so the earlier result does not linger.
    EXPECT_FALSE(a->FindMaterial("Cloth", &found));
    EXPECT_EQ(found, nullptr);
    a->materials = nullptr;
}

TEST_F(ActorTest, ConstructionDefaults) {
    struct Case {
        const char* label;
        uint8_t quaternions;
        bool universeFirst;
        const char* name;
        uint32_t flags;
        bool hasParent;
    };
    const Case cases[] = {
        {"plain", 0, false, "ball", 0x12010, false},
        {"quatInterpolation", 1, false, "ball", 0x12014, false},
        {"under UNIVERSE", 0, true, "ball", 0x12010, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Scene scene(nullptr, nullptr);
        // Read while the actor is constructed, where it adds bit 0x4 to the flags (0x12010 becomes
        // 0x12014). It is global and is therefore reset right after the creation.
        GetSceneState().options.quatInterpolation = k.quaternions;
        Actor* universe = nullptr;
        if (k.universeFirst) {
            universe = static_cast<Actor*>(CreateObjectByType(kPropCode, &scene, nullptr));
            // The test leaves rootActor alone: an actor of this name already in the scene's list
            // is enough for the next one to be hung under it.
            std::strcpy(universe->internalName, "UNIVERSE");
            scene.actors->Append(universe);
        }
        auto* a = static_cast<Actor*>(CreateObjectByType(kPropCode, &scene, nullptr));
        scene.actors->Append(a);
        GetSceneState().options.quatInterpolation = 0;
        EXPECT_EQ(a->flags, k.flags);
        EXPECT_EQ(a->parent, k.hasParent ? universe : nullptr);
        if (universe) {
            EXPECT_EQ(universe->parent, nullptr);
        }
        EXPECT_EQ(a->displayMode, 9);
        EXPECT_EQ(a->endPoint.z, -0.1f);
        EXPECT_EQ(a->upPoint.y, 0.1f);
        EXPECT_EQ(a->upPoint.z, -0.1f);
        EXPECT_EQ(a->endPointCopy.z, -0.1f);
        EXPECT_EQ(a->boneAxis.z, -0.1f);
        // The default box runs from 0 to 0.2 on each axis, and the centre checked below is its
        // midpoint, (0 + 0.2) / 2 = 0.1.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a->bounds[i], 0.0f);
            EXPECT_EQ(a->bounds[3 + i], 0.2f);
        }
        EXPECT_EQ(a->centre.x, 0.1f);
        EXPECT_EQ(a->includeInDepthCue, 1);
        EXPECT_EQ(a->updatePending, 1);
        EXPECT_EQ(a->intSetting, 10);
        EXPECT_EQ(a->optionByte, 1);
        EXPECT_EQ(a->resourceFile, -1);
        EXPECT_EQ(a->geometrySourceKind, 1);
        EXPECT_EQ(a->screenRect[1], 1.0f);
        EXPECT_NE(a->keyTrack, nullptr);
        EXPECT_NE(a->channels, nullptr);
        EXPECT_EQ(a->vertexWorldMatrix[15], 1.0f);
        EXPECT_EQ(a->inverseVertexWorldMatrix[0], 1.0f);
    }
}

// Each call allocates a separate mesh, so meshes of equal shape can still be told apart by
// pointer. Whoever receives it has to free it or hand it on.
Geometry* Triangle() {
    Geometry* g = NewGeometry(32);
    const Vec3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    AddPolygonWithVertices(g, corners, 0, 3, kPolygonFace, nullptr);
    return g;
}

// An actor gives its reference to a cached mesh back and frees a mesh of
// its own; the cache frees a mesh when its last reference comes back.
TEST_F(ActorTest, DestroyingGivesTheCachesMeshBackAndFreesItsOwn) {
    GeometryCache cache;
    Geometry* shared = Triangle();
    ASSERT_TRUE(cache.AddFileEntry(shared, "tri", 0, 0, "C:\\tri.obj"));  // the test's reference
    // Without a current cache the actor frees its mesh (the sanitizer pass
    // sees a leak otherwise).
    Actor* own = NewActor("own", kPropCode);
    own->geometry = Triangle();
    scene_->actors->Remove(own);
    delete own;

    // From here on a destroyed actor has a current cache to give its mesh back to.
    GetFileIoState().geometryCache = &cache;
    Actor* user = NewActor("user", kPropCode);
    // Name and path match the entry added above, so the mesh already held comes back and the count
    // rises from 1 to 2.
    user->geometry = cache.FindOrLoad("tri", 0, 0, false, true, "C:\\tri.obj", 0, 0);
    ASSERT_EQ(user->geometry, shared);
    Actor* other = NewActor("other", kPropCode);
    other->geometry = Triangle();  // not the cache's: freed
    scene_->actors->Remove(user);
    delete user;
    scene_->actors->Remove(other);
    delete other;
    ASSERT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.EntryAt(1)->geometry, shared);
    // Deleting user took the count from 2 to 1. Deleting other changed nothing here, since its
    // mesh has no entry.
    EXPECT_EQ(cache.EntryAt(1)->referenceCount, 1) << "the user's reference given back";
    EXPECT_EQ(shared->vertexCount, 3);
    EXPECT_TRUE(cache.Release(shared));
    EXPECT_EQ(cache.Count(), 0) << "the last reference frees the entry";
    // The cache is a local, so the global pointer must be cleared before it goes out of scope.
    GetFileIoState().geometryCache = nullptr;
}

TEST_F(ActorTest, RotationOrderFollowsTheListPositions) {
    const struct {
        const char* label;
        std::vector<int32_t> kinds;  // channel kinds in list order
        int32_t order[3];
    } cases[] = {
        {"x y z", {1, 2, 3}, {0, 1, 2}},
        {"z x y", {3, 1, 2}, {2, 0, 1}},
        {"y only", {4, 2}, {2, 0, 1}},  // missing z and x tie at 0: z first
        {"none", {}, {2, 1, 0}},
    };
    // Indexed by kind, so unlike a list made of one channel type, kinds 1 to 3 get their real
    // rotation types. Kind 4 falls back to translate-x and only takes up a list position.
    const TypeCode codes[4] = {0, kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        Actor* a = NewActor("part");
        for (int32_t kind : k.kinds) {
            auto* c = static_cast<Channel*>(
                CreateObjectByType(kind <= 3 ? codes[kind] : kTranslateXChannelCode, nullptr, nullptr));
            c->Init("c", 1, kind, a, 0);
            a->AddChannel(c, 0);
        }
        int32_t order[3] = {-1, -1, -1};
        Channel* rotation[3] = {};
        a->GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
        // For "y only", y stands at position 2 while z and x count as 0, which gives z, x, y, or
        // {2, 0, 1}.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(order[i], k.order[i]) << i;
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(rotation[axis], a->FindChannelByKind(axis + 1));
    }
}

TEST_F(ActorTest, JointPointAccessors) {
    Actor* a = NewActor("part");
    a->SetOrigin(Vec3{1, 2, 3});
    Vec3 v;
    a->GetOrigin(&v);
    EXPECT_EQ(v.y, 2.0f);
    // The pivot answers with the same point as the origin.
    a->GetPivot(&v);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(a->originCopy.x, 0.0f);  // the origin only
    a->GetEndPoint(&v);
    // Still the construction default: moving the origin does not carry the end point along.
    EXPECT_EQ(v.z, -0.1f);
}

TEST_F(ActorTest, UnbuiltOperationsReportOnceAndGiveTheirNeutralValue) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    Actor* a = NewActor("part");
    a->FreeNormals();
    a->FreeNormals();
    // The section and RIB writers are built: without a stream they answer
    // -1 and report nothing.
    EXPECT_EQ(a->WriteBody(nullptr), -1);
    EXPECT_EQ(a->Write(nullptr), -1);
    EXPECT_EQ(a->WriteRib(nullptr), -1);
    // The whole list is compared, so it shows both that the second FreeNormals call stayed silent
    // and that the three writers reported nothing.
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Actor::FreeNormals is not built yet\n"}));
}

}  // namespace
