/*
 * Checks how the value of a channel is changed by operations that each read a second channel, the
 * source. Reading the target's value runs its operation list in order over the channel's own
 * value, so most tests build channels, attach operations and compare what GetValue delivers. A
 * source is given either as a pointer or as figure, actor and channel names that are looked up
 * when needed. The remaining tests cover what happens when a source or actor is destroyed, when
 * operations form a ring, and how an operation is written as text.
 */
#include "engine/channels/ValueOperation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/figures/Figure.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Gives each test a scene with 30 frames and one actor, "hip", which owns the channels made
// without an explicit owner. Members are destroyed in reverse order of declaration, so the scene
// goes while the channel and math state scopes still exist.
class ValueOperationTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        actor_ = NewActor("hip");
    }
    // The same string serves as internal and display name, so a lookup by either finds the actor.
    // Appending it to the scene's actor list is what lets a source without a figure be found by
    // name.
    Actor* NewActor(const char* name) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        a->SetDisplayName(name, 0);
        scene_->actors->Append(a);
        return a;
    }
    Channel* NewChannel(const char* name, float value, Actor* owner = nullptr) {
        Actor* a = owner ? owner : actor_;
        auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
        // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void.
        EXPECT_TRUE(c->Init(name, 1, 4, a, 0));
        a->AddChannel(c, 0);
        c->SetValue(value);
        return c;
    }
    // With a null source the operation starts unresolved, and the test supplies the names itself.
    // An operation that no channel accepts stays with the test, which has to delete it.
    ValueOperation* NewOp(TypeCode code, Channel* source) {
        auto* op = static_cast<ValueOperation*>(CreateObjectByType(code, scene_.get(), nullptr));
        if (source) op->SetSource(source);
        return op;
    }
    static float Value(Channel* c) {
        // A GetValue that wrote nothing would show up as -999 in the comparison.
        float v = -999.0f;
        c->GetValue(&v);
        return v;
    }
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Actor* actor_ = nullptr;
};

// Every kind, alone and in both orders of a pair.
TEST_F(ValueOperationTest, KindsCombineInListOrder) {
    struct Step {
        TypeCode code;
        float source;
        float delta;
    };
    struct Case {
        const char* label;
        float own;
        std::vector<Step> steps;
        float expected;
    };
    // Sources are combined with the running value, not with the original one: plus 5 then times 2
    // gives (10 + 5) * 2 = 30, the reverse order 10 * 2 + 5 = 25. Divide by is own over source, 10
    // / 4 = 2.5, while divide into is source over own, 2 / 4 = 0.5. Delta add scales the source
    // first: 1 + 4 * 0.5 = 3.
    const Case cases[] = {
        {"plus", 10, {{kValueOpPlusCode, 5, 0}}, 15},
        {"minus", 10, {{kValueOpMinusCode, 4, 0}}, 6},
        {"times", 10, {{kValueOpTimesCode, 3, 0}}, 30},
        {"divide by", 10, {{kValueOpDivideByCode, 4, 0}}, 2.5f},
        {"divide into", 4, {{kValueOpDivideIntoCode, 2, 0}}, 0.5f},
        {"delta add", 1, {{kValueOpDeltaAddCode, 4, 0.5f}}, 3},
        {"plus then times", 10, {{kValueOpPlusCode, 5, 0}, {kValueOpTimesCode, 2, 0}}, 30},
        {"times then plus", 10, {{kValueOpTimesCode, 2, 0}, {kValueOpPlusCode, 5, 0}}, 25},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share the actor "hip", so the counters keep the names apart (t0, s0_0, s6_1).
        // Two sources of the same name on one target would be refused as duplicates.
        Channel* target = NewChannel(("t" + std::to_string(n)).c_str(), c.own);
        int k = 0;
        for (const Step& s : c.steps) {
            Channel* source = NewChannel(("s" + std::to_string(n) + "_" + std::to_string(k++)).c_str(), s.source);
            ValueOperation* op = NewOp(s.code, source);
            // Only the delta add class has this field, so the cast is made for that code alone.
            if (s.code == kValueOpDeltaAddCode) static_cast<ValueOpDeltaAdd*>(op)->delta = s.delta;
            ASSERT_TRUE(target->AddValueOperation(op));
        }
        EXPECT_FLOAT_EQ(Value(target), c.expected);
        ++n;
    }
}

