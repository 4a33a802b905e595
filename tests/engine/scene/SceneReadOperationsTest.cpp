// The genitals switch and the startup-script reference.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/channels/Channel.h"
#include "engine/scene/MovieInfo.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneReadOperationsTest : public ModelTest {
protected:
    StandardNames names_;
};

// Hangs the kind 43 channel on an actor and returns it, so that a test can watch its value and
// keys.
Channel* AddGeomChannel(Actor* actor) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(0x80011, nullptr, nullptr));
    channel->Init("geomChan", 1, 43, actor, 0);
    actor->AddChannel(channel, 0);
    return channel;
}

// The hip and its channel stay null when a figure is made without them, so a test may read them
// only on figures that have them.
struct GenitalFigure {
    Figure* figure;
    BodyPartActor* hip = nullptr;
    BodyPartActor* genital;
    Channel* geom = nullptr;
};

// withChannel counts only together with withHip. The parts are named with a ":2" ending, so the
// switch has to recognise "hip:2" as a figure's hip.
GenitalFigure MakeFigure(Scene& scene, const char* name, bool withHip, bool withChannel) {
    GenitalFigure f;
    f.figure = AddFigure(scene, name);
    if (withHip) {
        f.hip = AddPart(f.figure, "hip:2");
        if (withChannel) f.geom = AddGeomChannel(f.hip);
    }
    f.genital = AddPart(f.figure, "genital:2");
    return f;
}

TEST_F(SceneReadOperationsTest, GenitalsPerFigure) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    // A universe-level "hip" and "genital" must not be the ones treated.
    Prop* strayHip = AddUniverseActor(scene, "hip");
    Channel* strayGeom = AddGeomChannel(strayHip);
    Prop* strayGenital = AddUniverseActor(scene, "genital");
    const GenitalFigure full = MakeFigure(scene, "Full", true, true);
    const GenitalFigure noChannel = MakeFigure(scene, "No channel", true, false);
    const GenitalFigure noHip = MakeFigure(scene, "No hip", false, false);
    // The figure with no hip is made current, to show that the switch treats all figures and
    // leaves the current one as it was.
    scene.currentFigure = noHip.figure;

    // A nonzero value is stored and also applied at once: the channel goes to 1 and the actor goes
    // off.
    scene.SetDisableGenitals(1);
    EXPECT_EQ(scene.disableGenitals, 1);
    EXPECT_FLOAT_EQ(full.geom->value, 1.0f);
    EXPECT_FLOAT_EQ(full.geom->initValue, 1.0f);
    EXPECT_FALSE(full.genital->IsOn());
    EXPECT_TRUE(noChannel.genital->IsOn());  // "hip" without its channel: untouched
    EXPECT_FALSE(noHip.genital->IsOn());     // no "hip": still switched
    EXPECT_FLOAT_EQ(strayGeom->value, 0.0f);
    EXPECT_TRUE(strayGenital->IsOn());
    EXPECT_EQ(scene.currentFigure, noHip.figure);
    // One message for the whole scene, not one per figure.
    EXPECT_EQ(owner.SceneMessageNumbers(), std::vector<int32_t>{1072});

    // The argument has the opposite sense to the setter above: true brings the actors back on and
    // sets the channel to 0, false does what storing 1 did.
    scene.ApplyDisableGenitals(true);
    EXPECT_FLOAT_EQ(full.geom->value, 0.0f);
    EXPECT_FLOAT_EQ(full.geom->initValue, 0.0f);
    EXPECT_TRUE(full.genital->IsOn());
    EXPECT_TRUE(noHip.genital->IsOn());

    // Storing false changes nothing else.
    owner.sceneMessages.clear();
    scene.SetDisableGenitals(0);
    EXPECT_EQ(scene.disableGenitals, 0);
    EXPECT_TRUE(owner.sceneMessages.empty());
    EXPECT_TRUE(full.genital->IsOn());
}

TEST_F(SceneReadOperationsTest, GenitalsKeysEveryKey) {
    Scene scene(nullptr, nullptr);
    ASSERT_EQ(scene.movieInfo->SetFrameCount(30, 0, false), 0);  // frame 5 exists
    const GenitalFigure f = MakeFigure(scene, "Keyed", true, true);
    // The track now has two keys, and KeyAt counts from 0, unlike the one-based object lists. Both
    // must change, not just the one at the current frame.
    f.geom->keyTrack->SetKey(5, 0.0f);
    scene.ApplyDisableGenitals(false);
    EXPECT_FLOAT_EQ(f.geom->keyTrack->KeyAt(0)->value, 1.0f);
    EXPECT_FLOAT_EQ(f.geom->keyTrack->KeyAt(1)->value, 1.0f);
}

TEST_F(SceneReadOperationsTest, StartupScript) {
    Scene scene(nullptr, nullptr);
    const std::string longPath(300, 'p');
    // One call of SetStartupScript and what must be stored for it; the two stored strings differ
    // from the input where it is null, quoted or too long.
    struct Case {
        const char* label;
        const char* text;
        const char* path;
        std::string storedText;
        std::string storedPath;
    };
    // The text is cut to 31 characters and the path to 255, so 300 letters become 255. A path of
    // exactly two double quotes counts as empty, but quotes around a letter are kept.
    const Case cases[] = {
        {"a path", "script", ":Runtime:Python:start.py", "script", ":Runtime:Python:start.py"},
        {"null text and path", nullptr, nullptr, "", ""},
        {"empty path", "t", "", "t", ""},
        {"two double quotes", nullptr, "\"\"", "", ""},
        {"a quoted path stays", nullptr, "\"a\"", "", "\"a\""},
        {"over 255 characters", "a text longer than thirty-one characters", longPath.c_str(),
         "a text longer than thirty-one c", std::string(255, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fills the buffer up to its last byte, so that characters left over from before would
        // show if the new path were not ended properly.
        std::memset(scene.startupScript.path, 'x', sizeof scene.startupScript.path - 1);
        // The four numbers differ, so two fields stored in each other's place would fail the
        // checks.
        scene.SetStartupScript(3, 4, c.text, 5, 6, c.path);
        EXPECT_EQ(scene.startupScript.wordA, 3);
        EXPECT_EQ(scene.startupScript.wordB, 4);
        EXPECT_EQ(scene.startupScript.volume, 5);
        EXPECT_EQ(scene.startupScript.directory, 6);
        EXPECT_EQ(std::string(scene.startupScript.text), c.storedText);
        EXPECT_EQ(std::string(scene.startupScript.path), c.storedPath);
    }
}

}  // namespace
