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
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/SplineCurve.h"
#include "engine/figures/Camera.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/NamesState.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/ChannelDumpTestSupport.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"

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

class ActorWritingTest : public WritingFileTest {
protected:
    void TearDown() override {
        if (scene_)
            for (int32_t i = 1; i <= scene_->actors->Count(); ++i) {
                auto* a = static_cast<Actor*>(scene_->actors->GetAt(i));
                if (a->figure == &figure_) a->figure = nullptr;
                a->ikChain = nullptr;
            }
        WritingFileTest::TearDown();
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

// Names as files carry them: a display name of the actor-name tables as a
// reference to the first table that holds it, the default geometry name and
// alternate names of the geometry-name table likewise, an alternate without
// a path as "actrResIndex". The section reads back to the same names.
TEST_F(ActorWritingTest, NameReferencesAndAlternateGeometries) {
    PortLists lists = SceneReaderLists();
    lists[1025] = {"Main Camera", "Aux Camera", "Dolly Camera"};
    lists[1037] = {"a", "b", "c", "d", "Long Hair"};
    UseLists(lists);
    ASSERT_EQ(Read("actor a\n{\nname Dolly Camera\nalternateGeom alt\n{\nname Long Hair\nobjFile 3 :Runtime:x.obj\n}\n"
                   "alternateGeom res\n{\nname res\n}\ndefaultGeomName Long Hair\n}\n" +
                   DocBlock({"a"})),
              0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->AlternateGeomCount(), 2);
    const std::string text = Written(a);
    for (const char* line : {"\tname    GetStringRes(1025,3)\n",
                             "\talternateGeom    alt\n\t\t{\n\t\tname GetStringRes(1037,5)\n"
                             "\t\tobjFile 3 :Runtime:x.obj\n\t\t}\n",
                             "\talternateGeom    res\n\t\t{\n\t\tname res\n\t\tactrResIndex 0\n\t\t}\n",
                             "defaultGeomName  GetStringRes(1037,5)\n\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    FreshScene();
    ASSERT_EQ(Read(text + DocBlock({"a"})), 0);
    Actor* back = FindActor("a");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->displayName, "Dolly Camera");
    EXPECT_STREQ(back->defaultGeomName, "Long Hair");
    ASSERT_EQ(back->AlternateGeomCount(), 2);
    const auto* alt = static_cast<const AlternateGeom*>(back->alternateGeoms->GetAt(1));
    EXPECT_STREQ(alt->name, "Long Hair");
    EXPECT_STREQ(alt->path, ":Runtime:x.obj");
    EXPECT_EQ(alt->number, 3);
    EXPECT_EQ(Written(back), text);
}

// The eighteen material lines with map lines: a listed map file as its
// table reference in quotes, another in ':' form, NO_MAP below index 2, no
// line for an index beyond the library; a failed write ends the block with
// -1. The maps read back to the same library entries.
TEST_F(ActorWritingTest, MaterialAndMapLines) {
    PortLists lists = SceneReaderLists();
    lists[2029] = {"Runtime\\textures\\grid.tif", "Runtime\\textures\\wood.tif"};
    UseLists(lists);
    DualPathSpec skin;
    std::strcpy(skin.winPath, "Runtime\\textures\\skin.tif");
    DualPathSpec wood;
    std::strcpy(wood.winPath, "Runtime\\textures\\wood.tif");
    const int32_t skinIndex = library_->AddImage("Runtime\\textures\\skin.tif", &skin);
    const int32_t woodIndex = library_->AddImage("Runtime\\textures\\wood.tif", &wood);
    const int32_t bumpIndex = library_->AddBump("Runtime\\textures\\skin.tif", &skin);
    ASSERT_GT(skinIndex, 1);
    ASSERT_GT(woodIndex, 1);
    ASSERT_GT(bumpIndex, 1);
    MaterialRecord m;
    std::strcpy(m.name, "skin");
    m.KdColor[0] = 0.5f;
    m.KaColor[1] = 0.125f;
    m.NsExponent = 2.5e7f;
    m.materialFlags = kMaterialKsIgnoreTexture | kMaterialReflectThruKd;
    m.textureMap = skinIndex;
    m.bumpMap = bumpIndex;
    m.reflectionMap = 99;
    m.transparencyMap = woodIndex;
    int32_t result = 1;
    const std::string text = MaterialLines(m, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text,
              "\t\tKdColor 0.5 1 1 1 \n\t\tKaColor 0 0.125 0 1 \n\t\tKsColor 1 1 1 1 \n\t\tTextureColor 1 1 1 1 \n"
              "\t\tNsExponent 2.5e07 \n\t\ttMin 0 \n\t\ttMax 0 \n\t\ttExpo 0.6 \n\t\tbumpStrength 1 \n"
              "\t\tksIgnoreTexture 1 \n\t\treflectThruLights 0 \n\t\treflectThruKd 1 \n"
              "\t\ttextureMap \":Runtime:textures:skin.tif\"\n \t\t\t\t0 0 \n"
              "\t\tbumpMap \":Runtime:textures:skin.tif\"\n \t\t\t\t0 0 \n"
              "\t\ttransparencyMap \"GetStringRes(1029,2)\"\n \t\t\t\t0 0 \n"
              "\t\tReflectionColor 1 1 1 1 \n\t\treflectionStrength 1 \n");

    // Failed writes: the colours (checked), a map line (checked), and the
    // NO_MAP lines, which are not checked.
    for (int failAfter : {0, 3, 12, 13}) {
        TextCaptureStream out;
        out.failAfter = failAfter;
        EXPECT_EQ(WriteMaterialBlock(&out, &m), -1) << failAfter;
    }
    MaterialRecord plain;
    TextCaptureStream noMaps;
    noMaps.failAfter = 12;  // every map line is NO_MAP: the last two lines fail
    EXPECT_EQ(WriteMaterialBlock(&noMaps, &plain), -1);

    // Read back inside a prop (props write their own materials).
    ASSERT_EQ(Read("prop p\n{\nmaterial skin\n{\n" + text + "}\n}\n" + DocBlock({"p"})), 0);
    Actor* p = FindActor("p");
    ASSERT_NE(p, nullptr);
    MaterialRecord* back = nullptr;
    ASSERT_TRUE(p->FindMaterial("skin", &back));
    EXPECT_EQ(back->textureMap, skinIndex);
    EXPECT_EQ(back->bumpMap, bumpIndex);
    EXPECT_EQ(back->transparencyMap, woodIndex);
    EXPECT_EQ(back->reflectionMap, 1);
    EXPECT_EQ(back->NsExponent, 2.5e7f);
    EXPECT_EQ(back->materialFlags & 0x7u, kMaterialKsIgnoreTexture | kMaterialReflectThruKd);
    EXPECT_EQ(MaterialLines(*back).substr(0, 30), text.substr(0, 30));
}

// Geometry lines of the declaration block by source kind: the current
// volume and folder written as 0, the group of a file on its own line,
// nothing for kind 1 or under the tagged write for an untagged actor.
TEST_F(ActorWritingTest, GeometryLinesBySource) {
    ASSERT_EQ(Read("actor a\n{\n}\n" + DocBlock({"a"})), 0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    a->storageOffset = Vec3{0.0f, 0.3487f, -1e-6f};
    struct Case {
        const char* label;
        int32_t kind, id, volume, folder;
        const char* name;
        const char* path;
        uint32_t options;
        const char* want;
    } cases[] = {
        {"figure file group", 2, 19, 0, 0, "lThigh", "", 0,
         "\tstorageOffset 0 0.3487 -1e-06\n\tgeomHandlerGeom 19 lThigh  "},
        {"resource", 3, 13, 0, 0, "", "", 0, "\tstorageOffset 0 0.3487 -1e-06\n\tgeomResource 13  "},
        {"group of a file, current folder", 4, 0, volume, folder, "hip", ":Runtime:man.obj", 0,
         "\tstorageOffset 0 0.3487 -1e-06\n\tgeomGroupFromFile 0 0 :Runtime:man.obj\n\t\thip"},
        {"group of a file, other folder", 4, 0, volume + 7, folder + 9, "hip", ":x.obj", 0,
         nullptr},
        {"whole OBJ file", 6, 0, volume, folder, "", ":Runtime:ball.obj", 0,
         "\tstorageOffset 0 0.3487 -1e-06\n\tobjFileGeom 0 0 :Runtime:ball.obj"},
        {"none", 1, 0, 0, 0, "", "", 0, ""},
        {"untagged under the tagged write", 6, 0, volume, folder, "", ":Runtime:ball.obj", 0x200000, ""},
    };
    for (const Case& c : cases) {
        a->geometrySourceKind = c.kind;
        a->geometrySourceId = c.id;
        a->geometrySourceVolume = c.volume;
        a->geometrySourceFolder = c.folder;
        std::strcpy(a->geometrySourceName, c.name);
        std::strcpy(a->geometrySourcePath, c.path);
        GetFileIoState().SceneFileOptions = c.options;
        TextCaptureStream out;
        EXPECT_EQ(a->WriteGeometry(&out), 0) << c.label;
        const std::string want = c.want ? std::string(c.want)
                                        : "\tstorageOffset 0 0.3487 -1e-06\n\tgeomGroupFromFile " +
                                              std::to_string(volume + 7) + " " + std::to_string(folder + 9) +
                                              " :x.obj\n\t\thip";
        EXPECT_EQ(out.text, want) << c.label;
    }
    a->geometrySourceKind = kGeometrySourceNone;
}

// An inline mesh: counts, vertices, texture vertices, then the polygons
// with "usemtl", "g" and "s" lines where they change; "fo" written as "f",
// a polygon in no group after grouped ones as a bare "g", texture corners
// only where a polygon has all of them. The written block reads back to a
// mesh that writes the same text.
TEST_F(ActorWritingTest, InlineMeshRoundTrip) {
    const std::string block =
        "geomCustom\n{\nnumbVerts 4\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
        "usemtl skin\ng hip thigh\ns 3\nf 1/1 2/2 3/3\ng\nfo 1 3 4\ns off\nl 1 2\nusemtl Preview\np 4\n}\n";
    ASSERT_EQ(Read("actor a\n{\n" + block + "}\n" + DocBlock({"a"})), 0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->geometrySourceKind, kGeometrySourceCustom);
    GetFileIoState().SceneFileOptions = 0;
    TextCaptureStream out;
    ASSERT_EQ(a->WriteGeometry(&out), 0);
    const std::string want =
        "\tgeomCustom \n\t\t{ \n\t\tnumbVerts    4\n\t\tnumbTVerts    3\n\t\tnumbTSets     3\n"
        "\t\tnumbElems   4\n\t\tnumbSets    9\n"
        "\t\tv 0.000000 0.000000 0.000000\n\t\tv 1.000000 0.000000 0.000000\n"
        "\t\tv 1.000000 1.000000 0.000000\n\t\tv 0.000000 1.000000 0.000000\n"
        "\t\tvt 0.000000 0.000000\n\t\tvt 1.000000 0.000000\n\t\tvt 1.000000 1.000000\n"
        "\t\tusemtl skin\n\t\tg\t\thip\t\tthigh\n\t\ts 3\n\t\tf 1/1 2/2 3/3\n"
        "\t\tg\n\t\tf 1 3 4\n\t\ts 0\n\t\tl 1 2\n\t\tusemtl Preview\n\t\tp 4\n\t\t} \n";
    EXPECT_EQ(out.text, want);

    FreshScene();
    ASSERT_EQ(Read("actor a\n{\n" + out.text + "}\n" + DocBlock({"a"})), 0);
    Actor* back = FindActor("a");
    ASSERT_NE(back, nullptr);
    TextCaptureStream again;
    ASSERT_EQ(back->WriteGeometry(&again), 0);
    EXPECT_EQ(again.text, want);

    // Texture data without texture vertices is written as none, and the
    // mesh keeps it.
    Geometry* mesh = back->geometry;
    ASSERT_NE(mesh->textureData, nullptr);
    GeometryTextureData* texture = mesh->textureData;
    const int32_t count = texture->textureVertexCount;
    texture->textureVertexCount = 0;
    TextCaptureStream bare;
    ASSERT_EQ(back->WriteGeometry(&bare), 0);
    EXPECT_NE(bare.text.find("\t\tnumbTVerts    0\n\t\tnumbTSets     0\n"), std::string::npos);
    EXPECT_NE(bare.text.find("\t\tf 1 2 3\n"), std::string::npos) << bare.text;
    EXPECT_EQ(mesh->textureData, texture);
    texture->textureVertexCount = count;
}

// "f 1 2 9" names a vertex the mesh lacks, so the polygon is hidden and not
// written; its material, which no written polygon uses, keeps its place in
// the list as a line of its own, as does a material no polygon uses at the
// end of the list. "Preview", first in every read mesh, needs no line.
TEST_F(ActorWritingTest, AHiddenPolygonIsNotWrittenButEveryMaterialIs) {
    ASSERT_EQ(Read("actor a\n{\ngeomCustom\n{\nnumbVerts 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                   "usemtl gone\ns 2\ng arm\nf 1 2 9\nusemtl skin\nf 1 2 3\nusemtl last\n}\n}\n" +
                   DocBlock({"a"})),
              0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->geometry->polygonCount, 2);
    GetFileIoState().SceneFileOptions = 0;
    TextCaptureStream out;
    ASSERT_EQ(a->WriteGeometry(&out), 0);
    const std::string polygons =
        "\t\tusemtl gone\n\t\tusemtl skin\n\t\tg\t\tarm\n\t\ts 2\n\t\tf 1 2 3\n\t\tusemtl last\n\t\t} \n";
    ASSERT_GE(out.text.size(), polygons.size());
    EXPECT_EQ(out.text.substr(out.text.size() - polygons.size()), polygons) << out.text;
    EXPECT_EQ(out.text.find("Preview"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("\t\tnumbElems   1\n\t\tnumbSets    3\n"), std::string::npos) << out.text;
}

// A welded custom part writes its welded vertices at the partner's current
// positions from a copy: its own mesh stays as it was, and a map entry
// beyond the partner's mesh is passed over.
TEST_F(ActorWritingTest, WeldedCustomPartWritesFromACopy) {
    const std::string square =
        "geomCustom\n{\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n}\n";
    ASSERT_EQ(Read("actor a\n{\n" + square + "}\nactor b\n{\n" + square + "}\n" + DocBlock({"a", "b"})), 0);
    Actor* a = FindActor("a");
    Actor* b = FindActor("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->BuildWeldMap(b);
    ASSERT_EQ(a->weldCount, 1);
    ASSERT_NE(a->weldMaps[0], nullptr);
    b->geometry->vertices[0] = Vec3{5.0f, 6.0f, 7.0f};
    b->geometry->vertices[1] = Vec3{8.0f, 9.0f, 10.0f};
    a->weldMaps[0][1] = 1000000;  // beyond the partner's mesh
    TextCaptureStream out;
    GetFileIoState().SceneFileOptions = 0;
    ASSERT_EQ(a->WriteGeometry(&out), 0);
    EXPECT_NE(out.text.find("\t\tv 5.000000 6.000000 7.000000\n\t\tv 1.000000 0.000000 0.000000\n"),
              std::string::npos)
        << out.text;
    EXPECT_EQ(a->geometry->vertices[0].x, 0.0f);
    EXPECT_EQ(a->geometry->vertices[0].y, 0.0f);
}

// Prop and camera sections: the prop's header with its internal name and a
// "parent" or, with its smart-parent flag, a "smartparent" line; the
// prop's header and brace even under the tagged write for an untagged prop
// (its body is empty); the camera's "cameraModel" line after the body.
TEST_F(ActorWritingTest, PropAndCameraSections) {
    ASSERT_EQ(Read("actor hip\n{\n}\nprop ball_1\n{\nparent hip\n}\ncamera cam\n{\n}\n" +
                   DocBlock({"hip", "ball_1"})),
              0);
    auto* ball = static_cast<Prop*>(FindActor("ball_1"));
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(ball->IsKind(kPropFamily));
    const std::string parent = Written(ball);
    EXPECT_EQ(parent.rfind("\nprop ball_1\n\t{\n", 0), 0u) << parent;
    EXPECT_NE(parent.find("\tincludeInDepthCue\t\t1\n\tparent hip\n\tchannels\n"), std::string::npos) << parent;
    EXPECT_EQ(parent.substr(parent.size() - 3), "\t}\n");
    ball->smartParent = 1;
    const std::string smart = Written(ball);
    EXPECT_NE(smart.find("\tincludeInDepthCue\t\t1\n\tsmartparent hip\n\tchannels\n"), std::string::npos) << smart;
    EXPECT_EQ(smart.find("\tparent "), std::string::npos);
    EXPECT_EQ(Written(ball, kWriteTaggedOnly), "\nprop ball_1\n\t{\n\t}\n");

    // A smart parent reads back as the parent.
    FreshScene();
    ASSERT_EQ(Read("actor hip\n{\n}\n" + smart + DocBlock({"hip", "ball_1"})), 0);
    ASSERT_NE(FindActor("ball_1"), nullptr);
    EXPECT_EQ(FindActor("ball_1")->parent, FindActor("hip"));

    FreshScene();
    ASSERT_EQ(Read("camera cam\n{\ncameraModel real\n}\n" + DocBlock({"cam"})), 0);
    auto* cam = static_cast<Camera*>(FindActor("cam"));
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cam->GetTypeCode(), kCameraCode);
    struct Case {
        int32_t model;
        const char* line;
    } cases[] = {{1, "\tcameraModel voriz\n"}, {2, "\tcameraModel real\n"}, {3, "\tcameraModel depth\n"}, {4, ""},
                 {0, ""}};
    for (const Case& c : cases) {
        cam->SetModel(c.model);
        const std::string text = Written(cam);
        EXPECT_EQ(text.rfind("\ncamera cam\n\t{\n", 0), 0u) << c.model;
        EXPECT_EQ(text.substr(text.size() - 3 - std::strlen(c.line)), std::string(c.line) + "\t}\n") << c.model;
    }
    EXPECT_EQ(Written(cam, kWriteTaggedOnly), "");
    cam->SetModel(kCameraModelReal);
    const std::string real = Written(cam);
    FreshScene();
    ASSERT_EQ(Read(real + DocBlock({"cam"})), 0);
    auto* back = static_cast<Camera*>(FindActor("cam"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsRealModel());
}

// A light's lines in order around the actor body; doShadow follows
// CastsShadows, so a light that is off writes 0 (and lightOn 0).
TEST_F(ActorWritingTest, LightSection) {
    ASSERT_EQ(Read("light lamp\n{\nlightType 1\n}\n" + DocBlock({"lamp"})), 0);
    auto* lamp = static_cast<Light*>(FindActor("lamp"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->GetTypeCode(), kLightCode);
    lamp->doShadow = 1;
    lamp->shadowStrength = 0.5f;
    lamp->depthMapSize = 512;
    const std::string text = Written(lamp);
    const size_t head = text.find("\nlight lamp\n\t{\n");
    const size_t type = text.find("\n\tlightType 1 \n");
    const size_t name = text.find("\tname    ");
    const size_t tail = text.find("\tdepthMapSize 512 \n\tdoShadow 1 \n\tlightOn 1 \n\t}\n");
    EXPECT_EQ(head, 0u) << text;
    EXPECT_LT(head, type);
    EXPECT_LT(type, name);
    EXPECT_LT(name, tail);
    EXPECT_NE(tail, std::string::npos) << text;
    lamp->SetLightOn(0);
    const std::string off = Written(lamp);
    EXPECT_NE(off.find("\tdoShadow 0 \n\tlightOn 0 \n\t}\n"), std::string::npos) << off;
}

// A spheres2 zone named "second", which no section keyword makes.
std::unique_ptr<Actor> NewSecondZone(Scene* scene) {
    std::unique_ptr<Actor> zone(static_cast<Actor*>(CreateObjectByType(kSpheres2ZonePropCode, scene, nullptr)));
    if (!zone) return nullptr;
    zone->InitDefaults();
    zone->SetInternalName("second", 0);
    return zone;
}

// The lines a section gives after the body's last line ("locked").
std::string OwnLines(const std::string& section) {
    const size_t locked = section.find("\tlocked ");
    if (locked == std::string::npos) return "<no body>";
    return section.substr(section.find('\n', locked) + 1);
}

// The lines of the prop kinds after their body, as each kind writes them:
// a fresh sphere zone gives the four default falloff keys and no group
// line; a zone with groups on names them in list order; the default curve
// gives its six points with six decimals and a bare "calcCurve"; a base
// prop names its magnet only when it has one; a magnet and a wave name their
// targets in channel order, the base prop, the zones, then their own
// switch. The headers carry the internal names.
TEST_F(ActorWritingTest, OwnLinesOfThePropKinds) {
    ASSERT_EQ(Read("actor hip\n{\n}\nprop ball\n{\n}\nsphereZoneProp zone\n{\n}\nsphereZoneProp grouped\n{\n}\n"
                   "curveProp curve\n{\n}\nbaseProp lone\n{\n}\nbaseProp base\n{\n}\n"
                   "magnetDeformerProp magnet\n{\n}\nwaveDeformerProp wave\n{\n}\n"
                   "sphereZoneProp grouped\n{\nzoneGroups head\tneck\n}\n"
                   "baseProp base\n{\ndeformerProp magnet\n}\n"
                   "magnetDeformerProp magnet\n{\ndeformTarget ball\ndeformTarget hip\nbaseProp base\n"
                   "addZone zone\naddZone grouped\ntransformPerVertex 0\n}\n"
                   "waveDeformerProp wave\n{\ndeformTarget hip\naddZone grouped\nwaveType 2\n}\n" +
                   DocBlock({"hip", "ball", "zone", "grouped", "curve", "lone", "base", "magnet", "wave"})),
              0);
    const std::string falloff =
        "\tnewFalloffCurve\n\tfalloffCpt 0 1\n\tfalloffCpt 0.2 0.93\n\tfalloffCpt 0.8 0.07\n"
        "\tfalloffCpt 1 0\n\tendFalloffCurve\n";
    struct Case {
        const char* actor;
        const char* header;
        std::string own;
    } cases[] = {
        {"zone", "\nsphereZoneProp zone\n\t{\n", "\tbuildSphere\n" + falloff + "\t}\n"},
        {"grouped", "\nsphereZoneProp grouped\n\t{\n", "\tbuildSphere\n" + falloff + "\tzoneGroups head neck\n\t}\n"},
        {"curve", "\ncurveProp curve\n\t{\n",
         "\tnumControlPts\t\t6\n\tpt\t-0.040000 0.000000 -0.200000\n\tpt\t0.000000 0.000000 0.000000\n"
         "\tpt\t0.200000 0.000000 1.000000\n\tpt\t-0.200000 0.000000 2.000000\n"
         "\tpt\t0.000000 0.000000 3.000000\n\tpt\t0.040000 0.000000 3.200000\n\tcalcCurve\t\t\n\t}\n"},
        {"lone", "\nbaseProp lone\n\t{\n", "\t}\n"},
        {"base", "\nbaseProp base\n\t{\n", "\tdeformerProp magnet\n\t}\n"},
        {"magnet", "\nmagnetDeformerProp magnet\n\t{\n",
         "\tdeformTarget ball\n\tdeformTarget hip\n\tbaseProp base\n\taddZone zone\n\taddZone grouped\n"
         "\ttransformPerVertex 0\n\t}\n"},
        {"wave", "\nwaveDeformerProp wave\n\t{\n", "\tdeformTarget hip\n\taddZone grouped\n\twaveType 2\n\t}\n"},
    };
    for (const Case& c : cases) {
        Actor* actor = FindActor(c.actor);
        ASSERT_NE(actor, nullptr) << c.actor;
        const std::string text = Written(actor);
        EXPECT_EQ(text.substr(0, std::strlen(c.header)), c.header) << c.actor;
        EXPECT_EQ(OwnLines(text), c.own) << c.actor << "\n" << text;
    }
    // A spheres2 zone has no lines of its own (none reads one).
    std::unique_ptr<Actor> second = NewSecondZone(scene_.get());
    ASSERT_NE(second, nullptr);
    const std::string text = Written(second.get());
    EXPECT_EQ(text.rfind("\nspheres2ZoneProp second\n\t{\n", 0), 0u) << text;
    EXPECT_EQ(OwnLines(text), "\t}\n");
}

// A fresh sphere zone's whole section, byte for byte: the body of a zone at
// its defaults (edges only, custom materials, dynamics locked, out of the
// depth cue, no shadow, no materials of its own; the reader's parent and an
// actor's end point, as no sphere was built), then its own lines.
TEST_F(ActorWritingTest, FreshSphereZoneSection) {
    ASSERT_EQ(Read("sphereZoneProp zone\n{\n}\n" + DocBlock({"zone"})), 0);
    Actor* zone = FindActor("zone");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(Written(zone),
              "\nsphereZoneProp zone\n\t{\n\tname    zone\n\ton\n\tbend 1\n\tdynamicsLock\t\t1\n"
              "\thidden\t\t0\n\taddToMenu\t1\n\tcastsShadow\t\t0\n\tincludeInDepthCue\t\t0\n"
                  "\tparent UNIVERSE\n" +
                  std::string(kEmptyChannels) +
                  "\tendPoint 0 0 -0.1\n\torigin 0 0 0\n\torientation 0 0 0\n\tdisplayOrigin\t\t0\n"
                  "\tdisplayMode EDGESONLY\n\tcustomMaterial\t1\n\tlocked 0\n"
                  "\tbuildSphere\n\tnewFalloffCurve\n\tfalloffCpt 0 1\n\tfalloffCpt 0.2 0.93\n"
                  "\tfalloffCpt 0.8 0.07\n\tfalloffCpt 1 0\n\tendFalloffCurve\n\t}\n");
}

// The gates of the prop kinds: under the tagged write an untagged prop of
// these kinds writes nothing (a plain prop still writes its braces); in a
// library file a deformer's lines go only with the deformer set-up option
// and a deformer of a figure, even where the figure-prop option lets its
// body through.
TEST_F(ActorWritingTest, PropKindGates) {
    ASSERT_EQ(Read("actor hip\n{\n}\nsphereZoneProp zone\n{\n}\ncurveProp curve\n{\n}\nbaseProp base\n{\n}\n"
                   "magnetDeformerProp magnet\n{\n}\nwaveDeformerProp wave\n{\n}\n"
                   "magnetDeformerProp loose\n{\n}\n"
                   "magnetDeformerProp magnet\n{\ndeformTarget hip\nbaseProp base\n}\n"
                   "magnetDeformerProp loose\n{\ndeformTarget hip\n}\n"
                   "waveDeformerProp wave\n{\ndeformTarget hip\n}\n" +
                   DocBlock({"hip", "zone", "curve", "base", "magnet", "wave", "loose"})),
              0);
    for (const char* name : {"zone", "curve", "base", "magnet", "wave"}) {
        Actor* actor = FindActor(name);
        ASSERT_NE(actor, nullptr) << name;
        EXPECT_EQ(Written(actor, kWriteTaggedOnly), "") << name;
        actor->flags |= kActorIncluded;
        EXPECT_EQ(Groups(Written(actor, kWriteTaggedOnly)), "12c3") << name;
        actor->flags &= ~kActorIncluded;
    }
    FindActor("magnet")->figure = &figure_;
    FindActor("wave")->figure = &figure_;
    struct Case {
        const char* label;
        uint32_t options;
        const char* actor;
        bool deformerLines;
    } cases[] = {
        {"scene file", 0, "loose", true},
        {"0x4: library file", 0x4, "magnet", false},
        {"0x4|0x100000: magnet of a figure", 0x100004, "magnet", true},
        {"0x4|0x100000: wave of a figure", 0x100004, "wave", true},
        {"0x4|0x100000: magnet of no figure", 0x100004, "loose", false},
        {"0x4|0x1000: a figure's magnet has its body but no deformer lines", 0x1004, "magnet", false},
    };
    for (const Case& c : cases) {
        const std::string text = Written(FindActor(c.actor), c.options);
        EXPECT_EQ(text.find("\tdeformTarget hip\n") != std::string::npos, c.deformerLines) << c.label << "\n" << text;
        const bool own = text.find("\ttransformPerVertex ") != std::string::npos ||
                         text.find("\twaveType ") != std::string::npos;
        EXPECT_EQ(own, c.deformerLines) << c.label;
    }
    EXPECT_EQ(Groups(Written(FindActor("magnet"), 0x1004)), "12c3");
}

// Read-back rules the writers keep: a bare "calcCurve" builds no mesh (the
// curve gets it on first draw), and a "spheres2ZoneProp" section makes a
// body part.
TEST_F(ActorWritingTest, CurveAndSecondZoneReadBack) {
    ASSERT_EQ(Read("curveProp curve\n{\n}\n" + DocBlock({"curve"})), 0);
    auto* curve = static_cast<CurveProp*>(FindActor("curve"));
    ASSERT_NE(curve, nullptr);
    const std::string text = Written(curve);
    std::unique_ptr<Actor> second = NewSecondZone(scene_.get());
    ASSERT_NE(second, nullptr);
    const std::string secondText = Written(second.get());
    second.reset();  // before the scene it belongs to
    FreshScene();
    ASSERT_EQ(Read(text + secondText + DocBlock({"curve", "second"})), 0);
    auto* back = static_cast<CurveProp*>(FindActor("curve"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetTypeCode(), kCurvePropCode);
    ASSERT_NE(back->curve, nullptr);
    EXPECT_EQ(back->curve->controlPoints.count, 6);
    EXPECT_EQ(back->geometry, nullptr);
    float first[3] = {1.0f, 1.0f, 1.0f};
    back->GetControlPoint(0, first);
    EXPECT_FLOAT_EQ(first[0], -0.04f);
    EXPECT_FLOAT_EQ(first[2], -0.2f);
    Actor* secondBack = FindActor("second");
    ASSERT_NE(secondBack, nullptr);
    EXPECT_EQ(secondBack->GetTypeCode(), kBodyPartCode);
}

// The sections of the named actors as a scene file holds them, in the
// order given: the declarations (the kind's header around its geometry
// lines), then the data sections.
std::string WrittenScene(const Scene& scene, std::initializer_list<const char*> order) {
    GetFileIoState().SceneFileOptions = 0;
    struct Kind {
        TypeCode code;
        const char* keyword;
    } kinds[] = {{kBodyPartCode, "actor"},
                 {kPropCode, "prop"},
                 {kBasePropCode, "baseProp"},
                 {kMagnetDeformerPropCode, "magnetDeformerProp"},
                 {kWaveDeformerPropCode, "waveDeformerProp"},
                 {kSphereZonePropCode, "sphereZoneProp"},
                 {kCurvePropCode, "curveProp"}};
    std::string text;
    for (const char* name : order) {
        Actor* actor = FindMadeActor(scene, name);
        if (!actor) return std::string("no actor ") + name;
        const char* keyword = nullptr;
        for (const Kind& k : kinds)
            if (actor->GetTypeCode() == k.code) keyword = k.keyword;
        if (!keyword) return std::string("no keyword for ") + name;
        TextCaptureStream geometry;
        EXPECT_EQ(actor->WriteGeometry(&geometry), 0) << name;
        text += std::string(keyword) + " " + name + "\n\t{\n" + geometry.text + "\n\t}\n";
    }
    for (const char* name : order) {
        TextCaptureStream data;
        EXPECT_EQ(FindMadeActor(scene, name)->Write(&data), 0) << name;
        text += data.text;
    }
    return text;
}

// The deformer-prop channels of the actor named after the deformer.
int32_t DeformerChannelsNamed(const Actor* actor, const char* name) {
    int32_t count = 0;
    for (int32_t i = 1; actor && actor->channels && i <= actor->channels->Count(); ++i) {
        const auto* c = static_cast<const Channel*>(actor->channels->GetAt(i));
        if (c->GetTypeCode() == kDeformerPropChannelCode && std::strcmp(c->internalName, name) == 0) ++count;
    }
    return count;
}

// One deformer-prop channel block keyed 0.25 at frame 0 and 0.75 at frame
// 10, as a target's section holds it.
std::string DeformerChannelBlock(const char* deformer) {
    return std::string("\t\tdeformerPropChan ") + deformer + "\n\t\t\t{\n\t\t\tname " + deformer +
           "\n\t\t\tinitValue 1\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0.25\n"
           "\t\t\t\tk  10  0.75\n\t\t\t\t}\n\t\t\t}\n";
}

// A scene of every prop kind with a magnet (its base prop and two zones)
// and a wave deforming a prop and a body part, written back (declarations:
// the kind's header around its geometry lines; then the data sections) in
// two list orders and read into a fresh scene: every actor dumps alike, and
// each target keeps one channel per deformer with the file's keys, whether
// its channel block comes before the deformer's target line or after it.
TEST_F(ActorWritingTest, EveryPropKindRoundTripsInBothOrders) {
    const std::string hipChannels =
        "channels\n{\n" + DeformerChannelBlock("magnet") + DeformerChannelBlock("wave") + "}\n";
    const std::string targetsFirst =
        "actor hip\n{\ngeomCustom\n{\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng left\nf 1 2 3\n}\n}\n"
        "prop ball\n{\n}\nbaseProp base\n{\n}\nmagnetDeformerProp magnet\n{\n}\nwaveDeformerProp wave\n{\n}\n"
        "sphereZoneProp zone\n{\n}\nsphereZoneProp band\n{\n}\ncurveProp path\n{\n}\n"
        "actor hip\n{\nname Hip Bone\nbend 1\nhidden 1\n" + hipChannels +
        "origin 0 0.5 0\nendPoint 0 1 0\norientation 0 10 0\ndisplayMode SHADED\n}\n"
        "prop ball\n{\nsmartparent hip\noff\n" + hipChannels +
        "material skin\n{\nKdColor 0.5 0.25 1 1\n}\nlocked 1\n}\n"
        "baseProp base\n{\nparent hip\ndeformerProp magnet\n}\n"
        "magnetDeformerProp magnet\n{\nparent base\ndeformTarget hip\ndeformTarget ball\nbaseProp base\n"
        "addZone zone\naddZone band\ntransformPerVertex 0\n}\n"
        "waveDeformerProp wave\n{\nconformingTarget hip\ndeformTarget ball\ndeformTarget hip\naddZone band\n"
        "waveType 2\n}\n"
        "sphereZoneProp zone\n{\nparent hip\nbuildSphere\nnewFalloffCurve\nfalloffCpt 0 1\nfalloffCpt 0.5 0.25\n"
        "falloffCpt 1 0\nendFalloffCurve\nzoneGroups left\n}\n"
        "sphereZoneProp band\n{\nbuildSphere\n}\n"
        "curveProp path\n{\nnumControlPts 4\npt 0 0 0\npt 0 0.5 1\npt 0 1 2\npt 0.25 0 3\n}\n";
    const char* const names[] = {"hip", "ball", "base", "magnet", "wave", "zone", "band", "path"};
    const std::string doc = DocBlock({"hip", "ball", "base", "magnet", "wave", "zone", "band", "path"});
    ASSERT_EQ(Read(targetsFirst + doc), 0);

    auto checkTargets = [&](const char* label) {
        for (const char* target : {"hip", "ball"})
            for (const char* deformer : {"magnet", "wave"}) {
                Actor* actor = FindActor(target);
                ASSERT_NE(actor, nullptr) << label << " " << target;
                EXPECT_EQ(DeformerChannelsNamed(actor, deformer), 1) << label << " " << target << " " << deformer;
                auto* channel = static_cast<DeformerPropChannel*>(actor->FindChannelByName(deformer));
                ASSERT_NE(channel, nullptr);
                EXPECT_EQ(static_cast<Actor*>(channel->deformerProp), FindActor(deformer)) << label;
                EXPECT_FLOAT_EQ(ValueAt(channel, 0), 0.25f) << label << " " << target << " " << deformer;
                EXPECT_FLOAT_EQ(ValueAt(channel, 10), 0.75f) << label << " " << target << " " << deformer;
            }
    };
    checkTargets("read");
    std::string dumps;
    for (const char* name : names) {
        ASSERT_NE(FindActor(name), nullptr) << name;
        dumps += SectionDump(*FindActor(name));
    }

    const std::string targetsBefore = WrittenScene(*scene_, {"hip", "ball", "base", "magnet", "wave", "zone", "band", "path"});
    // Each target line puts its new channel first, so with the deformers
    // first the wave comes before the magnet to give the same channel order.
    const std::string deformersBefore = WrittenScene(*scene_, {"base", "wave", "magnet", "zone", "band", "path", "hip", "ball"});
    for (const std::string* text : {&targetsBefore, &deformersBefore}) {
        const char* label = text == &targetsBefore ? "targets first" : "deformers first";
        FreshScene();
        ASSERT_EQ(Read(*text + doc), 0) << label;
        checkTargets(label);
        std::string back;
        for (const char* name : names) {
            ASSERT_NE(FindActor(name), nullptr) << label << " " << name;
            back += SectionDump(*FindActor(name));
        }
        EXPECT_EQ(back, dumps) << label << "\n" << *text;
    }
}

// Whole texts of a plain prop with "parent" and with "smartparent": the
// defaults of a prop (bend, shadow, depth cue and custom materials on,
// dynamics unlocked, USEPARENT, an actor's end point) line for line. A
// camera of model 2 byte for byte around its channels block, which the
// channel writers give: the body's lines, then "cameraModel real".
TEST_F(ActorWritingTest, PropAndCameraTexts) {
    ASSERT_EQ(Read("actor hip\n{\n}\nprop ball_1\n{\nparent hip\n}\ncamera cam\n{\ncameraModel real\n}\n" +
                   DocBlock({"hip", "ball_1", "cam"})),
              0);
    auto* ball = static_cast<Prop*>(FindActor("ball_1"));
    ASSERT_NE(ball, nullptr);
    for (const char* link : {"parent", "smartparent"}) {
        ball->smartParent = std::strcmp(link, "smartparent") == 0 ? 1 : 0;
        EXPECT_EQ(Written(ball), "\nprop ball_1\n\t{\n\tname    ball_1\n\ton\n\tbend 1\n\tdynamicsLock\t\t0\n"
                                 "\thidden\t\t0\n\taddToMenu\t1\n\tcastsShadow\t\t1\n\tincludeInDepthCue\t\t1\n\t" +
                                     std::string(link) + " hip\n" + kEmptyChannels +
                                     "\tendPoint 0 0 -0.1\n\torigin 0 0 0\n\torientation 0 0 0\n"
                                     "\tdisplayOrigin\t\t0\n\tdisplayMode USEPARENT\n\tcustomMaterial\t1\n"
                                     "\tlocked 0\n\t}\n")
            << link;
    }
    auto* cam = static_cast<Camera*>(FindActor("cam"));
    ASSERT_NE(cam, nullptr);
    const std::string text = Written(cam);
    const std::string head =
        "\ncamera cam\n\t{\n\tname    cam\n\ton\n\tbend 1\n\tdynamicsLock\t\t0\n\thidden\t\t0\n"
        "\taddToMenu\t1\n\tcastsShadow\t\t1\n\tincludeInDepthCue\t\t0\n\tparent UNIVERSE\n\tchannels\n\t\t{\n";
    const std::string tail =
        "\t\t}\n\tendPoint 0 0 -0.1\n\torigin 0 0 0\n\torientation 0 0 0\n\tdisplayOrigin\t\t0\n"
        "\tdisplayMode WIREFRAME\n\tcustomMaterial\t0\n\tlocked 0\n\tcameraModel real\n\t}\n";
    ASSERT_GE(text.size(), head.size() + tail.size()) << text;
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A standard name is written in its canonical form from a copy: the display
// name keeps its local form, and the file's canonical form reads back to it.
TEST_F(ActorWritingTest, StandardNameWrittenFromACopy) {
    PortLists lists = SceneReaderLists();
    lists[3025] = std::vector<std::string>(105);
    lists[3025][104] = "Kurve";  // the local form of "curve"
    UseLists(lists);
    NamesStateScope names;  // the local forms, for this test alone
    LoadLocalizedNames();
    ASSERT_EQ(Read("prop p\n{\nname curve\n}\n" + DocBlock({"p"})), 0);
    Actor* p = FindActor("p");
    ASSERT_NE(p, nullptr);
    ASSERT_STREQ(p->displayName, "Kurve");
    const std::string text = Written(p);
    EXPECT_NE(text.find("\tname    curve\n"), std::string::npos) << text;
    EXPECT_STREQ(p->displayName, "Kurve");
    EXPECT_EQ(Written(p), text);
    FreshScene();
    ASSERT_EQ(Read(text + DocBlock({"p"})), 0);
    ASSERT_NE(FindActor("p"), nullptr);
    EXPECT_STREQ(FindActor("p")->displayName, "Kurve");
}

// Every geometry source through a written file: a whole OBJ file, a group
// of the figure file, a group of an OBJ file (its path and group on two
// lines; the figure file's groups are loaded by then; no standard part
// names, whose local forms the test's lists leave empty), an inline mesh with texture corners, groups, smoothing, a line and
// a point, and alternate geometries. The current volume and folder are
// written as 0 and read back as the current ones; each actor dumps alike
// and has the same mesh.
TEST_F(ActorWritingTest, GeometrySourcesRoundTrip) {
    // The geometry lines load through the file cache, which owns the meshes
    // it hands out: the scene goes before it.
    struct CacheInUse {
        explicit CacheInUse(std::unique_ptr<Scene>& s) : scene(s) { GetFileIoState().geometryCache = &cache; }
        ~CacheInUse() {
            scene.reset();
            GetFileIoState().geometryCache = nullptr;
        }
        GeometryCache cache;
        std::unique_ptr<Scene>& scene;
    } cacheInUse(scene_);
    PutVoriz("Runtime/Geometries/ball.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    PutVoriz("Runtime/Geometries/man.obj",
             "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ng hip\nf 1 2 3\ng thigh\nf 2 4 3\nf 1 2 4\n");
    const std::string declarations =
        "figureResFile :Runtime:Geometries:man.obj\n"
        "prop ball\n{\nstorageOffset 0 0.25 0\nobjFileGeom 0 0 :Runtime:Geometries:ball.obj\n}\n"
        "actor waist\n{\nstorageOffset 0 0 0\ngeomHandlerGeom 13 hip\n}\n"
        "actor thigh\n{\nstorageOffset 0 0 0\ngeomGroupFromFile 0 0 :Runtime:Geometries:man.obj\nthigh\n}\n"
        "actor skin\n{\ngeomCustom\n{\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
        "g hip thigh\ns 3\nf 1/1 2/2 3/3\ng\ns 0\nf 1 3 4\nl 1 2\np 4\n}\n}\n";
    const std::string data =
        "prop ball\n{\nalternateGeom alt\n{\nname Low\nobjFile 2 :Runtime:Geometries:ball.obj\n}\n"
        "defaultGeomName Low\n}\nactor waist\n{\n}\nactor thigh\n{\nparent waist\n}\nactor skin\n{\n}\n";
    const auto doc = DocBlock({"ball", "waist", "thigh", "skin"});
    ASSERT_EQ(Read(declarations + data + doc), 0);
    // The section dumps, with the inline mesh's written block.
    auto dumpAll = [&]() {
        std::string out;
        for (const char* name : {"ball", "waist", "thigh", "skin"}) {
            Actor* actor = FindActor(name);
            if (!actor || !actor->geometry) return std::string("no actor or mesh: ") + name;
            out += SectionDump(*actor);
            TextCaptureStream mesh;
            if (actor->geometrySourceKind == kGeometrySourceCustom) {
                EXPECT_EQ(actor->WriteGeometry(&mesh), 0);
            }
            out += mesh.text;
        }
        return out;
    };
    const std::string dumps = dumpAll();
    const std::string text = WrittenScene(*scene_, {"ball", "waist", "thigh", "skin"});
    for (const char* line : {"\tobjFileGeom 0 0 :Runtime:Geometries:ball.obj",
                             "\tgeomGroupFromFile 0 0 :Runtime:Geometries:man.obj\n\t\tthigh",
                             "\tgeomHandlerGeom 13 hip  "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    FreshScene();
    ASSERT_EQ(Read("figureResFile :Runtime:Geometries:man.obj\n" + text + doc), 0);
    EXPECT_EQ(dumpAll(), dumps) << text;
}

// A camera writes the whole body, but its reader takes only the lines it
// registers: hidden and displayOrigin come back, while castsShadow, locked,
// orientation and displayMode keep the new camera's values.
TEST_F(ActorWritingTest, CameraReaderTakesOnlyItsBodyLines) {
    ASSERT_EQ(Read("camera cam\n{\n}\n" + DocBlock({"cam"})), 0);
    auto* cam = static_cast<Camera*>(FindActor("cam"));
    ASSERT_NE(cam, nullptr);
    const uint32_t shadow = cam->flags & kActorCastsShadow;
    const int32_t mode = cam->displayMode;
    cam->flags ^= kActorCastsShadow;
    cam->flags |= kActorLocked | kActorHidden;
    cam->displayOrigin = 1;
    cam->orientation = Vec3{10.0f, 20.0f, 30.0f};
    cam->displayMode = mode == 5 ? 8 : 5;
    const std::string text = Written(cam);
    for (const char* line : {"\tlocked 1\n", "\torientation 10 20 30\n", "\thidden\t\t1\n", "\tdisplayOrigin\t\t1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    FreshScene();
    ASSERT_EQ(Read(text + DocBlock({"cam"})), 0);
    Actor* back = FindActor("cam");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->flags & kActorHidden);
    EXPECT_EQ(back->displayOrigin, 1);
    EXPECT_EQ(back->flags & kActorCastsShadow, shadow);
    EXPECT_FALSE(back->flags & kActorLocked);
    EXPECT_EQ(back->orientation.x, 0.0f);
    EXPECT_EQ(back->orientation.z, 0.0f);
    EXPECT_EQ(back->displayMode, mode);
}

// A camera and a light (with its shadow camera) written and read into a
// fresh scene dump alike: the body, the camera's model, the light's type,
// depth-map size, shadow switch and camera, and its switch. Their channels
// are left out: the camera's read-time channel repairs and the light's
// channel order are the channel readers' matter.
TEST_F(ActorWritingTest, CameraAndLightRoundTrip) {
    const std::string file =
        "camera shadowCam\n{\ncameraModel depth\n}\ncamera cam\n{\nname Dolly\nhidden 1\nparent UNIVERSE\n"
        "origin 0 1 2\ncameraModel real\n}\n"
        "light lamp\n{\nlightType 1\nname Key Light\nbend 0\nparent cam\nendPoint 1 2 3\n"
        "depthMapSize 1024\ndepthCamera shadowCam\ndoShadow 1\nlightOn 1\n}\n";
    const auto doc = DocBlock({"shadowCam", "cam", "lamp"});
    ASSERT_EQ(Read(file + doc), 0);
    auto dumpAll = [&]() {
        std::string out;
        for (const char* name : {"shadowCam", "cam", "lamp"}) {
            Actor* actor = FindActor(name);
            if (!actor) return std::string("no actor ") + name;
            out += SectionDump(*actor, false);
            if (actor->GetTypeCode() == kCameraCode) {
                channel_dump::Add(out, "model %d\n", static_cast<Camera*>(actor)->IsRealModel()    ? 2
                                                      : static_cast<Camera*>(actor)->IsDepthModel() ? 3
                                                                                                    : 1);
            } else if (actor->GetTypeCode() == kLightCode) {
                const auto* light = static_cast<const Light*>(actor);
                channel_dump::Add(out, "light %d map %d shadow %d camera %s on %d\n", light->lightType,
                                  light->depthMapSize, light->doShadow, channel_dump::NameOf(light->shadowCamera),
                                  light->IsLightOn() ? 1 : 0);
            }
        }
        return out;
    };
    const std::string before = dumpAll();
    EXPECT_NE(before.find("light 1 map 1024 shadow 1 camera shadowCam on 1\n"), std::string::npos) << before;
    std::string text;
    for (const char* name : {"shadowCam", "cam", "lamp"}) text += Written(FindActor(name));
    FreshScene();
    ASSERT_EQ(Read(text + doc), 0);
    EXPECT_EQ(dumpAll(), before) << text;
}

}  // namespace
