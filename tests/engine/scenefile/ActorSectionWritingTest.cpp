// Actor sections written by the model's writers and read back by the scene
// reader: exact texts of the body, the display-mode, material and map lines,
// the gates of the option word, and round trips through a fresh scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/MaterialBlockWriter.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"

namespace {

constexpr char kEmptyChannels[] = "\tchannels\n\t\t{\n\t\t}\n";

// A chain whose switch the test sets.
class SwitchedChain : public InkyChain {
public:
    explicit SwitchedChain(bool on) : on_(on) {}
    bool IsOn() const override { return on_; }

private:
    bool on_;
};

class ActorWritingTest : public ChannelFileTest {
protected:
    void SetUp() override {
        ChannelFileTest::SetUp();
        library_ = std::make_unique<ImageMapLibrary>(nullptr);
        GetSceneState().ImageMaps = library_.get();
    }
    void TearDown() override {
        if (scene_)
            for (int32_t i = 1; i <= scene_->actors->Count(); ++i) {
                auto* a = static_cast<Actor*>(scene_->actors->GetAt(i));
                if (a->figure == &figure_) a->figure = nullptr;
                a->ikChain = nullptr;
            }
        GetSceneState().ImageMaps = nullptr;
        library_.reset();
        ChannelFileTest::TearDown();
    }
    void FreshScene() {
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        ASSERT_EQ(scene_->movieInfo->SetFrameCount(kFrames, 0, false), 0);
    }
    // The actor's section as Write (or the callback) gives it under options.
    static std::string Written(Actor* actor, uint32_t options = 0, bool callback = false) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        const int32_t result = callback ? WriteActorSectionCallback(actor, &out) : actor->Write(&out);
        EXPECT_EQ(result, 0) << out.text;
        return out.text;
    }
    static std::string MaterialLines(const MaterialRecord& m, int32_t* result = nullptr) {
        TextCaptureStream out;
        const int32_t r = WriteMaterialBlock(&out, &m);
        if (result) *result = r;
        return out.text;
    }

    std::unique_ptr<ImageMapLibrary> library_;
    Figure figure_{nullptr, nullptr};
};

// The body of a section that sets every common line away from its default,
// written back line for line in the writer's order; the channels block is
// empty for an actor the file gives none.
TEST_F(ActorWritingTest, BodyOfAReadActor) {
    ASSERT_EQ(Read("actor lShldr\n{\n}\nactor a\n{\nname Shin Bone\noff\nbend 0\ndynamicsLock 1\nhidden 1\n"
                   "castsShadow 0\nincludeInDepthCue 0\nparent lShldr\nendPoint 1 2 3\norigin 0.5 -0.25 1e-05\n"
                   "orientation 10 20 30\ndisplayOrigin 1\ndisplayMode WIREFRAME\ncustomMaterial 1\n"
                   "material skin\n{\nKdColor 0.5 0.25 1 1\nKaColor 0 0 0 1\nKsColor 1 1 1 1\n}\nlocked 1\n}\n" +
                       DocBlock({"lShldr", "a"})),
              0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    const std::string want =
        "\nactor a\n\t{\n\tname    Shin Bone\n\toff\n\tbend 0\n\tdynamicsLock\t\t1\n"
        "\thidden\t\t1\n\taddToMenu\t0\n\tcastsShadow\t\t0\n\tincludeInDepthCue\t\t0\n\tparent lShldr\n" +
        std::string(kEmptyChannels) +
        "\tendPoint 1 2 3\n\torigin 0.5 -0.25 1e-05\n\torientation 10 20 30\n\tdisplayOrigin\t\t0\n"
        "\tdisplayMode WIREFRAME\n\tcustomMaterial\t1\n"
        "\tmaterial skin\n\t\t{\n"
        "\t\tKdColor 0.5 0.25 1 1 \n\t\tKaColor 0 0 0 1 \n\t\tKsColor 1 1 1 1 \n\t\tTextureColor 1 1 1 1 \n"
        "\t\tNsExponent 30 \n\t\ttMin 0 \n\t\ttMax 0 \n\t\ttExpo 0.6 \n\t\tbumpStrength 1 \n"
        "\t\tksIgnoreTexture 0 \n\t\treflectThruLights 1 \n\t\treflectThruKd 0 \n"
        "\t\ttextureMap NO_MAP\n\t\tbumpMap NO_MAP\n\t\treflectionMap NO_MAP\n\t\ttransparencyMap NO_MAP\n"
        "\t\tReflectionColor 1 1 1 1 \n\t\treflectionStrength 1 \n"
        "\t\t}\n\tlocked 1\n\t}\n";
    // displayOrigin is not read for a body part: it stays 0.
    EXPECT_EQ(Written(a), want);
    EXPECT_STREQ(a->displayName, "Shin Bone");
}
}  // namespace
