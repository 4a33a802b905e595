/*
 * Builds and maintains the tree of editor handlers behind a property editor. A lookup climbs an
 * object's class chain to a registered handler class, the new handler is given the object, and its
 * collect_subnodes supplies the handlers one level down; Collect repeats this until no new handler
 * appears. PropertiesEditor owns the nodes in a map keyed by handler address, while root_, parent
 * and children are plain pointers into it. Refresh requests are queued and run later, replacing
 * the nodes under a handler but keeping the handler itself.
 */
#include "platform/host/GEditorHandler.h"

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/HostState.h"
#include "platform/host/HostUi.h"
#include "platform/host/PEPage.h"
#include "platform/host/Shader.h"

GEditorHandlerCollection::GEditorHandlerCollection() : GCollection(4, 4, 1) {}

// Emptied here because freeItem still resolves to this class; once the base destructor runs, the
// override is no longer reached.
GEditorHandlerCollection::~GEditorHandlerCollection() { empty(); }

void GEditorHandlerCollection::freeItem(void* item) { delete static_cast<GEditorHandler*>(item); }

G_RTTI_DEFINE(GEditorHandler, "GEditorHandler", nullptr, GRTTIObject)

GEditorHandler::GEditorHandler() = default;

GEditorHandler::~GEditorHandler() = default;

// The host's default pages are not made here.
PEPage* GEditorHandler::get_editor(CWnd*) { return nullptr; }

int GEditorHandler::get_data(PEPage& page) { return page.UpdateData(TRUE) ? 1 : 0; }

void GEditorHandler::set_data(PEPage& page) { page.UpdateData(FALSE); }

void GEditorHandler::map_controls_to_tracks(PEPage&) {}

void GEditorHandler::set_object(GRTTIObject* object) { link(object); }

void GEditorHandler::collect_subnodes(GEditorHandlerCollection&) {}

// The editor is set only when Adopt takes the handler, so a request made earlier, for instance
// from set_object, does nothing.
void GEditorHandler::delayed_refresh_subtree() {
    if (editor_) editor_->delayed_refresh_subtree_of(this);
}

void GEditorHandler::link(GRTTIObject* object) {
    object_.remove_from_list();
    object_.object = object;
    object_.link_object();
}

GEditorHandler* GEditorHandler::CreateEditorHandlerFor(const GRTTIObject* object) {
    if (!object) return nullptr;
    const auto& editors = TheHostRegistry().editors;
    // The nearest class wins: with handlers registered for both a class and its base, an object of
    // the class gets the first.
    for (const GMetaClass* type = object->getMetaClass(); type; type = type->base()) {
        const auto found = editors.find(type);
        if (found == editors.end()) continue;
        GRTTIObject* made = found->second->create();
        // A registered class that yields no object ends the search; the bases are not tried.
        if (!made) return nullptr;
        if (auto* handler = OfClass<GEditorHandler>(made)) return handler;
        // The object is not a GEditorHandler, so it goes back through the metaclass that made it.
        found->second->destroy(made);
        return nullptr;
    }
    return nullptr;
}

void GEditorHandler::insert_handler_for(GRTTIObject* object, GEditorHandlerCollection& collection) {
    GEditorHandler* handler = CreateEditorHandlerFor(object);
    if (!handler) return;
    handler->set_object(object);
    // The collection owns the handler from here until Collect takes it out.
    collection.v_insert(handler);
}

G_RTTI_DEFINE(Emulated3DSMeshHandler, "Emulated3DSMeshHandler", nullptr, GEditorHandler)

Emulated3DSMeshHandler::Emulated3DSMeshHandler() = default;

Emulated3DSMeshHandler::~Emulated3DSMeshHandler() = default;

// A null object also fails the check, so unlike the base's set_object this cannot unlink the
// handler.
void Emulated3DSMeshHandler::set_object(GRTTIObject* object) {
    if (OfClass<Emulated3DSMesh>(object)) link(object);
}

void Emulated3DSMeshHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    // Null when the mesh has been destroyed or was never accepted; the node then has no children.
    auto* mesh = OfClass<Emulated3DSMesh>(get_object());
    if (!mesh) return;
    if (EmulatedMaterial3DS* material = mesh->native_material()) insert_handler_for(material, collection);
}

