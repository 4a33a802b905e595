#include "host/EditorHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/KimbrelMesh.h"
#include "host/PropertyPages.h"
#include "host/VorizMaterial.h"
#include "platform/host/ContextManager.h"
#include "platform/host/CWinApp.h"
#include "tests/host/ModuleClassCheck.h"
#include "tests/host/PropertyEditorTestSupport.h"
#include "tests/host/ScriptedHostUi.h"
#include "tests/host/StreamBytes.h"

using Voriz::CVorizMaterialDlg;
using Voriz::CVorizMaterialTableDlg;
using Voriz::CVorizObjectListDlg;
using Voriz::CVorizSceneDlg;
using Voriz::KimbrelMesh;
using Voriz::VorizMaterial;
using Voriz::VorizNativeMaterial;

namespace {

// The six handlers: class name, base, caption (string 64500), and the
// object class each is registered for (null: made only as a child).
TEST(EditorHandlerRegistrationTest, TheSixHandlersRegisterWithTheirBasesAndCaptions) {
    LinkedModuleResources module;
    struct Case {
        const char* name;
        const GMetaClass* base;
        const char* caption;  // null: none
        const GMetaClass* editedClass;
    } const cases[] = {
        {"KimbrelMeshHandler", &Emulated3DSMeshHandler::metaclass_, nullptr, &KimbrelMesh::metaclass_},
        {"KimbrelHandler", &GEditorHandler::metaclass_, "Voriz Import", nullptr},
        {"VorizObjectListHandler", &GEditorHandler::metaclass_, "Hierarchy Selection", nullptr},
        {"VorizMaterialTableHandler", &GEditorHandler::metaclass_, "Voriz Materials", nullptr},
        {"VorizNativeMaterialHandler", &EmulatedMaterial3DSHandler::metaclass_, "Voriz Materials",
         &VorizNativeMaterial::metaclass_},
        {"VorizMaterialHandler", &Material3DSHandler::metaclass_, nullptr, &VorizMaterial::metaclass_},
    };
    KimbrelMesh mesh;
    VorizNativeMaterial native;
    VorizMaterial material;
    const GRTTIObject* edited[] = {static_cast<GRTTIObject*>(&mesh), &native, &material};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GMetaClass* meta = ExpectModuleClass(c.name, c.base, c.caption, module.instance());
        ASSERT_NE(meta, nullptr);
        // The factory answers the class-system part, whose cast_to_ gives
        // the whole handler.
        GRTTIObject* made = meta->create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getMetaClass(), meta);
        EXPECT_EQ(made->cast_to_(meta->typeInfo()), static_cast<void*>(made->cast_to_(GEditorHandler::gTypeInfo_)));
        meta->destroy(made);
        meta->destroy(nullptr);

        bool registered = false;
        for (const GRTTIObject* object : edited) {
            std::unique_ptr<GEditorHandler> handler(GEditorHandler::CreateEditorHandlerFor(object));
            registered = registered || (handler && handler->getMetaClass() == meta);
            if (handler && handler->getMetaClass() == meta) {
                EXPECT_EQ(object->getMetaClass(), c.editedClass);
            }
        }
        EXPECT_EQ(registered, c.editedClass != nullptr);
    }
}

// The material page's type record: no metaclass of its own; cast_to_ gives
// the page for its record and for its bases', null for others.
TEST(EditorHandlerRegistrationTest, TheMaterialPageHasATypeRecordWithoutAMetaclass) {
    CVorizMaterialDlg page(nullptr);
    EXPECT_STREQ(page.getTypeInfo_().name(), "Voriz::CVorizMaterialDlg");
    EXPECT_EQ(GMetaClass::Find("Voriz::CVorizMaterialDlg"), nullptr);
    EXPECT_EQ(page.getMetaClass(), &MaterialTitleDlg::metaclass_);
    EXPECT_EQ(page.cast_to_(CVorizMaterialDlg::gTypeInfo_), &page);
    EXPECT_EQ(page.cast_to_(MaterialTitleDlg::gTypeInfo_), static_cast<MaterialTitleDlg*>(&page));
    const type_info unrelated("Voriz::Unrelated");
    EXPECT_EQ(page.cast_to_(unrelated), nullptr);
}

