/*
 * Tests how deformers, zones, targets and base props are linked and how they come apart.
 * DeformActor gives each target one channel tied to the deformer, each such channel holds one
 * weight record per zone, and SetBaseProp sets or clears a single base prop. The links are also
 * recorded on the far side, seen through RefersTo and References, so destroying either end has to
 * clean up the other. The scene's actor list owns the objects until Destroy takes them out, and
 * the checks concern links and counts, not moved vertices.
 */
#include "engine/figures/DeformerProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/actors/ActorState.h"
#include "engine/channels/DeformerPropChannels.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

class DeformerPropsTest : public DeformerTest {};

TEST_F(DeformerPropsTest, InitDeformerDefaults) {
    auto* magnet = NewMade<MagnetDeformerProp>(kMagnetDeformerPropCode, "magnet");
    // The shadow flag is set by hand so that the check below proves InitDeformer clears it, rather
    // than finding it already clear.
    magnet->flags |= kActorCastsShadow;
    magnet->InitDeformer();
    EXPECT_EQ(magnet->includeInDepthCue, 0);
    EXPECT_TRUE(magnet->flags & kActorCustomMaterial);
    EXPECT_FALSE(magnet->flags & kActorCastsShadow);
    EXPECT_EQ(magnet->dynamicsLock, 1);
    EXPECT_EQ(magnet->ZoneCount(), 0);
    EXPECT_EQ(magnet->ChannelCount(), 0);
    // A count of 0 could also come from a missing list, so the lists themselves are checked:
    // InitDeformer leaves them empty but present.
    ASSERT_NE(magnet->zones, nullptr);
    ASSERT_NE(magnet->deformerChannels, nullptr);
    EXPECT_EQ(magnet->baseProp, nullptr);
    EXPECT_EQ(magnet->lastTarget, nullptr);
    // This holds even with no base prop, zone or target linked yet.
    EXPECT_TRUE(magnet->HasConformingLink());
}

TEST_F(DeformerPropsTest, DeformActorMakesOneChannelPerTarget) {
    RecordingDeformer* deformer = NewDeformer("wave 1");
    Actor* target = Target("hip", {{0, 0, 0}});
    // An ordinary channel goes in first, so that the check on position 1 can tell adding at the
    // front from adding at the end.
    AddChannelTo(target, kTranslateXChannelCode, "xtran", 4, 0);

    DeformerPropChannel* channel = deformer->DeformActor(target);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(deformer->DeformActor(target), channel) << "a second call hands back the same channel";
    EXPECT_EQ(DeformerChannelsOf(target), 1);
    EXPECT_EQ(target->channels->GetAt(1), channel) << "deformer channels go to the front";
    EXPECT_EQ(deformer->ChannelCount(), 1);
    EXPECT_EQ(channel->deformerProp, deformer);
    EXPECT_EQ(channel->ownerActor, target);
    EXPECT_EQ(channel->kind, 49);
    EXPECT_EQ(std::string(channel->displayName), "wave 1");
    EXPECT_EQ(std::string(channel->internalName), std::string(deformer->internalName));
    EXPECT_EQ(channel->initValue, 1.0f);
    // Starting from 0 shows that GetValue really writes the 1.
    float v = 0.0f;
    channel->GetValue(&v);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(deformer->lastTarget, target);
    // The link can be seen from both ends: the deformer refers to its target and channel, and the
    // channel refers back to the deformer.
    EXPECT_TRUE(deformer->RefersTo(target));
    EXPECT_TRUE(deformer->RefersTo(channel));
    EXPECT_TRUE(channel->RefersTo(deformer));

    Actor* second = Target("chest", {{0, 0, 0}});
    deformer->DeformActor(second);
    EXPECT_EQ(deformer->lastTarget, second);
    deformer->DeformActor(target);
    EXPECT_EQ(deformer->lastTarget, second) << "an existing channel changes nothing, lastTarget included";
}

TEST_F(DeformerPropsTest, OnlyObjectsOfTheRightKindAreLinked) {
    RecordingDeformer* deformer = NewDeformer();
    Actor* target = Target("hip", {{0, 0, 0}});
    Channel* notAnActor = AddChannelTo(target, kTranslateXChannelCode, "xtran", 4, 0);
    Actor* plainActor = NewActor("ball", kPropCode);
    auto* base = NewMade<BaseProp>(kBasePropCode, "base");

    EXPECT_EQ(deformer->DeformActor(notAnActor), nullptr) << "a channel is no deform target";
    EXPECT_EQ(deformer->DeformActor(deformer), nullptr) << "a deformer does not deform itself";
    EXPECT_EQ(deformer->DeformActor(nullptr), nullptr);
    // Refused calls must leave no half-made entry in the deformer's list.
    EXPECT_EQ(deformer->ChannelCount(), 0);

    EXPECT_FALSE(deformer->AddZone(plainActor)) << "only zone props limit a deformer";
    EXPECT_FALSE(deformer->AddZone(notAnActor));
    EXPECT_FALSE(deformer->AddZone(base));
    EXPECT_EQ(deformer->ZoneCount(), 0);

    EXPECT_FALSE(deformer->SetBaseProp(plainActor));
    EXPECT_FALSE(deformer->SetBaseProp(notAnActor));
    EXPECT_EQ(deformer->baseProp, nullptr);
    // Null is a valid argument that clears the base prop and returns true, whereas an object of
    // the wrong kind returns false. Setting and clearing also add and remove the base prop's
    // reference to the deformer.
    EXPECT_TRUE(deformer->SetBaseProp(base));
    EXPECT_EQ(deformer->baseProp, base);
    EXPECT_TRUE(base->RefersTo(deformer));
    EXPECT_TRUE(deformer->SetBaseProp(nullptr));
    EXPECT_EQ(deformer->baseProp, nullptr);
    EXPECT_FALSE(base->RefersTo(deformer));
}

