/*
 * Checks Actor::FindChannelByName against a plain walk of the actor's channel list, which serves
 * as the reference answer. The tests change the list both through the actor and directly through
 * the list object, rename channels in place, and look names up again after the changes. Several
 * run on lists padded with dozens of channels, so that a stale index entry would show as a
 * difference from the walk. Expect ties the two together: it asks the actor, asks Walk, and also
 * compares with the channel the test names.
 */
#include "engine/actors/ChannelNameIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NameTranslation.h"
#include "engine/names/NamesState.h"
#include "engine/port/PortStrings.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

// The answer of a walk of the list in order: the first channel equal to the
// name ignoring case, then the same with the name's file form.
Channel* Walk(const Actor* actor, const char* name) {
    // List positions count from 1, and null entries are skipped before their name is read.
    auto first = [actor](const char* text) -> Channel* {
        for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
            auto* c = static_cast<Channel*>(actor->channels->GetAt(i));
            if (c && StringsEqualNoCase(c->internalName, text)) return c;
        }
        return nullptr;
    };
    if (Channel* c = first(name)) return c;
    char fileForm[kObjectNameBytes * 3];
    LocalToCanonicalPartName(name, fileForm, sizeof fileForm);
    // The comparison is exact, so a name that translates to itself ends here instead of being
    // walked a second time. With xDrehung localised for xrot, the second walk looks for xrot.
    return std::strcmp(fileForm, name) == 0 ? nullptr : first(fileForm);
}

class ChannelNameIndexTest : public ActorModelTest {
protected:
    // The base set-up comes first because NewActor needs scene_ to exist.
    void SetUp() override {
        ActorModelTest::SetUp();
        actor_ = NewActor("chest");
    }
    // Gives back a channel that has an owner but is in no list yet; the caller decides how it is
    // inserted. Target-geometry channels get the morph kind, the others kind 0.
    Channel* Make(TypeCode code, const char* name, Actor* owner = nullptr) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
        c->Init(name, 1, code == kTargetGeomChannelCode ? Actor::kMorphTargetKind : 0, owner ? owner : actor_, 0);
        return c;
    }
    // Channels that only make the list long enough to be indexed.
    void Pad(int32_t n) {
        // Yields pad0, pad1 and so on, names the tests never look up, so the padding changes the
        // length of the list but none of the answers.
        for (int32_t i = 0; i < n; ++i)
            actor_->AddChannel(Make(kRotateXChannelCode, ("pad" + std::to_string(i)).c_str()), 1);
    }
    // The lookup agrees with the walk, and gives expected.
    void Expect(const char* name, const Channel* expected, const std::string& label) {
        // Two checks, because agreement alone would also pass if lookup and walk were wrong in the
        // same way.
        Channel* found = actor_->FindChannelByName(name);
        EXPECT_EQ(found, Walk(actor_, name)) << label << ": " << name;
        EXPECT_EQ(found, expected) << label << ": " << name;
    }

    Actor* actor_ = nullptr;
};

