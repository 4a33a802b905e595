// The library's table of file types: the four-character type of a file,
// taken from its extension. Catalogue entries report this type, and folder
// walks select files by it.
//
// Codes shorter than four characters are padded with blanks ('OBJ ', 'BMP ');
// so are extensions ("PY "). Extensions compare ignoring ASCII case, as
// Windows names do.
#pragma once

#include <cstdint>

inline constexpr int32_t kToolboxFileTypeCount = 50;

struct ToolboxFileTypeEntry {
    uint32_t type = 0;        // first character in the most significant byte
    char extension[4] = {};   // three characters and a NUL
};

// The table in its registration order.
const ToolboxFileTypeEntry* ToolboxFileTypeTable();
// The type of a file name (the characters after its last '.', trailing
// blanks of the table's extension ignored); 0 when the extension is not in
// the table or the name has none.
uint32_t ToolboxFileTypeOfName(const char* name);