TEST_F(DeformerPropsTest, ZoneAddedTwiceCountsOnce) {
    RecordingDeformer* deformer = NewDeformer();
    Actor* a = Target("a", {{0, 0, 0}});
    Actor* b = Target("b", {{0, 0, 0}});
    // Both channels exist before the zone does, so AddZone has to reach back and give each of them
    // a record.
    DeformerPropChannel* ca = deformer->DeformActor(a);
    DeformerPropChannel* cb = deformer->DeformActor(b);
    FixedZone* zone = NewFixedZone("zone", {1.0f});
    EXPECT_TRUE(deformer->AddZone(zone));
    // The repeated call still returns true, so the result means that the zone is linked, not that
    // it was newly added.
    EXPECT_TRUE(deformer->AddZone(zone));
    EXPECT_EQ(deformer->ZoneCount(), 1);
    // The zone counts the deformer once, not its channels: two channels hold a record, yet
    // useCount is 1.
    EXPECT_EQ(zone->useCount, 1);
    EXPECT_EQ(ca->ZoneRecordCount(), 1);
    EXPECT_EQ(cb->ZoneRecordCount(), 1);
    EXPECT_EQ(ca->ZoneRecordAt(1)->zoneMode, 1);
    deformer->RemoveZone(zone);
    // The second removal must do nothing, or useCount would fall from 0 to -1.
    deformer->RemoveZone(zone);
    EXPECT_EQ(zone->useCount, 0) << "counted out once";
    EXPECT_EQ(ca->ZoneRecordCount(), 0);
    EXPECT_FALSE(zone->RefersTo(deformer));
    EXPECT_FALSE(zone->RefersTo(ca));
}

// Zones and targets in either order fill every record, in the zones' order.
TEST_F(DeformerPropsTest, ZonesAndTargetsInEitherOrder) {
    for (const bool zonesFirst : {true, false}) {
        SCOPED_TRACE(zonesFirst ? "zones first" : "targets first");
        RecordingDeformer* deformer = NewDeformer();
        FixedZone* z1 = NewFixedZone("z1", {0.5f});
        FixedZone* z2 = NewFixedZone("z2", {0.25f});
        // The meshes differ in size, two vertices against one, so a weight buffer sized to the
        // wrong target would show.
        Actor* a = Target("a", {{0, 0, 0}, {1, 0, 0}});
        Actor* b = Target("b", {{0, 0, 0}});
        if (zonesFirst) {
            deformer->AddZone(z1);
            deformer->AddZone(z2);
            deformer->DeformActor(a);
            deformer->DeformActor(b);
        } else {
            deformer->DeformActor(a);
            deformer->DeformActor(b);
            deformer->AddZone(z1);
            deformer->AddZone(z2);
        }
        for (int32_t i = 1; i <= deformer->ChannelCount(); ++i) {
            DeformerPropChannel* c = deformer->ChannelAt(i);
            ASSERT_EQ(c->ZoneRecordCount(), 2);
            EXPECT_EQ(c->ZoneRecordAt(1)->zone, z1);
            // Records stand in the order the zones were added, whether they were made by AddZone
            // or by a later DeformActor.
            EXPECT_EQ(c->ZoneRecordAt(2)->zone, z2);
            EXPECT_EQ(DynArray::Count(c->ZoneRecordAt(1)->weights), c->ownerActor->geometry->vertexCount)
                << "the buffer is sized to the owner's mesh";
            EXPECT_TRUE(z1->RefersTo(c));
            EXPECT_TRUE(z2->RefersTo(c));
        }
        // Each pass removes its own objects, so the second starts without leftovers from the
        // first.
        Destroy(deformer);
        Destroy(z1);
        Destroy(z2);
        Destroy(a);
        Destroy(b);
    }
}

