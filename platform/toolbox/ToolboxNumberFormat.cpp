/*
 * Lends out the number-format record held in the library state while it is marked present, and
 * converts doubles to fixed point without using that state.
 */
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

int32_t ToolboxDoubleToFixed(double value) {
    // Only NaN differs from itself; it must leave before the cast, which is undefined for it.
    if (value != value) return 0;
    const double scaled = value * 65536.0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    // The cast truncates towards zero, so the half is added away from zero: -0.65 becomes -1.15,
    // then -1.
    return static_cast<int32_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
}
