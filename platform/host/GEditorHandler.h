// Editor handlers: the nodes of the host's property editor.
//
// A GEditorHandler names a node, makes its page (get_editor), copies data
// between the page and its object (set_data loads the page through its
// loading exchange; get_data runs the saving exchange and answers 0 when
// it was refused) and lists its child nodes (collect_subnodes inserts new
// handlers, whose objects are set, into the collection). It keeps its
// object through a linked pointer, so get_object is null once the object
// is gone. The base's get_editor makes no page (the host's default pages
// are not made here) and it has no child nodes.
//
// The host's subclasses: Emulated3DSMeshHandler (a mesh; its child is the
// handler registered for its native material, when it has one),
// EmulatedMaterial3DSHandler (a native material; a child for each entry
// that has a registered handler), MaterialEditorHandler (a material shader
// on a MaterialTitleDlg page: the page's material name is the shader's
// label; a child for each item of the shader that has a registered
// handler) and Material3DSHandler (a MaterialEditorHandler). Their
// set_object accepts only an object of their class and otherwise leaves
// the handler unchanged.
//
// A GEditorRegistrator (handler class, object class), a static object of
// the handler's library, registers the handler class for the object class
// while it lives. CreateEditorHandlerFor gives a new handler of the class
// registered for the object's class or, failing that, its nearest base's;
// null when there is none. The object is not set.
//
// PropertiesEditor holds the node tree of one object: edit builds it from
// the handler registered for the object and each node's collect_subnodes,
// children in the order inserted. open makes a node's page as a child of
// the editor's window, then set_data and map_controls_to_tracks, and hands
// the page to the user interface (HostUi::RunPage), which may press its
// buttons and Apply it; the page stays open until another opens or the tree
// changes under it. delayed_refresh_subtree_of records a handler whose
// child nodes are to be made again; RunDelayedRefreshes does so in the
// order recorded (once per handler, passing over handlers gone by then;
// what is recorded meanwhile waits for the next run) and answers how many
// it refreshed.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/CWnd.h"
#include "platform/host/GCollection.h"
#include "platform/host/GPointer.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

class GEditorHandler;
class PEPage;
class PropertiesEditor;

// The child nodes that collect_subnodes lists: GEditorHandler pointers,
// owned until the editor takes them.
class HOST_EXPORT GEditorHandlerCollection : public GCollection {
public:
    GEditorHandlerCollection();
    ~GEditorHandlerCollection() override;
    void freeItem(void* item) override;
};

class HOST_EXPORT GEditorHandler : public GRTTIObject {
    G_RTTI_DECLARE(GEditorHandler);

public:
    GEditorHandler();
    ~GEditorHandler() override;

    GRTTIObject* get_object() const { return object_.object; }
    PropertiesEditor* get_property_editor() const { return editor_; }

    virtual PEPage* get_editor(CWnd* parent);
    virtual int get_data(PEPage& page);
    virtual void set_data(PEPage& page);
    virtual void map_controls_to_tracks(PEPage& page);
    virtual void set_object(GRTTIObject* object);
    virtual void collect_subnodes(GEditorHandlerCollection& collection);

    // Asks the handler's editor to make its child nodes again later.
    void delayed_refresh_subtree();

    static GEditorHandler* CreateEditorHandlerFor(const GRTTIObject* object);

protected:
    // Links object (null unlinks).
    void link(GRTTIObject* object);
    // Inserts the handler registered for object, with object set.
    static void insert_handler_for(GRTTIObject* object, GEditorHandlerCollection& collection);

private:
    friend class PropertiesEditor;
    GPointer object_;
    PropertiesEditor* editor_ = nullptr;
};

class HOST_EXPORT Emulated3DSMeshHandler : public GEditorHandler {
    G_RTTI_DECLARE(Emulated3DSMeshHandler);

public:
    Emulated3DSMeshHandler();
    ~Emulated3DSMeshHandler() override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;
};

class HOST_EXPORT EmulatedMaterial3DSHandler : public GEditorHandler {
    G_RTTI_DECLARE(EmulatedMaterial3DSHandler);

public:
    EmulatedMaterial3DSHandler();
    ~EmulatedMaterial3DSHandler() override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;
};

class HOST_EXPORT MaterialEditorHandler : public GEditorHandler {
    G_RTTI_DECLARE(MaterialEditorHandler);

public:
    MaterialEditorHandler();
    ~MaterialEditorHandler() override;
    int get_data(PEPage& page) override;
    void set_data(PEPage& page) override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;
};

class HOST_EXPORT Material3DSHandler : public MaterialEditorHandler {
    G_RTTI_DECLARE(Material3DSHandler);

public:
    Material3DSHandler();
    ~Material3DSHandler() override;
};

class HOST_EXPORT GEditorRegistrator {
public:
    GEditorRegistrator(const GMetaClass* handler, const GMetaClass* object);
    ~GEditorRegistrator();
    GEditorRegistrator(const GEditorRegistrator&) = delete;
    GEditorRegistrator& operator=(const GEditorRegistrator&) = delete;

private:
    const GMetaClass* handler_;
    const GMetaClass* object_;
};

class HOST_EXPORT PropertiesEditor {
public:
    struct Node {
        std::unique_ptr<GEditorHandler> handler;
        Node* parent = nullptr;
        std::vector<Node*> children;
    };

    PropertiesEditor();
    ~PropertiesEditor();
    PropertiesEditor(const PropertiesEditor&) = delete;
    PropertiesEditor& operator=(const PropertiesEditor&) = delete;

    // Builds the tree of object; false (no tree) without a registered
    // handler.
    bool edit(GRTTIObject* object);
    const Node* root() const { return root_; }
    // The nodes, depth first, with their depths.
    std::vector<std::pair<const Node*, int>> Nodes() const;

    // Opens the node of handler; its page, or null when the handler makes
    // none or is not in the tree.
    PEPage* open(GEditorHandler* handler);
    PEPage* page() const { return page_.get(); }

    void delayed_refresh_subtree_of(GEditorHandler* handler);
    size_t PendingRefreshes() const { return pendingSet_.size(); }
    size_t RunDelayedRefreshes();

    CWnd& window() { return window_; }

private:
    Node* Adopt(std::unique_ptr<GEditorHandler> handler, Node* parent);
    // Makes the child nodes of node and of each new node.
    void Collect(Node* node);
    // Removes the nodes under node.
    void Prune(Node* node);
    void Clear();

    CWnd window_;
    Node* root_ = nullptr;
    std::unordered_map<const GEditorHandler*, std::unique_ptr<Node>> nodes_;
    // The refreshes recorded, in order; an entry no longer in the set was
    // run or its node went.
    std::deque<GEditorHandler*> pending_;
    std::unordered_set<const GEditorHandler*> pendingSet_;
    std::unique_ptr<PEPage> page_;
};
