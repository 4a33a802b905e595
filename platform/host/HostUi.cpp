/*
 * Routes message boxes, file choices and ratio questions to the installed user interface, or to a
 * headless one that prints texts to stderr and cancels questions. The free functions and static
 * calls turn null texts into empty ones and load texts by id before they reach it.
 */
#include "platform/host/HostUi.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/host/CDialog.h"
#include "platform/host/GSUSInfo.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostState.h"

HostUi::~HostUi() = default;

int32_t HostUi::MessageBox(uint32_t, const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    return IDCANCEL;
}

void HostUi::PutInfo(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }

// Without a user interface nobody chooses a file or a ratio: cancelled.
bool HostUi::FileBox(const char*, const char*, GString&) { return false; }

bool HostUi::ImportExportRatio(double&) { return false; }

// Without a screen there is no cursor to change.
void HostUi::WaitCursor(bool) {}

// Without a user interface nobody answers: the dialog is cancelled.
void HostUi::RunDialog(CDialog&) {}

// Without a user interface nobody changes the page.
void HostUi::RunPage(PEPage&) {}

// Only the pointer is kept: the caller still owns ui, must keep it alive while installed, and can
// reinstall the returned one later. Null brings back the headless one.
HostUi* HostInstallUi(HostUi* ui) {
    HostUi* previous = TheHostState().ui;
    TheHostState().ui = ui;
    return previous;
}

HostUi& TheHostUi() {
    static HostUi headless;  // stateless
    HostUi* ui = TheHostState().ui;
    return ui ? *ui : headless;
}

int32_t GMessageBox(uint32_t style, const char* text) { return TheHostUi().MessageBox(style, text ? text : ""); }

int32_t GMessageBox(uint32_t style, HINSTANCE instance, uint32_t id) {
    const GString text(instance, id);
    return TheHostUi().MessageBox(style, text.str);
}

void MsgBox::PutInfo(const char* text) { TheHostUi().PutInfo(text ? text : ""); }

// The pattern comes from the host's own strings, and an unknown id shows nothing. The arguments
// must match the pattern's conversions.
void MsgBox::PutInfo(uint32_t id, ...) {
    std::string pattern;
    if (!HostLoadString(nullptr, id, &pattern)) return;
    GString text;
    va_list arguments;
    va_start(arguments, id);
    text.FormatV(pattern.c_str(), arguments);
    va_end(arguments);
    TheHostUi().PutInfo(text.str);
}

int32_t MsgBox::FileBox(const char* filter, const char* title, GFile& file, uint32_t) {
    // The interface edits a copy, so a cancelled choice leaves file unchanged.
    GString path(file.str);
    if (!TheHostUi().FileBox(filter ? filter : "", title ? title : "", path)) return 0;
    file = path.str;
    return 1;
}

bool GSUSImportExportDialog::GetImportExportRatio(double& ratio) {
    // The current input scale is offered as the starting value; ratio changes only when the answer
    // is accepted.
    double answer = GSUSInfo::InputScale();
    if (!TheHostUi().ImportExportRatio(answer)) return false;
    ratio = answer;
    return true;
}
