// Support of the editor handler and property page tests: live meshes of the
// host's scene over a copy of the sample (T:\Wave.pz3, 30 frames), edited in
// the host's property editor and driven through the scripted user interface.
#pragma once

#ifdef VORIZ_SAMPLE_DATA

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/EditorHandlers.h"
#include "host/KimbrelMesh.h"
#include "host/LoadedSceneCache.h"
#include "host/PropertyPages.h"
#include "platform/host/GPointer.h"
#include "platform/host/HostCommands.h"
#include "platform/host/PEPage.h"
#include "platform/win32/Win32Window.h"
#include "tests/host/HostSceneTestSupport.h"

inline constexpr char kEditorSample[] = "T:\\Wave.pz3";

// The five materials of the sample, sorted by label.
inline const std::vector<std::string> kEditorSampleLabels = {"Ball / ballRed", "Boxer / pants", "Boxer / shirt",
                                                             "Boxer / skin", "Hat / hatFelt"};

// A node for the host's material entries: the host's own material sub-nodes
// are not made by its stand-in.
class EntryNodeHandler : public GEditorHandler {
    G_RTTI_DECLARE(EntryNodeHandler);

public:
    ~EntryNodeHandler() override;
};

// Follows an object through a linked pointer: gone once it is deleted, even
// when a new object takes its address.
struct Watched {
    explicit Watched(GRTTIObject* object) {
        pointer.object = object;
        pointer.link_object();
    }
    bool Gone() const { return pointer.object == nullptr; }
    GPointer pointer;
};

class LiveEditorTest : public LinkedSampleTest {
protected:
    void TearDown() override {
        editor_.reset();
        HostResetStateForTesting();  // the history and the scene's meshes go
        EXPECT_EQ(TheLoadedSceneCache().count, 0) << "every mesh gave its scene back";
        LinkedSampleTest::TearDown();
    }

    // A new mesh of the host's scene.
    static Voriz::KimbrelMesh* NewMesh() {
        auto* mesh = new Voriz::KimbrelMesh;
        HostSceneInsert(mesh);
        return mesh;
    }
    // A mesh of the host bound to file and fully built at frame.
    static Voriz::KimbrelMesh* Built(float frame, const char* file = kEditorSample) {
        Voriz::KimbrelMesh* mesh = NewMesh();
        EXPECT_TRUE(mesh->SetFile(file, true)) << mesh->errorText.str;
        EXPECT_TRUE(mesh->Rebuild(frame, true)) << mesh->errorText.str;
        return mesh;
    }
    static uint32_t IdOf(Voriz::KimbrelMesh& mesh, const char* name) {
        ObjectTreeItemList items(kTreeItemGrowStep);
        EXPECT_TRUE(mesh.EnumerateObjects(&items, kHostObjectOptions));
        for (long i = 0; i < items.count(); ++i)
            if (std::strcmp(items[i].name, name) == 0) return items[i].id;
        ADD_FAILURE() << name;
        return 0;
    }
    static std::vector<std::string> Labels(const Voriz::KimbrelMesh& mesh) {
        std::vector<std::string> labels;
        for (long i = 0; i < mesh.materials.count; ++i) labels.emplace_back(mesh.materials.Material(i)->label);
        return labels;
    }

    // The editor's nodes, depth first, as "<depth> <class name>".
    std::vector<std::string> Tree() const {
        std::vector<std::string> lines;
        for (const auto& [node, depth] : editor_->Nodes())
            lines.push_back(std::to_string(depth) + " " + node->handler->getMetaClass()->name());
        return lines;
    }
    // The nth node (from 0, depth first) of the handler class named.
    GEditorHandler* Node(const char* className, int nth = 0) const {
        for (const auto& [node, depth] : editor_->Nodes())
            if (std::strcmp(node->handler->getMetaClass()->name(), className) == 0 && nth-- == 0)
                return node->handler.get();
        ADD_FAILURE() << className;
        return nullptr;
    }
    // Edits mesh and opens the nth node of the class named, running script on
    // its page; the page.
    template <class Page>
    Page* Open(GRTTIObject* object, const char* className, ScriptedHostUi::DialogScript script = nullptr,
               int nth = 0) {
        if (!editor_->edit(object)) {
            ADD_FAILURE() << "no editor";
            return nullptr;
        }
        GEditorHandler* handler = Node(className, nth);
        if (script) ui_.pageScripts.push_back(std::move(script));
        PEPage* page = handler ? editor_->open(handler) : nullptr;
        return dynamic_cast<Page*>(page);
    }
    static bool Enabled(CDialog& page, int32_t id) {
        CWnd* control = page.GetDlgItem(id);
        return control && IsWindowEnabled(control->m_hWnd);
    }
    static const char* Text(const CDialog& page, uint32_t id) {
        const HostControl* control = page.FindControl(id);
        return control ? control->text.c_str() : "(none)";
    }
    static std::vector<std::string> Strings(const CDialog& page, uint32_t id) {
        const HostControl* control = page.FindControl(id);
        return control ? control->strings : std::vector<std::string>{"(none)"};
    }

    std::unique_ptr<PropertiesEditor> editor_ = std::make_unique<PropertiesEditor>();
    GEditorRegistrator entries_{&EntryNodeHandler::metaclass_, &MatEntry::metaclass_};
};

#endif