// set_object takes only its class; another object, or none, leaves the
// handler with what it had.
TEST(EditorHandlerObjectTest, SetObjectTakesOnlyItsClass) {
    KimbrelMesh mesh;
    KimbrelMesh other;
    VorizMaterial material;
    VorizMaterial otherMaterial;
    Shader plain;
    struct Case {
        const char* label;
        std::function<GEditorHandler*()> make;
        GRTTIObject* own;
        GRTTIObject* sameClass;
        std::vector<GRTTIObject*> refused;
    } const cases[] = {
        {"file", [] { return new KimbrelHandler; }, &mesh, &other, {&material, &plain, nullptr}},
        {"object list", [] { return new VorizObjectListHandler; }, &mesh, &other, {&material, &plain, nullptr}},
        {"material table", [] { return new VorizMaterialTableHandler; }, &mesh, &other,
         {&material, &plain, nullptr}},
        {"material", [] { return new VorizMaterialHandler; }, &material, &otherMaterial, {&mesh, &plain, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<GEditorHandler> handler(c.make());
        for (GRTTIObject* refused : c.refused) handler->set_object(refused);
        EXPECT_EQ(handler->get_object(), nullptr);
        handler->set_object(c.own);
        EXPECT_EQ(handler->get_object(), c.own);
        for (GRTTIObject* refused : c.refused) handler->set_object(refused);
        EXPECT_EQ(handler->get_object(), c.own);
        handler->set_object(c.sameClass);
        EXPECT_EQ(handler->get_object(), c.sameClass);
    }
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA

G_RTTI_DEFINE(EntryNodeHandler, "EntryNodeHandler", nullptr, GEditorHandler)
EntryNodeHandler::~EntryNodeHandler() = default;

namespace {

using EditorTreeTest = LiveEditorTest;

// The node tree of a live mesh. Unbound: the Voriz nodes only. Built: the
// material table lists the five materials in label order, and the host's
// mesh nodes follow (the native material, listing its five entries, which
// are the same materials in the order the build added them: the props'
// (the ball's, the hat's), then the figure's pants, shirt and skin, as its
// geometry first uses them). An Editable material has
// the host's material nodes under it (here its one entry), wherever it is
// listed.
TEST_F(EditorTreeTest, TheNodesOfUnboundBuiltAndEditedMeshes) {
    const std::vector<std::string> voriz = {"0 KimbrelMeshHandler", "1 KimbrelHandler", "2 VorizObjectListHandler",
                                            "2 VorizMaterialTableHandler"};
    std::vector<std::string> built = voriz;
    for (int i = 0; i < 5; ++i) built.push_back("3 VorizMaterialHandler");
    built.push_back("1 VorizNativeMaterialHandler");
    for (int i = 0; i < 5; ++i) built.push_back("2 VorizMaterialHandler");
    // "Boxer / skin" Editable: fourth in the table, last among the entries.
    std::vector<std::string> edited = built;
    edited.insert(edited.begin() + 8, "4 EntryNodeHandler");
    edited.push_back("3 EntryNodeHandler");

    KimbrelMesh* unbound = NewMesh();
    ASSERT_TRUE(editor_->edit(unbound));
    EXPECT_EQ(Tree(), voriz);

    KimbrelMesh* mesh = Built(0.0f);
    ASSERT_TRUE(editor_->edit(mesh));
    EXPECT_EQ(Tree(), built);
    EXPECT_EQ(Node("VorizMaterialHandler", 0)->get_object(), static_cast<GRTTIObject*>(mesh->materials.Material(0)));
    EXPECT_EQ(Node("VorizMaterialHandler", 5)->get_object(),
              static_cast<GRTTIObject*>(mesh->native_material()->get_entry(0)));
    std::vector<std::string> entries;
    for (long i = 0; i < mesh->native_material()->entryCount(); ++i)
        entries.emplace_back(mesh->native_material()->get_entry(i)->label);
    EXPECT_EQ(entries, (std::vector<std::string>{"Ball / ballRed", "Hat / hatFelt", "Boxer / pants", "Boxer / shirt",
                                                 "Boxer / skin"}));

    mesh->materials.Material(3)->editable = 1;
    ASSERT_TRUE(editor_->edit(mesh));
    EXPECT_EQ(Tree(), edited);
}

// Clearing "Editable" on the material page takes the material's nodes away
// at the editor's next refresh; the material stays in the list until the
// next full build replaces it.
TEST_F(EditorTreeTest, ClearingEditableDropsTheSubNodesAndKeepsTheMaterial) {
    KimbrelMesh* mesh = Built(0.0f);
    VorizMaterial* skin = mesh->materials.Material(3);
    skin->editable = 1;
    auto* page = Open<CVorizMaterialDlg>(mesh, "VorizMaterialHandler",
                                         [](CDialog& dialog) {
                                             EXPECT_EQ(dialog.IsDlgButtonChecked(Voriz::kMaterialEditableCheck), 1u);
                                             dialog.CheckDlgButton(Voriz::kMaterialEditableCheck, 0);
                                             EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
                                         },
                                         3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(skin->editable, 0);
    EXPECT_EQ(editor_->PendingRefreshes(), 1u);
    const size_t before = Tree().size();
    EXPECT_EQ(editor_->RunDelayedRefreshes(), 1u);
    EXPECT_EQ(Tree().size(), before - 1) << "the sub-node under the table went";
    EXPECT_EQ(mesh->materials.Material(3), skin);
    GEditorHandler* node = Node("VorizMaterialHandler", 3);
    ASSERT_EQ(node->get_object(), static_cast<GRTTIObject*>(skin));
    ASSERT_TRUE(mesh->Rebuild(0.0f, true));
    EXPECT_EQ(Labels(*mesh), kEditorSampleLabels);
    EXPECT_EQ(node->get_object(), nullptr) << "the material was deleted";
}

// Each material has one owner, the mesh's list; the native material's
// entries are those same objects, never copies, also for a mesh read from a
// project (loaded at once, or loaded later). An edit through the material
// table's node or the native material's node is the one material's.
TEST_F(EditorTreeTest, AnEditThroughEitherSubtreeReachesTheSameMaterial) {
    std::vector<uint8_t> stored;
    {
        KimbrelMesh* source = Built(0.0f);
        source->materials.Material(3)->editable = 1;  // Boxer / skin
        stored = Written(*source);
    }
    enum class Made { Built, ReadLoading, ReadThenBuilt };
    struct Case {
        const char* label;
        Made made;
    } const cases[] = {
        {"built", Made::Built},
        {"read with preloading", Made::ReadLoading},
        {"read, built later", Made::ReadThenBuilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh* mesh = nullptr;
        if (c.made == Made::Built) {
            mesh = Built(0.0f);
        } else {
            KimbrelMesh::WritePreloadSetting(c.made == Made::ReadLoading);
            mesh = NewMesh();
            ipstream in(stored.data(), stored.size());
            in.readStreamable(*mesh);
            ASSERT_TRUE(in.good());
            if (c.made == Made::ReadThenBuilt) {
                ASSERT_NE(mesh->native_material(), nullptr);
                EXPECT_EQ(mesh->native_material()->entryCount(), 0) << "nothing built yet";
                ASSERT_EQ(mesh->materials.count, 1) << "the stored edited material";
                ASSERT_TRUE(mesh->Open(mesh->vorizFile));
                ASSERT_TRUE(mesh->Rebuild(0.0f, true));
            }
            KimbrelMesh::WritePreloadSetting(true);
        }
        EmulatedMaterial3DS* native = mesh->native_material();
        ASSERT_NE(native, nullptr);
        ASSERT_EQ(native->entryCount(), mesh->materials.count);
        EXPECT_EQ(native->get_entries_table()->shouldDelete, 0) << "the list owns them";
        int skinEntry = -1;
        for (long i = 0; i < native->entryCount(); ++i) {
            bool inList = false;
            for (long m = 0; m < mesh->materials.count; ++m)
                inList = inList || native->get_entry(i) == static_cast<Shader*>(mesh->materials.Material(m));
            EXPECT_TRUE(inList) << native->get_entry(i)->label;
            if (native->get_entry(i) == static_cast<Shader*>(mesh->materials.Material(3))) skinEntry = static_cast<int>(i);
        }
        ASSERT_GE(skinEntry, 0);
        VorizMaterial* skin = mesh->materials.Material(3);
        ASSERT_STREQ(skin->label, "Boxer / skin");
        const struct {
            const char* subtree;
            int node;
            const char* name;
        } edits[] = {{"material table", 3, "Through the table"},
                     {"native material", static_cast<int>(mesh->materials.count) + skinEntry, "Through the native"}};
        for (const auto& edit : edits) {
            SCOPED_TRACE(edit.subtree);
            auto* page = Open<CVorizMaterialDlg>(
                mesh, "VorizMaterialHandler",
                [&](CDialog& dialog) {
                    dialog.SetDlgItemText(Voriz::kMaterialObjectEdit, edit.name);
                    EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
                },
                edit.node);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(Node("VorizMaterialHandler", edit.node)->get_object(), static_cast<GRTTIObject*>(skin));
            EXPECT_STREQ(skin->vorizObjectName.str, edit.name);
            EXPECT_EQ(native->get_entry(skinEntry), static_cast<Shader*>(skin));
        }
    }
}

// --- The Voriz File page ---------------------------------------------------------------

using VorizFilePageTest = LiveEditorTest;

// set_data fills the page from the mesh: the sample has 30 frames; the
// statistics are the reader's text with "\r\n" between lines.
TEST_F(VorizFilePageTest, TheFieldsShowTheMesh) {
    KimbrelMesh* mesh = Built(3.0f);
    mesh->scale = 2.5;
    mesh->rotateModel = false;
    mesh->vorizTrack.set_interpolator(new GDoubleLoopInterpolator(new GLinearDoubleInterpolator));
    AfxGetApp()->WriteProfileInt("Advanced", "VorizPreload", 0);
    auto* page = Open<CVorizSceneDlg>(mesh, "KimbrelHandler");
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(Text(*page, Voriz::kSceneFileEdit), "T:\\Wave.pz3");
    EXPECT_STREQ(Text(*page, Voriz::kSceneFrameEdit), "3");
    EXPECT_STREQ(Text(*page, Voriz::kSceneFrameCountEdit), "30");
    EXPECT_STREQ(Text(*page, Voriz::kSceneScaleEdit), "2.5");
    EXPECT_EQ(page->IsDlgButtonChecked(Voriz::kScenePreloadCheck), 0u);
    EXPECT_EQ(page->IsDlgButtonChecked(Voriz::kSceneRotateCheck), 0u);
    EXPECT_EQ(page->IsDlgButtonChecked(Voriz::kSceneLoopCheck), 1u);
    EXPECT_EQ(Text(*page, Voriz::kSceneStatisticsEdit), std::string(mesh->SceneStatisticsText("\r\n").str));
    EXPECT_NE(std::string(Text(*page, Voriz::kSceneStatisticsEdit)).find("\r\nFrames: 30\r\n"), std::string::npos);
    // The frame field is bound to the mesh's Voriz-frame track.
    ASSERT_EQ(page->TrackPairs().size(), 1u);
    EXPECT_EQ(page->TrackPairs()[0].first, &page->m_frameControl);
    EXPECT_EQ(page->TrackPairs()[0].second, &mesh->vorizTrack);
    EXPECT_EQ(page->m_frameControl.Control(), page->FindControl(Voriz::kSceneFrameEdit));

    KimbrelMesh* fresh = NewMesh();
    auto* empty = Open<CVorizSceneDlg>(fresh, "KimbrelHandler");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(Text(*empty, Voriz::kSceneFileEdit), "");
    EXPECT_STREQ(Text(*empty, Voriz::kSceneFrameCountEdit), "0");
    EXPECT_STREQ(Text(*empty, Voriz::kSceneScaleEdit), "1");
    EXPECT_EQ(empty->IsDlgButtonChecked(Voriz::kSceneRotateCheck), 1u);
    EXPECT_EQ(empty->IsDlgButtonChecked(Voriz::kSceneLoopCheck), 0u);
    EXPECT_STREQ(Text(*empty, Voriz::kSceneStatisticsEdit), "");
}

// On a new mesh only "Load..." is enabled; once a file is bound, all three.
TEST_F(VorizFilePageTest, TheButtonsFollowTheBinding) {
    struct Case {
        const char* label;
        bool bound;
    } const cases[] = {{"new mesh", false}, {"loaded", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh* mesh = c.bound ? Built(0.0f) : NewMesh();
        auto* page = Open<CVorizSceneDlg>(mesh, "KimbrelHandler");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Enabled(*page, Voriz::kSceneLoadButton));
        EXPECT_EQ(Enabled(*page, Voriz::kSceneReloadButton), c.bound);
        EXPECT_EQ(Enabled(*page, Voriz::kSceneRemoveButton), c.bound);
    }
}

// Applying the page. A vertex update keeps the materials (the same objects)
// and the faces; a full rebuild makes them anew, at the page's frame when
// that changed too (one build, one notice). A frame the mesh holds as a
// float (0.1) is no change when applied again. Heights of the sample at
// frame 0 (turned to Z up): 0 to 1.1875, the hat's top; twice that at scale
// 2; not turned, the height is y and z runs from -0.0625 (the figure's
// back, y 0.0625 turned) to 0.5625 (the ball's front).
TEST_F(VorizFilePageTest, ApplyUpdatesOrRebuildsAsTheFieldsSay) {
    struct Case {
        const char* label;
        float builtAt;
        const char* frame;
        const char* scale;
        UINT rotate;
        bool full;
        bool vertexUpdate;
        double maxZ;
        size_t notices;
    } const cases[] = {
        {"nothing changed", 0.0f, "0", "1", 1, false, false, 1.1875, 0},
        {"frame only", 0.0f, "14", "1", 1, false, true, -1, 1},
        {"scale 1 to 2", 0.0f, "0", "2", 1, true, false, 2.375, 1},
        {"rotate cleared", 0.0f, "0", "1", 0, true, false, 0.5625, 1},
        {"frame and scale", 0.0f, "14", "2", 1, true, true, -1, 1},
        {"frame 0.1 unchanged", 0.1f, "0.1", "1", 1, false, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh* mesh = Built(c.builtAt);
        const Watched first(mesh->materials.Material(0));
        const size_t notices = HostContextNotices().size();
        auto* page = Open<CVorizSceneDlg>(mesh, "KimbrelHandler", [&](CDialog& dialog) {
            dialog.SetDlgItemText(Voriz::kSceneFrameEdit, c.frame);
            dialog.SetDlgItemText(Voriz::kSceneScaleEdit, c.scale);
            dialog.CheckDlgButton(Voriz::kSceneRotateCheck, c.rotate);
            EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
        });
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(first.Gone(), c.full);
        EXPECT_EQ(mesh->vorizFrame, c.vertexUpdate ? 14.0f : c.builtAt);
        EXPECT_EQ(mesh->scale, std::stod(c.scale));
        EXPECT_EQ(mesh->rotateModel, c.rotate != 0);
        EXPECT_EQ(mesh->vertexCount, 91);
        EXPECT_EQ(mesh->faceCount, 134);
        if (c.maxZ >= 0) {
            EXPECT_EQ(mesh->boundingBox.max.z, c.maxZ);
        }
        ASSERT_EQ(HostContextNotices().size(), notices + c.notices);
        for (size_t i = notices; i < HostContextNotices().size(); ++i)
            EXPECT_EQ(HostContextNotices()[i], (std::pair<long, long>{21, 0}));
        EXPECT_EQ(editor_->PendingRefreshes(), 0u) << "no editor refresh from this page";
        EXPECT_TRUE(ui_.Calls("box").empty());
    }
}

// "Loop animation" on wraps a new linear interpolator in a new looping one;
// off gives a plain linear one; unchanged keeps the track's own. "Load on
// project open" is written to the profile.
TEST_F(VorizFilePageTest, ApplySetsTheLoopAndThePreloadSetting) {
    KimbrelMesh* mesh = NewMesh();
    struct Case {
        const char* label;
        UINT loop;
        UINT preload;
        bool looping;
        bool kept;
    } const cases[] = {
        {"on", 1, 0, true, false},
        {"on again", 1, 1, true, true},
        {"off", 0, 0, false, false},
        {"off again", 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const GAnimationInterpolator* before = mesh->vorizTrack.interpolator();
        ASSERT_NE(Open<CVorizSceneDlg>(mesh, "KimbrelHandler",
                                       [&](CDialog& dialog) {
                                           dialog.CheckDlgButton(Voriz::kSceneLoopCheck, c.loop);
                                           dialog.CheckDlgButton(Voriz::kScenePreloadCheck, c.preload);
                                           EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
                                       }),
                  nullptr);
        GAnimationInterpolator* now = mesh->vorizTrack.interpolator();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now == before, c.kept);
        auto* loop = static_cast<GDoubleLoopInterpolator*>(now->cast_to_(GDoubleLoopInterpolator::gTypeInfo_));
        EXPECT_EQ(loop != nullptr, c.looping);
        if (loop) {
            EXPECT_EQ(loop->inner()->getMetaClass(), &GLinearDoubleInterpolator::metaclass_);
        } else {
            EXPECT_EQ(now->getMetaClass(), &GLinearDoubleInterpolator::metaclass_);
        }
        EXPECT_EQ(AfxGetApp()->GetProfileInt("Advanced", "VorizPreload", -1), c.preload);
    }
}

// The range checks, in the page's exchange order: the scale (0.01 to
// 100000) before the frame (0 to 20000). A refused page changes nothing and
// the class library names the first value out of range.
TEST_F(VorizFilePageTest, TheScaleAndFrameRangesAreChecked) {
    const std::string scaleRange = "Please enter a number between 0.01 and 100000.";
    const std::string frameRange = "Please enter a number between 0 and 20000.";
    struct Case {
        const char* label;
        const char* scale;
        const char* frame;
        const std::string* refusal;  // null: accepted
    } const cases[] = {
        {"scale 0.005", "0.005", "0", &scaleRange},
        {"scale 200000", "200000", "0", &scaleRange},
        {"scale 0.01", "0.01", "0", nullptr},
        {"scale 100000", "100000", "0", nullptr},
        {"frame 20000", "1", "20000", nullptr},
        {"frame 20000.5", "1", "20000.5", &frameRange},
        {"frame -1", "1", "-1", &frameRange},
        {"both out: the scale is named", "0", "30000", &scaleRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh* mesh = NewMesh();
        ui_.calls.clear();
        bool applied = false;
        ASSERT_NE(Open<CVorizSceneDlg>(mesh, "KimbrelHandler",
                                       [&](CDialog& dialog) {
                                           dialog.SetDlgItemText(Voriz::kSceneScaleEdit, c.scale);
                                           dialog.SetDlgItemText(Voriz::kSceneFrameEdit, c.frame);
                                           dialog.CheckDlgButton(Voriz::kSceneRotateCheck, 0);
                                           applied = static_cast<PEPage&>(dialog).Apply();
                                       }),
                  nullptr);
        EXPECT_EQ(applied, c.refusal == nullptr);
        const std::vector<UiCall> boxes = ui_.Calls("box");
        if (c.refusal) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, *c.refusal);
            EXPECT_EQ(mesh->scale, 1.0);
            EXPECT_TRUE(mesh->rotateModel) << "nothing applied";
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(mesh->scale, std::stod(c.scale));
            EXPECT_EQ(mesh->vorizFrame, std::stof(c.frame)) << "no scene: only the frame is kept";
        }
    }
}

// --- Object list and material table pages -----------------------------------------------

using ListPageTest = LiveEditorTest;

// The listed objects' names, as the selection dialog shows them, in the
// order of the enumeration (depth first from the universe: the figure's
// chest, the hat on its head, then the ball), whatever order they were
// listed in.
TEST_F(ListPageTest, TheObjectListShowsTheListedNamesInEnumerationOrder) {
    KimbrelMesh* mesh = Built(0.0f);
    for (const char* name : {"hat", "ball", "chest:1"}) mesh->collector.selection.Insert(IdOf(*mesh, name));
    mesh->collector.excludeFlag = 0;
    auto* page = Open<CVorizObjectListDlg>(mesh, "VorizObjectListHandler");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Strings(*page, Voriz::kObjectList), (std::vector<std::string>{"chest", "Hat", "Ball"}));
    EXPECT_EQ(page->IsDlgButtonChecked(Voriz::kObjectExcludeCheck), 0u);
    EXPECT_TRUE(Enabled(*page, Voriz::kObjectSelectButton));

    // Without a scene: nothing listed, "Select..." disabled, the error text
    // untouched.
    mesh->SetFile(kEditorSample, false);
    mesh->errorText = "kept";
    auto* unloaded = Open<CVorizObjectListDlg>(mesh, "VorizObjectListHandler");
    ASSERT_NE(unloaded, nullptr);
    EXPECT_TRUE(Strings(*unloaded, Voriz::kObjectList).empty());
    EXPECT_FALSE(Enabled(*unloaded, Voriz::kObjectSelectButton));
    EXPECT_STREQ(mesh->errorText.str, "kept");
}

// "Don't import selected objects" unchanged: no rebuild. Changed: a full
// build (the ball left out: 91 - 6 vertices), the editor's tree refreshed
// from its root and the context told.
TEST_F(ListPageTest, ApplyingTheObjectListRebuildsOnlyWhenTheFlagChanged) {
    for (const UINT exclude : {1u, 0u}) {
        SCOPED_TRACE(exclude);
        KimbrelMesh* mesh = Built(0.0f);
        mesh->collector.selection.Insert(IdOf(*mesh, "ball"));
        mesh->collector.excludeFlag = 1;
        const Watched first(mesh->materials.Material(0));
        const size_t notices = HostContextNotices().size();
        ASSERT_NE(Open<CVorizObjectListDlg>(mesh, "VorizObjectListHandler",
                                            [&](CDialog& dialog) {
                                                dialog.CheckDlgButton(Voriz::kObjectExcludeCheck, exclude);
                                                EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
                                            }),
                  nullptr);
        const bool changed = exclude == 0;
        EXPECT_EQ(mesh->collector.excludeFlag, exclude);
        EXPECT_EQ(first.Gone(), changed);
        EXPECT_EQ(mesh->vertexCount, changed ? 6 : 91) << "only the ball when the list is what is built";
        EXPECT_EQ(HostContextNotices().size(), notices + (changed ? 1u : 0u));
        EXPECT_EQ(editor_->PendingRefreshes(), changed ? 1u : 0u);
        if (changed) {
            EXPECT_EQ(editor_->RunDelayedRefreshes(), 1u);
            EXPECT_EQ(Tree().front(), "0 KimbrelMeshHandler");
        }
    }
}

// The material table lists the labels in list order; "Substitute materials"
// is stored and waits for the next full build.
TEST_F(ListPageTest, TheMaterialTableListsLabelsAndStoresTheSubstituteFlag) {
    KimbrelMesh* mesh = Built(0.0f);
    const Watched first(mesh->materials.Material(0));
    auto* page = Open<CVorizMaterialTableDlg>(mesh, "VorizMaterialTableHandler", [](CDialog& dialog) {
        EXPECT_EQ(dialog.IsDlgButtonChecked(Voriz::kMaterialSubstituteCheck), 1u);
        dialog.CheckDlgButton(Voriz::kMaterialSubstituteCheck, 0);
        EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
    });
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Strings(*page, Voriz::kMaterialTableList), kEditorSampleLabels);
    EXPECT_EQ(mesh->substituteMaterials, 0);
    EXPECT_FALSE(first.Gone()) << "no rebuild";
    EXPECT_TRUE(HostContextNotices().empty());
}

// --- The material page -------------------------------------------------------------------

using MaterialPageTest = LiveEditorTest;

// The preview shapes, the names and "Editable" on the page; applied, the
// names and the flag are the material's. A material renamed so is no
// longer reused for the records of its old names: the next build makes a
// new "Boxer / skin" beside it.
TEST_F(MaterialPageTest, TheNamesAndEditableAreApplied) {
    KimbrelMesh* mesh = Built(0.0f);
    VorizMaterial* skin = mesh->materials.Material(3);
    auto* page = Open<CVorizMaterialDlg>(
        mesh, "VorizMaterialHandler",
        [](CDialog& dialog) {
            dialog.SetDlgItemText(Voriz::kMaterialObjectEdit, "Boxer 2");
            dialog.SetDlgItemText(kMaterialNameEditId, "Boxer 2 / skin");
            dialog.CheckDlgButton(Voriz::kMaterialEditableCheck, 1);
            EXPECT_TRUE(static_cast<PEPage&>(dialog).Apply());
        },
        3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Strings(*page, Voriz::kMaterialPreviewShapes),
              (std::vector<std::string>{"Sphere", "Cube", "3D Flurrow", "Tree trunk", "Leaf", "Needles"}));
    const DialogSnapshot& shown = ui_.dialogs.back();
    EXPECT_EQ(shown.Find(Voriz::kMaterialObjectEdit)->text, "Boxer");
    EXPECT_EQ(shown.Find(Voriz::kMaterialVorizNameEdit)->text, "skin");
    EXPECT_EQ(shown.Find(kMaterialNameEditId)->text, "Boxer / skin");
    EXPECT_EQ(shown.Find(Voriz::kMaterialEditableCheck)->check, 0);

    EXPECT_STREQ(skin->vorizObjectName.str, "Boxer 2");
    EXPECT_STREQ(skin->vorizMaterialName.str, "skin");
    EXPECT_STREQ(skin->label, "Boxer 2 / skin");
    EXPECT_EQ(skin->editable, 1);

    ASSERT_TRUE(mesh->Rebuild(0.0f, true));
    EXPECT_EQ(Labels(*mesh), (std::vector<std::string>{"Ball / ballRed", "Boxer / pants", "Boxer / shirt",
                                                       "Boxer / skin", "Boxer 2 / skin", "Hat / hatFelt"}));
    EXPECT_EQ(mesh->materials.Material(4), skin);
    EXPECT_EQ(skin->hasVorizData, 1) << "from the first build";
}

// "Reload" is disabled for a material read from a project (no record); on
// a built one it replaces the material's entries by one made from its
// record, as one undoable step.
TEST_F(MaterialPageTest, ReloadReplacesTheEntriesAsOneUndoableStep) {
    VorizMaterial stored("Boxer / skin", "Boxer", "skin");
    stored.editable = 1;
    auto* unbuilt = Open<CVorizMaterialDlg>(&stored, "VorizMaterialHandler");
    ASSERT_NE(unbuilt, nullptr);
    EXPECT_FALSE(Enabled(*unbuilt, Voriz::kMaterialReloadButton));
    EXPECT_FALSE(unbuilt->PressButton(Voriz::kMaterialReloadButton));
    EXPECT_EQ(HostUndoableCount(), 0u);

    KimbrelMesh* mesh = Built(0.0f);
    VorizMaterial* skin = mesh->materials.Material(3);
    auto* extra = new MatEntry;  // a second entry the user added
    skin->items.v_insert(static_cast<GRTTIObject*>(extra));
    void* const old = skin->items.items[0];
    auto* page = Open<CVorizMaterialDlg>(mesh, "VorizMaterialHandler", nullptr, 3);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Enabled(*page, Voriz::kMaterialReloadButton));
    ASSERT_TRUE(page->PressButton(Voriz::kMaterialReloadButton));
    ASSERT_EQ(skin->items.count, 1);
    void* const made = skin->items.items[0];
    EXPECT_NE(made, old);
    auto* entry = static_cast<MatEntry*>(static_cast<GRTTIObject*>(made)->cast_to_(MatEntry::gTypeInfo_));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->label, "Boxer / skin");
    EXPECT_EQ(HostUndoableCount(), 1u) << "one step";

    ASSERT_TRUE(HostUndo());
    ASSERT_EQ(skin->items.count, 2);
    EXPECT_EQ(skin->items.items[0], old);
    EXPECT_EQ(skin->items.items[1], static_cast<void*>(static_cast<GRTTIObject*>(extra)));
    ASSERT_TRUE(HostRedo());
    ASSERT_EQ(skin->items.count, 1);
    EXPECT_EQ(skin->items.items[0], made);
}

// Every page is disabled and enabled as a whole.
TEST_F(MaterialPageTest, PagesAreDisabledAndEnabledAsAWhole) {
    KimbrelMesh* mesh = Built(0.0f);
    const char* const nodes[] = {"KimbrelHandler", "VorizObjectListHandler", "VorizMaterialTableHandler",
                                 "VorizMaterialHandler"};
    for (const char* node : nodes) {
        SCOPED_TRACE(node);
        auto* page = Open<PEPage>(mesh, node);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(IsWindowEnabled(page->m_hWnd));
        page->disable_page();
        EXPECT_FALSE(IsWindowEnabled(page->m_hWnd));
        page->enable_page();
        EXPECT_TRUE(IsWindowEnabled(page->m_hWnd));
    }
}

}  // namespace

#endif
