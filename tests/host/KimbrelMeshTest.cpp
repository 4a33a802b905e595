#include "host/KimbrelMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/LoadedSceneCache.h"
#include "host/ModuleResources.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/CWinApp.h"
#include "platform/host/GRenderer.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/host/MeshShader.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"
#include "tests/host/StreamBytes.h"

namespace {

using Voriz::KimbrelMesh;
using Voriz::VorizMaterial;
using Voriz::VorizNativeMaterial;

// --- Without a scene ---------------------------------------------------------------



// A host mesh without faces is seen as the unit box in the host's first
// three views and not at all in the others.
TEST(KimbrelMeshTest, AnEmptyMeshDrawsTheUnitBox) {
    struct Case {
        RendererType type;
        size_t boxes;
    } const cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {7, 0}, {-1, 0}};
    KimbrelMesh mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GRenderer renderer;
        mesh.draw(renderer, c.type);
        ASSERT_EQ(renderer.boxes.size(), c.boxes);
        EXPECT_TRUE(renderer.meshes.empty());
        if (c.boxes == 0) continue;
        const GBox& box = renderer.boxes[0];
        EXPECT_EQ(box.min.x, 0.0);
        EXPECT_EQ(box.min.y, 0.0);
        EXPECT_EQ(box.min.z, 0.0);
        EXPECT_EQ(box.max.x, 1.0);
        EXPECT_EQ(box.max.y, 1.0);
        EXPECT_EQ(box.max.z, 1.0);
    }
}

TEST(KimbrelMeshTest, ANewMeshIsUnboundWithItsDefaults) {
    KimbrelMesh mesh;
    EXPECT_TRUE(mesh.vorizFile.empty());
    EXPECT_EQ(mesh.sceneInterface, nullptr);
    EXPECT_EQ(mesh.vorizFrame, 0.0f);
    EXPECT_EQ(mesh.substituteMaterials, 1);
    EXPECT_EQ(mesh.materials.count, 0);
    EXPECT_EQ(mesh.scale, 1.0);
    EXPECT_TRUE(mesh.rotateModel);
    EXPECT_EQ(mesh.collector.excludeFlag, 1);
    EXPECT_EQ(mesh.vorizTrack.key_count(), 0u);
    EXPECT_STREQ(mesh.vorizTrack.track_name(), "KimbrelMesh_m_voriz_track");
    EXPECT_EQ(&mesh.vorizTrack.owner(), static_cast<GAnimatableObject*>(&mesh));
    mesh.vorizFrame = 3.5f;
    EXPECT_EQ(mesh.vorizTrack.current_value(), 3.5);
}

// Materials left by a rebuild: the table of the native material only
// refers to the list's materials, and clearing keeps the editable ones in
// their order.
TEST(KimbrelMeshTest, ClearMaterialsKeepsEditableMaterialsInOrder) {
    KimbrelMesh mesh;
    const char* labels[] = {"A / a", "B / b", "C / c", "D / d", "E / e"};
    const bool editable[] = {false, true, false, true, true};
    auto* native = new VorizNativeMaterial;
    mesh.attach_shader(native);
    for (size_t i = 0; i < 5; ++i) {
        auto* material = new VorizMaterial(labels[i], "", "");
        material->editable = editable[i] ? 1 : 0;
        mesh.materials.Insert(material);
        native->add_material(material);
        native->get_entries_table()->shouldDelete = 0;
    }
    mesh.ClearMaterials();
    EXPECT_EQ(native->entryCount(), 0);
    ASSERT_EQ(mesh.materials.count, 3);
    EXPECT_STREQ(mesh.materials.Material(0)->label, "B / b");
    EXPECT_STREQ(mesh.materials.Material(1)->label, "D / d");
    EXPECT_STREQ(mesh.materials.Material(2)->label, "E / e");
}

class CountedMaterial : public VorizMaterial {
public:
    CountedMaterial(const char* text, int& deaths) : VorizMaterial(text, "", ""), deaths_(deaths) {}
    ~CountedMaterial() override { ++deaths_; }

private:
    int& deaths_;
};

