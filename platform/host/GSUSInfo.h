// Host-wide settings the module reads: the input scale, the decimal-point
// switch and the global movie controller.
//
// GSUSInfo::InputScale is the factor the host applies to imported geometry
// (1.0 until set). ANSIDecimalPoint makes '.' the decimal point of the
// process's numeric locale while it lives, and puts the previous numeric
// locale back when it goes (instances nest). MovieController::gGlobalController
// is the host's movie controller: its current frame is set by the host
// program (0 at first).
#pragma once

#include <string>

#include "platform/host/GAnimationTrack.h"
#include "platform/host/HostExport.h"

class HOST_EXPORT GSUSInfo {
public:
    static void InputScale(double scale);
    static double InputScale();
};

class HOST_EXPORT ANSIDecimalPoint {
public:
    ANSIDecimalPoint();
    ~ANSIDecimalPoint();
    ANSIDecimalPoint(const ANSIDecimalPoint&) = delete;
    ANSIDecimalPoint& operator=(const ANSIDecimalPoint&) = delete;

private:
    std::string previous_;
};

class HOST_EXPORT MovieController {
public:
    static MovieController gGlobalController;

    long current_frame() const;
    void set_current_frame(long frame);
};
