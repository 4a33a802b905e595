#include "platform/toolbox/ToolboxNumberFormat.h"

namespace {

struct NumberFormatState {
    bool present = true;
    ToolboxNumberFormat format;
};

NumberFormatState gNumberFormat;

}  // namespace

const ToolboxNumberFormat* ToolboxGetNumberFormat(int16_t which) {
    return which == 0 && gNumberFormat.present ? &gNumberFormat.format : nullptr;
}

void ToolboxSetDecimalSeparator(char separator) {
    gNumberFormat.present = separator != '\0';
    if (separator != '\0') gNumberFormat.format.decimalSeparator = separator;
}

void ToolboxResetNumberFormat() { gNumberFormat = NumberFormatState(); }
