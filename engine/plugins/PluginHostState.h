// Process-wide state of the plug-in host and its suites: one record, kept
// for the life of the process (the records it lists never go); the reset of
// PluginHostTesting.h frees it all.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ProcessState.h"
#include "engine/plugins/PlugInRecord.h"
#include "engine/plugins/ExportArrays.h"
#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/PluginInterface.h"
#include "engine/plugins/SceneExport.h"
#include "platform/toolbox/ToolboxHandles.h"

inline constexpr int32_t kMaxRegistrationsPerFile = 24;
inline constexpr int32_t kCategoryMenus = 19;
inline constexpr int16_t kFirstMenuIdBefore = 152;

// The library's text comparison (ToolboxCompareText) as an order.
struct MenuTextLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct PlugInMenuItem {
    std::string text;              // as inserted (without an icon's two characters)
    ToolboxHandle icon = nullptr;  // the 'SICN' handed to library operation 242
};

// A category menu (index 1 to 19), or the list of items without one (index
// 0). Its records stand in menu order in their list.
struct PlugInMenu {
    int16_t id = 0;
    unsigned char title[256] = {};  // length-prefixed
    CircularNode records;           // head of the records in menu order
    int32_t itemCount = 0;
    std::unordered_map<const PlugInRecord*, PlugInMenuItem> items;
    // The items that sort after every item before them, by text: the first
    // item that sorts after a new text is the first of these that does, so
    // an insertion finds its place without a walk of the menu.
    std::map<std::string, PlugInRecord*, MenuTextLess> leaders;
};

// What the three suites with tables of their own hand out once made.
struct SuiteTables {
    void* macPlugin = nullptr;
    void* plugin = nullptr;
    void* block = nullptr;
    void* fileFormat = nullptr;
    void* macFileFormat = nullptr;
    void* user = nullptr;
    void* fileFormatEx = nullptr;
    void* threeDFileFormat = nullptr;
};

struct ImportOptionValues {
    int32_t centered = 1;
    int32_t placeOnFloor = 0;
    float percentOfStandardSize = 100.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    int32_t weldIdentical = 0;
    int32_t consistentNormals = 1;
    int32_t flipNormals = 0;
    int32_t flipU = 0;
    int32_t flipV = 0;
    int32_t sizeOptionEnabled = 1;  // not part of the list
};

struct PluginHostState {
    PluginHostState();
    ~PluginHostState();
    PluginHostState(const PluginHostState&) = delete;
    PluginHostState& operator=(const PluginHostState&) = delete;

    BasicSuite basicSuite{};
    CircularNode readFormatList;
    CircularNode writeFormatList;
    // Registrations of the plug-in file that is starting.
    std::vector<PlugInRecord*> registrations;
    std::array<PlugInMenu, kCategoryMenus + 1> menus;
    int16_t lastMenuId = kFirstMenuIdBefore;
    int32_t menuCount = 0;
    // The plug-in file that is starting.
    unsigned char startingName[256] = {};
    int16_t startingVolume = 0;
    int32_t startingParentId = 0;
    PlugInProperties startingProperties;
    PlugInRecord* currentRecord = nullptr;
    PlugInEntryPoint currentEntryPoint = nullptr;
    uint32_t reportErrors = 1;
    bool tooManyShown = false;
    // The resource file current while a category menu item is inserted.
    int16_t menuResourceFile = 0;
    // The two list-ready flags the universe start clears.
    int16_t listsReady[2] = {0, 0};
    // Every registered record, owned here (ToolboxNewPointerBlock).
    std::vector<PlugInRecord*> owned;

    SuiteTables suites;
    uint32_t progressOpen = 0;
    int32_t progressHook = 0;
    char progressText[256] = {};
    ImportOptionValues importOptions;
    // The line reader's buffer (ReadTextLine from a file, EpsBoundingBox.h).
    char lineBuffer[512] = {};
    int32_t lineLeft = 0;
    int32_t linePosition = 0;
    // The parameter buffer of CallPlugInByName, made on first need.
    std::vector<unsigned char> parameterBuffer;
    // The file last chosen in a box or handed to an export.
    PlugInFileSpec lastChosenFile{};
    // The arrays of the scene export, from its begin to its end.
    ExportArrays exportArrays;
    SceneExportState sceneExport;
    GeometryImportState geometryImport;
};

inline PluginHostState& GetPluginHostState() { return ProcessState<PluginHostState>::Current(); }