TEST_F(ValueOperationTest, DuplicatesAreRefused) {
    Channel* target = NewChannel("t", 1);
    Channel* source = NewChannel("s", 2);
    ValueOperation* op = NewOp(kValueOpPlusCode, source);
    ASSERT_TRUE(target->AddValueOperation(op));
    EXPECT_FALSE(target->AddValueOperation(op));  // already in the list
    // A different kind of operation on the same source is refused too: what counts is the source,
    // not the type code.
    ValueOperation* sameSource = NewOp(kValueOpTimesCode, source);
    EXPECT_FALSE(target->AddValueOperation(sameSource));
    // Here there is no source pointer to compare, only the names of the actor and channel that the
    // first operation already reads. Matching names are enough for a refusal.
    ValueOperation* sameNames = NewOp(kValueOpMinusCode, nullptr);  // unresolved, same names
    std::strcpy(sameNames->sourceActorName, "hip");
    std::strcpy(sameNames->sourceParmName, "s");
    EXPECT_FALSE(target->AddValueOperation(sameNames));
    EXPECT_EQ(target->valueOps->Count(), 1);
    // The operation refers to its channel.
    EXPECT_TRUE(op->RefersTo(target));
    // The test never sets this pointer, so it must come from the successful AddValueOperation.
    EXPECT_EQ(op->targetChannel, target);
    // Refused operations were not taken over by the target. The accepted one is left alone, since
    // the target's list still holds it.
    delete sameSource;
    delete sameNames;
}

