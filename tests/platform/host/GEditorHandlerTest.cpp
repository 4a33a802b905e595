// Editor handlers, their registration, the property editor's node tree,
// its pages and delayed refreshes.
#include "platform/host/GEditorHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/GAnimationTrack.h"
#include "platform/host/PEPage.h"
#include "platform/host/Shader.h"
#include "platform/win32/Win32Window.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

constexpr UINT kPageId = 500;
// These ids link the template below to the page code: DoDataExchange and OnCommand look for the
// same numbers, so a change here moves both sides together.
constexpr uint32_t kValueId = 1007;
constexpr uint32_t kEditableId = 1016;
constexpr uint32_t kResetId = 1017;

// The page's DoDataExchange runs the base class's exchange and then its own on this one template,
// so the rows must serve both; kValueId and kEditableId are the two the derived page adds.
const HostControlResource kPageControls[] = {
    {HostControlKind::Edit, kMaterialNameEditId, nullptr, 0},
    {HostControlKind::CheckBox, kMaterialCheckerBoardId, "Checker Board", 0},
    {HostControlKind::ComboBox, 14240, nullptr, 0},
    {HostControlKind::Edit, kValueId, nullptr, 0},
    {HostControlKind::CheckBox, kEditableId, "Editable", 0},
    {HostControlKind::PushButton, kResetId, "Reset", 0},
};
const HostDialogResource kPages[] = {
    {kPageId, "", "MS Sans Serif", 8, 141, 151, kPageControls, std::size(kPageControls)}};
// The table holds plain pointers to the arrays above. They are namespace-scope constants and so
// outlive any module handle made from them.
const HostResourceTable kResources = {kHostResourceVersion, nullptr, 0, kPages, std::size(kPages)};

// Set by SetUp and cleared by TearDown. It is a global because get_editor receives just the parent
// window and has to find the module somewhere.
HINSTANCE gPageModule = nullptr;
// Makes the material handlers ask for a refresh whenever they list nodes.
bool gAskAgain = false;

// A material with a value (valid 0 to 10) and an Editable flag; its items
// are its sub-materials.
class TestMaterial : public Shader {
    G_RTTI_DECLARE(TestMaterial);

public:
    // The label "m" is a starting value; the fixture replaces it with set_label so that nodes can
    // be told apart in the tree.
    TestMaterial() : Shader(MaterialShader, "m") {}
    ~TestMaterial() override;
    double value = 1.0;
    // Off by default, so a material adds no sub-nodes until a test turns it on.
    bool editable = false;
};
G_RTTI_DEFINE(TestMaterial, "TestMaterial", nullptr, Shader)
TestMaterial::~TestMaterial() = default;

// A material class of its own that no registrator names.
class DerivedMaterial : public TestMaterial {
    G_RTTI_DECLARE(DerivedMaterial);

public:
    ~DerivedMaterial() override;
};
G_RTTI_DEFINE(DerivedMaterial, "DerivedMaterial", nullptr, TestMaterial)
DerivedMaterial::~DerivedMaterial() = default;

// Values travel in two hops: the handler copies between the material and these members, and the
// data exchange copies between the members and the controls. Changing a member therefore shows
// nothing until UpdateData(FALSE) runs.
class TestMaterialPage : public MaterialTitleDlg {
public:
    using MaterialTitleDlg::MaterialTitleDlg;
    // One function serves both directions, as usual with MFC data exchange. The range check must
    // directly follow the DDX call for the same control, since it judges the number just read.
    // Both limits belong to the range: 10 passes and 10.5 is refused.
    void DoDataExchange(CDataExchange* exchange) override {
        MaterialTitleDlg::DoDataExchange(exchange);
        DDX_Control(exchange, static_cast<int32_t>(kValueId), valueEdit);
        DDX_Double(exchange, static_cast<int32_t>(kValueId), value);
        DDV_MinMaxDouble(exchange, value, 0.0, 10.0);
        DDX_Check(exchange, static_cast<int32_t>(kEditableId), editable);
    }
    // The low 16 bits of the first parameter carry the control id and the high bits the
    // notification code, hence the mask. Commands from other controls must reach the base class,
    // or its own controls would stop responding.
    BOOL OnCommand(WPARAM first, LPARAM second) override {
        if ((first & 0xFFFF) != kResetId) return MaterialTitleDlg::OnCommand(first, second);
        value = 0.0;
        // Writes the members out to the controls, so the edit shows 0. The material itself keeps
        // its value until get_data copies the member over.
        UpdateData(FALSE);
        return TRUE;
    }
    GDouble value;
    // An int rather than a bool because DDX_Check works on an int; set_data and get_data convert
    // at the border to the material.
    int32_t editable = 0;
    GNumEditCtrl valueEdit;
};