G_RTTI_DEFINE(EmulatedMaterial3DSHandler, "EmulatedMaterial3DSHandler", nullptr, GEditorHandler)

EmulatedMaterial3DSHandler::EmulatedMaterial3DSHandler() = default;

EmulatedMaterial3DSHandler::~EmulatedMaterial3DSHandler() = default;

void EmulatedMaterial3DSHandler::set_object(GRTTIObject* object) {
    if (OfClass<EmulatedMaterial3DS>(object)) link(object);
}

void EmulatedMaterial3DSHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    auto* material = OfClass<EmulatedMaterial3DS>(get_object());
    if (!material) return;
    for (long i = 0; i < material->entryCount(); ++i)
        if (Shader* entry = material->get_entry(i)) insert_handler_for(entry, collection);
}

G_RTTI_DEFINE(MaterialEditorHandler, "MaterialEditorHandler", nullptr, GEditorHandler)

MaterialEditorHandler::MaterialEditorHandler() = default;

MaterialEditorHandler::~MaterialEditorHandler() = default;

void MaterialEditorHandler::set_object(GRTTIObject* object) {
    if (OfClass<Shader>(object)) link(object);
}

void MaterialEditorHandler::set_data(PEPage& page) {
    auto* shader = OfClass<Shader>(get_object());
    // The label goes into the page's member first, since the base call then moves the members to
    // the controls.
    if (auto* title = OfClass<MaterialTitleDlg>(&page); title && shader) title->m_materialName = shader->label;
    GEditorHandler::set_data(page);
}

int MaterialEditorHandler::get_data(PEPage& page) {
    // The reverse order of set_data: the controls must reach m_materialName before it is read. A
    // refused exchange leaves the label untouched.
    if (!GEditorHandler::get_data(page)) return 0;
    auto* shader = OfClass<Shader>(get_object());
    if (auto* title = OfClass<MaterialTitleDlg>(&page); title && shader) shader->set_label(title->m_materialName);
    return 1;
}

void MaterialEditorHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    auto* shader = OfClass<Shader>(get_object());
    if (!shader) return;
    // Null items need no test here, as CreateEditorHandlerFor answers null for them and nothing is
    // inserted.
    for (long i = 0; i < shader->items.count; ++i)
        insert_handler_for(static_cast<GRTTIObject*>(shader->items.items[i]), collection);
}

G_RTTI_DEFINE(Material3DSHandler, "Material3DSHandler", nullptr, MaterialEditorHandler)

Material3DSHandler::Material3DSHandler() = default;

Material3DSHandler::~Material3DSHandler() = default;

GEditorRegistrator::GEditorRegistrator(const GMetaClass* handler, const GMetaClass* object)
    : handler_(handler), object_(object) {
    // A later registration for the same object class replaces the earlier one.
    if (handler_ && object_) TheHostRegistry().editors[object_] = handler_;
}

GEditorRegistrator::~GEditorRegistrator() {
    auto& editors = TheHostRegistry().editors;
    const auto found = editors.find(object_);
    // Erases only its own entry, so a registrator that was replaced does not remove its
    // successor's.
    if (found != editors.end() && found->second == handler_) editors.erase(found);
}

PropertiesEditor::PropertiesEditor() = default;

PropertiesEditor::~PropertiesEditor() { Clear(); }

void PropertiesEditor::Clear() {
    // The page goes before the nodes, because the handler it refers to is owned by one of them.
    page_.reset();
    pending_.clear();
    pendingSet_.clear();
    root_ = nullptr;
    nodes_.clear();
}

bool PropertiesEditor::edit(GRTTIObject* object) {
    // The old tree is dropped before the lookup, so a false result leaves the editor empty.
    Clear();
    std::unique_ptr<GEditorHandler> handler(GEditorHandler::CreateEditorHandlerFor(object));
    if (!handler) return false;
    handler->set_object(object);
    root_ = Adopt(std::move(handler), nullptr);
    Collect(root_);
    return true;
}