// Resolution: by figure (identifier or display name), by scene name, lazily
// once the source exists; names are cut to 31 characters.
TEST_F(ValueOperationTest, SourcesResolveByNameAndLazily) {
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    figure->Init("Figure 1");
    // Overwriting the internal name makes it differ from "Figure 1", so the cases can tell a
    // lookup by identifier from one by display name.
    std::strcpy(figure->internalName, "figure1");
    scene_->figures->Append(figure);
    Actor* inFigure = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    // The name carries a ":1" suffix that the lookups below leave out; "lHand" must still find it.
    inFigure->SetInternalName("lHand:1", 0);
    inFigure->SetDisplayName("Left Hand", 0);
    figure->AddActor(inFigure);
    Channel* grasp = NewChannel("grasp", 7, inFigure);
    grasp->SetName("Grasp");

    Channel* x = NewChannel("x", 1);
    struct Case {
        const char* label;
        const char* figure;
        const char* actor;
        const char* parm;
        Channel* expected;
    };
    // The last row asks for a channel that does exist, but on another actor. The result must be
    // null and not the nearest match.
    const Case cases[] = {
        {"figure identifier, actor suffix cut", "figure1", "lHand", "grasp", grasp},
        {"figure display name, actor display name", "Figure 1", "Left Hand", "grasp", grasp},
        {"channel display name", "figure1", "lHand", "Grasp", grasp},
        {"no figure: scene lookup", nullptr, "hip", "x", x},
        {"missing actor", "figure1", "rHand", "grasp", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ValueOperation* op = NewOp(kValueOpPlusCode, nullptr);
        op->ResolveSource(c.figure, c.actor, c.parm);
        EXPECT_EQ(op->sourceChannel, c.expected);
        delete op;
    }

    // Not there yet: inert, then found at the first evaluation after it is.
    Channel* target = NewChannel("target", 10);
    ValueOperation* later = NewOp(kValueOpPlusCode, nullptr);
    // Neither the actor nor the channel exists yet. The call still stores the names, and these are
    // what a later evaluation searches with.
    later->ResolveSource("", "chest", "bend");
    ASSERT_TRUE(target->AddValueOperation(later));
    EXPECT_EQ(Value(target), 10.0f);
    Actor* chest = NewActor("chest");
    Channel* bend = NewChannel("bend", 3, chest);
    // Nobody calls ResolveSource again; reading the target's value does the lookup. The result
    // goes from 10 to 10 + 3 = 13.
    EXPECT_EQ(Value(target), 13.0f);
    EXPECT_EQ(later->sourceChannel, bend);
    EXPECT_TRUE(bend->RefersTo(later));  // the source tells the operation when it goes

    // Long names are cut and terminated.
    const std::string longName(40, 'n');
    // Each of the three names is 40 characters long and must end up as 31 plus a terminator.
    // Without the terminator strlen would read on past the field.
    ValueOperation* op = NewOp(kValueOpPlusCode, nullptr);
    op->ResolveSource(longName.c_str(), longName.c_str(), longName.c_str());
    EXPECT_EQ(std::strlen(op->sourceParmName), 31u);
    EXPECT_EQ(std::strlen(op->sourceActorName), 31u);
    EXPECT_EQ(std::strlen(op->sourceFigureName), 31u);
    delete op;
}

TEST_F(ValueOperationTest, DestroyedSourceTakesTheOperationAlong) {
    Channel* target = NewChannel("t", 4);
    Channel* source = NewChannel("s", 6);
    ASSERT_TRUE(target->AddValueOperation(NewOp(kValueOpPlusCode, source)));
    EXPECT_EQ(Value(target), 10.0f);
    // Removing the source from its actor also destroys it. The operation has to leave the target's
    // list at that point, or the next evaluation would read a dead channel. The value falls from 4
    // + 6 back to 4.
    actor_->RemoveChannel(source);
    EXPECT_EQ(target->valueOps->Count(), 0);
    EXPECT_EQ(Value(target), 4.0f);
}

// A ring closes where it meets a channel under evaluation; a crafted file
// must not overflow the stack.
TEST_F(ValueOperationTest, RingsStopWhereTheyClose) {
    Channel* a = NewChannel("a", 1);
    Channel* b = NewChannel("b", 2);
    ASSERT_TRUE(a->AddValueOperation(NewOp(kValueOpPlusCode, b)));
    ASSERT_TRUE(b->AddValueOperation(NewOp(kValueOpPlusCode, a)));
    EXPECT_EQ(Value(a), 3.0f);  // 1 + b, where b passes its own 2
    // Started from b, the ring closes at a, which passes its own 1: 2 + 1. It also shows that the
    // first evaluation left no mark on b, which would otherwise pass its bare 2.
    EXPECT_EQ(Value(b), 3.0f);
    Channel* self = NewChannel("self", 5);
    // The shortest ring: the source is the channel being evaluated. The operation leaves the value
    // alone, so the result is 5 and not 5 * 5 = 25.
    ASSERT_TRUE(self->AddValueOperation(NewOp(kValueOpTimesCode, self)));
    EXPECT_EQ(Value(self), 5.0f);
}

// Compares the exact text, tabs included. The operations are never attached to a target, because
// writing needs only the source or the stored names.
TEST_F(ValueOperationTest, WrittenLines) {
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    figure->Init("Figure 1");
    std::strcpy(figure->internalName, "figure1");
    scene_->figures->Append(figure);
    Actor* hand = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    hand->SetInternalName("lHand", 0);
    figure->AddActor(hand);
    Channel* grasp = NewChannel("grasp", 1, hand);
    Channel* loose = NewChannel("ytran", 1);

    struct Case {
        const char* label;
        ValueOperation* op;
        const char* expected;
    };
    auto* delta = static_cast<ValueOpDeltaAdd*>(NewOp(kValueOpDeltaAddCode, grasp));
    // Written with six decimals, as 0.250000, on a line indented like the keyword and not like the
    // three names.
    delta->delta = 0.25f;
    ValueOperation* missing = NewOp(kValueOpMinusCode, nullptr);
    // Nothing of this name exists, so the source stays null and the names given here are the ones
    // written.
    missing->ResolveSource("_NO_FIG_", "lost", "gone");
    ValueOperation* unnamed = NewOp(kValueOpPlusCode, nullptr);
    // With a live source the names are taken from it: figure, actor, channel, with _NO_FIG_ where
    // the actor belongs to no figure. An operation with neither source nor names writes nothing
    // and still reports success.
    const Case cases[] = {
        {"figure source", NewOp(kValueOpTimesCode, grasp), "\t\t\tvalueOpTimes\n\t\t\t\tfigure1\n\t\t\t\tlHand\n\t\t\t\tgrasp\n"},
        {"no figure", NewOp(kValueOpDivideIntoCode, loose),
         "\t\t\tvalueOpDivideInto\n\t\t\t\t_NO_FIG_\n\t\t\t\thip\n\t\t\t\tytran\n"},
        {"delta add", delta,
         "\t\t\tvalueOpDeltaAdd\n\t\t\t\tfigure1\n\t\t\t\tlHand\n\t\t\t\tgrasp\n\t\t\tdeltaAddDelta 0.250000\n"},
        {"source missing: the stored names", missing,
         "\t\t\tvalueOpMinus\n\t\t\t\t_NO_FIG_\n\t\t\t\tlost\n\t\t\t\tgone\n"},
        {"no names: nothing", unnamed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextCaptureStream out;
        EXPECT_TRUE(c.op->Write(&out));
        EXPECT_EQ(out.text, c.expected);
        delete c.op;
    }
    TextCaptureStream failing;
    // A write error in the stream has to reach the caller as a false return.
    failing.failAfter = 1;
    ValueOperation* op = NewOp(kValueOpPlusCode, grasp);
    EXPECT_FALSE(op->Write(&failing));
    delete op;
}

TEST_F(ValueOperationTest, KeywordsNameTheirClasses) {
    // Round trip: the keyword each class writes must lead back to the type code that creates it.
    for (TypeCode code : {kValueOpPlusCode, kValueOpMinusCode, kValueOpTimesCode, kValueOpDivideByCode,
                          kValueOpDivideIntoCode, kValueOpDeltaAddCode}) {
        ValueOperation* op = NewOp(code, nullptr);
        EXPECT_EQ(ValueOperationCodeForKeyword(op->Keyword()), code);
        delete op;
    }
    // An unknown keyword and a null pointer both give 0, which stands for no class.
    EXPECT_EQ(ValueOperationCodeForKeyword("valueOpPower"), 0u);
    EXPECT_EQ(ValueOperationCodeForKeyword(nullptr), 0u);
}

TEST_F(ValueOperationTest, DeclaredActorIsDroppedWhenItGoes) {
    Actor* declared = NewActor("src");
    Channel* target = NewChannel("target", 1.0f);
    ValueOperation* op = NewOp(kValueOpPlusCode, nullptr);
    // The actor exists but has no channel "later" yet, so the operation is unresolved when it
    // joins the target.
    op->ResolveSource(nullptr, "src", "later");
    op->SetDeclaredActor(declared);
    ASSERT_TRUE(target->AddValueOperation(op));
    EXPECT_EQ(op->sourceActor, declared);
    // The declared actor is where a later resolution looks.
    Channel* later = NewChannel("later", 2.0f, declared);
    EXPECT_EQ(Value(target), 3.0f);
    EXPECT_EQ(op->sourceChannel, later);

    // An unresolved operation whose declared actor goes keeps no pointer to it.
    ValueOperation* waiting = NewOp(kValueOpMinusCode, nullptr);
    Actor* gone = NewActor("gone");
    waiting->ResolveSource(nullptr, "gone", "none");
    waiting->SetDeclaredActor(gone);
    ASSERT_TRUE(target->AddValueOperation(waiting));
    // Taken off the scene's list before the delete, so that the later lookup by name does not walk
    // over a dead actor.
    scene_->actors->Remove(gone);
    delete gone;
    EXPECT_EQ(waiting->sourceActor, nullptr);
    EXPECT_EQ(Value(target), 3.0f);  // resolves by name again, finds nothing
}

}  // namespace