// One script of changes, run on a short list (walked) and on a long one
// (indexed); after each step the lookups give what the walk gives.
TEST_F(ChannelNameIndexTest, LookupsFollowAddsRemovesRenamesAndListChanges) {
    // Each round works on a new actor. Expect and Make read actor_, so it has to be replaced
    // before the first channel is made.
    for (int32_t pads : {0, 60}) {
        SCOPED_TRACE(pads);
        actor_ = NewActor(pads ? "long" : "short");
        Pad(pads);
        Channel* a = Make(kRotateYChannelCode, "Bend");
        Channel* b = Make(kRotateZChannelCode, "bend");
        actor_->AddChannel(a, 1);
        actor_->AddChannel(b, 1);
        Expect("BEND", a, "case variants: the first in list order wins");
        Expect("bend", a, "case variants: the first in list order wins");
        actor_->RemoveChannel(a);
        Expect("Bend", b, "the first removed: the next one answers");
        Channel* c = Make(kRotateYChannelCode, "BEND");
        actor_->AddChannelFirst(c);
        Expect("bend", c, "put first: it comes before the older holder");
        Channel* d = Make(kDeformerPropChannelCode, "magnet");
        actor_->AddChannel(d, 0);
        Channel* m = Make(kTargetGeomChannelCode, "bend");
        actor_->AddChannel(m, 0);
        // The list now reads d, m, c, then any pads, then b: c was put first, d went in ahead of
        // it, and m followed d.
        ASSERT_EQ(actor_->channels->GetAt(2), m);
        Expect("bend", m, "a morph goes right after the deformer channel, before the older holders");
        Channel* m2 = Make(kTargetGeomChannelCode, "Twist");
        actor_->AddChannel(m2, 0);  // right after the deformer channel again
        // With m2 inserted the order is d, m2, m, c, pads, b. Both m2 and b now answer to twist,
        // and m2 wins by position although b was made earlier.
        b->SetInternalName("twist");
        Expect("TWIST", m2, "renamed to a name held nearer the front");
        Expect("bend", m, "renamed away, the others stay");
        m->SetInternalName("straight");
        Expect("bend", c, "the first holder renamed away: the next one answers");
        Expect("STRAIGHT", m, "the new name finds it");
        // By now c is the last holder of bend: a was removed, b is twist and m is straight.
        // Renaming c must therefore leave bend with no answer.
        c->Init("fresh", 1, 0, actor_, 0);
        Expect("bend", nullptr, "Init renames a listed channel");
        Expect("Fresh", c, "Init renames a listed channel");
        // From here the list is changed without going through the actor, so the lookup has to
        // notice moves, removals and insertions that no actor method reported.
        actor_->channels->MoveTo(b, 1);
        Expect("twist", b, "moved to the front by the list itself");
        actor_->channels->Remove(b);
        Expect("twist", m2, "taken out by the list itself");
        actor_->channels->Append(b);
        Expect("twist", m2, "back at the end");
        Expect("magnet", d, "the deformer channel");
        Expect("no such channel", nullptr, "a missing name");
        Expect("an-overlong-name-beyond-the-channel-name-field", nullptr, "longer than a name can be");
        Channel* blank = Make(kRotateXChannelCode, "");
        actor_->AddChannel(blank, 1);
        Expect("", blank, "the empty name");
    }
}

TEST_F(ChannelNameIndexTest, FileFormOfALocalisedNameIsTheSecondPass) {
    NamesStateScope names;
    // Makes xDrehung a localised name whose file form is xrot, as the lookups below rely on.
    SetLocalizedNameForTesting(1028, 9, "xDrehung");
    for (int32_t pads : {0, 60}) {
        SCOPED_TRACE(pads);
        actor_ = NewActor(pads ? "long" : "short");
        Pad(pads);
        Channel* x = Make(kRotateXChannelCode, "xrot");
        actor_->AddChannel(x, 1);
        // The translation is case sensitive, so XDREHUNG has no file form, and the first pass
        // finds no channel of that name.
        Expect("XDREHUNG", nullptr, "the localised form matches exactly only");
        Expect("xDrehung", x, "the localised name finds the file form");
        Channel* literal = Make(kRotateXChannelCode, "XDrehung");
        actor_->AddChannel(literal, 1);
        // Here x stands nearer the front, yet literal wins: the whole list is searched for the
        // name as given, ignoring case, before the file form is tried.
        Expect("xDrehung", literal, "a channel of the localised name itself comes first");
        actor_->RemoveChannel(literal);
        Expect("xDrehung", x, "and without it the file form again");
    }
}

// A channel renamed while it sits in the list of an actor other than its
// owner: that actor's index hears of it through the rename count.
TEST_F(ChannelNameIndexTest, RenameOfAChannelHeldByAnotherActor) {
    Pad(60);
    Actor* other = NewActor("abdomen");
    Channel* stray = Make(kRotateXChannelCode, "stray", other);
    actor_->channels->Append(stray);  // the list itself, not AddChannel
    Expect("stray", stray, "appended by the list");
    const uint64_t before = GetActorState().ChannelRenameCount;
    stray->SetInternalName("wanderer");
    EXPECT_GT(GetActorState().ChannelRenameCount, before);
    Expect("wanderer", stray, "renamed through its owner");
    Expect("stray", nullptr, "the old name is gone");
    Channel* own = Make(kRotateXChannelCode, "own");
    actor_->AddChannel(own, 1);
    Expect("own", own, "");
    // The channel stays in the list of actor_ although it now belongs to other, so the old entry
    // for own must vanish from an index its new owner does not hold.
    own->Init("owned elsewhere", 1, 0, other, 0);  // a new owner and name at once
    Expect("owned elsewhere", own, "Init with a new owner");
    Expect("own", nullptr, "Init with a new owner");
    // Taking them out by the list leaves both channels alive, so the test deletes them itself.
    actor_->channels->Remove(stray);
    actor_->channels->Remove(own);
    delete stray;
    delete own;
}

