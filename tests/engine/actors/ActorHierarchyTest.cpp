/*
 * Exercises the actor tree: how channels, orientation and parents combine into matrices, how
 * pending updates spread, and what a new parent changes in child lists, figures, names and joint
 * channels. Tests build a small tree, call UpdateHierarchy or SetParent on it and compare the
 * outcome with matrices or lists built by hand. Points are row vectors, so the leftmost factor of
 * a Product acts first and a child's local matrix stands left of its parent's world matrix.
 * SetParent takes, after the parent, switches for keeping the world pose, baking into the parent
 * and joining the parent's figure, then a callback for name clashes and switches for dropping zone
 * channels and relinking deformers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/FixedText.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

constexpr TypeCode kXOffset = 0x8001E, kYOffset = 0x8001F, kZOffset = 0x80020;
constexpr TypeCode kTaperY = 0x8001B;

class ActorHierarchyTest : public ActorModelTest {
protected:
    // Origin offset channels around the channels added by `between`.
    template <class Fn>
    void AroundOrigin(Actor* a, const Vec3& o, Fn between) {
        // The two sets have opposite signs and cancel when nothing lies between them. With o = (0,
        // 1, 0) the pair comes out as T(0, -1, 0) ... T(0, 1, 0) in the local matrix, so the
        // channels between them act about o instead of about zero.
        AddChannelTo(a, kXOffset, "xOffsetA", 17, o.x);
        AddChannelTo(a, kYOffset, "yOffsetA", 19, o.y);
        AddChannelTo(a, kZOffset, "zOffsetA", 21, o.z);
        between();
        AddChannelTo(a, kXOffset, "xOffsetB", 18, -o.x);
        AddChannelTo(a, kYOffset, "yOffsetB", 20, -o.y);
        AddChannelTo(a, kZOffset, "zOffsetB", 22, -o.z);
    }
};

// hip -> chest -> head. hip moves by 1 along x; chest turns a quarter about
// z around its origin (0, 1, 0) and scales its subtree by 2; head moves up
// 0.5 and scales its own vertices by 3.
TEST_F(ActorHierarchyTest, ChainTransformsMatchHandBuiltMatrices) {
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    Actor* head = NewActor("head");
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    head->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    AddChannelTo(hip, kTranslateXChannelCode, "xtran", 4, 1.0f);
    AroundOrigin(chest, Vec3{0, 1, 0}, [&] {
        AddChannelTo(chest, kRotateZChannelCode, "zrot", 3, 90.0f);
        AddChannelTo(chest, kPropagatingScaleChannelCode, "propagatingScale", 0, 2.0f);
    });
    // The head has no offset channels, so its origin does not enter the world matrix expected
    // below.
    head->origin = Vec3{0, 2, 0};
    AddChannelTo(head, kTranslateYChannelCode, "ytran", 5, 0.5f);
    AddChannelTo(head, kScaleChannelCode, "scale", 10, 3.0f);

    // Called on the root alone: the matrices of chest and head come from the walk down the tree.
    hip->UpdateHierarchy();

    const Matrix4 hipWorld = Translation(1, 0, 0);
    const Matrix4 chestLocal = Product(Translation(0, -1, 0), QuarterTurn('z'), Scaling(2), Translation(0, 1, 0));
    const Matrix4 chestWorld = Product(chestLocal, hipWorld);
    const Matrix4 headWorld = Product(Translation(0, 0.5f, 0), chestWorld);
    EXPECT_TRUE(MatricesNear(hip->worldMatrix, hipWorld));
    EXPECT_TRUE(MatricesNear(chest->localMatrix, chestLocal));
    // Translation(0, 0, 0) serves as the identity here. The propagating scale belongs to the local
    // matrix, which the head inherits, and leaves nothing in the geometry matrix.
    EXPECT_TRUE(MatricesNear(chest->geometryMatrix, Translation(0, 0, 0)));
    EXPECT_TRUE(MatricesNear(chest->worldMatrix, chestWorld));
    EXPECT_TRUE(MatricesNear(head->worldMatrix, headWorld));
    // The plain scale stands left of the world matrix and is missing from worldMatrix itself, so
    // it reaches the head's own vertices without being passed on to children.
    EXPECT_TRUE(MatricesNear(head->vertexWorldMatrix, Product(Scaling(3), headWorld)));
    EXPECT_TRUE(MatricesNear(Product(head->vertexWorldMatrix, head->inverseVertexWorldMatrix), Translation(0, 0, 0)));
    EXPECT_EQ(head->translation.y, 0.5f);
    // The head's origin (0, 2.5, 0) in the chest's frame turns to (-1.5, 1, 0)
    // scaled about (0, 1, 0), then moves by the hip.
    Vec3 p{0, 2.5f, 0};
    // In numbers: the scaling takes x from -1.5 to -3 and the hip adds 1, which gives -2, while y
    // stays at the height of the centre, 1.
    MatTransformPoints(&p, &p, 1, chest->worldMatrix);
    EXPECT_NEAR(p.x, -2.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
}

TEST_F(ActorHierarchyTest, OrientationTurnsTheChannelsAboutTheOrigin) {
    Actor* a = NewActor("forearm");
    a->origin = Vec3{0, 2, 0};
    AddChannelTo(a, kRotateXChannelCode, "xrot", 1, 90.0f);
    AddChannelTo(a, kTranslateYChannelCode, "ytran", 5, 0.5f);
    a->SetOrientation(0, 90, 0, false);
    EXPECT_TRUE(a->flags & kActorOrientation);
    a->UpdateTransform();
    // O = T(-o) Ry(-90) T(o), its inverse T(-o) Ry(90) T(o); the translation
    // is appended after the turned rotation.
    const Matrix4 ry = QuarterTurn('y');
    // Three quarter turns forward equal one quarter back, which gives Ry(-90) without a second
    // helper.
    const Matrix4 ryBack = Product(ry, ry, ry);
    const Matrix4 o = Product(Translation(0, -2, 0), ryBack, Translation(0, 2, 0));
    const Matrix4 inverse = Product(Translation(0, -2, 0), ry, Translation(0, 2, 0));
    EXPECT_TRUE(MatricesNear(a->orientationMatrix, o));
    EXPECT_TRUE(MatricesNear(a->inverseOrientationMatrix, inverse));
    EXPECT_TRUE(MatricesNear(a->localMatrix, Product(o, QuarterTurn('x'), inverse, Translation(0, 0.5f, 0))));

    // Zero angles clear the flag and reset the orientation matrix at once, but the local matrix is
    // rebuilt by UpdateTransform, so it is checked after that call.
    a->SetOrientation(0, 0, 0, false);
    EXPECT_FALSE(a->flags & kActorOrientation);
    EXPECT_TRUE(MatricesNear(a->orientationMatrix, Translation(0, 0, 0)));
    a->UpdateTransform();
    EXPECT_TRUE(MatricesNear(a->localMatrix, Product(QuarterTurn('x'), Translation(0, 0.5f, 0))));
}

TEST_F(ActorHierarchyTest, ATaperOnTheParentCarriesTheJoint) {
    Actor* parent = NewActor("chest");
    Actor* child = NewActor("neck");
    child->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    child->origin = Vec3{1, 2, 0};
    parent->UpdateHierarchy();
    EXPECT_TRUE(MatricesNear(child->worldMatrix, Translation(0, 0, 0)));  // nothing moves the joint

    // taperY 1 about (0, 0, 0): at y = 2 the factor is 2 x 2 + 1, so x
    // shrinks from 1 to 0.2.
    AddChannelTo(parent, kTaperY, "taperY", 24, 1.0f);
    parent->UpdateHierarchy();
    // The parent's own matrix stays the identity because a taper changes x by an amount that
    // depends on y. The child therefore gets the shift of its joint instead: 1 / 5 - 1 = -0.8
    // along x.
    EXPECT_TRUE(MatricesNear(parent->worldMatrix, Translation(0, 0, 0)));
    EXPECT_TRUE(MatricesNear(child->worldMatrix, Translation(-0.8f, 0, 0)));
    EXPECT_NEAR(child->JointDisplacement().x, -0.8f, 1e-5f);
}

TEST_F(ActorHierarchyTest, UpdateMarksTheFigure) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    BodyPartActor* hip = AddPart(figure, "hip");
    // Cleared by hand, so that the 1 read afterwards can only come from the update.
    figure->chainsStale = 0;
    hip->UpdateHierarchy();
    EXPECT_EQ(figure->chainsStale, 1);
}

TEST_F(ActorHierarchyTest, ConstrainedWorldMatrixClampsToTheLimitsAndKeepsTheTranslation) {
    Actor* a = NewActor("arm");
    a->CreateTransformChannels("xyz");
    // Kind 1 is the x rotation, the axis of the quarter turn asked for below.
    a->FindChannelByKind(1)->SetMin(-30.0f);
    a->FindChannelByKind(1)->SetMax(30.0f);
    Matrix4 wanted = Product(QuarterTurn('x'), Translation(5, 0, 0));  // 90 degrees and a move
    // Without the constraint the matrix is taken as it is, past the limit of 30 degrees and with
    // its move.
    a->SetWorldMatrix(wanted, false);
    EXPECT_TRUE(MatricesNear(a->worldMatrix, wanted));

    // With the constraint the 90 degrees are clamped to 30. The expected matrix is a bare
    // rotation, so the move by 5 in the wanted matrix does not come through.
    a->SetWorldMatrix(wanted, true);
    Matrix4 thirty;
    MatRotateAxis('x', 30.0 * 0.017453292519943295, thirty);
    EXPECT_TRUE(MatricesNear(a->worldMatrix, thirty));
    EXPECT_TRUE(MatricesNear(a->vertexWorldMatrix, thirty));
    float v = 0.0f;
    a->FindChannelByKind(1)->GetValue(&v);
    EXPECT_EQ(v, 0.0f);  // the channels are not changed
}

TEST_F(ActorHierarchyTest, ApplyRotationMatrixTurnsTheChannels) {
    Actor* a = NewActor("arm");
    a->CreateTransformChannels("xyz");
    Channel* z = a->FindChannelByKind(3);
    Channel* x = a->FindChannelByKind(1);
    // Starting from 10 tells adding from replacing: a turn by 30 has to end at 40.
    z->SetValue(10.0f);
    Matrix4 turn;
    MatRotateAxis('z', 30.0 * 0.017453292519943295, turn);
    a->ApplyRotationMatrix(turn, false, false);
    float v = 0.0f;
    z->GetValue(&v);
    EXPECT_NEAR(v, 40.0f, 1e-3f);

    // The first axis of the order (x) is left alone when asked; with keys a
    // key lands at the current frame.
    z->SetValue(0.0f);
    // Frame 4 rather than 0, so that a key found there must have been set by the call.
    scene_->movieInfo->SetCurrentFrame(4.0f, 0, false);
    MatRotateAxis('x', 20.0 * 0.017453292519943295, turn);
    // The second argument asks for keys and the third leaves the first axis alone. Because the
    // turn is purely about x, the skipped axis stays at 0 here, and the same call without the skip
    // brings it to 20.
    a->ApplyRotationMatrix(turn, true, true);
    x->GetValue(&v);
    EXPECT_EQ(v, 0.0f);
    a->ApplyRotationMatrix(turn, true, false);
    x->GetValue(&v);
    EXPECT_NEAR(v, 20.0f, 1e-3f);
    // FindKey gives an index, and one of 0 or more means that the key exists.
    EXPECT_GE(x->keyTrack->FindKey(4), 0);
}

TEST_F(ActorHierarchyTest, OrientAlongBoneTurnsTheTwistAxisOntoTheBone) {
    Actor* a = NewActor("arm");
    a->CreateTransformChannels("xyz");
    a->endPoint = Vec3{0, 1, 0};
    // The order "xyz" makes x the twist axis.
    a->OrientAlongBone();  // x onto y: a quarter about z
    EXPECT_NEAR(a->orientation.z, 90.0f, 1e-3f);
    EXPECT_NEAR(a->orientation.x, 0.0f, 1e-3f);
    EXPECT_TRUE(a->flags & kActorOrientation);

    // A bone against the axis turns the negated axis: no orientation.
    a->endPoint = Vec3{-2, 0, 0};
    a->OrientAlongBone();
    EXPECT_FALSE(a->flags & kActorOrientation);

    // One child: its origin gives the bone.
    Actor* hand = NewActor("hand");
    hand->SetParent(a, 0, 0, 0, nullptr, 0, 0);
    hand->origin = Vec3{0, 0, 3};
    // endPoint still points along -x, which gave no orientation above, so the -90 about y shows
    // that the child's origin takes its place.
    a->OrientAlongBone();  // x onto z
    EXPECT_NEAR(a->orientation.y, -90.0f, 1e-3f);
}

// Counts how often each actor is told to become pending.
class CountingActor : public Actor {
public:
    explicit CountingActor(Scene* s) : Actor(kPropCode, s, nullptr) {}
    void SetUpdatePending(uint8_t pending) override {
        // Counted before the base class runs, so calls that find the actor already pending are
        // counted too.
        ++calls;
        Actor::SetUpdatePending(pending);
    }
    int calls = 0;
};

TEST_F(ActorHierarchyTest, UpdatePendingSpreadsThroughTheDependantsOnce) {
    // a -> b, a -> c, b -> d, c -> d, d -> e: d hears it twice, e once.
    std::vector<CountingActor*> v;
    for (int i = 0; i < 5; ++i) {
        v.push_back(new CountingActor(scene_.get()));
        scene_->actors->Append(v.back());
        // Starts every actor as not pending, because the spread stops at one that already is.
        v.back()->updatePending = 0;
    }
    v[0]->AddDependant(v[1]);
    v[0]->AddDependant(v[2]);
    v[0]->AddDependant(v[2]);  // once, at the end
    v[1]->AddDependant(v[3]);
    v[2]->AddDependant(v[3]);
    v[3]->AddDependant(v[4]);
    // A null dependant is ignored: the count below stays at 2.
    v[0]->AddDependant(nullptr);
    EXPECT_EQ(v[0]->Dependants()->Count(), 2);
    // The mark reaches d through b and again through c. The second time d is already pending and
    // passes nothing on, so e hears it once.
    v[0]->SetUpdatePending(1);
    EXPECT_EQ(v[3]->calls, 2);
    EXPECT_EQ(v[4]->calls, 1);
    EXPECT_EQ(v[4]->updatePending, 1);
    v[0]->SetUpdatePending(1);  // already pending: no walk
    EXPECT_EQ(v[1]->calls, 1);
    v[0]->RemoveDependantFromList(v[1]);
    EXPECT_EQ(v[0]->Dependants()->Count(), 1);
}

TEST_F(ActorHierarchyTest, SetParentRefusesUniverseItselfAndDescendants) {
    RecordingOwner owner;
    scene_->owner = &owner;
    Actor* universe = NewActor("UNIVERSE");
    Actor* hip = NewActor("hip");
    Actor* chest = NewActor("chest");
    Actor* neck = NewActor("neck");
    ASSERT_EQ(chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0), 0);
    ASSERT_EQ(neck->SetParent(chest, 0, 0, 0, nullptr, 0, 0), 0);
    // Drops the messages of the two set-up calls, so the list can be tested for being empty after
    // a refusal.
    owner.sceneMessages.clear();
    const struct {
        const char* label;
        Actor* child;
        Actor* parent;
    } refused[] = {
        {"UNIVERSE under an actor", universe, hip},
        {"itself", chest, chest},
        {"its grandchild", hip, neck},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.label);
        // A refusal must leave no trace: the old parent stays and the scene's owner hears nothing.
        Actor* before = k.child->parent;
        EXPECT_EQ(k.child->SetParent(k.parent, 0, 0, 0, nullptr, 0, 0), kParentRefused);
        EXPECT_EQ(k.child->parent, before);
        EXPECT_TRUE(owner.sceneMessages.empty());
    }
    // An ordinary parent: moved between the child lists, the scene told.
    EXPECT_EQ(neck->SetParent(hip, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(neck->parent, hip);
    EXPECT_FALSE(chest->children->Contains(neck));
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{1094}));
    // UNIVERSE may still be given no parent; the refusal concerns a real one.
    EXPECT_EQ(universe->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0), 0);
    // The owner is a local of this test and dies before the scene does, so the scene must let go
    // of it first.
    scene_->owner = nullptr;
}

// 100,000 siblings under UNIVERSE, edited in the orders a tool uses: a
// walk of the child list per edit would make each case take minutes.
TEST_F(ActorHierarchyTest, EditsOfManySiblingsKeepTheOrderAndTheLinks) {
    // Must be even: the case that works from both ends takes kSiblings / 2 pairs and would miss
    // the middle prop of an odd count.
    constexpr size_t kSiblings = 100000;
    enum class Edit { kMoveAdded, kMoveReverse, kMoveHalvesFromBothEnds, kUnparent, kDeleteAdded, kDeleteReverse };
    const struct {
        const char* label;
        Edit edit;
    } cases[] = {
        {"moved in the order added", Edit::kMoveAdded},
        {"moved in the reverse order", Edit::kMoveReverse},
        {"moved alternately from the front and the back", Edit::kMoveHalvesFromBothEnds},
        {"unparented in the order added", Edit::kUnparent},
        {"deleted in the order added", Edit::kDeleteAdded},
        {"deleted in the reverse order", Edit::kDeleteReverse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a scene of its own, without an owner, so no edit carries over into the
        // next one.
        auto scene = std::make_unique<Scene>(nullptr, nullptr);
        auto* universe = new Prop(kPropCode, scene.get(), nullptr);
        CopyFixedText(universe->internalName, "UNIVERSE");
        // Has to come before the next props are made, because they attach themselves to the
        // scene's root on construction.
        scene->rootActor = universe;
        // Props made with a scene start as UNIVERSE's last child.
        auto* first = new Prop(kPropCode, scene.get(), nullptr);
        auto* target = new Prop(kPropCode, scene.get(), nullptr);
        std::vector<Actor*> props(kSiblings);
        for (Actor*& p : props) p = new Prop(kPropCode, scene.get(), nullptr);
        auto* last = new Prop(kPropCode, scene.get(), nullptr);
        // The three extra children are first, target and last, which surround the edited props so
        // that damage to neighbouring links would show.
        ASSERT_EQ(universe->children->Count(), static_cast<int32_t>(kSiblings + 3));

        std::vector<Actor*> moved;  // target's expected children, in order
        switch (c.edit) {
            case Edit::kMoveAdded:
                moved = props;
                break;
            case Edit::kMoveReverse:
                moved.assign(props.rbegin(), props.rend());
                break;
            case Edit::kMoveHalvesFromBothEnds:
                // props[0], props[n-1], props[1], props[n-2] ...
                for (size_t i = 0; i < kSiblings / 2; ++i) {
                    moved.push_back(props[i]);
                    moved.push_back(props[kSiblings - 1 - i]);
                }
                break;
            case Edit::kUnparent:
                // moved stays empty here and in the delete cases, so target is expected to end
                // without children.
                for (Actor* p : props) ASSERT_EQ(p->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0), 0);
                break;
            case Edit::kDeleteAdded:
                // The exchange leaves null in props, which makes the delete of the same entry in
                // the clean-up do nothing.
                for (Actor*& p : props) delete std::exchange(p, nullptr);
                break;
            case Edit::kDeleteReverse:
                for (auto it = props.rbegin(); it != props.rend(); ++it) delete std::exchange(*it, nullptr);
                break;
        }
        for (Actor* p : moved) ASSERT_EQ(p->SetParent(target, 0, 0, 0, nullptr, 0, 0), 0);

        // UNIVERSE keeps the props that were not edited, in their order.
        const std::vector<Actor*> kept{first, target, last};
        ASSERT_EQ(universe->children->Count(), 3);
        // Child lists count from 1 and vectors from 0, hence the shift by one.
        for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(universe->children->GetAt(i), kept[static_cast<size_t>(i - 1)]);
        ASSERT_EQ(target->children->Count(), static_cast<int32_t>(moved.size()));
        for (size_t i = 0; i < moved.size(); ++i) {
            ASSERT_EQ(target->children->GetAt(static_cast<int32_t>(i + 1)), moved[i]) << "child " << i + 1;
            ASSERT_EQ(moved[i]->parent, target);
        }
        if (c.edit == Edit::kUnparent) {
            for (Actor* p : props) ASSERT_EQ(p->parent, nullptr);
        }

        // Deleted from the back of target's list and then UNIVERSE's.
        for (auto it = props.rbegin(); it != props.rend(); ++it) delete *it;
        delete last;
        delete target;
        delete first;
        EXPECT_EQ(universe->children->Count(), 0);
        delete universe;
        // Cleared because universe is gone by now and the scene is destroyed only at the end of
        // the round.
        scene->rootActor = nullptr;
    }
}

TEST_F(ActorHierarchyTest, TwoParentLinesNamingEachOtherLeaveATree) {
    Actor* a = NewActor("a");
    Actor* b = NewActor("b");
    a->SetParentByName("b");
    b->SetParentByName("a");  // refused: a hangs from b
    EXPECT_EQ(a->parent, b);
    EXPECT_EQ(b->parent, nullptr);
    // The walk goes down through the children, so a loop between a and b would keep it from
    // returning; that it comes back is part of the check.
    b->UpdateHierarchy();  // ends
    EXPECT_EQ(a->updatePending, 1);
}

TEST_F(ActorHierarchyTest, SetParentByNameReportsAMissingParentToTheSink) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    Actor* a = NewActor("a");
    a->SetParentByName("nobody");
    // An ASSERT, since the next line reads texts[0].
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Parent Actor < nobody > not found\n");
    EXPECT_EQ(a->parent, nullptr);
}

// Baking applies to props with a mesh only: a body part moves between
// parents and nothing else happens.
TEST_F(ActorHierarchyTest, BakeIntoParentLeavesANonPropAlone) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    Actor* a = NewActor("a");
    Actor* b = NewActor("b");
    // The third argument asks for baking, here with a parent and two lines down without one.
    EXPECT_EQ(a->SetParent(b, 0, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(a->parent, b);
    EXPECT_EQ(a->SetParent(nullptr, 0, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_TRUE(sink.texts.empty());
}

TEST_F(ActorHierarchyTest, DropZoneChannelsRemovesAPropsZoneChannels) {
    Actor* prop = NewActor("ball", kPropCode);
    Actor* hip = NewActor("hip");
    AddChannelTo(prop, kTranslateXChannelCode, "xtran", 4, 0.0f);
    AddChannelTo(prop, kSmoothScaleChannelCode, "smooth", 36, 1.0f);
    AddChannelTo(prop, kJointChannelCode, "jointx", 30, 0.0f);
    // The sixth argument drops the zone channels during the move: of the three channels, smooth
    // and jointx go and xtran stays as the first and only one.
    prop->SetParent(hip, 0, 0, 0, nullptr, 1, 0);
    ASSERT_EQ(prop->channels->Count(), 1);
    EXPECT_EQ(prop->FindChannelByKind(4), prop->channels->GetAt(1));
}

TEST_F(ActorHierarchyTest, BendsOnlyWhenEverythingAllows) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    BodyPartActor* part = AddPart(figure, "lShin");
    Actor* loose = NewActor("loose");
    Camera* camera = AddUniverseActor<Camera>(*scene_, "cam");
    // Gives the camera a figure, so that its case fails for being a camera and not for the lack of
    // a figure that "no figure" already covers.
    camera->SetFigure(figure);
    const struct {
        const char* label;
        Actor* actor;
        uint8_t bendBodies;
        bool bendFlag;
        bool allowed;
        bool bonesWithBoneMesh;
        bool bends;
    } cases[] = {
        {"all", part, 1, true, true, false, true},
        {"document off", part, 0, true, true, false, false},
        {"no bend flag", part, 1, false, true, false, false},
        {"figure forbids", part, 1, true, false, false, false},
        {"bone mesh in bones mode", part, 1, true, true, true, false},
        {"no figure", loose, 1, true, true, false, false},
        {"camera", camera, 1, true, true, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        GetSceneState().options.bendBodies = k.bendBodies;
        // The flags are assigned and not added to, so nothing from the previous case survives.
        k.actor->flags = k.bendFlag ? kActorBend : 0u;
        figure->figureFlags = k.allowed ? kFigureAllowsBending : 0u;
        scene_->flags = k.bonesWithBoneMesh ? kSceneBonesShown : 0u;
        // Has to follow the assignment of flags above, which would wipe it out.
        if (k.bonesWithBoneMesh) k.actor->flags |= kActorBoneMesh;
        EXPECT_EQ(k.actor->Bends(), k.bends);
    }
    // The option lives in the shared scene state, so it is put back after the loop has switched it
    // off for one case.
    GetSceneState().options.bendBodies = 1;
    scene_->flags = 0;
    camera->SetFigure(nullptr);  // it is not in the figure's list
}

TEST_F(ActorHierarchyTest, BonesModeKeepsPartsAndPropsAtIdentity) {
    Actor* part = NewActor("hip");
    Actor* prop = NewActor("ball", kPropCode);
    AddChannelTo(part, kTranslateXChannelCode, "xtran", 4, 1.0f);
    AddChannelTo(prop, kTranslateXChannelCode, "xtran", 4, 1.0f);
    scene_->flags |= kSceneBonesShown;
    // Both actors have the same channel with the same value, so the difference below comes from
    // this line alone.
    scene_->setupActor = prop;
    part->UpdateTransform();
    prop->UpdateTransform();
    // Element 12 is the x translation of a row vector matrix.
    EXPECT_EQ(part->localMatrix[12], 0.0f);
    EXPECT_EQ(prop->localMatrix[12], 1.0f);  // the set-up actor keeps its channels
    scene_->flags &= ~kSceneBonesShown;
    // The channel was ignored and not changed: once the mode is off, its 1 is back with the next
    // update.
    part->UpdateTransform();
    EXPECT_EQ(part->localMatrix[12], 1.0f);
}

// Starts from two figures whose parts carry the figure's instance number after a colon, as in
// "hip:1". The first figure has a hip with a chest under it and the second only a hip; props join
// them through SetParent's fourth argument.
class RehomeTest : public ActorHierarchyTest {
protected:
    void SetUp() override {
        // The base class comes first because the figures are added to the scene it prepares.
        ActorHierarchyTest::SetUp();
        f1 = AddFigure(*scene_, "Figure 1");
        f1->instanceNumber = 1;
        f2 = AddFigure(*scene_, "Figure 2");
        f2->instanceNumber = 2;
        hip1 = AddPart(f1, "hip:1");
        chest1 = AddPart(f1, "chest:1");
        chest1->SetParent(hip1, 0, 0, 0, nullptr, 0, 0);
        hip2 = AddPart(f2, "hip:2");
    }
    Figure* f1 = nullptr;
    Figure* f2 = nullptr;
    Actor *hip1 = nullptr, *chest1 = nullptr, *hip2 = nullptr;
};

TEST_F(RehomeTest, APropAndItsChildJoinTheFigureWithItsNumber) {
    Actor* ball = NewActor("ball", kPropCode);
    // Carries a number already, to show that joining replaces it: "hat:7" becomes "hat:1" and not
    // "hat:7:1".
    Actor* hat = NewActor("hat:7", kPropCode);
    hat->SetParent(ball, 0, 0, 0, nullptr, 0, 0);
    // Cleared, so that the change flag tested below must come from the move.
    scene_->flags = 0;
    // Only ball is given a new parent; hat changes figure and name because it hangs from it.
    ASSERT_EQ(ball->SetParent(chest1, 0, 0, 1, nullptr, 0, 0), 0);
    EXPECT_EQ(ball->figure, f1);
    EXPECT_EQ(hat->figure, f1);
    EXPECT_STREQ(ball->internalName, "ball:1");
    EXPECT_STREQ(hat->internalName, "hat:1");
    EXPECT_FALSE(scene_->actors->Contains(ball));
    EXPECT_TRUE(f1->actors->Contains(hat));
    EXPECT_TRUE(scene_->flags & kSceneNamesOrHierarchyChanged);

    // Back to the universe: out of the figure, bare names.
    ASSERT_EQ(ball->SetParent(nullptr, 0, 0, 1, nullptr, 0, 0), 0);
    EXPECT_EQ(ball->figure, nullptr);
    EXPECT_STREQ(ball->internalName, "ball");
    EXPECT_TRUE(scene_->actors->Contains(ball));
    EXPECT_FALSE(f1->actors->Contains(ball));
}

TEST_F(RehomeTest, ClashesGoThroughTheCallbackOrTheScene) {
    Actor* taken = AddPart(f1, "ball:1");
    (void)taken;
    Actor* ball = NewActor("ball", kPropCode);
    ball->SetParent(chest1, 0, 0, 1,
                    [](Actor*, char* candidate) {
                        // The callback edits the candidate in place. It overwrites the terminator
                        // and so has to write a new one: "ball:1" becomes "ball:1x".
                        const size_t n = std::strlen(candidate);
                        candidate[n] = 'x';
                        candidate[n + 1] = '\0';
                    },
                    0, 0);
    EXPECT_STREQ(ball->internalName, "ball:1x");

    Actor* other = NewActor("ball", kPropCode);
    // Without a callback the scene finds a free name. The test does not fix its form, only that it
    // differs from both names in use.
    other->SetParent(chest1, 0, 0, 1, nullptr, 0, 0);
    EXPECT_STRNE(other->internalName, "ball:1");
    EXPECT_STRNE(other->internalName, "ball:1x");
    EXPECT_EQ(other->figure, f1);
}

TEST_F(RehomeTest, AFigureHungFromALaterFigureMovesBehindIt) {
    ASSERT_EQ(scene_->figures->GetAt(1), f1);
    // The figure list starts as f1, f2. Once f1's hip hangs from f2, f2 has to come first, so that
    // a figure follows the one it depends on.
    ASSERT_EQ(hip1->SetParent(hip2, 0, 0, 1, nullptr, 0, 0), 0);
    EXPECT_EQ(hip1->figure, f1);  // a root stays in its figure
    EXPECT_STREQ(hip1->internalName, "hip:1");
    EXPECT_EQ(scene_->figures->GetAt(1), f2);
    EXPECT_EQ(scene_->figures->GetAt(2), f1);
}

TEST_F(RehomeTest, FiguresHangingFromEachOtherEndTheReordering) {
    // Parts outside each figure's root subtree: no actor loop, but each
    // figure hangs from the other.
    Actor* loose1 = AddPart(f1, "loose:1");
    Actor* loose2 = AddPart(f2, "loose:2");
    // This link puts f2 behind f1 and the next one puts f1 behind f2. No order satisfies both, so
    // the reordering has to give up after finite work, with both figures still in the list.
    ASSERT_EQ(hip2->SetParent(loose1, 0, 0, 0, nullptr, 0, 0), 0);
    ASSERT_EQ(hip1->SetParent(loose2, 0, 0, 1, nullptr, 0, 0), 0);  // returns
    EXPECT_EQ(scene_->figures->Count(), 2);
}

// SetParent's keepWorldPose, bakeIntoParent and relinkDeformers.
class ReparentOptionsTest : public ActorHierarchyTest {
protected:
    // An actor with rotations in the order of axes and the translations.
    Actor* Posable(const char* name, const char* axes = "xyz") {
        static constexpr TypeCode kRotation[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
        Actor* a = NewActor(name);
        // The letter gives both numbers: 'y' - 'x' = 1 picks the y rotation and kind 2. Letters
        // other than x, y and z would index outside the table.
        for (const char* c = axes; *c; ++c) AddChannelTo(a, kRotation[*c - 'x'], "r", 1 + (*c - 'x'), 0.0f);
        // Relies on the codes for y and z following the one for x: k = 1 gives the y translation
        // as kind 5.
        for (int32_t k = 0; k < 3; ++k)
            AddChannelTo(a, kTranslateXChannelCode + static_cast<uint32_t>(k), "t", 4 + k, 0.0f);
        return a;
    }
    // Kinds 1 to 3 are the rotations about x, y and z, and 4 to 6 the translations. The actor must
    // already have the channel, as one made by Posable does.
    static void KeyAt(Actor* a, int32_t kindNumber, float value, int32_t frame) {
        a->FindChannelByKind(kindNumber)->SetValueAtFrame(value, frame);
    }
    void Evaluate(int32_t frame) {
        // The frame is set first, since the propagation computes the matrices for whatever frame
        // is current.
        SetCurrentMovieFrame(static_cast<float>(frame));
        scene_->PropagateChanges(true, true, true);
    }
};

TEST_F(ReparentOptionsTest, KeepWorldPoseKeepsEveryKeyedFrame) {
    constexpr int32_t kFrames = 4;
    scene_->movieInfo->SetFrameCount(kFrames, 0, false);
    Actor* universe = NewActor("UNIVERSE");
    scene_->rootActor = universe;
    Actor* oldParent = Posable("chest");
    Actor* newParent = Posable("table");
    Actor* child = Posable("cup");
    ASSERT_EQ(child->SetParent(oldParent, 0, 0, 0, nullptr, 0, 0), 0);
    // The chest has keys at frames 0, 2 and 3, the table at 0 and 3 and the cup at 0, 1 and 2.
    // Together they cover all four frames, so the pose has to hold on each of them.
    KeyAt(oldParent, 4, 0.0f, 0);
    KeyAt(oldParent, 4, 3.0f, 3);
    KeyAt(oldParent, 2, 30.0f, 2);
    KeyAt(newParent, 3, 0.0f, 0);
    KeyAt(newParent, 3, 90.0f, 3);
    KeyAt(newParent, 5, 1.0f, 0);
    KeyAt(child, 1, 0.0f, 0);
    KeyAt(child, 1, 45.0f, 2);
    KeyAt(child, 6, 0.5f, 1);
    std::vector<Matrix4> before;
    for (int32_t f = 0; f < kFrames; ++f) {
        Evaluate(f);
        before.push_back(child->worldMatrix);
    }
    // Neither the first nor the last frame, so that the check after the move shows SetParent
    // leaving the current frame as it was.
    SetCurrentMovieFrame(2.0f);

    ASSERT_EQ(child->SetParent(newParent, 1, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(child->parent, newParent);
    EXPECT_EQ(CurrentMovieFrame(), 2.0f);
    for (int32_t f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        Evaluate(f);
        // The rotations go through the sine table twice: a few 1e-4.
        EXPECT_TRUE(MatricesNear(child->worldMatrix, before[static_cast<size_t>(f)], 1e-3f));
    }
}

TEST_F(ReparentOptionsTest, RelinkDeformersMovesTheJointSetUp) {
    Actor* oldParent = Posable("chest", "yzx");
    Actor* newParent = Posable("collar", "yzx");
    Actor* neck = Posable("neck", "yzx");
    neck->SetParent(oldParent, 0, 0, 0, nullptr, 0, 0);
    neck->origin = Vec3{0, 1, 0};
    neck->endPoint = Vec3{0, 2, 0};
    // Axis indices from 0, unlike the channel kinds: 1, 2, 0 stands for y, z, x, the order in
    // which the actors were built.
    const int32_t yzx[3] = {1, 2, 0};
    neck->SetRotationOrder(yzx, true, false);
    // Makes sure that there is a joint set-up to move; otherwise the checks for leftover links
    // would pass without meaning.
    ASSERT_NE(neck->FindOwnJointChannel(34), nullptr);

    ASSERT_EQ(neck->SetParent(newParent, 0, 0, 0, nullptr, 0, 1), 0);
    auto usesActor = [](const Actor* a, const Actor* other) {
        for (int32_t i = 1; i <= a->channels->Count(); ++i)
            if (ChannelInList(a->channels, i)->UsesActor(other)) return true;
        return false;
    };
    // The link runs both ways, through channels on the parent that use the child and the other way
    // round, so both sides must be free of it.
    EXPECT_FALSE(usesActor(oldParent, neck));
    EXPECT_FALSE(usesActor(neck, oldParent));
    auto* twist = static_cast<ZoneChannel*>(neck->FindOwnJointChannel(34));
    ASSERT_NE(twist, nullptr);
    EXPECT_EQ(twist->otherActor, newParent);
    // The new parent needs the matching channel of the pair, and the smoothing channel is named
    // after it too.
    EXPECT_NE(FindPartnerZoneChannel(newParent, twist), nullptr);
    EXPECT_NE(neck->FindChannelByName("collar_smooY"), nullptr);
    EXPECT_EQ(neck->savedOrigin.y, neck->originCopy.y);
}

TEST_F(ReparentOptionsTest, BakeIntoParentThroughSetParent) {
    Actor* chest = Posable("chest");
    auto* zone = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
    zone->InitJoint(nullptr, "jointx", 1, 30, chest, 1, nullptr, nullptr, 270, 180, 90, 0, 0, 0.1f);
    chest->AddChannel(zone, 1);
    auto* shirt = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
    shirt->SetInternalName("shirt", 0);
    scene_->actors->Append(shirt);
    // Baking needs a prop with a mesh, which this gives the shirt.
    shirt->geometry = NewCube();
    // Set directly, without an update in between. Baking writes this move by 1 into the vertices,
    // so vertex 6 ends at z = 2.
    shirt->vertexWorldMatrix = Translation(0, 0, 1);
    ASSERT_EQ(shirt->SetParent(chest, 0, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(shirt->geometry->vertices[6].z, 2.0f);
    // The shirt has also received the chest's joint channel, so it can bend along with it.
    EXPECT_NE(shirt->FindChannelByName("jointx"), nullptr);
}

TEST_F(RehomeTest, ALongChainMovesInWithEveryNameFitted) {
    // 20,000 props hung one from the next join the figure: each takes its
    // figure number, and the one whose name a part already holds is bumped.
    constexpr size_t kCount = 20000;
    // Takes the name that the prop with index 5 would get on joining.
    AddPart(f1, "p5:1");
    std::vector<Actor*> chain;
    chain.reserve(kCount);
    char name[32];
    for (size_t i = 0; i < kCount; ++i) {
        std::snprintf(name, sizeof name, "p%zu", i);
        chain.push_back(NewActor(name, kPropCode));
        if (i > 0) {
            // Linked without joining a figure, so that the single call after the loop has to move
            // the whole chain.
            ASSERT_EQ(chain[i]->SetParent(chain[i - 1], 0, 0, 0, nullptr, 0, 0), 0);
        }
    }
    ASSERT_EQ(chain[0]->SetParent(chest1, 0, 0, 1, nullptr, 0, 0), 0);
    for (size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(chain[i]->figure, f1) << i;
        // The bumped name is left out here and checked after the loop, where it only has to differ
        // from "p5:1".
        if (i == 5) continue;
        std::snprintf(name, sizeof name, "p%zu:1", i);
        ASSERT_STREQ(chain[i]->internalName, name);
    }
    EXPECT_STRNE(chain[5]->internalName, "p5:1");
    // The 3 are hip, chest and the part that holds "p5:1".
    EXPECT_EQ(f1->actors->Count(), 3 + static_cast<int32_t>(kCount));
    for (Actor* a : chain) ASSERT_FALSE(scene_->actors->Contains(a));
}

}  // namespace