// The handler the way a module writes one: its page from the module's
// template, its data on the page's members, a refresh of its sub-nodes
// when Editable changes, and sub-nodes only while Editable.
class TestMaterialHandler : public Material3DSHandler {
    // The class record is what lets a registrator name this class and the editor create instances
    // of it without knowing the type.
    G_RTTI_DECLARE(TestMaterialHandler);

public:
    ~TestMaterialHandler() override;
    // The unique_ptr deletes the page if Create fails, and the caller then gets null. On success
    // release() hands the page over, and the caller becomes responsible for it.
    PEPage* get_editor(CWnd* parent) override {
        auto page = std::make_unique<TestMaterialPage>(this);
        if (!page->Create(gPageModule, kPageId, parent)) return nullptr;
        return page.release();
    }
    // Needs a TestMaterial as the object and a TestMaterialPage as the page: the result of
    // Material() is used unchecked and the page cast is static. The members are filled before the
    // base gets its turn, and a fresh material's value of 1.0 appears in the edit as "1".
    void set_data(PEPage& page) override {
        auto& own = static_cast<TestMaterialPage&>(page);
        own.value = Material()->value;
        own.editable = Material()->editable ? 1 : 0;
        MaterialEditorHandler::set_data(page);
    }
    int get_data(PEPage& page) override {
        // The base goes first and can refuse. On 0 nothing below runs, so a rejected entry such as
        // 10.5 leaves the material's value and flag as they were.
        if (!MaterialEditorHandler::get_data(page)) return 0;
        auto& own = static_cast<TestMaterialPage&>(page);
        Material()->value = own.value;
        const bool editable = own.editable != 0;
        // Compares before assigning so that a refresh is requested for a real change of the flag,
        // not for every Apply.
        if (editable != Material()->editable) {
            Material()->editable = editable;
            // Records a request and leaves the tree alone; the sub-nodes are listed anew when the
            // editor runs its delayed refreshes.
            delayed_refresh_subtree();
        }
        return 1;
    }
    // Pairs the value's edit control with this handler's track. The test finds the pair again by
    // the track's address.
    void map_controls_to_tracks(PEPage& page) override {
        page.wnd_track_pair(static_cast<TestMaterialPage&>(page).valueEdit, track);
    }
    void collect_subnodes(GEditorHandlerCollection& collection) override {
        // Asks before looking at Editable, so even a handler that lists nothing asks again. The
        // refresh test depends on this, because a is no longer Editable by then.
        if (gAskAgain) delayed_refresh_subtree();
        // Leaving the collection untouched is how a handler says it has no sub-nodes. The null
        // check covers a handler without an object.
        if (Material() && Material()->editable) MaterialEditorHandler::collect_subnodes(collection);
    }
    // Goes through the class records rather than a plain cast, so an object of another class gives
    // null, as does having no object.
    TestMaterial* Material() const {
        return get_object() ? static_cast<TestMaterial*>(get_object()->cast_to_(TestMaterial::gTypeInfo_)) : nullptr;
    }
    GAnimatableObject owner;
    // Built from owner, which must stay declared above it: members are constructed in declaration
    // order and destroyed in reverse.
    GDoubleAnimationTrack track{owner};
};
G_RTTI_DEFINE(TestMaterialHandler, "TestMaterialHandler", nullptr, Material3DSHandler)
TestMaterialHandler::~TestMaterialHandler() = default;