// Every order of destroying a zone, a target, the base prop and the
// deformer leaves no dangling entry behind (the sanitizer run checks the
// memory side).
TEST_F(DeformerPropsTest, DestroyingInAnyOrderLeavesNoDanglingEntry) {
    // next_permutation stops after the last sorted order, so the array must start sorted for the
    // loop to go through all 4 x 3 x 2 = 24 orders.
    std::array<int, 4> order = {0, 1, 2, 3};
    const char* const names[] = {"zone", "target", "base", "deformer"};
    do {
        std::string trace;
        for (int k : order) trace += std::string(names[k]) + " ";
        SCOPED_TRACE(trace);
        scene_->flags = 0;
        RecordingDeformer* deformer = NewDeformer();
        FixedZone* zone = NewFixedZone("zone", {1.0f});
        auto* base = NewMade<BaseProp>(kBasePropCode, "base");
        Actor* target = Target("target", {{0, 0, 0}});
        // This second target is not part of the order and outlives the other four, so its channel
        // shows what each destruction leaves behind.
        Actor* other = Target("other", {{0, 0, 0}});
        deformer->SetBaseProp(base);
        deformer->AddZone(zone);
        deformer->DeformActor(target);
        DeformerPropChannel* otherChannel = deformer->DeformActor(other);
        bool alive[4] = {true, true, true, true};
        for (int k : order) {
            // Read before Destroy, because the deformer cannot be asked once it is deleted;
            // testing alive[3] first keeps later rounds off the dead object. When the deformer's
            // turn comes, the channel on the second target still exists, so this is true.
            const bool hadChannels = alive[3] && deformer->ChannelCount() > 0;
            // The casts give the branches of the conditional a common type, Actor*.
            Actor* going = k == 0 ? static_cast<Actor*>(zone) : k == 1 ? target : k == 2 ? static_cast<Actor*>(base) : deformer;
            // Cleared just before each Destroy, so that a set bit can come only from that one
            // destruction.
            scene_->flags = 0;
            Destroy(going);
            alive[k] = false;
            if (k == 3) {
                EXPECT_EQ((scene_->flags & kSceneChannelRemovedBit) != 0, hadChannels);
                EXPECT_EQ(DeformerChannelsOf(other), 0) << "the deformer's channels leave their actors";
            }
            if (alive[3]) {
                EXPECT_EQ(deformer->ZoneCount(), alive[0] ? 1 : 0);
                // There are two channels while the target lives and one after it goes, since the
                // second target keeps its own.
                EXPECT_EQ(deformer->ChannelCount(), alive[1] ? 2 : 1);
                EXPECT_EQ(deformer->baseProp, alive[2] ? base : nullptr);
                // The channel may be read only while the deformer lives, because the deformer's
                // end removes it from its actor.
                EXPECT_EQ(otherChannel->ZoneRecordCount(), alive[0] ? 1 : 0);
                EXPECT_EQ(otherChannel->deformerProp, deformer);
            }
            if (alive[0] && !alive[3]) {
                EXPECT_EQ(zone->useCount, 0);
                // References may be null when nothing was recorded, which counts as zero here.
                EXPECT_EQ(zone->References() ? zone->References()->Count() : 0, 0);
            }
            if (alive[2] && !alive[3]) {
                EXPECT_EQ(base->References() ? base->References()->Count() : 0, 0);
            }
            if (alive[1] && !alive[3]) {
                EXPECT_EQ(DeformerChannelsOf(target), 0);
            }
        }
        // The second target goes last, so every round begins with none of the previous round's
        // actors in the scene.
        Destroy(other);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(DeformerPropsTest, DeformerWithoutChannelsLeavesTheChangeFlagsAlone) {
    RecordingDeformer* deformer = NewDeformer();
    deformer->AddZone(NewFixedZone("zone", {1.0f}));
    // Reset after the zone is linked, so only the deformer's destruction is measured. It has a
    // zone but no channel, so no channel removal may be reported.
    scene_->flags = 0;
    Destroy(deformer);
    EXPECT_EQ(scene_->flags & kSceneChannelRemovedBit, 0u);
}

TEST_F(DeformerPropsTest, DependsOnCurrentActor) {
    RecordingDeformer* deformer = NewDeformer();
    // This one has no base prop, zone or target, and no row makes it the current actor, so its
    // expected answer is false throughout.
    RecordingDeformer* bare = NewDeformer("bare");
    auto* base = NewMade<BaseProp>(kBasePropCode, "base");
    FixedZone* zone = NewFixedZone("zone", {1.0f});
    Actor* target = Target("target", {{0, 0, 0}});
    Actor* unrelated = NewActor("unrelated");
    deformer->SetBaseProp(base);
    deformer->AddZone(zone);
    deformer->DeformActor(target);
    const struct {
        const char* label;
        Actor* current;
        bool withBase;
        bool bareAnswer;
    } cases[] = {
        {"the deformer", deformer, true, false},
        {"its base prop", base, true, false},
        {"its zone", zone, true, false},
        {"its target", target, true, false},
        {"another actor", unrelated, false, false},
        {"no current actor", nullptr, false, false},
    };
    for (const auto& c : cases) {
        // The current actor is shared state rather than an argument, so each row sets it before
        // asking both deformers.
        GetActorState().CurrentActor = c.current;
        EXPECT_EQ(deformer->DependsOnCurrentActor(), c.withBase) << c.label;
        EXPECT_EQ(bare->DependsOnCurrentActor(), c.bareAnswer) << c.label << " (deformer without base prop)";
    }
    // The shared state must not keep pointing at an actor that is deleted along with the scene.
    GetActorState().CurrentActor = nullptr;
}

}  // namespace
