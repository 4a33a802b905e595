// Commands and the undo history.
//
// AbstractAction carries a command mask and the action texts. get_name(0)
// is the action's text: its class's caption (string 64500 of its module)
// or else its class name; the ai_ texts start from it and the base keeps
// no texts of its own (a class that keeps them overrides these).
//
// AbstractCommand: execute_command does the command's work once and answers
// whether it was done; Undo and Redo answer whether they could. A macro
// command holds children (insert, which it owns): the base execute_command
// executes them in order and, when one answers false, undoes the ones done
// before, in reverse order, and answers false; the base Undo undoes them in
// reverse order and Redo redoes them in order.
//
// Do runs execute_command once. When it answers true the command enters the
// undo history, which owns it from then on (commands undone are dropped
// when a new one enters; the oldest goes beyond kUndoHistoryLength). When
// it answers false the command is deleted. Do answers what execute_command
// answered. The host program and tests drive the history with HostUndo and
// HostRedo (HostCommands.h).
#pragma once

#include <memory>
#include <vector>

#include "platform/host/GRTTIObject.h"
#include "platform/host/GString.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

// The Windows stand-in's bitmaps (as Win32Gdi.h names them), without its
// headers: they would tie every program that includes this one to that
// library.
struct Win32Bitmap;
using HBITMAP = Win32Bitmap*;

inline constexpr size_t kUndoHistoryLength = 100;

class HOST_EXPORT AbstractAction : public GRTTIObject {
    G_RTTI_DECLARE(AbstractAction);

public:
    AbstractAction();
    ~AbstractAction() override;

    void set_mask(unsigned long mask) { mask_ = mask; }
    unsigned long mask() const { return mask_; }
    GString get_name(int which) const;

    virtual GString ai_tooltip(const char* text, bool wantDefault);
    virtual void ai_tooltip_reset();
    virtual GString ai_menuitem(const char* text);
    virtual GString ai_statusbar(const char* text, bool wantDefault);
    virtual void ai_statusbar_reset();
    virtual GString ai_description(const char* text);
    virtual HBITMAP ai_icon(HBITMAP bitmap);
    virtual long GetHelpID() const;

private:
    unsigned long mask_ = 0;
};

class HOST_EXPORT AbstractCommand : public AbstractAction {
    G_RTTI_DECLARE(AbstractCommand);

public:
    AbstractCommand();
    ~AbstractCommand() override;

    // Adds a child to this macro command (which owns it); null is ignored.
    void insert(AbstractCommand* child);
    long child_count() const { return static_cast<long>(children_.size()); }

    virtual bool execute_command();
    virtual bool Undo();
    virtual bool Redo();
    // Executes once and enters the history; see above (this may be deleted).
    bool Do();

private:
    std::vector<std::unique_ptr<AbstractCommand>> children_;
};
