// Library-internal: the state of the toolbox emulation library. Not for
// callers.
//
// Two records through ProcessState (base/ProcessState.h):
//   - ToolboxState: open resource files, the catalogue, the memory figures,
//     the number format, the screen devices, the start-up records, alerts,
//     dialogs, regions, the event queue and the file boxes. A
//     fresh record comes with ResetAllProcessState (open files are closed
//     without writing; their loaded resources' handles are disposed).
//   - ToolboxObjectState: the registry of live handles, which belong to
//     their callers and outlive any reset.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxDataFiles.h"
#include "platform/toolbox/ToolboxDialogState.h"
#include "platform/toolbox/ToolboxGraphics.h"
#include "platform/toolbox/ToolboxGraphicsTesting.h"
#include "platform/toolbox/ToolboxHandleRecord.h"
#include "platform/toolbox/ToolboxNumberFormat.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/toolbox/ToolboxWindowManagerTesting.h"
#include "platform/win32/Win32Handle.h"

struct ToolboxKnownFolder {
    int16_t volume = 0;
    std::string winPath;  // full Windows path
    std::string hostKey;  // its host path: one id per host folder and volume
};

struct ToolboxCatalogEntry {
    std::string name;
    bool folder = false;
};

struct ToolboxCatalogState {
    uint32_t mode[2] = {0, 0};
    bool haveDefault = false;
    int16_t defaultVolume = 0;
    int32_t defaultFolder = 0;
    int16_t applicationVolume = 0;  // the default folder's first volume
    std::vector<ToolboxKnownFolder> folders;                           // id = first folder id + position
    std::map<std::string, std::vector<ToolboxCatalogEntry>> listings;  // by full Windows path
    // Finder information stored by ToolboxSetFinderInfo, by Win32FileKey.
    std::map<std::string, std::pair<uint32_t, uint32_t>> finderInfo;
};

struct ToolboxMemoryState {
    int32_t freeFigure = -1;  // < 0: not set
    int32_t purgeable = 0;
};

struct ToolboxNumberFormatState {
    bool present = true;
    ToolboxNumberFormat format;
};

struct ToolboxScreenState {
    std::vector<std::unique_ptr<ToolboxDevice>> devices;
    bool custom = false;
    ToolboxPoint currentPoint;
    int16_t topMargin = 0;
    int16_t lastAlert = 0;   // the last alert run (0: none yet)
    int32_t alertCount = 0;  // alerts run so far
    ToolboxPortValues screenPort;  // the values of every port that is not a world
    ToolboxPixelMap portPixelMap;  // the screen's pixel map
    ToolboxPortRecord port;        // the current port and its regions
    ToolboxDevice* currentDevice = nullptr;  // null: the main device
    ToolboxPixelMap mainDevicePixels;
    // Graphics worlds and pixel maps made by callers, by address.
    std::map<const void*, std::unique_ptr<ToolboxWorld>> worlds;
    std::map<const void*, std::unique_ptr<ToolboxPixelMap>> pixelMaps;
    int32_t failLocks = 0;
    ToolboxGraphicsLog graphicsLog;
};

struct ToolboxInstalledHandler {
    int32_t kind = 0;
    uint32_t type = 0;
    int32_t id = 0;
    ToolboxHandlerProc procedure = nullptr;
};

struct ToolboxStartupState {
    bool typesRegistered = false;
    ToolboxFileTypeRecord types[kToolboxFileTypeRecordCount];
    ToolboxCommandEntry commands[kToolboxCommandEntryCount];
    const ToolboxStartupRecord* startup = nullptr;
    bool portFileOpen = false;
    ToolboxBindingRecord* binding = nullptr;
    std::string portFolder;  // host folder; empty: the executable's
    std::vector<ToolboxInstalledHandler> handlers;
};

struct ToolboxWindowManagerState {
    std::vector<ToolboxWindowManagerCall> calls;
    std::map<std::string, intptr_t> answers;
};

// Open data files (ToolboxDataFiles.h): reference n is files[n - 1]; a
// fresh record closes what the old one held.
struct ToolboxDataFileState {
    ToolboxDataFileState() = default;
    ~ToolboxDataFileState();
    ToolboxDataFileState(const ToolboxDataFileState&) = delete;
    ToolboxDataFileState& operator=(const ToolboxDataFileState&) = delete;
    std::array<HANDLE, kToolboxMaxOpenDataFiles> files{};
};

struct ToolboxState {
    ToolboxResourceState resources;
    ToolboxDataFileState dataFiles;
    ToolboxCatalogState catalog;
    ToolboxMemoryState memory;
    ToolboxNumberFormatState numberFormat;
    ToolboxScreenState screen;
    ToolboxStartupState startup;
    ToolboxDialogState dialogs;
    ToolboxWindowManagerState windowManager;  // recording fakes  // alerts, dialogs, the event queue, file boxes
};

inline ToolboxState& ToolboxCurrentState() { return ProcessState<ToolboxState>::Current(); }

struct ToolboxObjectState {
    static constexpr bool kKeptByStateReset = true;
    std::unordered_set<ToolboxHandleRecord*> liveHandles;
};

inline ToolboxObjectState& ToolboxObjects() { return ProcessState<ToolboxObjectState>::Current(); }
