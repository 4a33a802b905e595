// Writing actor declarations, figure blocks and their IK chains: exact texts
// of the edge cases, the option word's gates as a table, and a figure read
// back into a fresh scene.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureWriter.h"
#include "engine/figures/InkyChain.h"
#include "engine/fileio/FileIoState.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/DocBlockWriter.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

class FigureWritingTest : public WritingFileTest {
protected:
    Figure* FirstFigure() const {
        return scene_->figures && scene_->figures->Count() > 0 ? static_cast<Figure*>(scene_->figures->GetAt(1))
                                                               : nullptr;
    }
    static std::string Header(Actor* actor, uint32_t options) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        WriteActorHeader(actor, &out);
        return out.text;
    }
    static std::string Block(Figure* figure, uint32_t options, int32_t* result = nullptr) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        const int32_t r = figure->WriteFigureBlock(&out);
        if (result) *result = r;
        return out.text;
    }
    static std::string Declarations(Figure* figure, uint32_t options) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        EXPECT_EQ(figure->WriteDeclarations(&out), 0);
        return out.text;
    }
    // The figure block alone: the text from its opening line.
    static std::string FigurePart(const std::string& text) {
        const size_t at = text.find("\nfigure \n");
        return at == std::string::npos ? std::string("no figure block") : text.substr(at);
    }

    NamesStateScope names_;  // the localised names a test sets go with it
};

// Declaration and data sections of a figure (BODY, hip with two channels,
// a prop) whose block names the root and the children. The figure numbers
// its actors' internal names (":1").
const char kSmallFigure[] =
    "actor BODY\n{\n}\nactor hip\n{\n}\nprop ball\n{\n}\n"
    "actor BODY\n{\n}\nactor hip\n{\nchannels\n{\nrotateX xRot\n{\n}\nrotateY yRot\n{\n}\n}\n}\nprop ball\n{\n}\n"
    "figure\n{\nname Runner\nroot BODY\naddChild hip\nBODY\naddChild ball\nhip\n}\n";

TEST_F(FigureWritingTest, DeclarationTexts) {
    ASSERT_EQ(Read("camera cam\n{\n}\nactor BODY:1\n{\n}\ncamera cam\n{\n}\nactor BODY:1\n{\n}\n"
                   "doc\n{\naddCamera cam\naddActor BODY:1\n}\n"),
              0);
    Actor* camera = FindActor("cam");
    Actor* body = FindActor("BODY:1");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(body, nullptr);
    // The kind's word and the name, the braces around the geometry lines
    // (the camera's mesh file; none for the part), the last line ended
    // before the closing brace.
    EXPECT_EQ(Header(camera, 0),
              "camera cam\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:geometries:Camera:Camera.obj\n\t}\n");
    EXPECT_EQ(Header(body, 0), "actor BODY:1\n\t{\n\n\t}\n");
    EXPECT_EQ(Header(body, kWriteSkipBody), "");  // ":1" ignored
    camera->flags |= kActorNeverWritten;
    EXPECT_EQ(Header(camera, 0), "");
}

TEST_F(FigureWritingTest, FigureResourceFileLine) {
    std::vector<std::string> libraryPaths(7);
    libraryPaths[6] = ":Runtime:Libraries:Runner";  // entry 7
    UseLists({{2032, {"a", "b"}}, {2052, libraryPaths}});
    ASSERT_EQ(Read(kSmallFigure), 0);
    Figure* figure = FirstFigure();
    ASSERT_NE(figure, nullptr);
    std::strcpy(figure->figureResFile, ":runtime:libraries:RUNNER");
    const std::string declarations = Declarations(figure, 0);
    EXPECT_EQ(declarations.rfind("figureResFile GetStringRes(1052,7)\n", 0), 0u) << declarations;
    EXPECT_EQ(Block(figure, 0).rfind("figureResFile GetStringRes(1052,7)\n", 0), 0u);
    // The name is translated into a copy: the figure keeps its own.
    EXPECT_STREQ(figure->figureResFile, ":runtime:libraries:RUNNER");
    // No reference: the name itself; none in library files or for no name.
    std::strcpy(figure->figureResFile, ":Runtime:Other");
    EXPECT_EQ(Declarations(figure, 0).rfind("figureResFile :Runtime:Other\n", 0), 0u);
    EXPECT_EQ(Declarations(figure, kWriteLibraryFile).find("figureResFile"), std::string::npos);
    figure->figureResFile[0] = '\0';
    EXPECT_EQ(Declarations(figure, 0).find("figureResFile"), std::string::npos);
}

