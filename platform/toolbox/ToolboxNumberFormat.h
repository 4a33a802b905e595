// The library's number-format record: the user's decimal and thousands
// separators. By default the library has a record with '.' and ','; tests
// (and an embedding program) set the separators or remove the record.
#pragma once

#include <cstdint>

struct ToolboxNumberFormat {
    char decimalSeparator = '.';
    char thousandsSeparator = ',';
};

// The number-format record (which 0); null when the library has none.
const ToolboxNumberFormat* ToolboxGetNumberFormat(int16_t which);

// A double as a 32-bit fixed-point value with 16 fraction bits, rounded to
// nearest; values beyond the range give its ends, NaN gives 0.
int32_t ToolboxDoubleToFixed(double value);
