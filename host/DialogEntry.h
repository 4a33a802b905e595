// The handlers of the module's dialogs are entries that the host calls
// (DoModal runs OnInitDialog, data exchanges and commands), so each runs
// inside the engine boundary.
#pragma once

#include <cstdint>

#include "host/EngineBoundary.h"
#include "platform/host/CDialog.h"

// Runs work, a handler of dialog: true when it ended normally. A refused
// data exchange (CUserException, thrown by the host's exchange helpers and
// caught by the host's UpdateData) goes on to the host. Any other exception
// ends the dialog with the result kEngineExceptionStatus, which DoModal
// returns to the module, and gives false.
template <class Work>
bool RunDialogEntry(CDialog& dialog, Work&& work) {
    const int32_t status = CatchEngineExceptionsPassing<CUserException>([&] { work(); });
    if (status == 0) return true;
    dialog.EndDialog(kEngineExceptionStatus);
    return false;
}

// A data exchange of dialog: as RunDialogEntry, and a failed one is also
// refused, so that the dialog's OK cannot end it with IDOK after all.
template <class Work>
void RunDataExchange(CDialog& dialog, CDataExchange* exchange, Work&& work) {
    if (!RunDialogEntry(dialog, static_cast<Work&&>(work))) exchange->Fail();
}

// A data exchange of a property page: a refused value goes on to the host;
// any other exception refuses the exchange, and the page stays open.
template <class Work>
void RunPageExchange(CDataExchange* exchange, Work&& work) {
    const int32_t status = CatchEngineExceptionsPassing<CUserException>([&] { work(); });
    if (status != 0) exchange->Fail();
}
