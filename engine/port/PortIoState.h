// Process-wide state of the port's file, path, string and message services:
// the engine current folder, the places the engine may write, the message
// sink and the number-text separators. One copy lives in the port state
// record (PortState.h), of which every engine universe has its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MessageSink;

inline constexpr int32_t kNumberTextBytes = 64;

struct PortIoState {
    // Engine current folder: every engine file name without a folder of its
    // own is taken in it. 0 until first needed (FileSpec.h).
    int16_t currentVolume = 0;
    int32_t currentFolderId = 0;
    // Set beside it by the host's universe start.
    int16_t applicationVolume = 0;
    int16_t applicationResourceFile = 0;

    // Folders (Windows paths) inside which the engine may create or delete
    // files of its own accord (WritableRoots.h).
    std::vector<std::string> writableRoots;

    // The one report interface; null: every report is dropped.
    MessageSink* messageSink = nullptr;

    // Decimal separators, each read on its routine's first call ('\0':
    // not read yet), and the buffer that FormatLocalNumber shares.
    char parseSeparator = '\0';
    char formatSeparator = '\0';
    char numberText[kNumberTextBytes] = {};
};
