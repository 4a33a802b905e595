/*
 * Exercises the channel sets of an actor: creating the default and standard sets, resetting them,
 * running hooks over them, hiding, freezing and pairing them, and filling them from a parameter
 * text. A test builds an actor, calls a set-wide method and reads names, kinds, limits and keys
 * back from the channel list, which counts from 1 while key tracks count from 0. HookChannel logs
 * calls where only their order matters. ParameterListTest adds a scratch folder and one actor with
 * the standard set. The scene file version and the out-of-memory flag are shared state, set before
 * the calls that read them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

class ActorChannelSetsTest : public ActorModelTest {
protected:
    // Renders each channel as internal name/display name/kind in list order, for example
    // "xrot/R0/1", so that one vector comparison covers order, naming and count together. An actor
    // without a channel list gives an empty vector.
    static std::vector<std::string> Describe(const Actor* actor) {
        std::vector<std::string> out;
        for (int32_t i = 1; actor->channels && i <= actor->channels->Count(); ++i) {
            const auto* c = static_cast<const Channel*>(actor->channels->GetAt(i));
            out.push_back(std::string(c->internalName) + "/" + c->displayName + "/" + std::to_string(c->kind));
        }
        return out;
    }
    NamesStateScope names_;
};

TEST_F(ActorChannelSetsTest, DefaultChannels) {
    // These two entries turn up below as the display names of xScale and zScale, while the
    // internal names keep the file form.
    SetLocalizedNameForTesting(1028, 6, "Scale X");
    SetLocalizedNameForTesting(1028, 8, "Scale Z");
    struct Case {
        const char* label;
        TypeCode code;
        const char* order;
        std::vector<std::string> channels;
    };
    // yScale's entry is not loaded: the file form serves.
    const std::vector<std::string> scales = {"scale/Size/10", "xScale/Scale X/7", "yScale/yScale/8",
                                             "zScale/Scale Z/9"};
    // Appends the four scales behind the given rotations. The argument is taken by value, so it
    // can be extended in place and returned.
    auto with = [&](std::vector<std::string> rotations) {
        rotations.insert(rotations.end(), scales.begin(), scales.end());
        return rotations;
    };
    // The display name goes by the place in the order string, the kind by the axis. For "zyx" the
    // z channel gets R0 and kind 3, and x gets R2 and kind 1. A letter without a channel still
    // uses up its display name: "zqx" leaves R1 out and x keeps R2.
    const Case cases[] = {
        {"xyz", kPropCode, "xyz", with({"xrot/R0/1", "yrot/R1/2", "zrot/R2/3"})},
        {"zyx", kBodyPartCode, "zyx", with({"zrot/R0/3", "yrot/R1/2", "xrot/R2/1"})},
        {"zqx: no channel for q", kPropCode, "zqx", with({"zrot/R0/3", "xrot/R2/1"})},
        {"a light: rotations only", kLightCode, "xyz", {"xrot/R0/1", "yrot/R1/2", "zrot/R2/3"}},
        {"a light with a gap", kLightCode, "x?z", {"xrot/R0/1", "zrot/R2/3"}},
        {"a short order", kPropCode, "y", with({"yrot/R0/2"})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // A new actor for each case, so the channels of one case are not counted in the next.
        Actor* a = NewActor("item", test.code);
        a->CreateDefaultChannels(test.order, "Size", "R0", "R1", "R2");
        EXPECT_EQ(Describe(a), test.channels);
    }
    Actor* a = NewActor("ball", kPropCode);
    a->CreateDefaultChannels("xyz", "Size", "R0", "R1", "R2");
    const Channel* xScale = a->FindChannelByName("xScale");
    EXPECT_EQ(xScale->GetTypeCode(), kScaleXChannelCode);
    EXPECT_FLOAT_EQ(xScale->value, 1.0f);
    EXPECT_FLOAT_EQ(xScale->initValue, 1.0f);
    // Scales start at 1 and have a small positive minimum, so the limit lies above zero. Rotations
    // keep the general default minimum, as checked for zrot below.
    EXPECT_FLOAT_EQ(xScale->minValue, 0.001f);
    EXPECT_FLOAT_EQ(xScale->trackingScale, 0.004f);
    EXPECT_FLOAT_EQ(xScale->secondScale, 0.004f);
    const Channel* zrot = a->FindChannelByName("zrot");
    EXPECT_EQ(zrot->GetTypeCode(), kRotateZChannelCode);
    EXPECT_FLOAT_EQ(zrot->trackingScale, 1.0f);
    EXPECT_FLOAT_EQ(zrot->minValue, kChannelDefaultMin);
}

TEST_F(ActorChannelSetsTest, StandardChannels) {
    SetLocalizedNameForTesting(1028, 10, "Turn");  // "yrot"
    Actor* body = NewActor("BODY", kBodyPartCode);
    body->CreateStandardChannels();
    // One expected channel. The value is compared with both the first key and the initial value,
    // and the tracking with both scale fields.
    struct Row {
        TypeCode code;
        const char* name;
        int32_t kind;
        float value, minimum, tracking;
    };
    // The rows stand in the order of creation, y rotation ahead of x. Unlike the default set, a
    // localised name here serves as the internal name too: the y rotation is "Turn" in both
    // fields.
    const Row rows[] = {
        {0x80018, "scale", 10, 1.0f, 0.001f, 0.004f},
        {0x80021, "xScale", 7, 1.0f, 0.001f, 0.004f},
        {0x80022, "yScale", 8, 1.0f, 0.001f, 0.004f},
        {0x80023, "zScale", 9, 1.0f, 0.001f, 0.004f},
        {0x80025, "Turn", 2, 0.0f, kChannelDefaultMin, 1.0f},
        {0x80024, "xrot", 1, 0.0f, kChannelDefaultMin, 1.0f},
        {0x80026, "zrot", 3, 0.0f, kChannelDefaultMin, 1.0f},
        {0x8002A, "xtran", 4, 0.0f, kChannelDefaultMin, 0.002f},
        {0x8002B, "ytran", 5, 0.0f, kChannelDefaultMin, 0.002f},
        {0x8002C, "ztran", 6, 0.0f, kChannelDefaultMin, 0.002f},
    };
    ASSERT_EQ(body->channels->Count(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(rows[i].name);
        // The list counts from 1 and the rows from 0, hence the shift by one.
        const auto* c = static_cast<const Channel*>(body->channels->GetAt(i + 1));
        EXPECT_EQ(c->GetTypeCode(), rows[i].code);
        EXPECT_STREQ(c->internalName, rows[i].name);
        EXPECT_STREQ(c->displayName, rows[i].name);
        EXPECT_EQ(c->kind, rows[i].kind);
        EXPECT_EQ(c->keyTrack->KeyCount(), 1);
        EXPECT_FLOAT_EQ(c->keyTrack->KeyAt(0)->value, rows[i].value);
        EXPECT_FLOAT_EQ(c->initValue, rows[i].value);
        EXPECT_FLOAT_EQ(c->minValue, rows[i].minimum);
        EXPECT_FLOAT_EQ(c->trackingScale, rows[i].tracking);
        EXPECT_FLOAT_EQ(c->secondScale, rows[i].tracking);
    }
    // The order comes back as axis numbers, 0 for x, 1 for y and 2 for z. The list has Turn (y),
    // xrot, zrot, which gives 1, 0, 2. The three further outputs may be null.
    int32_t order[3];
    body->GetRotationOrder(order, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{1, 0, 2}));
}

TEST_F(ActorChannelSetsTest, ResetTransformChannels) {
    for (bool allKeys : {false, true}) {
        for (bool translations : {true, false}) {
            SCOPED_TRACE(std::string(allKeys ? "all keys" : "current frame") +
                         (translations ? "" : ", no translations"));
            Actor* a = NewActor("part");
            a->CreateStandardChannels();
            if (!translations) {
                // With kinds 4 to 6 gone, seven channels remain, and the reset has to cope with
                // the translations being absent.
                for (int32_t kind : {4, 5, 6}) a->RemoveChannel(a->FindChannelByKind(kind));
            }
            for (int32_t i = 1; i <= a->channels->Count(); ++i) {
                auto* c = static_cast<Channel*>(a->channels->GetAt(i));
                // Keys at 0 and 20 leave frame 10, the current one, without a key. That makes the
                // two modes of the reset tell apart by the key count.
                c->keyTrack->SetKey(0, 5.0f);
                c->keyTrack->SetKey(20, 6.0f);
            }
            scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
            a->ResetTransformChannels(allKeys);
            for (int32_t i = 1; i <= a->channels->Count(); ++i) {
                auto* c = static_cast<Channel*>(a->channels->GetAt(i));
                SCOPED_TRACE(c->internalName);
                // Kinds 7 to 10 are scales, whose neutral value is 1. Rotations and translations
                // go back to 0.
                const float expected = c->kind >= 7 ? 1.0f : 0.0f;
                const KeyTrack* t = c->keyTrack;
                if (allKeys) {
                    // Resetting all keys rewrites the two that exist and adds none at the current
                    // frame.
                    ASSERT_EQ(t->KeyCount(), 2);
                    EXPECT_EQ(t->KeyAt(0)->value, expected);
                    EXPECT_EQ(t->KeyAt(1)->value, expected);
                } else {
                    // Resetting the current frame inserts a key at 10 between the old ones, so
                    // three keys remain and the one at frame 0 keeps its 5.
                    ASSERT_EQ(t->KeyCount(), 3);
                    EXPECT_EQ(t->KeyAt(0)->value, 5.0f);
                    EXPECT_EQ(t->KeyAt(1)->frame, 10);
                    EXPECT_EQ(t->KeyAt(1)->value, expected);
                }
            }
        }
    }
}

TEST_F(ActorChannelSetsTest, TranslationsByNameBeforeKind) {
    Actor* a = NewActor("part");
    // This channel comes first in the list and has the kind of an x translation but another name.
    // The next one has the name and a foreign kind. Only the named one is reset, so a lookup by
    // kind alone would change the wrong channel.
    Channel* byKind = AddChannelTo(a, kTranslateXChannelCode, "shift", 4, 3.0f);
    Channel* byName = AddChannelTo(a, kTranslateXChannelCode, "xtran", 9, 3.0f);
    a->ResetTranslationChannels(false);
    EXPECT_EQ(byName->keyTrack->KeyAt(0)->value, 0.0f);
    EXPECT_EQ(byKind->keyTrack->KeyAt(0)->value, 3.0f);
}

// Records the hooks its channels run.
class HookChannel : public Channel {
public:
    // The log is borrowed, not owned, and has to outlive the last hook that runs. The mark tells
    // the channels apart in the shared log.
    HookChannel(std::string* log, char mark) : Channel(0x80013, nullptr), log_(log), tag_(mark) {}
    void Hook1() override { Note('1'); }
    void Hook2() override { Note('2'); }
    void Hook3() override { Note('3'); }
    int32_t Hook4() override {
        Note('4');
        // The answer stays 1 even in this case, so the actor can learn of the failure from the
        // shared flag alone.
        if (failOnHook4) OutOfMemoryFlag() = 1;
        return 1;
    }
    void Hook5() override { Note('5'); }
    void Hook6() override { Note('6'); }
    void Hook7() override { Note('7'); }
    void Hook8() override { Note('8'); }
    bool failOnHook4 = false;

private:
    // Adds mark, hook number and a space, for example "a1 ", so the log shows both which hook ran
    // and on which channel.
    void Note(char hook) {
        *log_ += tag_;
        *log_ += hook;
        *log_ += ' ';
    }
    std::string* log_;
    char tag_;
};

TEST_F(ActorChannelSetsTest, ChannelHooks) {
    Actor* a = NewActor("part");
    std::string log;
    HookChannel* channels[3];
    for (int k = 0; k < 3; ++k) {
        channels[k] = new HookChannel(&log, static_cast<char>('a' + k));
        channels[k]->Init("hook", 1, 50, a, 0);
        a->AddChannel(channels[k], 1);
    }
    log.clear();  // Init runs Hook4
    a->RunChannelHook1();
    a->RunChannelHook2();
    a->RunChannelHook3();
    // Saving the values runs Hook3 again, which is why the 3 group stands twice in the expected
    // log. Each call goes through all three channels before the next call starts.
    a->SaveChannelValues();
    a->RunChannelHook5();
    a->RunChannelHook6();
    a->RunChannelHook7();
    a->RunChannelHook8();
    EXPECT_EQ(log, "a1 b1 c1 a2 b2 c2 a3 b3 c3 a3 b3 c3 a5 b5 c5 a6 b6 c6 a7 b7 c7 a8 b8 c8 ");

    // Hook4: the summary is fitted to the movie and the actor marked.
    a->keyTrack->SetKey(50, 1.0f);
    // Cleared first, so that finding the bit set afterwards proves the hook run set it.
    a->flags &= ~kActorChanged;
    log.clear();
    EXPECT_TRUE(a->RunChannelHook4());
    EXPECT_EQ(log, "a4 b4 c4 ");
    EXPECT_EQ(a->keyTrack->KeyAt(a->keyTrack->KeyCount() - 1)->frame, 29);
    EXPECT_TRUE(a->flags & kActorChanged);

    // Once memory runs out the remaining channels are skipped.
    channels[1]->failOnHook4 = true;
    log.clear();
    EXPECT_FALSE(a->RunChannelHook4());
    // The failing channel has still logged its own call. Only c, which comes after it, is left
    // out.
    EXPECT_EQ(log, "a4 b4 ");
    // The flag is shared and nothing here lowers it by itself. Left up, it would still be seen by
    // the walks below and by later tests.
    OutOfMemoryFlag() = 0;
    channels[1]->failOnHook4 = false;

    // The scene walks run the hooks over their lists.
    log.clear();
    // The numbers of the walks are not those of the hooks: 29 runs Hook1, 32 runs Hook4 and 36
    // runs Hook8.
    ForEachActorHook29(scene_->actors);
    ForEachActorHook32(scene_->actors);
    ForEachActorHook36(scene_->actors);
    EXPECT_EQ(log, "a1 b1 c1 a4 b4 c4 a8 b8 c8 ");
}

TEST_F(ActorChannelSetsTest, HideAndShowTranslations) {
    Actor* a = NewActor("part");
    a->CreateStandardChannels();
    a->HideTranslationChannels();
    for (int32_t i = 1; i <= a->channels->Count(); ++i) {
        const auto* c = static_cast<const Channel*>(a->channels->GetAt(i));
        // Hidden must be true for kinds 4 to 6 and false for the others, so hiding too much fails
        // as well as hiding too little.
        EXPECT_EQ(c->IsHidden(), c->kind >= 4 && c->kind <= 6) << c->internalName;
    }
    a->ShowTranslationChannels();
    for (int32_t i = 1; i <= a->channels->Count(); ++i)
        EXPECT_FALSE(static_cast<const Channel*>(a->channels->GetAt(i))->IsHidden());
}

TEST_F(ActorChannelSetsTest, StaticTracksTakeValuesOnlyWhenFirstTurnedOn) {
    Actor* a = NewActor("part");
    Channel* x = AddChannelTo(a, kTranslateXChannelCode, "xtran", 4, 0.0f);
    Channel* y = AddChannelTo(a, kTranslateYChannelCode, "ytran", 5, 0.0f);
    x->keyTrack->SetKey(0, 0.0f);
    x->keyTrack->SetKey(20, 4.0f);
    y->keyTrack->SetKey(0, 7.0f);
    scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
    // Neither track answers -1, so a field that still holds it has not been taken from its track.
    x->value = y->value = -1.0f;
    EXPECT_FALSE(a->AnyKeyTrackStatic());

    a->SetKeyTracksStatic(false);  // never takes values
    EXPECT_EQ(x->value, -1.0f);
    a->SetKeyTracksStatic(true);
    // Compared with the track's own answer at the current frame and not with 2, the midpoint of 0
    // and 4, so the test does not depend on how the keys are interpolated.
    EXPECT_FLOAT_EQ(x->value, x->keyTrack->ValueAt(10.0f));
    EXPECT_EQ(y->value, 7.0f);
    EXPECT_TRUE(a->AnyKeyTrackStatic());
    EXPECT_TRUE(x->keyTrack->IsStatic() && y->keyTrack->IsStatic() && a->keyTrack->IsStatic());
    // Taking the values must leave this scene field at 0 again once the call is over.
    EXPECT_EQ(scene_->readingValues, 0);
    // The value field is what a static track answers.
    float v = 0.0f;
    x->value = 2.5f;
    x->GetValue(&v);
    EXPECT_EQ(v, 2.5f);
    a->SetKeyTracksStatic(true);  // already static: kept
    // The 2.5 was written by hand after the tracks became static. A second call that took values
    // again would replace it with the track's value.
    EXPECT_EQ(x->value, 2.5f);
    a->SetKeyTracksStatic(false);
    EXPECT_FALSE(x->keyTrack->IsStatic() || y->keyTrack->IsStatic() || a->keyTrack->IsStatic());
    EXPECT_EQ(x->value, 2.5f);
}

TEST_F(ActorChannelSetsTest, ChannelPairs) {
    Actor* a = NewActor("part");
    a->CreateStandardChannels();
    a->SetChannelRefA(1, 2);
    // The standard set has kinds 1 to 10, so 11 names no channel.
    a->SetChannelRefB(4, 11);
    Channel* first = nullptr;
    Channel* second = nullptr;
    a->GetChannelRefA(&first, &second);
    EXPECT_EQ(first, a->FindChannelByKind(1));
    EXPECT_EQ(second, a->FindChannelByKind(2));
    a->GetChannelRefB(&first, &second);
    EXPECT_EQ(first, a->FindChannelByKind(4));
    // The variable still held the kind 2 channel from the call before, so null here shows that a
    // miss is written out and not just skipped.
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(a->GetChannels(), a->channels);
}

// Parameter lists read through a text file.
class ParameterListTest : public ActorChannelSetsTest {
protected:
    // The base set-up comes first because it provides the scene. Version 4.2 selects entries with
    // five numbers; a test that needs the shorter form lowers it itself.
    void SetUp() override {
        ActorChannelSetsTest::SetUp();
        scene_->movieInfo->SetFrameCount(2, 0, false);
        GetFileIoState().SceneFileVersion = 4.2f;
        actor_ = NewActor("BODY");
        actor_->CreateStandardChannels();
    }
    // Writes the text, opens it under a path in other letter case and passes on the reader's
    // answer. If the stream does not open the answer is -2, which cannot be mistaken for the 0 or
    // -1 the tests expect.
    int32_t Read(const std::string& text) {
        folder_.MakeFile("Parms.txt", text);
        std::unique_ptr<FileStream> in(OpenStream("T:\\PARMS.TXT", kStreamRead, 0));
        EXPECT_NE(in, nullptr);
        return in ? actor_->ReadParameterList(in.get()) : -2;
    }
    // The channel has to exist, since the result of the lookup is used without a check.
    float ValueOf(const char* name) const {
        float v = 0.0f;
        actor_->FindChannelByName(name)->GetValue(&v);
        return v;
    }
    // Builds the rotation from the angles the channels hold now, in degrees, one axis after the
    // other. Each entry of the order picks both the axis letter and the channel: 1, 0, 2 turns by
    // yrot, then xrot, then zrot.
    Matrix4 RotationOf(const int32_t order[3]) const {
        Matrix4 m;
        MatIdentity(m);
        Matrix4 turn;
        const char* names[3] = {"xrot", "yrot", "zrot"};
        for (int k = 0; k < 3; ++k)
            MatMultiply(m, MatRotateAxis("xyz"[order[k]], ValueOf(names[order[k]]) * kDegToRad, turn), m);
        return m;
    }
    Win32TestFolder folder_;
    Actor* actor_ = nullptr;
};

TEST_F(ParameterListTest, ReadsValuesLimitsAndInitialValues) {
    // The count covers all four entries, used or not. GEOM has no numbers, and those of an unknown
    // name are read past so that the next entry starts in the right place. For xtran, 1.5 is the
    // value, -2 and 3 the limits and 0.25 the initial value. The name dollyY reaches the y
    // translation.
    EXPECT_EQ(Read("4\n"
                   "PARM xtran 1.5 9 -2 3 0.25\n"
                   "GEOM anything\n"
                   "PARM nothingHere 1 2 3 4 5\n"
                   "PARM dollyY 2.5 8 -4 4 0.5\n"),
              0);
    const Channel* x = actor_->FindChannelByName("xtran");
    EXPECT_EQ(x->keyTrack->KeyAt(0)->value, 1.5f);
    EXPECT_EQ(x->minValue, -2.0f);
    EXPECT_EQ(x->maxValue, 3.0f);
    EXPECT_EQ(x->initValue, 0.25f);
    const Channel* y = actor_->FindChannelByName("ytran");  // kind 5
    EXPECT_EQ(y->keyTrack->KeyAt(0)->value, 2.5f);
    EXPECT_EQ(y->initValue, 0.5f);

    // Version 1.1 files carry no initial value.
    GetFileIoState().SceneFileVersion = 1.0f;
    // Entries now have four numbers, also when the name is unknown: skipping five for bogus would
    // swallow the next PARM. The initial value stays at 0.25 from the first read.
    EXPECT_EQ(Read("2 PARM bogus 1 2 3 4 PARM xtran 6 7 -1 1\n"), 0);
    EXPECT_EQ(x->keyTrack->KeyAt(0)->value, 6.0f);
    EXPECT_EQ(x->initValue, 0.25f);
}

TEST_F(ParameterListTest, BrokenListsAnswerMinusOne) {
    struct Case {
        const char* label;
        const char* text;
        float xtran;  // the value kept
    };
    // Nothing is rolled back when a list breaks off. In "values cut short" the 4 is already stored
    // when the next number is found missing, and in "a skipped entry cut short" the complete first
    // entry keeps its 3.
    const Case cases[] = {
        {"no count", "", 0.0f},
        {"a name missing", "2 PARM xtran 4 0 -9 9 0 PARM", 4.0f},
        {"values cut short", "1 PARM xtran 4", 4.0f},
        {"a skipped entry cut short", "2 PARM xtran 3 0 -9 9 0 PARM bogus 1 2", 3.0f},
        {"a letter for a number", "2 PARM xtran x 0 -9 9 0 PARM ytran 1 1 1 1 1", 0.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // One actor serves all the cases, so the key is put back to 0 before each read.
        actor_->FindChannelByName("xtran")->keyTrack->SetKey(0, 0.0f);
        EXPECT_EQ(Read(test.text), -1);
        EXPECT_EQ(actor_->FindChannelByName("xtran")->keyTrack->KeyAt(0)->value, test.xtran);
    }
    // A count beyond the entries runs out of tokens.
    EXPECT_EQ(Read("99 PARM xtran 5 0 -9 9 0"), -1);
    EXPECT_EQ(actor_->FindChannelByName("xtran")->keyTrack->KeyAt(0)->value, 5.0f);
}

TEST_F(ParameterListTest, LongTokensStayBounded) {
    const std::string longName(200, 'n');
    EXPECT_EQ(Read("1 PARM " + longName + " 1 2 3 4 5"), -1);  // the rest of the name is read as numbers
    EXPECT_EQ(Read("1 " + longName + " xtran"), 0);           // a long type: no data
}

TEST_F(ParameterListTest, RotationsTurnIntoTheActorsOrder) {
    const int32_t actorOrder[3] = {1, 0, 2};  // y, x, z
    const int32_t readOrder[3] = {0, 1, 2};
    EXPECT_EQ(Read("3\n"
                   "PARM xrot 30 0 -360 360 0\n"
                   "PARM yrot 40 0 -360 360 0\n"
                   "PARM zrot 50 0 -360 360 0\n"),
              0);
    // The angles as read give the rotation in the read order; the channels
    // now hold angles that give it in the actor's order.
    Matrix4 expected;
    {
        Matrix4 turn;
        MatIdentity(expected);
        const float read[3] = {30.0f, 40.0f, 50.0f};
        for (int32_t axis : readOrder)
            MatMultiply(expected, MatRotateAxis("xyz"[axis], read[axis] * kDegToRad, turn), expected);
    }
    EXPECT_TRUE(MatricesNear(RotationOf(actorOrder), expected, 2e-3f));
    // Without this check, a reader that left 30, 40 and 50 alone would be caught only by the
    // matrix comparison.
    EXPECT_GT(std::fabs(ValueOf("xrot") - 30.0f), 0.5f) << "the angles were converted";

    // In the actor's own order the values stay as read.
    EXPECT_EQ(Read("3 PARM yrot 10 0 -360 360 0 PARM xrot 20 0 -360 360 0 PARM zrot 30 0 -360 360 0"), 0);
    EXPECT_EQ(ValueOf("xrot"), 20.0f);
    EXPECT_EQ(ValueOf("yrot"), 10.0f);
    EXPECT_EQ(ValueOf("zrot"), 30.0f);

    // A later entry of an axis is read but does not count for the order: y
    // first, x second, z last as the actor has it.
    EXPECT_EQ(Read("4 PARM yrot 10 0 -360 360 0 PARM xrot 20 0 -360 360 0 PARM yrot 15 0 -360 360 0 "
                   "PARM zrot 30 0 -360 360 0"),
              0);
    // The later entry wins for the value, 15 over 10, though the first one decides the place of y
    // in the order.
    EXPECT_EQ(ValueOf("yrot"), 15.0f);
    EXPECT_EQ(ValueOf("xrot"), 20.0f);
}

}  // namespace
