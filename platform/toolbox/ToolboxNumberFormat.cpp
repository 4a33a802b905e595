#include "platform/toolbox/ToolboxNumberFormat.h"

#include "platform/toolbox/ToolboxNumberFormatTesting.h"
#include "platform/toolbox/ToolboxState.h"

namespace {

ToolboxNumberFormatState& NumberFormat() { return ToolboxCurrentState().numberFormat; }

}  // namespace

const ToolboxNumberFormat* ToolboxGetNumberFormat(int16_t which) {
    return which == 0 && NumberFormat().present ? &NumberFormat().format : nullptr;
}

void ToolboxSetDecimalSeparator(char separator) {
    NumberFormat().present = separator != '\0';
    if (separator != '\0') NumberFormat().format.decimalSeparator = separator;
}
