// The host program's side of commands: the scene of inserted objects and
// the undo history.
//
// The scene holds the objects that creation commands inserted (and that a
// host program inserts itself), in order, and owns them. Removing an object
// hands it back to the caller; deleting one (HostDeleteObjectForTesting, as
// the user deleting it would) clears every GPointer linked to it.
//
// The history holds the commands that Do entered; HostUndo undoes the last
// done one and HostRedo redoes the last undone one. Each answers false when
// there is nothing to undo or redo, and otherwise what the command's Undo
// or Redo answered, which the history also records in order
// (HostHistoryAnswers: 'u' or 'r', then 1 or 0). The position moves only
// when the command answered true: a failed undo leaves it done and a failed
// redo leaves it undone, so the same step can be tried again. A command
// stays in the history whatever it answered.
#pragma once

#include <string>
#include <vector>

#include "platform/host/G3D_Object.h"
#include "platform/host/HostExport.h"

class AbstractCommand;

HOST_EXPORT void HostSceneInsert(G3D_Object* object);
// Takes object out of the scene (the caller owns it then); false when it
// is not there.
HOST_EXPORT bool HostSceneRemove(G3D_Object* object);
HOST_EXPORT const std::vector<G3D_Object*>& HostSceneObjects();
HOST_EXPORT bool HostSceneHolds(const G3D_Object* object);
// Removes object from the scene and deletes it; false when it is not there.
HOST_EXPORT bool HostDeleteObjectForTesting(G3D_Object* object);

HOST_EXPORT bool HostUndo();
HOST_EXPORT bool HostRedo();
// Commands done (undoable) and undone (redoable).
HOST_EXPORT size_t HostUndoableCount();
HOST_EXPORT size_t HostRedoableCount();
HOST_EXPORT std::string HostHistoryAnswers();