// Gives each test a tree of five nodes: the mesh, its native material, a, c below a, and b. The
// registrators are members, so they are in force before SetUp runs and end with the test.
class EditorTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Reset here because a failed assertion can leave a test early with the flag still on.
        gAskAgain = false;
        gPageModule = HostAddModuleResourcesForTesting(kResources);
        ASSERT_NE(gPageModule, nullptr);
        // A mesh whose native material holds materials a (Editable, with the
        // sub-material c) and b.
        auto* native = new EmulatedMaterial3DS;
        mesh.attach_shader(native);
        a = new TestMaterial;
        a->set_label("a");
        a->editable = true;
        c = new TestMaterial;
        c->set_label("c");
        // The cast makes the stored address that of the GRTTIObject part of the material.
        a->items.v_insert(static_cast<GRTTIObject*>(c));
        b = new TestMaterial;
        b->set_label("b");
        // The order of these two calls is the order of the nodes. With b last, a sub-node of b
        // becomes the last line of the tree.
        native->add_material(a);
        native->add_material(b);
    }
    void TearDown() override {
        UnloadModule(gPageModule);
        gPageModule = nullptr;
        HostTest::TearDown();
    }

    // Each node as depth, handler class and the label of its object.
    static std::vector<std::string> Tree(const PropertiesEditor& editor) {
        std::vector<std::string> lines;
        for (const auto& [node, depth] : editor.Nodes()) {
            GRTTIObject* object = node->handler->get_object();
            // An object that is no Shader prints as "mesh". The native material has an empty
            // label, which is why its expected lines end in a blank.
            auto* shader = object ? static_cast<Shader*>(object->cast_to_(Shader::gTypeInfo_)) : nullptr;
            lines.push_back(std::to_string(depth) + " " + node->handler->getMetaClass()->name() + " " +
                            (shader ? shader->label : object ? "mesh" : "none"));
        }
        return lines;
    }
    // Finds a handler by object identity, or null if the material has no node. The handler still
    // belongs to its node, so the pointer is good only while that node stays in the tree.
    GEditorHandler* HandlerOf(const PropertiesEditor& editor, const Shader* material) {
        for (const auto& entry : editor.Nodes())
            if (entry.first->handler->get_object() == material) return entry.first->handler.get();
        return nullptr;
    }

    // Each registrator pairs a handler class, named first, with the object class it serves.
    GEditorRegistrator meshes{&Emulated3DSMeshHandler::metaclass_, &Emulated3DSMesh::metaclass_};
    GEditorRegistrator natives{&EmulatedMaterial3DSHandler::metaclass_, &EmulatedMaterial3DS::metaclass_};
    GEditorRegistrator materials{&TestMaterialHandler::metaclass_, &TestMaterial::metaclass_};
    // Declared after the registrators and therefore destroyed before them. A test's editor is
    // local to the test body and is gone before the mesh.
    Emulated3DSMesh mesh;
    TestMaterial* a = nullptr;
    TestMaterial* b = nullptr;
    TestMaterial* c = nullptr;
};

TEST_F(EditorTest, TheTreeComesFromTheRegisteredHandlersAndTheirSubnodes) {
    PropertiesEditor editor;
    ASSERT_TRUE(editor.edit(&mesh));
    // The mesh lists its native material, which lists its entries in order;
    // only a, being Editable, lists its sub-material.
    EXPECT_EQ(Tree(editor), (std::vector<std::string>{
                                "0 Emulated3DSMeshHandler mesh", "1 EmulatedMaterial3DSHandler ",
                                "2 TestMaterialHandler a", "3 TestMaterialHandler c", "2 TestMaterialHandler b"}));
    // A handler needs this link to pass its refresh requests on to the editor.
    for (const auto& entry : editor.Nodes()) EXPECT_EQ(entry.first->handler->get_property_editor(), &editor);

    // Editing null reports failure and also drops the former tree, so the root is null afterwards.
    EXPECT_FALSE(editor.edit(nullptr));
    EXPECT_EQ(editor.root(), nullptr);
}

// The lookup starts at the object's own class and climbs to the bases. DerivedMaterial has no
// entry and ends at TestMaterial's handler; a plain Shader finds none on its way up.
TEST_F(EditorTest, HandlersAreMadeForTheRegisteredClassOrItsNearestBase) {
    Shader plain;
    DerivedMaterial derived;
    struct Case {
        const char* label;
        const GRTTIObject* object;
        const char* handler;  // null: none
    } table[] = {
        {"no object", nullptr, nullptr},
        {"class without a handler", &plain, nullptr},
        {"registered class", b, "TestMaterialHandler"},
        {"derived from a registered class", &derived, "TestMaterialHandler"},
        {"host mesh", &mesh, "Emulated3DSMeshHandler"},
    };
    for (const Case& row : table) {
        // The caller owns the created handler and must set its object afterwards, as the last
        // check of the loop shows.
        std::unique_ptr<GEditorHandler> handler(GEditorHandler::CreateEditorHandlerFor(row.object));
        if (!row.handler) {
            EXPECT_EQ(handler, nullptr) << row.label;
            continue;
        }
        ASSERT_NE(handler, nullptr) << row.label;
        EXPECT_STREQ(handler->getMetaClass()->name(), row.handler) << row.label;
        EXPECT_EQ(handler->get_object(), nullptr) << row.label << ": the object is not set";
    }
    {
        // A registrator registers only while it lives.
        GEditorRegistrator plainShaders(&MaterialEditorHandler::metaclass_, &Shader::metaclass_);
        std::unique_ptr<GEditorHandler> handler(GEditorHandler::CreateEditorHandlerFor(&plain));
        ASSERT_NE(handler, nullptr);
        EXPECT_STREQ(handler->getMetaClass()->name(), "MaterialEditorHandler");
    }
    // The registrator above has left its scope, so the same object is without a handler again.
    EXPECT_EQ(GEditorHandler::CreateEditorHandlerFor(&plain), nullptr);
}

