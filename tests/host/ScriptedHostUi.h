// A host user interface for tests: it records every call it receives and
// answers from a script.
//
// Recorded, in order, as calls: "ratio", "wait on", "wait off", "box" (style
// and text), "info" (text), "file box" (title), "dialog" and "page"
// (template id).
// Every dialog is also kept as a snapshot of its controls taken when it
// opens. Answers: the ratio (none cancels the question), message boxes from
// a queue (then defaultAnswer), file boxes from a queue of chosen paths
// (none left: cancelled), dialogs through
// a queue of scripts (none left: the dialog is cancelled), property pages
// through a queue of their own (none left: the page is left as it is; a
// page is snapshot in `dialogs` too). onInfo and onBox
// run after an information text or a message box is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/CDialog.h"
#include "platform/host/CTreeCtrl.h"
#include "platform/host/HostUi.h"
#include "platform/host/PEPage.h"

struct UiCall {
    std::string kind;
    uint32_t style = 0;  // boxes; template id for dialogs
    std::string text;

    bool operator==(const UiCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const UiCall& call) {
    return out << "{" << call.kind << ", " << call.style << ", \"" << call.text << "\"}";
}

// One tree item as a dialog shows it: depth from the root, text, value and
// state bits.
struct TreeItemSnapshot {
    int32_t depth = 0;
    std::string text;
    LPARAM param = 0;
    uint32_t state = 0;
};

struct DialogSnapshot {
    uint32_t templateId = 0;
    std::string caption;
    struct Control {
        uint32_t id;
        std::string text;
        int32_t check;
    };
    std::vector<Control> controls;
    std::vector<TreeItemSnapshot> tree;  // of the first tree view, depth first
    const HostTreeItem* firstVisible = nullptr;

    const Control* Find(uint32_t id) const {
        for (const Control& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

// Calls visit(item, depth) on the items of roots and their children, depth
// first, with the items to come on a list rather than the stack (a test
// tree may be as deep as a scene makes it).
template <class Item, class Visit>
void WalkTree(const std::vector<Item*>& roots, Visit&& visit) {
    std::vector<std::pair<Item*, int32_t>> pending;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) pending.emplace_back(*root, 0);
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        visit(item, depth);
        for (auto child = item->children.rbegin(); child != item->children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
}

inline DialogSnapshot Snapshot(const CDialog& dialog) {
    DialogSnapshot s;
    s.templateId = dialog.TemplateId();
    s.caption = dialog.Caption();
    for (const auto& control : dialog.Controls()) {
        s.controls.push_back({control->id, control->text, control->check});
        if (control->tree && s.tree.empty()) {
            WalkTree(control->tree->roots, [&](const HostTreeItem* item, int32_t depth) {
                s.tree.push_back({depth, item->text, item->param, item->state});
            });
            s.firstVisible = control->tree->firstVisible;
        }
    }
    return s;
}

// The tree items of a dialog's first tree view, depth first.
inline std::vector<HostTreeItem*> TreeItems(const CDialog& dialog) {
    std::vector<HostTreeItem*> items;
    for (const auto& control : dialog.Controls())
        if (control->tree) {
            WalkTree(control->tree->roots, [&](HostTreeItem* item, int32_t) { items.push_back(item); });
            break;
        }
    return items;
}

class ScriptedHostUi : public HostUi {
public:
    using DialogScript = std::function<void(CDialog&)>;

    int32_t MessageBox(uint32_t style, const char* text) override {
        calls.push_back({"box", style, text ? text : ""});
        if (onBox) onBox(calls.back().text);
        if (boxAnswers.empty()) return defaultAnswer;
        const int32_t answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    void PutInfo(const char* text) override {
        calls.push_back({"info", 0, text ? text : ""});
        if (onInfo) onInfo(calls.back().text);
    }
    bool FileBox(const char*, const char* title, GString& path) override {
        calls.push_back({"file box", 0, title ? title : ""});
        if (fileChoices.empty()) return false;
        path = fileChoices.front().c_str();
        fileChoices.pop_front();
        return true;
    }
    bool ImportExportRatio(double& value) override {
        calls.push_back({"ratio", 0, ""});
        if (!ratio) return false;
        value = *ratio;
        return true;
    }
    void WaitCursor(bool shown) override { calls.push_back({shown ? "wait on" : "wait off", 0, ""}); }
    void RunDialog(CDialog& dialog) override {
        calls.push_back({"dialog", dialog.TemplateId(), dialog.Caption()});
        dialogs.push_back(Snapshot(dialog));
        if (dialogScripts.empty()) return;
        DialogScript script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        if (script) script(dialog);
    }
    void RunPage(PEPage& page) override {
        calls.push_back({"page", page.TemplateId(), page.Caption()});
        dialogs.push_back(Snapshot(page));
        if (pageScripts.empty()) return;
        DialogScript script = std::move(pageScripts.front());
        pageScripts.pop_front();
        if (script) script(page);
    }

    // The calls of one kind, in order.
    std::vector<UiCall> Calls(const std::string& kind) const {
        std::vector<UiCall> found;
        for (const UiCall& c : calls)
            if (c.kind == kind) found.push_back(c);
        return found;
    }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const UiCall& c : calls) kinds.push_back(c.kind);
        return kinds;
    }

    std::optional<double> ratio = 1.0;
    std::deque<int32_t> boxAnswers;
    int32_t defaultAnswer = IDOK;
    std::deque<DialogScript> dialogScripts;
    std::deque<DialogScript> pageScripts;
    std::deque<std::string> fileChoices;  // chosen by the file boxes, in order
    std::function<void(const std::string&)> onInfo;
    std::function<void(const std::string&)> onBox;

    std::vector<UiCall> calls;
    std::vector<DialogSnapshot> dialogs;
};

// Scripts: press a button; type texts into edits, then press OK.
inline ScriptedHostUi::DialogScript Press(uint32_t id) {
    return [id](CDialog& dialog) { dialog.PressButton(id); };
}

inline ScriptedHostUi::DialogScript TypeAndConfirm(std::vector<std::pair<uint32_t, std::string>> edits) {
    return [edits](CDialog& dialog) {
        for (const auto& [id, text] : edits) dialog.SetDlgItemText(id, text.c_str());
        dialog.PressButton(IDOK);
    };
}

#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostTesting.h"

// The module's resources, linked into the test program, registered as a
// module instance that the module's classes use while this lives.
class LinkedModuleResources {
public:
    LinkedModuleResources() : instance_(HostAddModuleResourcesForTesting(HostModuleResources)) {
        gVorizModuleInstance = instance_;
    }
    ~LinkedModuleResources() {
        gVorizModuleInstance = nullptr;
        UnloadModule(instance_);
    }
    LinkedModuleResources(const LinkedModuleResources&) = delete;
    LinkedModuleResources& operator=(const LinkedModuleResources&) = delete;
    HINSTANCE instance() const { return instance_; }

private:
    HINSTANCE instance_;
};

// A scripted user interface installed over fresh host state, with the
// module's resources linked in: the fixture of the dialog tests.
class ScriptedDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostResetStateForTesting();
        HostInstallUi(&ui_);
    }
    void TearDown() override {
        HostInstallUi(nullptr);
        HostResetStateForTesting();
    }

    LinkedModuleResources module_;
    ScriptedHostUi ui_;
};
