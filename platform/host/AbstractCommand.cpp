/*
 * Supplies the base behaviour of actions and macro commands, the undo history and the scene's
 * object list. A command enters through Do, which runs it and files it in the history; HostUndo
 * and HostRedo then call the command next to the current position and move that position by one.
 * Entries before the position are done, those from it on are undone. History and scene both live
 * in the host state record.
 */
#include "platform/host/AbstractCommand.h"

#include <algorithm>
#include <string>

#include "platform/host/HostCommands.h"
#include "platform/host/HostState.h"

G_RTTI_DEFINE(AbstractAction, "AbstractAction", nullptr, GRTTIObject)

AbstractAction::AbstractAction() = default;

AbstractAction::~AbstractAction() = default;

GString AbstractAction::get_name(int) const {
    GString caption;
    if (getMetaClass()->caption(caption)) return caption;
    return GString(getMetaClass()->name());
}

// The base keeps no texts: each answers the action's name.
GString AbstractAction::ai_tooltip(const char*, bool) { return get_name(0); }

void AbstractAction::ai_tooltip_reset() {}

GString AbstractAction::ai_menuitem(const char*) { return get_name(0); }

GString AbstractAction::ai_statusbar(const char*, bool) { return get_name(0); }

void AbstractAction::ai_statusbar_reset() {}

GString AbstractAction::ai_description(const char*) { return get_name(0); }

HBITMAP AbstractAction::ai_icon(HBITMAP) { return nullptr; }

long AbstractAction::GetHelpID() const { return 0; }

G_RTTI_DEFINE(AbstractCommand, "AbstractCommand", nullptr, AbstractAction)

AbstractCommand::AbstractCommand() = default;

AbstractCommand::~AbstractCommand() = default;

void AbstractCommand::insert(AbstractCommand* child) {
    if (child) children_.emplace_back(child);
}

bool AbstractCommand::execute_command() {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->execute_command()) continue;
        // The child that failed is left out of the rollback: if child 2 fails, child 1 and then
        // child 0 are undone.
        for (size_t j = i; j > 0; --j) children_[j - 1]->Undo();
        return false;
    }
    return true;
}

bool AbstractCommand::Undo() {
    bool all = true;
    // Undo stands left of && so that it runs even after another child has failed; swapped, one
    // failure would skip the rest.
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) all = (*child)->Undo() && all;
    return all;
}

bool AbstractCommand::Redo() {
    bool all = true;
    for (auto& child : children_) all = child->Redo() && all;
    return all;
}

bool AbstractCommand::Do() {
    // Ownership is taken before the command runs, so the command must come from new, and the
    // caller may not touch it after a false answer.
    std::unique_ptr<AbstractCommand> self(this);
    if (!execute_command()) return false;  // deleted with self
    HostHistory& history = TheHostState().history;
    // Commands undone are dropped first: they can no longer be redone.
    history.done.resize(history.position);
    history.done.push_back(std::move(self));
    // With 100 entries a new command makes 101; the oldest is deleted and position becomes 100
    // again, just past the newest.
    if (history.done.size() > kUndoHistoryLength) history.done.erase(history.done.begin());
    history.position = history.done.size();
    return true;
}

// --- the history and the scene ---

HostHistory::HostHistory() = default;

// Undone commands go first, newest first, then the done ones, newest first.
HostHistory::~HostHistory() {
    while (!done.empty()) done.pop_back();
}

HostScene::~HostScene() {
    for (auto object = objects.rbegin(); object != objects.rend(); ++object) delete *object;
}

bool HostUndo() {
    HostHistory& history = TheHostState().history;
    if (history.position == 0) return false;
    // The position moves only after success, so a command that answers false stays next in line
    // for undo.
    const bool answer = history.done[history.position - 1]->Undo();
    history.answers += answer ? "u1" : "u0";
    if (answer) --history.position;
    return answer;
}

bool HostRedo() {
    HostHistory& history = TheHostState().history;
    if (history.position == history.done.size()) return false;
    const bool answer = history.done[history.position]->Redo();
    history.answers += answer ? "r1" : "r0";
    if (answer) ++history.position;
    return answer;
}

size_t HostUndoableCount() { return TheHostState().history.position; }

size_t HostRedoableCount() {
    const HostHistory& history = TheHostState().history;
    return history.done.size() - history.position;
}

std::string HostHistoryAnswers() { return TheHostState().history.answers; }

void HostSceneInsert(G3D_Object* object) {
    HostScene& scene = TheHostState().scene;
    // The index admits an object once, which keeps a repeated insert from causing a double delete
    // in the scene's destructor.
    if (object && scene.index.insert(object).second) scene.objects.push_back(object);
}

bool HostSceneRemove(G3D_Object* object) {
    HostScene& scene = TheHostState().scene;
    // Index and list hold the same objects, so a hit here means that find succeeds below. Removal
    // does not delete: the object is the caller's from then on.
    if (!scene.index.erase(object)) return false;
    scene.objects.erase(std::find(scene.objects.begin(), scene.objects.end(), object));
    return true;
}

const std::vector<G3D_Object*>& HostSceneObjects() { return TheHostState().scene.objects; }

bool HostSceneHolds(const G3D_Object* object) { return TheHostState().scene.index.count(object) != 0; }

bool HostDeleteObjectForTesting(G3D_Object* object) {
    if (!HostSceneRemove(object)) return false;
    delete object;  // its linked pointers are cleared as it goes
    return true;
}
