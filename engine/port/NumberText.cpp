/*
 * Converts between numbers and text with the user's decimal separator. Parsing and formatting each
 * cache the separator in the shared port state, where zero means not read yet. Once cached, a
 * later change to the library's record goes unnoticed.
 */
#include "engine/port/NumberText.h"

#include <cstring>

#include "base/LocaleFreeNumbers.h"
#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxNumberFormat.h"

namespace {

constexpr int16_t kNumberFormatRecord = 0;

char LibrarySeparator() {
    const ToolboxNumberFormat* format = ToolboxGetNumberFormat(kNumberFormatRecord);
    // A missing record and a zero separator both give '.', so the result is never zero, the mark
    // for an unread cache.
    return format && format->decimalSeparator ? format->decimalSeparator : '.';
}

const char* FormatOf(int16_t code) {
    static constexpr const char* kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%6.3f"};
    if (code >= 0 && code <= 6) return kFormats[code];
    if (code == 9) return "%9.3f";
    return "%.6f";
}

}  // namespace

double ParseLocalNumber(char* text) {
    if (!text) return 0.0;
    PortIoState& io = GetPortState().io;
    if (io.parseSeparator == '\0') io.parseSeparator = LibrarySeparator();
    if (io.parseSeparator != '.') {
        for (char* p = text; *p; ++p) {
            if (*p == io.parseSeparator) *p = '.';
        }
    }
    return TextToDouble(text);
}

const char* FormatLocalNumber(float value, int16_t code) {
    PortIoState& io = GetPortState().io;
    if (io.formatSeparator == '\0') io.formatSeparator = LibrarySeparator();
    FormatText(io.numberText, sizeof io.numberText, FormatOf(code), static_cast<double>(value));
    if (io.formatSeparator != '.') {
        // Code 0 prints no '.', so nothing is replaced; with ',' as separator, 1.5 under code 1
        // becomes 1,5.
        if (char* dot = std::strchr(io.numberText, '.')) *dot = io.formatSeparator;
    }
    return io.numberText;
}
