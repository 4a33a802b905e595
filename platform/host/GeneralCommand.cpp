/*
 * Undoable commands that pass ownership of an object back and forth. While the object is out of
 * the scene or the shader's items, the command holds it and its destructor deletes it; inScene_
 * and holding_ record which side has it. Each step checks that flag first, so a repeated Undo or
 * Redo returns false and changes nothing.
 */
#include "platform/host/GeneralCommand.h"

#include "platform/host/HostCommands.h"
#include "platform/host/Shader.h"

G_RTTI_DEFINE(GeneralCommand, "GeneralCommand", nullptr, AbstractCommand)

GeneralCommand::GeneralCommand() = default;

GeneralCommand::~GeneralCommand() = default;

G_RTTI_DEFINE(CreateObjectCommand, "CreateObjectCommand", nullptr, GeneralCommand)

CreateObjectCommand::CreateObjectCommand() = default;

CreateObjectCommand::~CreateObjectCommand() {
    // An object in the scene is not deleted here.
    if (!inScene_ && link_.object) {
        GRTTIObject* held = link_.object;
        // Unlinked before the delete, so the link has left its list when the object goes.
        link_.remove_from_list();
        delete held;
    }
}

bool CreateObjectCommand::create_object() { return false; }

bool CreateObjectCommand::execute_command() {
    if (!create_object() || !created) {
        delete created;  // made but not answered for
        created = nullptr;
        return false;
    }
    // The link leaves its old list before it is pointed at the new object.
    link_.remove_from_list();
    link_.object = created;
    link_.link_object();
    HostSceneInsert(created);
    inScene_ = true;
    return true;
}

bool CreateObjectCommand::Undo() {
    // The link is tested before created is used, as created is a plain pointer that is not cleared
    // with it. The scene removal comes last, so a refused Undo leaves the scene alone.
    if (!inScene_ || !link_.object || !HostSceneRemove(created)) return false;
    inScene_ = false;
    HostClearPointersTo(created);  // as for a deleted object: ours too
    link_.object = created;
    link_.link_object();
    return true;
}

bool CreateObjectCommand::Redo() {
    if (inScene_ || !link_.object) return false;
    HostSceneInsert(created);
    inScene_ = true;
    return true;
}

G_RTTI_DEFINE(AddRemoveShaderCommand, "AddRemoveShaderCommand", nullptr, GeneralCommand)

AddRemoveShaderCommand::AddRemoveShaderCommand() = default;

AddRemoveShaderCommand::AddRemoveShaderCommand(bool add, Shader* ownerShader, Shader* item) : add_(add) {
    owner.object = ownerShader;
    owner.link_object();
    shader.object = item;
    shader.link_object();
    holding_ = add;  // a shader to add is not among the items yet
}

AddRemoveShaderCommand::~AddRemoveShaderCommand() {
    if (holding_ && shader.object) {
        GRTTIObject* held = shader.object;
        shader.remove_from_list();
        delete held;
    }
}

bool AddRemoveShaderCommand::Add() {
    Shader* target = OfClass<Shader>(owner.object);
    Shader* item = OfClass<Shader>(shader.object);
    if (!target || !item || !holding_) return false;
    GCollection& items = target->items;
    // A place outside 0 to count means the end: place 2 is kept among 5 items, but with 1 item the
    // shader goes in at 1.
    const long at = place_ >= 0 && place_ <= items.count ? place_ : items.count;
    // Items are untyped, so the shader is stored as the same base pointer that Remove compares
    // with.
    items.v_at_insert(at, static_cast<GRTTIObject*>(item));
    holding_ = false;
    return true;
}

bool AddRemoveShaderCommand::Remove() {
    Shader* target = OfClass<Shader>(owner.object);
    Shader* item = OfClass<Shader>(shader.object);
    if (!target || !item || holding_) return false;
    GCollection& items = target->items;
    for (long i = 0; i < items.count; ++i) {
        if (items.items[i] != static_cast<GRTTIObject*>(item)) continue;
        items.at_remove(i);  // not freed: the command holds it now
        // Remembered so that undoing a removal restores the shader's position in the order.
        place_ = i;
        holding_ = true;
        return true;
    }
    return false;
}

bool AddRemoveShaderCommand::execute_command() { return add_ ? Add() : Remove(); }

bool AddRemoveShaderCommand::Undo() { return add_ ? Remove() : Add(); }

bool AddRemoveShaderCommand::Redo() { return execute_command(); }
