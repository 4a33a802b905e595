// The "version" block that every file of the scene text format begins with.
#pragma once

#include <cstdint>

class FileStream;

// The version this engine writes: the single-precision 4.2 printed with "%g".
inline constexpr float kWrittenSceneVersion = 4.2f;

// "version\n\t{\n", "\tnumber 4.2\n", "\t}\n". 0 when all three lines were
// written, -1 when one failed (the lines after it are not written).
int32_t WriteVersionBlock(FileStream* stream);
