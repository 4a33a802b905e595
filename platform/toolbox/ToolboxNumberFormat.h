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
