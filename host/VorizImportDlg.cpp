/*
 * Moves the import options between the dialog's controls and its public members, start frame
 * before end frame, because the first bounds the second.
 */
#include "host/VorizImportDlg.h"

#include "host/DialogEntry.h"
#include "host/ModuleResources.h"

namespace Voriz {

CVorizImportDlg::CVorizImportDlg(HINSTANCE instance, CWnd* parent) : GDialog(instance, kDialogImportOptions, parent) {}

CVorizImportDlg::~CVorizImportDlg() = default;

// The end frame's lower limit is the start frame just exchanged.
void CVorizImportDlg::DoDataExchange(CDataExchange* exchange) {
    RunDataExchange(*this, exchange, [&] {
        GDialog::DoDataExchange(exchange);
        DDX_Check(exchange, kImportRotateCheck, rotateModel);
        DDX_Text(exchange, kImportStatisticsEdit, statistics);
        DDX_Text(exchange, kImportStartEdit, startFrame);
        DDV_MinMaxLong(exchange, startFrame, lowestFrame, highestFrame);
        DDX_Text(exchange, kImportEndEdit, endFrame);
        // With limits 1 to 30 and a start of 10, an end of 10 passes and 5 is refused.
        DDV_MinMaxLong(exchange, endFrame, startFrame, highestFrame);
    });
}

}  // namespace Voriz