// A refused object changes nothing: the mesh handler keeps its mesh, and the material handler,
// which had none, stays at null.
TEST_F(EditorTest, SetObjectTakesOnlyItsClassAndForgetsAnObjectThatGoes) {
    Emulated3DSMeshHandler meshHandler;
    meshHandler.set_object(&mesh);
    meshHandler.set_object(b);  // not a mesh: unchanged
    EXPECT_EQ(meshHandler.get_object(), &mesh);

    MaterialEditorHandler materialHandler;
    materialHandler.set_object(&mesh);
    EXPECT_EQ(materialHandler.get_object(), nullptr);
    {
        Shader gone;
        materialHandler.set_object(&gone);
        EXPECT_EQ(materialHandler.get_object(), &gone);
    }
    // The shader was destroyed at the closing brace, and the handler's pointer was cleared with it
    // instead of dangling.
    EXPECT_EQ(materialHandler.get_object(), nullptr);
}

TEST_F(EditorTest, APageOpensRefusesAValueOutOfRangeAppliesAndRefreshesLater) {
    PropertiesEditor editor;
    ASSERT_TRUE(editor.edit(&mesh));
    GEditorHandler* handlerOfB = HandlerOf(editor, b);
    ASSERT_NE(handlerOfB, nullptr);

    std::vector<bool> applied;
    std::string shownName, shownValue;
    // Runs inside editor.open and plays the user. It captures the locals by reference, so what it
    // notes down can be checked after open returns.
    ui.pageDriver = [&](PEPage& page) {
        CString text;
        page.GetDlgItemText(kMaterialNameEditId, text);
        shownName = static_cast<const char*>(text);
        page.GetDlgItemText(kValueId, text);
        shownValue = static_cast<const char*>(text);
        page.SetDlgItemText(kValueId, "10.5");  // beyond the upper limit
        // This Apply is refused, which accounts for the first entry of applied and for the single
        // message box below.
        applied.push_back(page.Apply());
        page.SetDlgItemText(kValueId, "10");  // the limit itself passes
        page.SetDlgItemText(kMaterialNameEditId, "renamed");
        page.CheckDlgButton(kEditableId, 1);
        // Stores 10, the new name and the flag. The flag changes from false to true, which records
        // the one pending refresh checked further down.
        applied.push_back(page.Apply());
    };
    PEPage* page = editor.open(handlerOfB);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ui.pagesRun, 1);
    EXPECT_EQ(page->handler(), handlerOfB);
    EXPECT_TRUE(page->IsOpen());
    EXPECT_EQ(shownName, "b");
    EXPECT_EQ(shownValue, "1");
    EXPECT_EQ(applied, (std::vector<bool>{false, true}));
    ASSERT_EQ(ui.boxes.size(), 1u);  // the range message, once
    EXPECT_EQ(ui.boxes[0].first, kHostStyleExclamation);
    EXPECT_DOUBLE_EQ(b->value, 10.0);
    EXPECT_STREQ(b->label, "renamed");
    EXPECT_TRUE(b->editable);
    ASSERT_EQ(page->TrackPairs().size(), 1u);
    EXPECT_EQ(page->TrackPairs()[0].second, &static_cast<TestMaterialHandler*>(handlerOfB)->track);

    // b's sub-nodes change only when the recorded refresh runs.
    auto* d = new TestMaterial;
    d->set_label("d");
    // Added after the refresh was requested, yet it still gets a node, because the sub-nodes are
    // listed when the refresh runs and not when it is asked for.
    b->items.v_insert(static_cast<GRTTIObject*>(d));
    EXPECT_EQ(editor.PendingRefreshes(), 1u);
    EXPECT_EQ(Tree(editor).size(), 5u);
    EXPECT_EQ(editor.RunDelayedRefreshes(), 1u);
    EXPECT_EQ(editor.PendingRefreshes(), 0u);
    EXPECT_EQ(Tree(editor).back(), "3 TestMaterialHandler d");
    // A refresh replaces what lies below b's node, not the node itself, so the page open for b
    // survives.
    EXPECT_EQ(editor.page(), page);  // b's own page stays

    // A button the page handles itself.
    EXPECT_TRUE(page->PressButton(kResetId));
    CString text;
    page->GetDlgItemText(kValueId, text);
    EXPECT_STREQ(text, "0");
}

