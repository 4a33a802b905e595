// Test controls of KimbrelCommands.h.
#pragma once

namespace Voriz {

// Forgets the commands' action texts (made again on next use) and deletes
// the creation command's held icon.
void ResetCommandStateForTesting();

}  // namespace Voriz