PropertiesEditor::Node* PropertiesEditor::Adopt(std::unique_ptr<GEditorHandler> handler, Node* parent) {
    auto node = std::make_unique<Node>();
    node->handler = std::move(handler);
    node->handler->editor_ = this;
    node->parent = parent;
    // The node lives on the heap, so this address stays valid when the map takes ownership and
    // when it rehashes.
    Node* made = node.get();
    nodes_.emplace(made->handler.get(), std::move(node));
    if (parent) parent->children.push_back(made);
    return made;
}

void PropertiesEditor::Collect(Node* node) {
    // An explicit stack takes the place of recursion. Nodes are expanded last in, first out, but
    // each children list keeps the listing order because Adopt appends to it at once.
    std::vector<Node*> work{node};
    while (!work.empty()) {
        Node* current = work.back();
        work.pop_back();
        GEditorHandlerCollection children;
        current->handler->collect_subnodes(children);
        for (long i = 0; i < children.count; ++i) {
            auto* child = static_cast<GEditorHandler*>(children.items[i]);
            // The slot is cleared so that the collection, when destroyed, does not free a handler
            // the tree now owns.
            children.items[i] = nullptr;
            // A handler listed twice, or one already in the tree, is taken once.
            if (!child || nodes_.count(child)) continue;
            work.push_back(Adopt(std::unique_ptr<GEditorHandler>(child), current));
        }
    }
}

void PropertiesEditor::Prune(Node* node) {
    std::vector<Node*> work(node->children.begin(), node->children.end());
    node->children.clear();
    while (!work.empty()) {
        Node* current = work.back();
        work.pop_back();
        // The grandchildren are copied out first, since erasing the map entry below destroys this
        // node and its list.
        work.insert(work.end(), current->children.begin(), current->children.end());
        // A page open on a handler about to be deleted is closed while that handler still exists.
        if (page_ && page_->handler() == current->handler.get()) page_.reset();
        // Only the set entry goes; the pointer left in pending_ is skipped later without being
        // dereferenced.
        pendingSet_.erase(current->handler.get());
        nodes_.erase(current->handler.get());
    }
}

std::vector<std::pair<const PropertiesEditor::Node*, int>> PropertiesEditor::Nodes() const {
    std::vector<std::pair<const Node*, int>> out;
    if (!root_) return out;
    std::vector<std::pair<const Node*, int>> work{{root_, 0}};
    while (!work.empty()) {
        const auto [node, depth] = work.back();
        work.pop_back();
        out.emplace_back(node, depth);
        // Pushed in reverse so that the first child is popped first. A root with children a and b,
        // where a has child c, gives root 0, a 1, c 2, b 1.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            work.emplace_back(*child, depth + 1);
    }
    return out;
}

PEPage* PropertiesEditor::open(GEditorHandler* handler) {
    // The current page closes even if the new one cannot be opened.
    page_.reset();
    if (!handler || !nodes_.count(handler)) return nullptr;
    page_.reset(handler->get_editor(&window_));
    if (!page_) return nullptr;
    // The page knows its handler before any data moves; Prune relies on this link to find the page
    // it must close.
    page_->set_handler(handler);
    handler->set_data(*page_);
    handler->map_controls_to_tracks(*page_);
    TheHostUi().RunPage(*page_);
    return page_.get();
}

void PropertiesEditor::delayed_refresh_subtree_of(GEditorHandler* handler) {
    if (handler && pendingSet_.insert(handler).second) pending_.push_back(handler);
}

size_t PropertiesEditor::RunDelayedRefreshes() {
    size_t refreshed = 0;
    // Refreshes recorded while these run wait for the next run, so a handler
    // that asks again whenever it lists its nodes cannot hold the editor.
    for (size_t recorded = pending_.size(); recorded > 0; --recorded) {
        GEditorHandler* handler = pending_.front();
        pending_.pop_front();
        // Leaving the set before the work lets a request made during Collect be recorded anew.
        // With A and its child B both pending, refreshing A prunes B and its set entry, so B is
        // passed over here and the result is 1.
        if (!pendingSet_.erase(handler)) continue;
        const auto found = nodes_.find(handler);
        // Requests are accepted for any handler, including one that is not in this tree.
        if (found == nodes_.end()) continue;
        Prune(found->second.get());
        Collect(found->second.get());
        ++refreshed;
    }
    return refreshed;
}
