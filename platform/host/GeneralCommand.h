// The host's command classes: GeneralCommand, the creation command
// CreateObjectCommand and AddRemoveShaderCommand.
//
// CreateObjectCommand: execute_command calls create_object, which stores
// the new object in `created` and answers whether it made one; the command
// then inserts it into the scene (HostCommands.h). Undo takes the object
// out of the scene (the command holds it again, and every GPointer linked
// to it is cleared, as for a deleted object) and Redo puts it back. The
// command deletes an object that it holds when it goes. The base
// create_object makes nothing (false). An object deleted elsewhere (the
// user deleting it) is let go: the steps then answer false.
//
// AddRemoveShaderCommand (add, owner, shader) adds shader to, or removes it
// from, owner's items; both are held in linked pointers. Undo does the
// opposite and Redo the same again; a removed shader goes back to its place.
// While the shader is out of owner's items the command holds it and deletes
// it when it goes. When either object is gone, every step answers false.
#pragma once

#include "platform/host/AbstractCommand.h"
#include "platform/host/G3D_Object.h"
#include "platform/host/GPointer.h"
#include "platform/host/HostExport.h"

class Shader;

class HOST_EXPORT GeneralCommand : public AbstractCommand {
    G_RTTI_DECLARE(GeneralCommand);

public:
    GeneralCommand();
    ~GeneralCommand() override;
};

class HOST_EXPORT CreateObjectCommand : public GeneralCommand {
    G_RTTI_DECLARE(CreateObjectCommand);

public:
    CreateObjectCommand();
    ~CreateObjectCommand() override;

    virtual bool create_object();
    bool execute_command() override;
    bool Undo() override;
    bool Redo() override;

    G3D_Object* created = nullptr;

private:
    GPointer link_;         // follows created: cleared if it is deleted elsewhere
    bool inScene_ = false;  // the scene owns created
};

class HOST_EXPORT AddRemoveShaderCommand : public GeneralCommand {
    G_RTTI_DECLARE(AddRemoveShaderCommand);

public:
    AddRemoveShaderCommand();
    AddRemoveShaderCommand(bool add, Shader* owner, Shader* shader);
    ~AddRemoveShaderCommand() override;

    bool execute_command() override;
    bool Undo() override;
    bool Redo() override;

    GPointer owner;
    GPointer shader;

private:
    bool Add();
    bool Remove();

    bool add_ = true;
    bool holding_ = false;  // the shader is out of owner's items
    long place_ = -1;       // where a removed shader stood
};