// Random changes of every kind against the walk, with few names in many
// case forms, so that duplicates and case variants abound.
TEST_F(ChannelNameIndexTest, RandomChangesAgreeWithTheWalk) {
    Pad(50);
    const char* const kNames[] = {"alpha", "Beta", "GAMMA", "delta", "bend", "twist"};
    // A fixed seed repeats the same sequence on the next run, so the step number in a failure
    // message can be reached again.
    std::mt19937 random(52);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    auto variant = [&](const char* name) {
        std::string text(name);
        // Flipping bit 0x20 switches the case of an ASCII letter, 'a' (0x61) to 'A' (0x41) and
        // back. This holds only because kNames contains nothing but letters.
        for (char& ch : text)
            if (random() % 2) ch = static_cast<char>(ch ^ 0x20);
        return text;
    };
    // Adding 1 turns the picked 0 to Count() - 1 into a list position. The list must not be empty;
    // the Count() > 45 guards below keep at least 45 channels in it.
    auto any = [&]() { return static_cast<Channel*>(actor_->channels->GetAt(1 + pick(actor_->channels->Count()))); };
    std::vector<Channel*> outside;  // taken out by the list itself, still alive
    const TypeCode codes[] = {kRotateXChannelCode, kTargetGeomChannelCode, kDeformerPropChannelCode};
    for (int32_t step = 0; step < 3000; ++step) {
        const std::string name = variant(kNames[pick(6)]);
        switch (pick(8)) {
            case 0: actor_->AddChannel(Make(codes[pick(3)], name.c_str()), pick(2)); break;
            case 1: actor_->AddChannelFirst(Make(kRotateYChannelCode, name.c_str())); break;
            case 2:
                if (actor_->channels->Count() > 45) actor_->RemoveChannel(any());
                break;
            case 3: any()->SetInternalName(name.c_str()); break;
            case 4: actor_->channels->MoveTo(any(), 1 + pick(actor_->channels->Count())); break;
            case 5:
                if (actor_->channels->Count() > 45) {
                    Channel* c = any();
                    // Kept in outside, so that case 6 can insert the same object again, possibly
                    // under a name it was given long before.
                    actor_->channels->Remove(c);
                    outside.push_back(c);
                }
                break;
            case 6:
                if (!outside.empty()) {
                    actor_->AddChannel(outside.back(), 1);
                    outside.pop_back();
                }
                break;
            default: {
                Channel* c = any();
                // Kind and owner are passed back unchanged, so only the name differs after this
                // Init.
                c->Init(name.c_str(), 1, c->kind, actor_, 0);
            }
        }
        // All six names are asked after each step, in fresh case forms, so a change that harms the
        // entry of some other name is caught at once.
        for (const char* asked : kNames) {
            const std::string text = variant(asked);
            ASSERT_EQ(actor_->FindChannelByName(text.c_str()), Walk(actor_, text.c_str())) << "step " << step << ": "
                                                                                           << text;
        }
    }
    for (Channel* c : outside) delete c;
}

// Many channels of one name: each removal of the first hands the name on to
// the next in list order.
TEST_F(ChannelNameIndexTest, ManyHoldersOfOneName) {
    constexpr int32_t kHolders = 2000;
    std::vector<Channel*> holders;
    for (int32_t i = 0; i < kHolders; ++i) {
        // The two spellings alternate but are equal ignoring case, so all 2000 channels compete
        // for one name.
        holders.push_back(Make(kRotateXChannelCode, i % 2 ? "Same" : "sAME"));
        actor_->AddChannel(holders.back(), 1);
    }
    for (int32_t i = 0; i < kHolders; ++i) {
        // Before round i the holders 0 to i - 1 are gone, which makes holder i the first in the
        // list. Once the last is removed, the name must give null.
        ASSERT_EQ(actor_->FindChannelByName("same"), holders[static_cast<size_t>(i)]) << i;
        actor_->RemoveChannel(holders[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(actor_->FindChannelByName("same"), nullptr);
}

}  // namespace
