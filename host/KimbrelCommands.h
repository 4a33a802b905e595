// The live mesh's undoable commands and its creation-menu entry.
//
// SetKimbrelCommand records a change of a mesh's file with its selection
// list, SetSelectionListCommand a change of the selection list alone. The
// caller constructs the command with the mesh (the before-state is copied),
// makes the change itself, then calls Do: execute_command copies the
// after-state and the command enters the undo history. Undo applies the
// before-state and Redo the after-state, rebuilding at the mesh's Voriz
// frame of that moment. The file command binds the saved file again and
// reopens it from disk (an empty name leaves the mesh unbound); a failed open
// or rebuild is shown in a message box and answered false. The selection
// command never reopens the file.
//
// A command holds its mesh through a linked pointer: once the host deletes
// the mesh, execute, undo and redo do nothing (false). So does a command made
// by the factory, which has no mesh.
//
// Action texts are kept once per class, shared by all its commands and made
// on first use from the class's name (its caption).
//
// CreateVorizCommand makes a new unbound mesh with a unique label;
// VorizCreator is the menu entry that makes and does that command. The
// creation command's texts start as string 15 ("Voriz File Mesh"); its status
// bar text is a single text (the default asked for is the current one). Its
// icon is the module's bitmap 108, loaded on first use and deleted when the
// module unloads; a bitmap given to ai_icon replaces the held one, which is
// deleted (unless it is the same bitmap).
//
// Every operation the host calls runs inside the engine boundary: an
// exception answers false (or an empty text) and never leaves the module.
#pragma once

#include "host/ObjectEnumeration.h"
#include "platform/host/G3D_Creator.h"
#include "platform/host/GFile.h"
#include "platform/host/GPointer.h"
#include "platform/host/GeneralCommand.h"
#include "platform/win32/Win32Types.h"

namespace Voriz {

class KimbrelMesh;

inline constexpr unsigned long kVorizCommandMask = 533;
inline constexpr long kCreateVorizHelpId = 40001;
inline constexpr long kVorizCreatorObjectType = 8;
inline constexpr uint32_t kCreateVorizBitmap = 108;

// What both mesh commands share: the mesh link, the undo and redo steps and
// the action texts (kept once per command class).
class MeshCommand : public GeneralCommand {
public:
    // The mesh, or null (no mesh, or deleted since).
    KimbrelMesh* mesh() const;

    GString ai_tooltip(const char* text, bool wantDefault) override;
    void ai_tooltip_reset() override;
    GString ai_menuitem(const char* text) override;
    GString ai_statusbar(const char* text, bool wantDefault) override;
    void ai_statusbar_reset() override;

protected:
    void Link(KimbrelMesh* mesh);
    // Shows the mesh's error text in a message box.
    static void ShowError(const KimbrelMesh& mesh);
    // The selection becomes ids, then a loaded scene is rebuilt fully at
    // frame; false (after the box) when that rebuild fails.
    static bool RestoreSelection(KimbrelMesh& mesh, const ObjectIdList& ids, float frame);

private:
    GPointer mesh_;
};

class SetKimbrelCommand : public MeshCommand {
    G_RTTI_DECLARE(SetKimbrelCommand);

public:
    SetKimbrelCommand() : SetKimbrelCommand(nullptr) {}
    explicit SetKimbrelCommand(KimbrelMesh* mesh);
    ~SetKimbrelCommand() override;

    bool Undo() override;
    bool Redo() override;
    bool execute_command() override;

    GFile fileBefore;
    GFile fileAfter;
    ObjectIdList selectionBefore;
    ObjectIdList selectionAfter;

private:
    bool Apply(const GFile& file, const ObjectIdList& selection);
};

class SetSelectionListCommand : public MeshCommand {
    G_RTTI_DECLARE(SetSelectionListCommand);

public:
    SetSelectionListCommand() : SetSelectionListCommand(nullptr) {}
    explicit SetSelectionListCommand(KimbrelMesh* mesh);
    ~SetSelectionListCommand() override;

    bool Undo() override;
    bool Redo() override;
    bool execute_command() override;

    ObjectIdList selectionBefore;
    ObjectIdList selectionAfter;

private:
    bool Apply(const ObjectIdList& selection);
};

class CreateVorizCommand : public CreateObjectCommand {
    G_RTTI_DECLARE(CreateVorizCommand);

public:
    CreateVorizCommand();
    ~CreateVorizCommand() override;

    long GetHelpID() const override;
    HBITMAP ai_icon(HBITMAP bitmap) override;
    GString ai_tooltip(const char* text, bool wantDefault) override;
    void ai_tooltip_reset() override;
    GString ai_menuitem(const char* text) override;
    GString ai_statusbar(const char* text, bool wantDefault) override;
    void ai_statusbar_reset() override;
    GString ai_description(const char* text) override;
    bool create_object() override;
};

class VorizCreator : public G3D_Creator {
    G_RTTI_DECLARE(VorizCreator);

public:
    VorizCreator();
    ~VorizCreator() override;

    long getObjectType() const override;
    bool do_create(void* unused) override;
    const char* command_class_name() const override;
};

// The module's side of bitmap 108: placed among instance's resources when
// the module attaches; at detach the creation command's held bitmap is
// deleted and the resource goes.
void AddCommandBitmap(HINSTANCE instance);
void RemoveCommandBitmap(HINSTANCE instance);

}  // namespace Voriz
