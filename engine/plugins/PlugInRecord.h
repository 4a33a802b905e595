// PlugInRecord: one registration of a plug-in (a file format or a filter),
// or the record of a plug-in file while it starts.
//
// Fields keep their documented order; pointers and the plug-in reference are
// native words (the 32-bit record held 32-bit ones).
#pragma once

#include <cstdint>
#include <string>

#include "engine/plugins/PlugInProperties.h"
#include "engine/plugins/PluginInterface.h"
#include "engine/port/CircularList.h"
#include "platform/win32/Win32Types.h"

// Record types.
inline constexpr int16_t kPlugInFileRecord = 0;
inline constexpr int16_t kPlugInRegisteredRecord = 3;
inline constexpr int16_t kPlugInSharedEntryRecord = 4;

// Directions.
inline constexpr int16_t kPlugInReads = 1;
inline constexpr int16_t kPlugInWrites = 2;

// List codes; any other value is a filter in a category menu.
inline constexpr int16_t kReadFormatListed = 2;
inline constexpr int16_t kWriteFormatListed = 3;
inline constexpr int16_t kReadFormatHidden = 4;
inline constexpr int16_t kWriteFormatHidden = 5;

inline constexpr size_t kPlugInFileNameBytes = 32;   // at most 31 characters
inline constexpr size_t kPlugInFormatNameBytes = 128;
inline constexpr size_t kPlugInExtensionBytes = 8;   // at most 7 characters
inline constexpr int32_t kPlugInFormatNameChars = 63;
inline constexpr int32_t kPlugInExtensionChars = 7;
// No resource file of the plug-in's own.
inline constexpr int16_t kPlugInNoResourceFile = -1;

struct PlugInRecord {
    CircularNode links;  // in one list; a record in none points to itself
    int16_t type = kPlugInFileRecord;
    int16_t volume = 0;
    unsigned char fileName[kPlugInFileNameBytes] = {};  // length-prefixed
    int16_t direction = 0;
    int16_t listCode = 0;
    void* globals = nullptr;
    uint32_t fileType = 0;
    unsigned char formatName[kPlugInFormatNameBytes] = {};  // length-prefixed
    PlugInFileSpec lastFile{};
    PlugInEntryPoint sharedEntryPoint = nullptr;
    void* plugInReference = nullptr;
    PlugInProperties properties;
    int32_t parentFolderId = 0;
    int32_t useCount = 0;
    PlugInEntryPoint entryPoint = nullptr;
    int16_t resourceFile = 0;
    HMODULE module = nullptr;
    unsigned char extension[kPlugInExtensionBytes] = {};  // length-prefixed
    uint32_t secondFileType = 0;
    int32_t filterParameter = 0;  // handed to a filter in its message
};

// The record zeroed, its links pointing to itself.
void InitPlugInRecord(PlugInRecord* record);
// The record of a links node.
inline PlugInRecord* RecordOfLinks(CircularNode* node) { return reinterpret_cast<PlugInRecord*>(node); }
// A length-prefixed text as a string.
inline std::string PlugInText(const unsigned char* text) {
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}