TEST_F(EditorTest, RefreshesRunOnceAndPassOverNodesGoneMeanwhile) {
    PropertiesEditor editor;
    ASSERT_TRUE(editor.edit(&mesh));
    GEditorHandler* handlerOfA = HandlerOf(editor, a);
    GEditorHandler* handlerOfC = HandlerOf(editor, c);
    ASSERT_TRUE(handlerOfA && handlerOfC);
    ui.pageDriver = nullptr;
    ASSERT_NE(editor.open(handlerOfC), nullptr);

    // The second request for the same handler is merged with the first: three calls leave two
    // pending.
    editor.delayed_refresh_subtree_of(handlerOfA);
    editor.delayed_refresh_subtree_of(handlerOfA);
    editor.delayed_refresh_subtree_of(handlerOfC);
    EXPECT_EQ(editor.PendingRefreshes(), 2u);
    // Set directly on the material, past get_data, so this change adds no request of its own.
    a->editable = false;
    // a's refresh removes c's node (and its open page); c's refresh is gone.
    EXPECT_EQ(editor.RunDelayedRefreshes(), 1u);
    // The page belonged to c's handler and closed with its node. From here on handlerOfC must not
    // be used, while handlerOfA stays valid.
    EXPECT_EQ(editor.page(), nullptr);
    EXPECT_EQ(Tree(editor), (std::vector<std::string>{"0 Emulated3DSMeshHandler mesh",
                                                      "1 EmulatedMaterial3DSHandler ", "2 TestMaterialHandler a",
                                                      "2 TestMaterialHandler b"}));
    // A handler that asks again whenever it lists its nodes waits for the
    // next run instead of holding this one.
    gAskAgain = true;
    editor.delayed_refresh_subtree_of(handlerOfA);
    EXPECT_EQ(editor.RunDelayedRefreshes(), 1u);
    // The request made during the run was kept for later. Were it served at once, the run would
    // never end while gAskAgain is on.
    EXPECT_EQ(editor.PendingRefreshes(), 1u);
    gAskAgain = false;
    EXPECT_EQ(editor.RunDelayedRefreshes(), 1u);
    EXPECT_EQ(editor.PendingRefreshes(), 0u);

    // A handler outside any editor asks nobody.
    TestMaterialHandler loose;
    loose.delayed_refresh_subtree();
    // The editor opens pages for handlers in its own tree; this one is in none.
    EXPECT_EQ(editor.open(&loose), nullptr);
}

TEST_F(EditorTest, AWideTreeAndAHandlerWithoutAPage) {
    // Many entries: every one gets its node, in order.
    auto* native = mesh.native_material();
    constexpr long kMany = 20000;
    // The new materials are not Editable and bring no sub-nodes, so the count is the fixture's 5
    // plus 20000, or 20005.
    for (long i = 0; i < kMany; ++i) native->add_material(new TestMaterial);
    PropertiesEditor editor;
    ASSERT_TRUE(editor.edit(&mesh));
    EXPECT_EQ(editor.Nodes().size(), static_cast<size_t>(5 + kMany));
    // The mesh's handler makes no page here; nothing reaches the user.
    EXPECT_EQ(editor.open(editor.root()->handler.get()), nullptr);
    EXPECT_EQ(ui.pagesRun, 0);
}

TEST_F(EditorTest, PagesDisableAndEnableTheirWindow) {
    // Made without a handler, to test the window functions by themselves.
    TestMaterialPage page(nullptr);
    ASSERT_TRUE(page.Create(gPageModule, kPageId, nullptr));
    ASSERT_NE(page.m_hWnd, nullptr);
    page.disable_page();
    EXPECT_FALSE(IsWindowEnabled(page.m_hWnd));
    page.enable_page();
    EXPECT_TRUE(IsWindowEnabled(page.m_hWnd));
    // DDX_Control has tied the member to the template's control, so both name the same window.
    EXPECT_EQ(page.valueEdit.m_hWnd, page.FindControl(kValueId)->window);
    EXPECT_FALSE(page.Apply());  // no handler
    // The class system sees the page through its own records.
    EXPECT_EQ(page.cast_to_(MaterialTitleDlg::gTypeInfo_), static_cast<void*>(static_cast<MaterialTitleDlg*>(&page)));
    // A cast to a base record must give the address of that base part, hence the static_cast
    // before the conversion to void*.
    EXPECT_EQ(page.cast_to_(PEPage::gTypeInfo_), static_cast<void*>(static_cast<PEPage*>(&page)));
}

}  // namespace
