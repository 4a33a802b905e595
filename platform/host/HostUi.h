// HostUi: the one user interface a host program installs, and the host's
// calls that reach it.
//
// The installed HostUi receives every message box (style and text; it
// returns the answer), information text, file box, ratio question,
// wait-cursor change, modal dialog and property page. Each operation's
// default is what happens without a user interface, also when none is
// installed: message
// boxes and information texts go to stderr, questions and dialogs are
// cancelled (message boxes answer IDCANCEL, file boxes and the ratio
// question answer false, dialogs end with IDCANCEL).
//
// Texts handed to the user interface are shown as text: nothing formats
// them again.
#pragma once

#include <cstdint>

#include "platform/host/GFile.h"
#include "platform/host/GString.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class CDialog;
class PEPage;

class HOST_EXPORT HostUi {
public:
    virtual ~HostUi();
    // A message box; the answer (IDOK, IDCANCEL, ...).
    virtual int32_t MessageBox(uint32_t style, const char* text);
    virtual void PutInfo(const char* text);
    // A file box; true with path set when the user chose a file.
    virtual bool FileBox(const char* filter, const char* title, GString& path);
    // The import/export ratio question (ratio holds the current value);
    // false when cancelled.
    virtual bool ImportExportRatio(double& ratio);
    // The application's wait cursor is shown (true) or gone (false).
    virtual void WaitCursor(bool shown);
    // Runs an open modal dialog: read and set its controls, press its
    // buttons (CDialog.h). A dialog still open on return is cancelled.
    virtual void RunDialog(CDialog& dialog);
    // Shows an opened property page (GEditorHandler.h): read and set its
    // controls, press its buttons, Apply it. The page stays open on return.
    virtual void RunPage(PEPage& page);
};

// Installs ui (null: none); returns the previous one. The caller keeps
// ownership.
HOST_EXPORT HostUi* HostInstallUi(HostUi* ui);
// The installed user interface, or the headless default.
HOST_EXPORT HostUi& TheHostUi();

// Message box styles the callers use (their look belongs to the user
// interface): 1 an error to acknowledge, 0xC01 a question.
inline constexpr uint32_t kHostStyleError = 1;
inline constexpr uint32_t kHostStyleQuestion = 0xC01;
// The class library's data-exchange messages.
inline constexpr uint32_t kHostStyleExclamation = 0x30;

// A message box with text; the answer.
HOST_EXPORT int32_t GMessageBox(uint32_t style, const char* text);
// A message box with string id of a module; the answer.
HOST_EXPORT int32_t GMessageBox(uint32_t style, HINSTANCE instance, uint32_t id);

class HOST_EXPORT MsgBox {
public:
    // Hands text to the user interface as it is.
    static void PutInfo(const char* text);
    // Hands host text id (HostModule.h), formatted with the arguments.
    static void PutInfo(uint32_t id, ...);
    // A file box; 1 when a file was chosen (file then holds it), else 0.
    // flags: none are defined; 0.
    static int32_t FileBox(const char* filter, const char* title, GFile& file, uint32_t flags);
};

class HOST_EXPORT GSUSImportExportDialog {
public:
    // Asks for the import/export ratio (starting from the input scale);
    // false when cancelled, ratio untouched then.
    static bool GetImportExportRatio(double& ratio);
};
