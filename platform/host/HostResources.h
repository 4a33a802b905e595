// The resource table of a module, as LoadModule finds it.
//
// A module exports one object of type HostResourceTable under the C name
// "HostModuleResources" (kHostResourceSymbol): its string table and its
// dialog templates. LoadModule copies the table, so it is read once; a
// table whose version is not kHostResourceVersion, or whose counts come
// without their arrays, makes the load fail. Dialog templates describe the
// controls a headless dialog holds (CDialog.h); positions are not kept.
#pragma once

#include <cstdint>

#include "platform/host/HostTypes.h"

struct HostStringResource {
    uint32_t id;
    const char* text;
};

enum class HostControlKind : uint32_t {
    Static,
    GroupBox,
    Edit,
    CheckBox,  // auto check box
    PushButton,
    DefaultPushButton,
    TreeView,
    ListBox,
    ComboBox,  // drop-down list
};

// The id of controls that nothing addresses (static texts, group boxes).
inline constexpr uint32_t kHostStaticId = 0xFFFF;

struct HostControlResource {
    HostControlKind kind;
    uint32_t id;
    const char* text;  // may be null
    uint32_t style;    // kind-specific bits, kept for the user interface
};

struct HostDialogResource {
    uint32_t id;
    const char* caption;
    const char* fontName;
    uint16_t fontSize;
    uint16_t width;  // dialog units
    uint16_t height;
    const HostControlResource* controls;
    uint32_t controlCount;
};

inline constexpr uint32_t kHostResourceVersion = 1;

struct HostResourceTable {
    uint32_t version;
    const HostStringResource* strings;
    uint32_t stringCount;
    const HostDialogResource* dialogs;
    uint32_t dialogCount;
};

inline constexpr const char* kHostResourceSymbol = "HostModuleResources";
inline constexpr const char* kHostEntrySymbol = "DllMain";

// A module's entry: called with DLL_PROCESS_ATTACH after loading (a zero
// result makes the load fail) and with DLL_PROCESS_DETACH before unloading.
using HostModuleEntry = int32_t (*)(HINSTANCE instance, uint32_t reason, void* reserved);
