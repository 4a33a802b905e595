// Test controls of a run of voriz-import (ImportRun.h), for the program's
// in-process tests.
#pragma once

namespace vorizimport {

// Writing the OBJ file of this 1-based frame fails as a full disk makes it
// fail (0: none). Holds for every later run until set again.
void FailWritingFrameForTesting(long frame);
// The process receives SIGINT just before this 1-based frame is written
// (0: never), as when the user presses Ctrl-C.
void InterruptAtFrameForTesting(long frame);

}  // namespace vorizimport