// The block of a figure: every line in the writer's order; under 0x4 alone
// an empty block; a failed line gives -1 without the closing brace.
TEST_F(FigureWritingTest, FigureBlockTexts) {
    ASSERT_EQ(Read(kSmallFigure), 0);
    Figure* figure = FirstFigure();
    ASSERT_NE(figure, nullptr);
    Actor* hip = FindActor("hip");
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(FigurePart(Block(figure, 0)),
              "\nfigure \n\t{\n\tname    Runner\n\troot    BODY:1\n"
              "\taddChild    hip:1 \n\t\t\t BODY:1\n\taddChild    ball:1 \n\t\t\t hip:1\n"
              "\tdisplayOn 1 \n\tallowsBending 1 \n\tfigureType 0 \n\torigFigureType 0 \n\tcanonType 8 \n"
              "\tconforming 0\n\tdisplayMode USEPARENT\n\tlocked 0\n\t}\n");
    EXPECT_EQ(FigurePart(Block(figure, kWriteLibraryFile)), "\nfigure \n\t{\n\t}\n");

    // Two linked channels: a "linkParms" line from each side; a default pick.
    Channel* a = hip->FindChannelByName("xRot");
    Channel* b = hip->FindChannelByName("yRot");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetLinkedChannel(b);
    b->SetLinkedChannel(a);
    figure->defaultPick = hip;
    const std::string linked = FigurePart(Block(figure, 0));
    const std::string ab = "\tlinkParms    hip:1\n\t\t\t xRot\n\t\t\t hip:1\n\t\t\t yRot\n";
    const std::string ba = "\tlinkParms    hip:1\n\t\t\t yRot\n\t\t\t hip:1\n\t\t\t xRot\n";
    EXPECT_NE(linked.find("\tdefaultPick hip:1 \n\tdisplayOn 1 \n" + ab + ba + "\tallowsBending"), std::string::npos)
        << linked;

    // The "locked" line, the last but one write, fails.
    GetFileIoState().SceneFileOptions = 0;
    TextCaptureStream probe;
    ASSERT_EQ(figure->WriteFigureBlock(&probe), 0);
    TextCaptureStream failing;
    failing.failAfter = probe.writes - 2;
    const int32_t result = figure->WriteFigureBlock(&failing);
    EXPECT_EQ(result, -1);
    const std::string cut = FigurePart(failing.text);
    // The figure's own material is never written: its colours stay out.
    figure->SetDefaultKdColor(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(FigurePart(Block(figure, 0)).find("KdColor"), std::string::npos);
    const std::string end = "\tconforming 0\n\tdisplayMode USEPARENT\n";
    ASSERT_GE(cut.size(), end.size());
    EXPECT_EQ(cut.substr(cut.size() - end.size()), end) << cut;  // no "locked", no closing brace
}

// Startup scripts: one below the engine's current folder as 0, 0 and its
// ':' path from there, quoted; one elsewhere as its numbers and its path.
TEST_F(FigureWritingTest, StartupScriptLines) {
    ASSERT_EQ(Read(kSmallFigure), 0);
    Figure* figure = FirstFigure();
    ASSERT_NE(figure, nullptr);
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    figure->SetStartupScript(0, 0, false, volume, folder, "Runtime\\scripts\\start.py");
    EXPECT_NE(FigurePart(Block(figure, 0)).find("\tconforming 0\n\tpythonStartupScript 0 0 \":Runtime:scripts:start.py\"\n"
                                                "\tdisplayMode"),
              std::string::npos);
    figure->SetStartupScript(0, 0, false, volume, folder, "Q:\\elsewhere\\start.py");
    EXPECT_NE(FigurePart(Block(figure, 0)).find("\tpythonStartupScript 0 0 \"Q:\\elsewhere\\start.py\"\n"),
              std::string::npos);
}

std::string ChainText(InkyChain& chain) {
    TextCaptureStream out;
    chain.WriteInkyChain(&out);
    return out.text;
}

// Chain blocks: no links (off whatever its flag), a goal, the weights with
// six significant digits, and a link without actor: no "addLink" line, and
// the weights numbered among the links written.
TEST_F(FigureWritingTest, ChainTexts) {
    ASSERT_EQ(Read("actor a\n{\n}\nactor b\n{\n}\nactor c\n{\n}\nactor a\n{\n}\nactor b\n{\n}\nactor c\n{\n}\n" +
                   DocBlock({"a", "b", "c"})),
              0);
    Actor* a = FindActor("a");
    Actor* b = FindActor("b");
    Actor* c = FindActor("c");
    InkyChain empty;
    empty.SetInternalName("Left Leg");
    empty.SetName("Left Leg");
    empty.SetOn(1);
    empty.SetGoal(c);
    EXPECT_EQ(ChainText(empty), "\tinkyChain     Left Leg  \n\t\t{\n\t\toff\n\t\tname Left Leg\n\t\tgoal c\n\t\t}\n");

    InkyChain chain;
    chain.SetInternalName("arm");
    chain.SetName("arm");
    const Vec3 zero;
    for (Actor* link : {a, b}) {
        const int32_t i = chain.AddLink(1.0f, zero, zero, nullptr, 0);
        chain.SetLinkActor(i, link);
    }
    chain.SetLinkWeight(0, 1.0f / 3.0f);
    chain.SetLinkWeight(1, 0.25f);
    chain.InsertLink(1.0f, zero, zero, nullptr, 0, 1);  // no actor, weight 1
    chain.SetOn(1);
    EXPECT_EQ(ChainText(chain),
              "\tinkyChain     arm  \n\t\t{\n\t\ton\n\t\tname arm\n\t\taddLink a\n\t\taddLink b\n"
              "\t\tlinkWeight 0 0.333333\n\t\tlinkWeight 1 0.25\n\t\t}\n");
    chain.SetLinkActor(1, c);
    EXPECT_NE(ChainText(chain).find("\t\tlinkWeight 0 0.333333\n\t\tlinkWeight 1 1\n\t\tlinkWeight 2 0.25\n"),
              std::string::npos);

    // The name is written in its canonical form from a copy: the chain keeps
    // its localised name byte for byte.
    SetLocalizedNameForTesting(1024, 6, "Huefte");  // the localised "hip"
    chain.SetName("Huefte");
    char before[kInkyNameBytes];
    std::memcpy(before, chain.name, sizeof before);
    EXPECT_NE(ChainText(chain).find("\t\tname hip\n"), std::string::npos);
    EXPECT_EQ(std::memcmp(before, chain.name, sizeof before), 0);
}

// The option word's gates: which actors are declared and which "addChild"
// lines the figure block holds, for a figure with a root BODY, a body part,
// a custom part, a prop, a magnet, a zone and a base prop, with a universe
// prop, a camera and a light beside it. cam and figProp are tagged.
TEST_F(FigureWritingTest, OptionGates) {
    const std::string declared =
        "actor BODY\n{\n}\nactor hip\n{\n}\n"
        "actor custom\n{\ngeomCustom\n{\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n}\n}\n"
        "prop figProp\n{\n}\nprop uniProp\n{\n}\nmagnetDeformerProp mag\n{\n}\nsphereZoneProp zone\n{\n}\n"
        "baseProp base\n{\n}\ncamera cam\n{\n}\nlight lite\n{\n}\n";
    const std::string data = "actor BODY\n{\n}\nactor hip\n{\n}\nactor custom\n{\n}\nprop figProp\n{\n}\n"
                             "prop uniProp\n{\n}\nmagnetDeformerProp mag\n{\n}\nsphereZoneProp zone\n{\n}\n"
                             "baseProp base\n{\n}\ncamera cam\n{\n}\nlight lite\n{\n}\n";
    ASSERT_EQ(Read(declared + data +
                   "figure\n{\nroot BODY\naddChild hip\nBODY\naddChild custom\nhip\naddChild figProp\nhip\n"
                   "addChild mag\nhip\naddChild zone\nhip\naddChild base\nhip\n}\n"
                   "doc\n{\naddActor uniProp\naddCamera cam\naddLight lite\n}\n"),
              0);
    Figure* figure = FirstFigure();
    ASSERT_NE(figure, nullptr);
    const char* const names[] = {"BODY", "hip", "custom", "figProp", "uniProp", "mag", "zone", "base", "cam", "lite"};
    for (const char* name : names) ASSERT_NE(FindActor(name), nullptr) << name;
    ASSERT_EQ(FindActor("custom")->geometrySourceKind, kGeometrySourceCustom);
    figure->figureResFile[0] = '\0';
    FindActor("cam")->flags |= kActorIncluded;
    FindActor("figProp")->flags |= kActorIncluded;

    struct Case {
        const char* label;
        uint32_t options;
        const char* declared;   // actors with a declaration block
        const char* children;   // "addChild" lines of the figure block
    } cases[] = {
        {"scene", 0, "BODY hip custom figProp uniProp mag zone base cam lite", "hip custom figProp mag zone base"},
        {"library", 0x4, "cam lite", ""},
        {"library, custom parts", 0x4 | 0x800, "custom cam lite", ""},
        {"custom parts outside library files", 0x800, "BODY hip custom figProp uniProp mag zone base cam lite",
         "hip custom figProp mag zone base"},
        {"library, props", 0x4 | 0x1000, "figProp uniProp cam lite", "figProp mag zone base"},
        {"no BODY", 0x8000, "hip custom figProp uniProp mag zone base cam lite", "hip custom figProp mag zone base"},
        {"no helpers", 0x80000, "BODY hip custom figProp uniProp cam lite", "hip custom figProp mag zone base"},
        {"library, helpers", 0x4 | 0x100000, "figProp uniProp mag zone base cam lite", "mag zone base"},
        {"library, props and helpers", 0x4 | 0x1000 | 0x100000, "figProp uniProp mag zone base cam lite",
         "figProp mag zone base"},
        {"tagged", 0x200000, "figProp cam", "hip custom figProp mag zone base"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const char* name : names)
            if (!Header(FindActor(name), c.options).empty()) got += std::string(got.empty() ? "" : " ") + name;
        EXPECT_EQ(got, c.declared) << c.label;
        const std::string block = FigurePart(Block(figure, c.options));
        std::string children;
        for (size_t at = block.find("\taddChild    "); at != std::string::npos;
             at = block.find("\taddChild    ", at + 1)) {
            const size_t start = at + std::strlen("\taddChild    ");
            // The figure numbers its actors: "hip:1" is listed as "hip".
            children += (children.empty() ? "" : " ") + block.substr(start, block.find(':', start) - start);
        }
        EXPECT_EQ(children, c.children) << c.label;
        EXPECT_EQ(block.find("\troot") != std::string::npos, (c.options & (0x4 | 0x1000 | 0x100000)) == 0) << c.label;
        // The figure's declarations are the headers of its own actors.
        std::string own;
        for (int32_t i = 1; i <= figure->actors->Count(); ++i)
            own += Header(static_cast<Actor*>(figure->actors->GetAt(i)), c.options);
        const bool walked = (c.options & (0x800 | 0x1000 | 0x100000)) || !(c.options & 0x4);
        EXPECT_EQ(Declarations(figure, c.options), walked ? own : std::string()) << c.label;
    }

    // The kind-limited line writers: a prop's "addChildProp", a helper's
    // "addChild" and declaration; nothing for the other kinds or the root.
    GetFileIoState().FigureBeingWritten = figure;
    auto line = [](void (*writer)(Actor*, FileStream*), Actor* actor) {
        TextCaptureStream out;
        writer(actor, &out);
        return out.text;
    };
    EXPECT_EQ(line(WriteAddChildPropLine, FindActor("figProp")), "\taddChildProp   figProp:1 \n\t\t\t hip:1\n");
    EXPECT_EQ(line(WriteAddChildPropLine, FindActor("hip")), "");
    EXPECT_EQ(line(WriteDeformerAddChildLine, FindActor("zone")), "\taddChild    zone:1 \n\t\t\t hip:1\n");
    EXPECT_EQ(line(WriteDeformerAddChildLine, FindActor("figProp")), "");
    EXPECT_EQ(line(WriteDeformerPropHeader, FindActor("mag")), "magnetDeformerProp mag:1\n\t{\n\n\t}\n");
    EXPECT_EQ(line(WriteDeformerPropHeader, FindActor("cam")), "");
    EXPECT_EQ(line(WriteAddChildLine, FindActor("BODY")), "");  // the root
}

// The whole figure block read back into a fresh scene: root, children and
// a prop, a chain with a goal and weights 0.2, 0.3 and 0.5 (written with a
// link without actor between its first two links), the default pick, the
// display switch, linked channels, a weld, flags, types, canonType,
// conforming, the startup script, a material, the display mode and the
// lock. The link without actor is left out, and the weights land on their
// own links.
TEST_F(FigureWritingTest, FigureRoundTrip) {
    ASSERT_EQ(Read(RunnerFigureSections()), 0);
    Figure* figure = FirstFigure();
    ASSERT_NE(figure, nullptr);
    figure->figureResFile[0] = '\0';
    ASSERT_EQ(figure->InkyChainCount(), 1);
    InkyChain* chain = figure->GetInkyChain(0);
    ASSERT_EQ(chain->LinkCount(), 3);
    const std::string dump = FigureDump(*figure);
    // The read gave what the block says (the dump then stands for it).
    for (const char* line : {"figure 'Runner' root BODY:1 pick hip:1 on 0 flags a types 5 7 canon 7.5 mode 1\n",
                             "    weld thigh:1\n", "    linked xRot -> hip:1/yRot\n", "    linked yRot -> hip:1/xRot\n",
                             "chain leg 'Stride' on 1 goal foot:1\n", "  link thigh:1 weight 0.3 parent 0\n",
                             "material skin\n  Kd 0.5 0.25 1 1\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    const Vec3 zero;
    ASSERT_EQ(chain->InsertLink(0.9f, zero, zero, nullptr, 0, 1), 4);
    GetFileIoState().SceneFileOptions = 0;
    TextCaptureStream out;
    out.Printf("version\n{\nnumber 4.2\n}\n");
    WriteFigureDeclarationsCallback(figure, &out);
    WriteFigureDataCallback(figure, &out);
    // Its weight is written nowhere (the figure's material colours are drawn
    // at random, so only a weight line can tell).
    EXPECT_EQ(out.text.find("linkWeight 3 "), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find(" 0.9\n"), std::string::npos) << out.text;

    FreshScene();
    ASSERT_EQ(Read(out.text), 0);
    Figure* back = FirstFigure();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FigureDump(*back), dump) << out.text;

    // A default pick that is a prop is written, but the reader looks it up
    // among "actor" sections only.
    back->defaultPick = FindActor("ball:1");
    ASSERT_NE(back->defaultPick, nullptr);
    TextCaptureStream again;
    WriteFigureDeclarationsCallback(back, &again);
    WriteFigureDataCallback(back, &again);
    EXPECT_NE(again.text.find("\tdefaultPick ball:1 \n"), std::string::npos);
    FreshScene();
    ASSERT_EQ(Read(again.text), 0);
    ASSERT_NE(FirstFigure(), nullptr);
    EXPECT_EQ(FirstFigure()->defaultPick, nullptr);
}

}  // namespace
