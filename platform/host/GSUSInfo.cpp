/*
 * Reads and writes the input scale and movie frame in the shared host state record, and switches
 * the numeric locale for a scope.
 */
#include "platform/host/GSUSInfo.h"

#include <clocale>

#include "platform/host/HostState.h"

void GSUSInfo::InputScale(double scale) { TheHostState().inputScale = scale; }

double GSUSInfo::InputScale() { return TheHostState().inputScale; }

ANSIDecimalPoint::ANSIDecimalPoint() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the returned text.
    previous_ = current ? current : "C";
    std::setlocale(LC_NUMERIC, "C");
}

ANSIDecimalPoint::~ANSIDecimalPoint() { std::setlocale(LC_NUMERIC, previous_.c_str()); }

// The controller keeps its frame in the host's state record.
MovieController MovieController::gGlobalController;

long MovieController::current_frame() const { return TheHostState().movieFrame; }

void MovieController::set_current_frame(long frame) { TheHostState().movieFrame = frame; }
