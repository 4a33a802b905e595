// Actor sections written by the model's writers and read back by the scene
// reader: exact texts of the body, the display-mode, material and map lines,
// the gates of the option word, and round trips through a fresh scene.
#include <gtest/gtest.h>

#include <cstring>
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

// Which groups of the body a written section holds: 1 name and switches, 2
// links and display, c the channels block, 3 joint points and materials;
// empty for no section.
std::string Groups(const std::string& text) {
    std::string g;
    if (text.find("\tname    ") != std::string::npos) g += '1';
    if (text.find("\thidden\t\t") != std::string::npos) g += '2';
    if (text.find("channels\n\t\t{\n") != std::string::npos) g += 'c';
    if (text.find("\tendPoint ") != std::string::npos) g += '3';
    return g;
}

TEST_F(ActorWritingTest, OptionGates) {
    ASSERT_EQ(Read("actor part\n{\n}\nactor custom\n{\n}\nactor tagged\n{\n}\nactor BODY\n{\n}\n"
                   "actor lHand\n{\n}\nactor rHand\n{\n}\nactor onChain\n{\n}\nactor offChain\n{\n}\n"
                   "prop figProp\n{\n}\nprop uniProp\n{\n}\nmagnetDeformerProp figMagnet\n{\n}\n"
                   "magnetDeformerProp uniMagnet\n{\n}\nsphereZoneProp zone\n{\n}\n" +
                   DocBlock({"part", "custom", "tagged", "BODY", "lHand", "rHand", "onChain", "offChain", "figProp",
                             "uniProp", "figMagnet", "uniMagnet", "zone"})),
              0);
    for (const char* name : {"part", "custom", "tagged", "BODY", "lHand", "rHand", "onChain", "offChain", "figProp",
                             "uniProp", "figMagnet", "uniMagnet", "zone"})
        ASSERT_NE(FindActor(name), nullptr) << name;
    FindActor("figProp")->figure = &figure_;
    FindActor("figMagnet")->figure = &figure_;
    FindActor("custom")->geometrySourceKind = kGeometrySourceCustom;
    FindActor("tagged")->flags |= kActorIncluded;
    SwitchedChain on(true), off(false);
    FindActor("onChain")->ikChain = &on;
    FindActor("offChain")->ikChain = &off;

    struct Case {
        const char* label;
        uint32_t options;
        const char* actor;
        bool callback;
        const char* groups;
    } cases[] = {
        {"scene file", 0, "part", false, "12c3"},
        {"0x4: a pose file has only the channels of a body part", 0x4, "part", false, "c"},
        {"0x4|0x1000: a prop of a figure in full", 0x1004, "figProp", false, "12c3"},
        {"0x4|0x1000: a universe prop has only its channels", 0x1004, "uniProp", false, "c"},
        {"0x4|0x100000: a magnet of a figure in full", 0x100004, "figMagnet", false, "12c3"},
        {"0x4|0x100000: a universe magnet has only its channels", 0x100004, "uniMagnet", false, "c"},
        {"0x4|0x100000: a plain prop of a figure is no deformer", 0x100004, "figProp", false, "c"},
        {"0x4|0x800: custom geometry keeps its first group", 0x804, "custom", false, "1c"},
        {"0x4|0x800: other geometry does not", 0x804, "part", false, "c"},
        {"0x200000: untagged writes nothing", 0x200000, "part", false, ""},
        {"0x200000: tagged in full", 0x200000, "tagged", false, "12c3"},
        {"0x8000: no BODY", 0x8000, "BODY", false, ""},
        {"0x8000: other actors in full", 0x8000, "part", false, "12c3"},
        {"0x80000: no zone prop", 0x80000, "zone", true, ""},
        {"0x80000: no magnet", 0x80000, "uniMagnet", true, ""},
        {"0x80000: props are written", 0x80000, "uniProp", true, "12c3"},
        {"0x400000: off any chain", 0x400000, "part", true, ""},
        {"0x400000: on a chain that is on", 0x400000, "onChain", true, "12c3"},
        {"0x400000: on a chain that is off", 0x400000, "offChain", true, ""},
    };
    for (const Case& c : cases) {
        const std::string text = Written(FindActor(c.actor), c.options, c.callback);
        EXPECT_EQ(Groups(text), c.groups) << c.label << "\n" << text;
        if (*c.groups == '\0') {
            EXPECT_EQ(text, "") << c.label;
        }
    }
    EXPECT_NE(Written(FindActor("onChain"), 0x400000, true).find("\tikchannels\n"), std::string::npos);

    // Hand parts under 0x20000: the left hand is written as the right one.
    struct Mirror {
        const char* actor;
        uint32_t options;
        const char* header;
    } mirrors[] = {{"lHand", 0x20000, "\nactor rHand\n"}, {"rHand", 0x20000, "\nactor rHand\n"},
                   {"lHand", 0, "\nactor lHand\n"}, {"BODY", 0x20000, "\nactor BODY\n"}};
    for (const Mirror& m : mirrors) {
        const std::string text = Written(FindActor(m.actor), m.options);
        EXPECT_EQ(text.substr(0, std::strlen(m.header)), m.header) << m.actor << " " << m.options;
    }
    EXPECT_STREQ(FindActor("lHand")->internalName, "lHand");
}

// Display modes: one line for the codes the reader knows, none for 0, 11 to
// 13 and anything above 16; a code without a line reads back as the
// constructor's USEPARENT.
TEST_F(ActorWritingTest, DisplayModeLines) {
    struct Case {
        int32_t mode;
        const char* line;
    } cases[] = {{0, ""},
                 {1, "\tdisplayMode WIREFRAME\n"},
                 {2, "\tdisplayMode EDGESONLY\n"},
                 {3, "\tdisplayMode SILHOUETTE\n"},
                 {4, "\tdisplayMode HIDLINE\n"},
                 {5, "\tdisplayMode SHADED\n"},
                 {6, "\tdisplayMode SHADEDOUTLINE\n"},
                 {7, "\tdisplayMode SKETCHSHADED\n"},
                 {8, "\tdisplayMode FLATSHADED\n"},
                 {9, "\tdisplayMode USEPARENT\n"},
                 {10, "\tdisplayMode TEXTURESHADED\n"},
                 {11, ""},
                 {12, ""},
                 {13, ""},
                 {14, "\tdisplayMode SMOOTHLINED\n"},
                 {15, "\tdisplayMode FLATLINED\n"},
                 {16, "\tdisplayMode CARTOONNOLINE\n"},
                 {17, ""},
                 {-1, ""},
                 {INT32_MAX, ""}};
    for (const Case& c : cases) {
        TextCaptureStream out;
        WriteDisplayMode(&out, c.mode);
        EXPECT_EQ(out.text, c.line) << c.mode;
    }
    ASSERT_EQ(Read("actor a\n{\n}\n" + DocBlock({"a"})), 0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    a->displayMode = 12;
    const std::string text = Written(a);
    EXPECT_EQ(text.find("displayMode"), std::string::npos);
    FreshScene();
    ASSERT_EQ(Read(text + DocBlock({"a"})), 0);
    ASSERT_NE(FindActor("a"), nullptr);
    EXPECT_EQ(FindActor("a")->displayMode, kDisplayModeUseParent);
}

}  // namespace