// Every part of the mesh deletes the whole of it, and with it each of its
// materials once (the native material's table only refers to them).
TEST(KimbrelMeshTest, EveryPartDeletesTheWholeMeshAndEachMaterialOnce) {
    const auto made = [](int& deaths) {
        auto* mesh = new KimbrelMesh;
        auto* native = new VorizNativeMaterial;
        mesh->attach_shader(native);
        for (const bool editable : {true, false}) {
            auto* material = new CountedMaterial(editable ? "kept" : "dropped", deaths);
            material->editable = editable ? 1 : 0;
            mesh->materials.Insert(material);
            native->add_material(material);
            native->get_entries_table()->shouldDelete = 0;
        }
        mesh->vorizTrack.set_interpolator(new GDoubleLoopInterpolator(new GLinearDoubleInterpolator));
        mesh->vorizTrack.add_key(1.0);
        return mesh;
    };
    struct Case {
        const char* label;
        void (*destroy)(KimbrelMesh*);
    } const cases[] = {
        {"the mesh", [](KimbrelMesh* m) { delete m; }},
        {"the host object", [](KimbrelMesh* m) { delete static_cast<GRTTIObject*>(m); }},
        {"the animatable part", [](KimbrelMesh* m) { delete static_cast<GAnimatableObject*>(m); }},
        {"the mesh data", [](KimbrelMesh* m) { delete static_cast<Abs3Mesh*>(m); }},
        {"the scene reader", [](KimbrelMesh* m) { delete static_cast<VorizSceneReader*>(m); }},
        {"the metaclass", [](KimbrelMesh* m) { KimbrelMesh::metaclass_.destroy(static_cast<GRTTIObject*>(m)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int deaths = 0;
        c.destroy(made(deaths));
        EXPECT_EQ(deaths, 2);
    }
}

// The flag the track's value becomes is the Voriz frame, even when nothing
// can be built; a mesh without a scene tells nothing.
TEST(KimbrelMeshTest, RebuildWithoutASceneKeepsTheFrameSilently) {
    ScriptedHostUi ui;
    HostInstallUi(&ui);
    KimbrelMesh mesh;
    EXPECT_FALSE(mesh.Rebuild(12.5f, true));
    EXPECT_EQ(mesh.vorizFrame, 12.5f);
    EXPECT_FALSE(mesh.Rebuild(3.0f, false));
    EXPECT_EQ(mesh.vorizFrame, 3.0f);
    EXPECT_TRUE(ui.calls.empty());
    HostInstallUi(nullptr);
}

TEST(KimbrelMeshTest, TheOpenGLMaterialsAreSetUpOnlyWhenNeeded) {
    KimbrelMesh mesh;
    mesh.set_face_count(2);
    auto* native = new VorizNativeMaterial;
    mesh.attach_shader(native);
    VorizMaterial shared("A / a", "A", "a");
    native->add_material(&shared);
    native->get_entries_table()->shouldDelete = 0;

    GRenderer plain;
    mesh.gl_init_material(plain);
    EXPECT_TRUE(mesh.textureNames.empty()) << "not an OpenGL renderer";

    OpenGLRenderer gl;
    mesh.gl_init_material(gl);
    EXPECT_TRUE(mesh.textureNames.empty()) << "nothing to recalculate, no texture recorded";
    gl.set_need_recalculate_list(true);
    mesh.gl_init_material(gl);
    ASSERT_EQ(mesh.textureNames.size(), 1u);
    const unsigned int first = mesh.textureNames[0];

    gl.set_need_recalculate_list(false);
    mesh.gl_init_material(gl);
    EXPECT_EQ(mesh.textureNames[0], first) << "its textures are still there: skipped";

    gl.delete_texture(first);
    mesh.gl_init_material(gl);
    ASSERT_EQ(mesh.textureNames.size(), 1u);
    EXPECT_NE(mesh.textureNames[0], first) << "a texture is gone: set up again";
    EXPECT_TRUE(gl.is_texture(mesh.textureNames[0]));
}

TEST(KimbrelMeshTest, ThePreloadSettingReadsMissingAsOn) {
    HostResetStateForTesting();
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    struct Case {
        const char* label;
        const char* stored;  // null: no key
        bool on;
    } const cases[] = {
        {"missing", nullptr, true}, {"one", "1", true},      {"zero", "0", false},
        {"two", "2", true},         {"negative", "-1", false}, {"no number", "yes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app->WriteProfileString("Advanced", "VorizPreload", c.stored);
        EXPECT_EQ(KimbrelMesh::ReadPreloadSetting(), c.on);
    }
    KimbrelMesh::WritePreloadSetting(false);
    EXPECT_EQ(static_cast<const char*>(app->GetProfileString("Advanced", "VorizPreload")), std::string("0"));
    KimbrelMesh::WritePreloadSetting(true);
    EXPECT_EQ(static_cast<const char*>(app->GetProfileString("Advanced", "VorizPreload")), std::string("1"));
    HostResetStateForTesting();
}

// --- Streams without a scene ----------------------------------------------------------

// The fields after the host body of a mesh written with no file: a
// selection count, the ids only when there are some, then the file name.
TEST(KimbrelMeshTest, TheSelectionIsStoredWithItsCount) {
    HostResetStateForTesting();
    KimbrelMesh::WritePreloadSetting(false);
    struct Case {
        const char* label;
        std::vector<uint32_t> ids;
    } const cases[] = {{"none", {}}, {"two", {5, 0xDEADBEEF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh mesh;
        for (uint32_t id : c.ids) mesh.collector.selection.Insert(id);
        const std::vector<uint8_t> bytes = Written(mesh);
        opstream body;
        mesh.RenderableObject::write(body);
        size_t at = 1 + body.bytes().size();
        ASSERT_EQ(bytes[0], 1);
        ASSERT_EQ(DWordAt(bytes, at), c.ids.size());
        at += 4;
        for (uint32_t id : c.ids) {
            EXPECT_EQ(DWordAt(bytes, at), id);
            at += 4;
        }
        EXPECT_EQ(DWordAt(bytes, at), 0u) << "the empty file name's length follows";

        KimbrelMesh back;
        ipstream in(bytes.data(), bytes.size());
        in.readStreamable(back);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(back.collector.selection.Ids(), c.ids);
        EXPECT_EQ(Written(back), bytes);
    }
    HostResetStateForTesting();
}

// A stored mesh's bytes, field by field, with the selection given as
// stored (count and items).
struct StoredMesh {
    uint8_t version = 1;
    uint32_t idCount = 0;
    std::vector<uint32_t> ids;
    const char* file = "T:\\None.pz3";
    float frame = 2.0f;
    std::vector<uint8_t> Bytes() const {
        opstream out;
        out.writeByte(version);
        RenderableObject body;
        body.write(out);
        out.writeDWord(idCount);
        if (!ids.empty()) out.writeBytes(ids.data(), 4, ids.size());
        out << GFile(file) << frame;
        GAnimatableObject owner;
        GDoubleAnimationTrack track(owner);
        out << track;
        out.writeDWord(0);
        out << 2.0;
        out.writeDWord(0);
        if (version >= 1) {
            Voriz::VorizMatList none;
            out.writeStreamable(none);
            out.writeDWord(0);
        }
        return out.bytes();
    }
};

// The stored selection count is checked against the data: a count beyond
// it fails the read and leaves the mesh unbound, and ids are sorted and
// made unique.
TEST(KimbrelMeshTest, AStoredSelectionCountIsNotTrusted) {
    HostResetStateForTesting();
    KimbrelMesh::WritePreloadSetting(false);
    struct Case {
        const char* label;
        uint32_t count;
        std::vector<uint32_t> ids;
        bool good;
        std::vector<uint32_t> expected;
    } const cases[] = {
        {"as stored", 2, {3, 9}, true, {3, 9}},
        {"unsorted with a duplicate", 4, {9, 3, 9, 1}, true, {1, 3, 9}},
        {"a billion, two stored", 1000000000u, {3, 9}, false, {}},
        {"largest, none stored", 0xFFFFFFFFu, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoredMesh stored;
        stored.idCount = c.count;
        stored.ids = c.ids;
        const std::vector<uint8_t> bytes = stored.Bytes();
        KimbrelMesh mesh;
        ipstream in(bytes.data(), bytes.size());
        mesh.read(in);
        EXPECT_EQ(in.good(), c.good);
        EXPECT_EQ(mesh.collector.selection.Ids(), c.expected);
        EXPECT_EQ(mesh.vorizFile.empty(), !c.good) << "a failed read leaves the mesh unbound";
        EXPECT_EQ(mesh.vorizFrame, c.good ? 2.0f : 0.0f);
        EXPECT_EQ(mesh.vertexCount, 0);
    }
    HostResetStateForTesting();
}

// A stream that fails after the body, the track and the material list read
// well leaves none of them behind: the mesh is unbound and empty, with its
// own label, shaders, keys and materials. The whole stream takes them all.
TEST(KimbrelMeshTest, AFailedReadLeavesNoFieldBehind) {
    HostResetStateForTesting();
    KimbrelMesh::WritePreloadSetting(false);
    KimbrelMesh stored;
    stored.set_label("Stored");
    stored.attach_shader(new Shader(Shader::MaterialShader, "kept shader"));
    stored.vorizFile = "T:\\None.pz3";
    stored.vorizFrame = 4.0f;
    stored.vorizTrack.add_key(10.0);
    auto* material = new VorizMaterial("A / a", "A", "a");
    material->editable = 1;
    stored.materials.Insert(material);
    const std::vector<uint8_t> bytes = Written(stored);
    struct Case {
        const char* label;
        size_t cut;  // bytes taken from the end
        bool good;
    } const cases[] = {
        {"whole", 0, true},
        {"without the substitute flag", 4, false},
        {"inside the material list", 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh mesh;
        mesh.set_label("Own");
        ipstream in(bytes.data(), bytes.size() - c.cut);
        mesh.read(in);
        EXPECT_EQ(in.good(), c.good);
        EXPECT_STREQ(mesh.label().str, c.good ? "Stored" : "Own");
        EXPECT_EQ(mesh.shaders.count, c.good ? 1 : 0);
        EXPECT_EQ(mesh.vorizTrack.key_count(), c.good ? 1u : 0u);
        EXPECT_EQ(mesh.materials.count, c.good ? 1 : 0);
        EXPECT_EQ(mesh.vorizFile.empty(), !c.good);
        if (c.good) {
            EXPECT_EQ(Written(mesh), bytes);
        }
    }
    HostResetStateForTesting();
}

// Version 0 stored no material list and no substitute flag: the mesh's
// first native material becomes a Voriz one, also when it is found inside
// a mesh shader's flora contents; nothing else changes.
TEST(KimbrelMeshTest, AnOlderMeshGetsAVorizNativeMaterial) {
    HostResetStateForTesting();
    KimbrelMesh::WritePreloadSetting(false);
    const auto isVoriz = [](void* item) {
        return static_cast<GRTTIObject*>(item)->cast_to_(VorizNativeMaterial::gTypeInfo_) != nullptr;
    };
    const auto isNative = [](void* item) {
        return static_cast<GRTTIObject*>(item)->cast_to_(EmulatedMaterial3DS::gTypeInfo_) != nullptr;
    };

    for (const bool inFlora : {false, true}) {
        SCOPED_TRACE(inFlora ? "inside flora contents" : "among the shaders");
        // Shaders: a plain shader, a mesh shader (with a native material in
        // its flora contents when inFlora), then two native materials.
        RenderableObject source;
        source.attach_shader(new Shader(Shader::MaterialShader, "plain"));
        auto* meshShader = new MeshShader;
        auto* area = new MeshArea;
        auto* flora = new FloraContents;
        if (inFlora) flora->items.v_insert(static_cast<GRTTIObject*>(new EmulatedMaterial3DS("in flora")));
        area->contents.v_insert(static_cast<GRTTIObject*>(new GStreamable));
        area->contents.v_insert(static_cast<GRTTIObject*>(flora));
        meshShader->get_area_collection()->v_insert(static_cast<GRTTIObject*>(area));
        source.attach_shader(meshShader);
        source.attach_shader(new EmulatedMaterial3DS("first"));
        source.attach_shader(new EmulatedMaterial3DS("second"));

        opstream out;
        out.writeByte(0);
        source.write(out);
        out.writeDWord(0);
        out << GFile("") << 4.0f;
        GAnimatableObject owner;
        GDoubleAnimationTrack track(owner);
        out << track;
        out.writeDWord(1);
        out << 1.0;
        out.writeDWord(1);
        const std::vector<uint8_t>& bytes = out.bytes();

        KimbrelMesh mesh;
        mesh.substituteMaterials = 0;
        ipstream in(bytes.data(), bytes.size());
        mesh.read(in);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(in.readByte(), 0) << "nothing more was read";
        EXPECT_EQ(mesh.substituteMaterials, 1);
        EXPECT_EQ(mesh.materials.count, 0);
        EXPECT_EQ(mesh.vorizFrame, 4.0f);
        ASSERT_EQ(mesh.shaders.count, 4);
        EXPECT_FALSE(isNative(mesh.shaders.items[0]));
        EXPECT_EQ(isVoriz(mesh.shaders.items[2]), !inFlora);
        EXPECT_FALSE(isVoriz(mesh.shaders.items[3]));
        auto* readShader = static_cast<MeshShader*>(
            static_cast<GRTTIObject*>(mesh.shaders.items[1])->cast_to_(MeshShader::gTypeInfo_));
        ASSERT_NE(readShader, nullptr);
        auto* readArea = static_cast<MeshArea*>(
            static_cast<GRTTIObject*>(readShader->get_area_collection()->items[0])->cast_to_(MeshArea::gTypeInfo_));
        auto* readFlora = static_cast<FloraContents*>(
            static_cast<GRTTIObject*>(readArea->contents.items[1])->cast_to_(FloraContents::gTypeInfo_));
        ASSERT_NE(readFlora, nullptr);
        ASSERT_EQ(readFlora->items.count, inFlora ? 1 : 0);
        if (inFlora) {
            EXPECT_TRUE(isVoriz(readFlora->items.items[0]));
        }
    }
    HostResetStateForTesting();
}

// Every proper prefix of a stored mesh reads without harm and leaves the
// mesh unbound.
TEST(KimbrelMeshTest, TruncatedStreamsLeaveTheMeshUnbound) {
    HostResetStateForTesting();
    KimbrelMesh::WritePreloadSetting(false);
    KimbrelMesh source;
    source.vorizFile = "T:\\Some.pz3";
    source.collector.selection.Insert(7);
    source.vorizFrame = 12.5f;
    source.vorizTrack.add_key(3.0);
    auto* kept = new VorizMaterial("K / k", "K", "k");
    kept->editable = 1;
    source.materials.Insert(kept);
    source.attach_shader(new VorizNativeMaterial);
    const std::vector<uint8_t> bytes = Written(source);
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        KimbrelMesh mesh;
        ipstream in(bytes.data(), size);
        mesh.read(in);
        EXPECT_FALSE(in.good());
        EXPECT_TRUE(mesh.vorizFile.empty());
        EXPECT_EQ(mesh.collector.selection.Count(), 0);
    }
    KimbrelMesh whole;
    ipstream in(bytes.data(), bytes.size());
    whole.read(in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(Written(whole), bytes);
    HostResetStateForTesting();
}

}  // namespace

// --- On the sample scene ---------------------------------------------------------------

#ifdef VORIZ_SAMPLE_DATA
namespace {

constexpr char kSample[] = "T:\\Wave.pz3";

// Live meshes over a copy of the sample Voriz folder (T:\Voriz) and scene
// (T:\Wave.pz3, 30 frames), with the module's resources linked in and the
// cache's universe started.
class LiveMeshTest : public LinkedSampleTest {
protected:
    void TearDown() override {
        EXPECT_EQ(TheLoadedSceneCache().count, 0) << "every mesh gave its scene back";
        LinkedSampleTest::TearDown();
    }
    // A mesh bound to the sample and fully built at frame.
    static std::unique_ptr<KimbrelMesh> Built(float frame, const char* file = kSample) {
        auto mesh = std::make_unique<KimbrelMesh>();
        EXPECT_TRUE(mesh->SetFile(file, true)) << mesh->errorText.str;
        EXPECT_TRUE(mesh->Rebuild(frame, true)) << mesh->errorText.str;
        return mesh;
    }
    static void ExpectSameVertices(const Emulated3DSMesh& a, const Emulated3DSMesh& b) {
        ASSERT_EQ(a.vertexCount, b.vertexCount);
        for (long i = 0; i < a.vertexCount; ++i) {
            EXPECT_EQ(a.vertices[i].x, b.vertices[i].x) << i;
            EXPECT_EQ(a.vertices[i].y, b.vertices[i].y) << i;
            EXPECT_EQ(a.vertices[i].z, b.vertices[i].z) << i;
        }
    }
    static std::vector<std::string> Labels(const KimbrelMesh& mesh) {
        std::vector<std::string> labels;
        for (long i = 0; i < mesh.materials.count; ++i) labels.emplace_back(mesh.materials.Material(i)->label);
        return labels;
    }
    // The id of the sample's object of internal name name.
    static uint32_t IdOf(KimbrelMesh& mesh, const char* name) {
        ObjectTreeItemList items(kTreeItemGrowStep);
        EXPECT_TRUE(mesh.EnumerateObjects(&items, kHostObjectOptions));
        for (long i = 0; i < items.count(); ++i)
            if (std::strcmp(items[i].name, name) == 0) return items[i].id;
        ADD_FAILURE() << name;
        return 0;
    }
    size_t InfoCount() const {
        size_t n = 0;
        for (const UiCall& call : ui_.calls) n += call.kind == "info" ? 1u : 0u;
        return n;
    }

};

// The five materials of the sample, sorted by label.
const std::vector<std::string> kSampleLabels = {"Ball / ballRed", "Boxer / pants", "Boxer / shirt", "Boxer / skin",
                                                "Hat / hatFelt"};

TEST_F(LiveMeshTest, SetFileBindsLoadsOrUnbinds) {
    struct Case {
        const char* label;
        const char* name;
        bool load;
        bool result;
        bool loaded;
    } const cases[] = {
        {"empty name, load", "", true, true, false},
        {"empty name, no load", "", false, false, false},
        {"sample, no load", kSample, false, false, false},
        {"sample, load", kSample, true, true, true},
        {"missing file, load", "T:\\Missing.pz3", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh mesh;
        EXPECT_EQ(mesh.SetFile(c.name, c.load), c.result);
        EXPECT_EQ(mesh.vorizFile, c.name);
        EXPECT_EQ(mesh.sceneInterface != nullptr, c.loaded);
        EXPECT_EQ(mesh.vertexCount, 0) << "nothing is built yet";
    }
    KimbrelMesh failed;
    EXPECT_FALSE(failed.SetFile("T:\\Missing.pz3", true));
    EXPECT_EQ(std::string(failed.errorText.str).rfind("Can't open Voriz file 'T:\\Missing.pz3': ", 0), 0u)
        << failed.errorText.str;
    EXPECT_EQ(InfoCount(), 0u) << "the caller shows the failure";
}

// The sample at frame 0: 80 figure vertices, the ball's 6 and the hat's 5;
// 120 figure triangles (60 quads), the ball's 8 and the hat's 6 (4
// triangles and a quad); one Voriz material per Voriz material.
TEST_F(LiveMeshTest, AFullBuildMakesGeometryAndMaterials) {
    std::unique_ptr<KimbrelMesh> mesh = Built(0.0f);
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_EQ(mesh->faceCount, 134);
    EXPECT_EQ(Labels(*mesh), kSampleLabels);
    EmulatedMaterial3DS* native = mesh->native_material();
    ASSERT_NE(native, nullptr);
    EXPECT_NE(static_cast<GRTTIObject*>(native)->cast_to_(VorizNativeMaterial::gTypeInfo_), nullptr);
    EXPECT_TRUE(mesh->areaEditable);
    ASSERT_EQ(native->entryCount(), 5);
    EXPECT_EQ(native->get_entries_table()->shouldDelete, 0);
    for (long i = 0; i < mesh->materials.count; ++i) {
        VorizMaterial* material = mesh->materials.Material(i);
        SCOPED_TRACE(material->label);
        EXPECT_EQ(material->hasVorizData, 1);
        EXPECT_EQ(material->editable, 0);
        EXPECT_EQ(GString::Format("%s / %s", material->vorizObjectName.str, material->vorizMaterialName.str),
                  material->label);
        EXPECT_EQ(material->vorizRecord.materialName, material->vorizMaterialName.str);
        ASSERT_EQ(material->items.count, 1);
        auto* entry = static_cast<MatEntry*>(
            static_cast<GRTTIObject*>(material->items.items[0])->cast_to_(MatEntry::gTypeInfo_));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->label, material->label);
    }
    // The faces' material indices name the native material's entries.
    for (long f = 0; f < mesh->faceCount; ++f) ASSERT_NE(native->get_entry(mesh->faceMaterials[f]), nullptr);

    GRenderer renderer;
    mesh->draw(renderer, 3);
    EXPECT_TRUE(renderer.boxes.empty());
    ASSERT_EQ(renderer.meshes.size(), 1u);
    EXPECT_EQ(renderer.meshes[0], mesh.get());

    // The bounding box at frame 0, turned to Z up: x from -0.5625 (the
    // ball's vertex 1 at -0.0625, moved by its -0.5 translation) to the left
    // forearm's 0.5; y is -z, from -0.5625 (the ball's front at z 0.5625)
    // to 0.0625 (the figure's back); z is the height, from 0 (feet) to
    // 1.1875 (the hat's top).
    EXPECT_EQ(mesh->boundingBox.min.x, -0.5625);
    EXPECT_EQ(mesh->boundingBox.max.x, 0.5);
    EXPECT_EQ(mesh->boundingBox.min.y, -0.5625);
    EXPECT_EQ(mesh->boundingBox.max.y, 0.0625);
    EXPECT_EQ(mesh->boundingBox.min.z, 0.0);
    EXPECT_EQ(mesh->boundingBox.max.z, 1.1875);
}

// A vertex update at a frame gives the vertices of a full build there; the
// frame is kept.
TEST_F(LiveMeshTest, AVertexUpdateMatchesAFreshBuild) {
    std::unique_ptr<KimbrelMesh> mesh = Built(0.0f);
    for (const float frame : {14.0f, 7.25f, 29.0f}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(mesh->Rebuild(frame, false)) << mesh->errorText.str;
        EXPECT_EQ(mesh->vorizFrame, frame);
        ExpectSameVertices(*mesh, *Built(frame));
    }
    // The ball's vertex 2 at frame 14 is (0, 0.375, 0.5), turned to Z up.
    ASSERT_TRUE(mesh->Rebuild(14.0f, false));
    const Vector3D& v = mesh->vertices[2];
    EXPECT_NEAR(v.x, 0.0, 1e-5);
    EXPECT_NEAR(v.y, -0.5, 1e-5);
    EXPECT_NEAR(v.z, 0.375, 1e-5);
    EXPECT_EQ(mesh->faceCount, 134) << "faces and materials stay";
    EXPECT_EQ(InfoCount(), 0u);
}

// The selection and exclude flag choose the objects: the ball left out
// gives 91 - 6 = 85 vertices and 134 - 8 = 126 triangles; the ball alone,
// 6 and 8, with its one material.
TEST_F(LiveMeshTest, TheSelectionChoosesTheObjects) {
    struct Case {
        const char* label;
        uint8_t exclude;
        long vertices;
        long faces;
        long materials;
    } const cases[] = {{"ball left out", 1, 85, 126, 4}, {"ball alone", 0, 6, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh mesh;
        ASSERT_TRUE(mesh.SetFile(kSample, true));
        mesh.collector.selection.Insert(IdOf(mesh, "ball"));
        mesh.collector.excludeFlag = c.exclude;
        ASSERT_TRUE(mesh.Rebuild(0.0f, true)) << mesh.errorText.str;
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_EQ(mesh.faceCount, c.faces);
        EXPECT_EQ(mesh.materials.count, c.materials);
    }
}

// A failed update tells the reader's text through the information message,
// as text: a '%' in the file name reaches the user unchanged.
TEST_F(LiveMeshTest, AFailedUpdateIsToldAsText) {
    std::filesystem::copy_file(folder_->Host("Wave.pz3"), folder_->Host("W%s%n.pz3"));
    std::unique_ptr<KimbrelMesh> mesh = Built(0.0f, "T:\\W%s%n.pz3");
    ASSERT_EQ(mesh->vertexCount, 91);
    mesh->collector.selection.Insert(IdOf(*mesh, "ball"));  // the ball is now left out
    EXPECT_FALSE(mesh->Rebuild(3.0f, false));
    EXPECT_EQ(mesh->vorizFrame, 3.0f);
    const std::string text = "Can't load 'T:\\W%s%n.pz3#3': invalid count of geometric vertices.";
    EXPECT_EQ(mesh->errorText, text.c_str());
    ASSERT_FALSE(ui_.calls.empty());
    EXPECT_EQ(ui_.calls.back(), (UiCall{"info", 0, text}));
    EXPECT_EQ(mesh->vertexCount, 91) << "the mesh stays as it was";
}

// SetFile with no name and no load on a built mesh: the geometry, the
// selection and the non-editable materials go; frame, options, exclude
// flag and track stay.
TEST_F(LiveMeshTest, UnbindingEmptiesTheMeshButKeepsEditedMaterials) {
    std::unique_ptr<KimbrelMesh> mesh = Built(5.0f);
    mesh->collector.selection.Insert(IdOf(*mesh, "hat"));
    mesh->collector.excludeFlag = 0;
    mesh->scale = 2.0;
    mesh->vorizTrack.add_key(0.0);
    mesh->materials.Material(3)->editable = 1;  // Boxer / skin
    EXPECT_FALSE(mesh->SetFile("", false));
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    EXPECT_EQ(mesh->collector.selection.Count(), 0);
    EXPECT_EQ(Labels(*mesh), std::vector<std::string>{"Boxer / skin"});
    EXPECT_EQ(mesh->native_material()->entryCount(), 0);
    EXPECT_EQ(mesh->vorizFrame, 5.0f);
    EXPECT_EQ(mesh->scale, 2.0);
    EXPECT_EQ(mesh->collector.excludeFlag, 0);
    EXPECT_EQ(mesh->vorizTrack.key_count(), 1u);
    GRenderer renderer;
    mesh->draw(renderer, 0);
    EXPECT_EQ(renderer.boxes.size(), 1u);
    EXPECT_FALSE(mesh->Rebuild(1.0f, true)) << "bound to nothing";
}

// An editable material of the same object and material name is reused
// while substitution is on; with it off the build makes a new material,
// and two of the label stand in the list, the kept one first.
TEST_F(LiveMeshTest, SubstitutionReusesAnEditedMaterial) {
    for (const bool substitute : {true, false}) {
        SCOPED_TRACE(substitute ? "on" : "off");
        KimbrelMesh mesh;
        auto* kept = new VorizMaterial("Boxer / skin", "Boxer", "skin");
        kept->editable = 1;
        mesh.materials.Insert(kept);
        mesh.substituteMaterials = substitute ? 1 : 0;
        ASSERT_TRUE(mesh.SetFile(kSample, true));
        ASSERT_TRUE(mesh.Rebuild(0.0f, true));
        std::vector<std::string> labels = kSampleLabels;
        if (!substitute) labels.insert(labels.begin() + 3, "Boxer / skin");
        EXPECT_EQ(Labels(mesh), labels);
        EXPECT_EQ(mesh.materials.Material(3), kept);
        EXPECT_EQ(kept->hasVorizData, substitute ? 1 : 0);
        EXPECT_EQ(kept->items.count, 0) << "a reused material keeps its own entries";
        bool inNative = false;
        for (long i = 0; i < mesh.native_material()->entryCount(); ++i)
            inNative = inNative || mesh.native_material()->get_entry(i) == kept;
        EXPECT_EQ(inNative, substitute);
        EXPECT_EQ(mesh.native_material()->entryCount(), 5);

        // A second build reuses it again and drops the rest.
        ASSERT_TRUE(mesh.Rebuild(1.0f, true));
        EXPECT_EQ(Labels(mesh), labels);
    }
}

// --- Time --------------------------------------------------------------------------

TEST_F(LiveMeshTest, WithoutKeysTimeChangesNothing) {
    std::unique_ptr<KimbrelMesh> mesh = Built(0.0f);
    const Vector3D before = mesh->vertices[2];
    mesh->go_to_frame(14, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh->vorizFrame, 0.0f);
    EXPECT_EQ(mesh->vertices[2].x, before.x);
    EXPECT_EQ(mesh->vertices[2].z, before.z);
    EXPECT_EQ(InfoCount(), 0u);
}

// Keys host 0 -> Voriz 0 and host 10 -> Voriz 14: host frame 5 is Voriz
// frame 7 (linear), its second field 7.7. The first move comes right
// after the full build.
TEST_F(LiveMeshTest, TimeMovesTheVerticesAlongTheKeys) {
    std::unique_ptr<KimbrelMesh> mesh = Built(14.0f);
    mesh->vorizTrack.add_key(10.0);
    mesh->vorizFrame = 0.0f;
    mesh->vorizTrack.add_key(0.0);
    ASSERT_TRUE(mesh->Rebuild(0.0f, true));

    mesh->go_to_frame(5, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh->vorizFrame, 7.0f);
    ExpectSameVertices(*mesh, *Built(7.0f));
    mesh->go_to_frame(5, GAnimationTrack::SecondField);
    EXPECT_FLOAT_EQ(mesh->vorizFrame, 7.7f);
    mesh->go_to_frame(10, GAnimationTrack::FirstField);
    ExpectSameVertices(*mesh, *Built(14.0f));
    EXPECT_EQ(InfoCount(), 0u) << "no update failed";

    // The loop interpolator wraps host frame 15 into the keys' span, to 5.
    mesh->vorizTrack.set_interpolator(new GDoubleLoopInterpolator(new GLinearDoubleInterpolator));
    mesh->go_to_frame(15, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh->vorizFrame, 7.0f);
    ExpectSameVertices(*mesh, *Built(7.0f));
}

TEST_F(LiveMeshTest, KeysWithoutASceneDoNothing) {
    KimbrelMesh mesh;
    EXPECT_FALSE(mesh.SetFile(kSample, false));
    mesh.vorizTrack.add_key(0.0);
    mesh.vorizFrame = 20.0f;
    mesh.vorizTrack.add_key(10.0);
    mesh.vorizFrame = 1.0f;
    mesh.go_to_frame(5, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_TRUE(ui_.calls.empty());
}

// --- Projects ------------------------------------------------------------------------

// A mesh bound to the sample, with keys, the ball left out and one edited
// material, stored and read back under each preload setting.
TEST_F(LiveMeshTest, AStoredMeshIsRebuiltAtItsFrameWhenPreloading) {
    std::unique_ptr<KimbrelMesh> source = Built(0.0f);
    source->collector.selection.Insert(IdOf(*source, "ball"));
    source->vorizTrack.add_key(0.0);
    source->materials.Material(3)->editable = 1;  // Boxer / skin
    source->Rebuild(12.5f, true);
    const std::vector<uint8_t> bytes = Written(*source);
    source.reset();

    struct Case {
        const char* label;
        const char* preload;  // null: no key
        bool loaded;
    } const cases[] = {{"on", "1", true}, {"off", "0", false}, {"missing", nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AfxGetApp()->WriteProfileString("Advanced", "VorizPreload", c.preload);
        ui_.calls.clear();
        KimbrelMesh mesh;
        ipstream in(bytes.data(), bytes.size());
        in.readStreamable(mesh);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(mesh.vorizFile, kSample);
        EXPECT_EQ(mesh.vorizFrame, 12.5f);
        EXPECT_EQ(mesh.vorizTrack.key_count(), 1u);
        EXPECT_EQ(mesh.collector.selection.Count(), 1);
        EXPECT_EQ(mesh.sceneInterface != nullptr, c.loaded);
        EXPECT_TRUE(ui_.calls.empty());
        if (!c.loaded) {
            // Empty until reloaded: one edited material, no geometry.
            EXPECT_EQ(mesh.vertexCount, 0);
            EXPECT_EQ(Labels(mesh), std::vector<std::string>{"Boxer / skin"});
            EXPECT_EQ(mesh.materials.Material(0)->hasVorizData, 0);
            continue;
        }
        // Without the ball: 85 vertices, 126 triangles, four materials, the
        // stored edited one reused.
        EXPECT_EQ(mesh.vertexCount, 85);
        EXPECT_EQ(mesh.faceCount, 126);
        EXPECT_EQ(Labels(mesh), (std::vector<std::string>{"Boxer / pants", "Boxer / shirt", "Boxer / skin",
                                                          "Hat / hatFelt"}));
        EXPECT_EQ(mesh.materials.Material(2)->editable, 1);
        EXPECT_EQ(mesh.materials.Material(2)->hasVorizData, 1);
        KimbrelMesh fresh;
        ASSERT_TRUE(fresh.SetFile(kSample, true));
        fresh.collector.selection.Assign(mesh.collector.selection.Ids());
        ASSERT_TRUE(fresh.Rebuild(12.5f, true));
        ExpectSameVertices(mesh, fresh);
        EXPECT_EQ(Written(mesh), bytes) << "read back, the mesh stores the same bytes";
    }
}

// A stored file that is gone: the host's question finds it elsewhere, or
// the mesh stays bound and empty.
TEST_F(LiveMeshTest, AMovedFileIsLocatedOnLoad) {
    KimbrelMesh source;
    source.vorizFile = "T:\\Gone.pz3";
    const std::vector<uint8_t> bytes = Written(source);
    static int asked = 0;
    asked = 0;
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        GObjectFilePlacement::s_AskFunction = answer ? +[](GFile& path) {
            ++asked;
            path = "T:\\Wave.pz3";
            return true;
        }
                                                     : +[](GFile&) {
                                                           ++asked;
                                                           return false;
                                                       };
        KimbrelMesh mesh;
        ipstream in(bytes.data(), bytes.size());
        mesh.read(in);
        EXPECT_TRUE(in.good());
        EXPECT_EQ(mesh.vorizFile, answer ? "T:\\Wave.pz3" : "T:\\Gone.pz3");
        EXPECT_EQ(mesh.sceneInterface != nullptr, answer);
        EXPECT_EQ(mesh.vertexCount, answer ? 91 : 0);
    }
    GObjectFilePlacement::s_AskFunction = nullptr;
    EXPECT_EQ(asked, 2);
}

}  // namespace
#endif
