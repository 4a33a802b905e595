// The "Voriz Import" dialog (template 14378): the first and last Voriz frame
// of an import, counted from 1, whether to turn the model upright, and the
// scene's statistics, one per line.
//
// The caller fills the frames, their limits and the statistics before
// DoModal and reads rotateModel, startFrame and endFrame after it. On OK the
// start frame must lie in [lowestFrame, highestFrame] and the end frame in
// [startFrame, highestFrame]; a frame outside its range is refused with the
// class library's message and the dialog stays open.
#pragma once

#include <cstdint>

#include "platform/host/CDialog.h"

namespace Voriz {

inline constexpr int32_t kImportRotateCheck = 1009;
inline constexpr int32_t kImportStartEdit = 1002;
inline constexpr int32_t kImportEndEdit = 1003;
inline constexpr int32_t kImportStatisticsEdit = 1004;

class CVorizImportDlg : public GDialog {
public:
    explicit CVorizImportDlg(HINSTANCE instance, CWnd* parent = nullptr);
    ~CVorizImportDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;

    int32_t rotateModel = 1;
    long startFrame = 0;
    long endFrame = 0;
    CString statistics;
    long highestFrame = 0;  // upper limit of both frames
    long lowestFrame = 0;   // lower limit of the start frame
};

}  // namespace Voriz
