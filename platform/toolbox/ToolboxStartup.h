// Start-up of the toolbox emulation library: the records the port hands to
// it, the binding of the port's mirror variables, and the shutdown.
//
// Order: ToolboxRegisterFileTypes, ToolboxStartup (start-up record),
// ToolboxBindGlobals (binding record), then ToolboxStartupComplete tells
// whether the library is ready: the start-up record was accepted, the port
// resource file was opened and the globals are bound.
//
// Where the port resource file is found: in the folder set with
// ToolboxSetPortResourceFolder (a host folder) when one is set; otherwise
// beside the shared library that holds this library (a module the host
// loaded) when the file is there; otherwise beside the host executable, in
// the folder of the module file name (GetModuleFileNameA, mapped to the
// host as Win32Path.h describes). Its name comes from the start-up record
// ("ASIPORT.RSR").
//
// The records keep their documented fields in native pointer sizes: the
// start-up record is 88 bytes and the binding record 240 bytes in the 32-bit
// layout; each size field holds the record's size in this build. The
// library keeps both records (not copies) until ToolboxShutdown, so the
// caller keeps them alive until then.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxHandles.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/win32/Win32PrintDialog.h"
#include "platform/win32/Win32Types.h"

// File type table: 50 entries of 40 bytes. The code is a native (little-
// endian) 32-bit value with the first character in the most significant
// byte; the extension has three characters and no terminator.
inline constexpr int32_t kToolboxFileTypeRecordCount = 50;
inline constexpr int32_t kToolboxExtensionChars = 3;
inline constexpr int32_t kToolboxFileTypeDescriptionBytes = 33;

struct ToolboxFileTypeRecord {
    uint32_t type = 0;
    char extension[kToolboxExtensionChars] = {};
    char description[kToolboxFileTypeDescriptionBytes] = {};
};
static_assert(sizeof(ToolboxFileTypeRecord) == 40);

// Command table: two entries of 72 bytes.
inline constexpr int32_t kToolboxCommandEntryCount = 2;
inline constexpr int32_t kToolboxCommandWordCount = 3;
inline constexpr int32_t kToolboxCommandTextBytes = 64;

struct ToolboxCommandEntry {
    uint16_t words[kToolboxCommandWordCount] = {};
    char shortcut = ' ';
    char zero = 0;
    char text[kToolboxCommandTextBytes] = {};
};
static_assert(sizeof(ToolboxCommandEntry) == 72);

// Procedures the port hands to the library.
using ToolboxFilterHook = intptr_t (*)(intptr_t value);
using ToolboxNotifyHook = void (*)();
// Clipboard exchange: operation, then six arguments whose meaning depends on
// the operation (a format or a code, a device context, a handle, a type,
// data, a size).
using ToolboxClipboardDispatcher = uint8_t (*)(int32_t operation, intptr_t a, void* b, ToolboxHandle c, uint32_t d,
                                               void* e, int32_t* f);
using ToolboxPrintDialogHook = uint32_t (*)(int32_t flag, uint32_t ignored1, uint32_t ignored2, PRINTDLGA* record);
using ToolboxHandlerProc = int32_t (*)();

inline constexpr uint16_t kToolboxStartupVersion = 0x0102;

struct ToolboxStartupRecord {
    uint16_t size = sizeof(ToolboxStartupRecord);
    uint16_t version = kToolboxStartupVersion;
    uint32_t reserved = 0;
    HINSTANCE instance = nullptr;
    HWND frame = nullptr;
    HWND client = nullptr;
    uint32_t options = 0;
    HACCEL accelerators = nullptr;
    ToolboxFilterHook filterHook = nullptr;
    ToolboxNotifyHook notifyHook = nullptr;
    ToolboxClipboardDispatcher clipboardDispatcher = nullptr;
    ToolboxByteOrderCallback byteOrderCallback = nullptr;
    // The resource types of the byte-order callback: four characters each,
    // read as native (little-endian) 32-bit values, so each reads backwards.
    const char* resourceTypes = nullptr;
    const char* commandLine = nullptr;
    ToolboxPrintDialogHook printDialogHook = nullptr;
    char* currentFolder = nullptr;
    const char* frameClass = nullptr;
    const char* childClass = nullptr;
    const char* mdiChildClass = nullptr;
    const char* resourceFile = nullptr;
    const char* dibName = nullptr;
    uintptr_t reserved2[2] = {};
};

// Binding record: the addresses of the port's mirror variables, which the
// library fills and keeps current. Slots the library does not know stay null.
inline constexpr uint16_t kToolboxBindingVersion = 0x0100;
inline constexpr int32_t kToolboxBindingSlotCount = 58;
inline constexpr int32_t kBindingScreenBounds = 0;  // ToolboxRect: the main screen's bounds
inline constexpr int32_t kBindingChildWindow = 1;   // void*: the library window that follows the frame
// The scrap's mirror variables, all int32_t: the size of the data on offer,
// the change counter and two flags that a query sets.
inline constexpr int32_t kBindingScrapSize = 2;
inline constexpr int32_t kBindingScrapChanges = 3;
inline constexpr int32_t kBindingScrapFirstFlag = 4;
inline constexpr int32_t kBindingScrapSecondFlag = 5;

struct ToolboxBindingRecord {
    uint16_t size = sizeof(ToolboxBindingRecord);
    uint16_t version = kToolboxBindingVersion;
    void* slots[kToolboxBindingSlotCount] = {};
};

// Status codes of the start-up.
inline constexpr int16_t kToolboxBadRecord = -50;     // null record, wrong size or version
inline constexpr int16_t kToolboxNotStarted = -51;    // binding before a start-up

// Keeps copies of the file type table (50 entries) and the command table
// (two entries). Null tables are ignored.
void ToolboxRegisterFileTypes(const ToolboxFileTypeRecord* types, const ToolboxCommandEntry* commands);
// Accepts the start-up record, installs its byte-order callback for its
// resource types, and opens the port resource file it names. 0, or
// kToolboxBadRecord, or the resource status of the failed open.
int16_t ToolboxStartup(const ToolboxStartupRecord* record);
// Copies the zero-terminated text (with its NUL) into destination, which
// must hold it. Null arguments do nothing.
void ToolboxCopyText(char* destination, const char* text);
// Fills the mirror variables the record names and keeps the record. 0, or
// kToolboxBadRecord, or kToolboxNotStarted.
int16_t ToolboxBindGlobals(ToolboxBindingRecord* record);
// Non-zero when the library is ready (see above).
int32_t ToolboxStartupComplete();
// Forgets the records, closes the port resource file and removes the
// byte-order callback and the handlers.
void ToolboxShutdown();
// Installs a handler of a kind for a type and id; 0.
int16_t ToolboxInstallHandler(int32_t kind, uint32_t type, int32_t id, ToolboxHandlerProc handler);

// Where ToolboxStartup looks for the port resource file: a host folder, or
// null for the executable's folder.
void ToolboxSetPortResourceFolder(const char* hostFolder);
