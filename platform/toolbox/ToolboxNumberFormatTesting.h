// Test controls of ToolboxNumberFormat.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxNumberFormat.h"

// Test control: the decimal separator of the record; '\0' removes the
// record. ResetAllProcessState restores the default.
void ToolboxSetDecimalSeparator(char separator);
