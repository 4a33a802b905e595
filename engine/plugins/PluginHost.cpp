/*
 * Finds plug-in libraries in a folder, starts each one, and carries messages between the host and
 * their entry points. PluginHostInit walks the folder and LoadPlugInFile runs for each file: it
 * reads the property list, sends the startup and unload messages, and gives the resulting globals
 * to the records in the host's registration list. SendPlugInMessage brackets each call with
 * AcquirePlugIn and ReleasePlugIn, whose use count decides when a library is loaded and freed. The
 * shared PluginHostState holds the current record and entry point, so a message changes what later
 * code sees there.
 */
#include "engine/plugins/PluginHost.h"

#include <cstring>
#include <string>

#include "base/StatusBoundary.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/port/FolderFilePath.h"
#include "engine/port/FolderWalks.h"
#include "engine/port/PortAlerts.h"
#include "engine/port/PortState.h"
#include "engine/port/TextPattern.h"
#include "platform/crt/CrtConsole.h"
#include "platform/toolbox/ToolboxFileBoxes.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Library.h"
#include "platform/win32/Win32Module.h"

namespace {

constexpr size_t kPathBytes = 260;
constexpr char kPropertyListTypeText[] = "PIPL";
constexpr char kResourceFileTypeText[] = "rsrc";

// The Windows path of a plug-in file: its folder (volume, parent folder id)
// and its name. False when the folder is unknown or the path too long.
bool PlugInFilePath(const unsigned char* name, int16_t volume, int32_t parentId, char* path) {
    return MakeFolderFilePath(PlugInText(name).c_str(), volume, parentId, path, kPathBytes);
}

// Reads the property list of the library at path; false when it cannot be
// loaded or carries none.
bool ReadPropertyList(const char* path, PlugInProperties* properties) {
    HMODULE module = LoadLibraryA(path);
    if (!module) return false;
    HRSRC found = FindResourceA(module, MakeIntResource(kPropertyListId), kPropertyListTypeText);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* bytes = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    // The bytes belong to the loaded module, so they are parsed into properties before
    // FreeLibrary. The parser's result is not passed on: true means only that a list was found,
    // and LoadPlugInFile tests the entry point and version itself.
    if (bytes) {
        const uint32_t size = SizeofResource(module, found);
        // A resource of 0 or 1 bytes is skipped whole, which keeps size - skip from wrapping; the
        // parser then gets size 0 and leaves the defaults.
        const size_t skip = size < kPropertyListSkip ? size : kPropertyListSkip;
        ParsePlugInProperties(bytes + skip, size - skip, properties);
        FreeResource(loaded);
    }
    FreeLibrary(module);
    return bytes != nullptr;
}

// Also the way out of a failed AcquirePlugIn: it takes the count of 1 set there back to 0, so the
// next acquire starts afresh instead of counting up a record without a library.
void Unload(PlugInRecord* record) {
    if (record->module) FreeLibrary(record->module);
    record->module = nullptr;
    record->useCount = 0;
    record->entryPoint = nullptr;
}

// Opens the resource file that "rsrc" 1985 names, beside the plug-in;
// kPlugInNoResourceFile when there is none, -2 when it cannot be opened.
int16_t OpenPlugInResourceFile(PlugInRecord* record) {
    HRSRC found = FindResourceA(record->module, MakeIntResource(kPlugInResourceFileId), kResourceFileTypeText);
    if (!found) return kPlugInNoResourceFile;
    HGLOBAL loaded = LoadResource(record->module, found);
    const auto* bytes = static_cast<const char*>(loaded ? LockResource(loaded) : nullptr);
    const uint32_t size = SizeofResource(record->module, found);
    // Zero-terminated within the resource.
    const void* zero = bytes ? std::memchr(bytes, 0, size) : nullptr;
    // Preset to failure, so a missing zero, a path that cannot be made or one too long for a
    // length-prefixed name (over 255 characters) all reach the FreeResource below with -2.
    int16_t reference = -2;
    char path[kPathBytes];
    if (zero && MakeFolderFilePath(bytes, record->volume, record->parentFolderId, path, sizeof path) &&
        std::strlen(path) <= 255) {
        unsigned char name[256];
        ToolboxCToLengthPrefixed(path, name);
        reference = ToolboxOpenResourceFile(name);
        // An open error of -1 would otherwise read as kPlugInNoResourceFile, which AcquirePlugIn
        // accepts.
        if (reference < 0) reference = -2;
    }
    if (loaded) FreeResource(loaded);
    return reference;
}

}  // namespace

void InitPlugInRecord(PlugInRecord* record) {
    if (!record) return;
    *record = PlugInRecord();
    // The links point to the record's own address, so this is done on the record where it will
    // stay; a plain copy would still point to the old one.
    CircularList::Init(&record->links);
}

// Returns the earlier setting so that a caller can switch reporting for a while and put it back.
uint32_t SetPlugInErrorReporting(uint32_t on) {
    const uint32_t previous = GetPluginHostState().reportErrors;
    GetPluginHostState().reportErrors = on;
    return previous;
}

int16_t* PluginListsReady() { return GetPluginHostState().listsReady; }

void ClearPluginListsReady() {
    GetPluginHostState().listsReady[0] = 0;
    GetPluginHostState().listsReady[1] = 0;
}

void TracePlugInName(const unsigned char* name) {
    if (!name) return;
    CrtWriteStandardOutput("Plugin: " + PlugInText(name) + "\n");
}

void ResetCallState() { GetPluginHostState().progressOpen = 0; }

void PluginHostInit() {
    PluginHostState& host = GetPluginHostState();
    // Set before the walk below, because every message sent to a plug-in hands out the address of
    // this suite.
    host.basicSuite.AcquireSuite = &AcquireSuite;
    host.basicSuite.ReleaseSuite = &ReleaseSuite;
    CircularList::Init(&host.readFormatList);
    CircularList::Init(&host.writeFormatList);

    unsigned char defaultName[256] = {};
    CatalogRecord defaultFolder;
    defaultFolder.name = defaultName;
    defaultName[0] = 0;
    ToolboxResolvePath(&defaultFolder, 0);

    const PortIoState& io = GetPortState().io;
    unsigned char folderName[256] = {};
    ToolboxGetListString(folderName, kPlugInPathList, kPlugInFolderEntry);
    CatalogRecord plugIns;
    plugIns.name = folderName;
    plugIns.volume = io.currentVolume;
    plugIns.folderId = io.currentFolderId;
    ResolveSpecPath(&plugIns, 0);

    const uint32_t types[1] = {kPlugInFileType};
    // Calls LoadPlugInFile for the files found, with the volume and folder as ResolveSpecPath left
    // them.
    WalkFolderForTypes(plugIns.volume, plugIns.folderId, 1, types, &LoadPlugInFile, nullptr);

    // The record's volume and folder stand for it: the operation takes words.
    CallToolbox408(plugIns.volume, plugIns.folderId);
    defaultFolder.name = nullptr;
    ToolboxGetFolderInfo(&defaultFolder, 0);
    ToolboxOperation483(0, io.applicationVolume);
}

void LoadPlugInFile(unsigned char* name, int16_t volume, CatalogRecord* entry, void*) {
    if (!name) return;
    const std::string text = PlugInText(name);
    // The test for "Debug" matches anywhere in the name and minds case: "MyDebugTool" is passed
    // over, "debugger" is not.
    if (text.empty() || text[0] == '~' || text.find("Debug") != std::string::npos) return;
    TracePlugInName(name);
    PluginHostState& host = GetPluginHostState();
    std::memcpy(host.startingName, name, size_t{name[0]} + 1);
    // A longer name would be cut in its record and name another file.
    if (name[0] >= kPlugInFileNameBytes) return;
    const int32_t parentId = entry ? entry->parentFolderId : 0;

    char path[kPathBytes];
    if (!PlugInFilePath(name, volume, parentId, path)) return;
    PlugInProperties properties;
    if (!ReadPropertyList(path, &properties)) return;
    if (properties.entryPoint[0] == '\0' || properties.version <= 0) return;

    host.startingVolume = volume;
    host.startingParentId = parentId;
    host.startingProperties = properties;
    // Emptied before the startup message, so that AdoptRegisteredRecords does not give this
    // plug-in's globals to records of the one before.
    host.registrations.clear();

    PlugInRecord file;
    InitPlugInRecord(&file);
    std::memcpy(file.fileName, name, size_t{name[0]} + 1);
    std::memcpy(file.formatName, name, size_t{name[0]} + 1);
    file.volume = volume;
    file.parentFolderId = parentId;
    file.properties = properties;
    // Holds the library across both messages. The count goes to 1 here, to 2 and back to 1 within
    // each SendPlugInMessage, and to 0 at the ReleasePlugIn below; without this hold the library
    // would be freed between startup and unload.
    if (AcquirePlugIn(&file) != 0) return;
    SendPlugInMessage(&file, kStartupSelector, nullptr);
    SendPlugInMessage(&file, kUnloadSelector, nullptr);
    ReleasePlugIn(&file);
    // ReleasePlugIn leaves globals alone, so the value from the last message is still in the
    // record.
    AdoptRegisteredRecords(file.globals);
    // The file's record goes with this call.
    if (host.currentRecord == &file) host.currentRecord = nullptr;
}

void AdoptRegisteredRecords(void* globals) {
    PluginHostState& host = GetPluginHostState();
    for (PlugInRecord* record : host.registrations) {
        record->globals = globals;
        // If the record last sent a message uses a shared entry point, the new records take that
        // entry point too, and AcquirePlugIn then loads no library for them.
        if (host.currentRecord && host.currentRecord->type == kPlugInSharedEntryRecord) {
            record->type = kPlugInSharedEntryRecord;
            record->sharedEntryPoint = host.currentEntryPoint;
        }
    }
}

int32_t AcquirePlugIn(PlugInRecord* record) {
    if (!record) return kPlugInBadParameter;
    // Only the first acquire loads; a nested one just counts, and each successful acquire needs
    // its own ReleasePlugIn.
    if (record->useCount > 0) {
        ++record->useCount;
        return 0;
    }
    record->useCount = 1;
    record->entryPoint = nullptr;
    if (record->type == kPlugInSharedEntryRecord) {
        record->entryPoint = record->sharedEntryPoint;
        return 0;
    }
    if (record->properties.entryPoint[0] == '\0') {
        Unload(record);
        return kPlugInNotLoadable;
    }
    char path[kPathBytes];
    if (!PlugInFilePath(record->fileName, record->volume, record->parentFolderId, path)) {
        Unload(record);
        return kPlugInNotLoadable;
    }
    record->module = LoadLibraryA(path);
    if (!record->module) {
        Unload(record);
        return kPlugInNotLoadable;
    }
    record->entryPoint = reinterpret_cast<PlugInEntryPoint>(GetProcAddress(record->module, record->properties.entryPoint));
    if (!record->entryPoint) {
        Unload(record);
        return kPlugInNotLoadable;
    }
    const int16_t reference = OpenPlugInResourceFile(record);
    // Only -2 fails here; -1 means the plug-in names no resource file and is good to go on with.
    if (reference < kPlugInNoResourceFile) {
        Unload(record);
        return kPlugInNotLoadable;
    }
    record->resourceFile = reference;
    if (reference > 0) ToolboxUseResourceFile(reference);
    return 0;
}

int32_t ReleasePlugIn(PlugInRecord* record) {
    if (!record || record->useCount <= 0) return 0;
    if (--record->useCount > 0) return 0;
    // The resource file is closed only with the last use, and before the library goes.
    if (record->resourceFile > 0) ToolboxCloseResourceFile(record->resourceFile);
    record->resourceFile = kPlugInNoResourceFile;
    Unload(record);
    return 0;
}

int32_t SendPlugInMessage(PlugInRecord* record, const char* selector, void* message) {
    PluginHostState& host = GetPluginHostState();
    host.currentRecord = record;
    if (AcquirePlugIn(record) != 0) return kPlugInNotLoadable;
    host.currentEntryPoint = record->entryPoint;
    // A library record without an entry point has already failed in AcquirePlugIn, so this catches
    // a shared record whose pointer is null.
    if (!record->entryPoint) {
        ReleasePlugIn(record);
        return kPlugInNotLoadable;
    }
    // Selected again because a nested acquire returns before it would select the file.
    if (record->resourceFile > 0) ToolboxUseResourceFile(record->resourceFile);
    PlugInMessage own{};
    // A caller's message must begin with a PlugInMessage, since its head is written through this
    // cast; startup and unload pass null and use the local one.
    auto* head = static_cast<PlugInMessage*>(message ? message : &own);
    head->plugInReference = record->plugInReference;
    head->globals = record->globals;
    head->basic = &host.basicSuite;
    ResetCallState();
    const PlugInEntryPoint entry = record->entryPoint;
    const int32_t result = CatchAsStatus(kPlugInOutOfMemory, [&] { return entry(selector, head); });
    // The plug-in may replace its globals during the call; storing them here brings them back in
    // the next message to this record.
    record->globals = head->globals;
    ReportPlugInError(record, result);
    ReleasePlugIn(record);
    // Makes the application's resource file current again after the plug-in's was selected.
    ToolboxUseResourceFile(GetPortState().io.applicationResourceFile);
    return result;
}

void ReportPlugInError(PlugInRecord* record, int32_t result) {
    // Success and the stopped and debug results raise no alert, whatever the reporting switch
    // says.
    if (!record || result == 0 || result == kPlugInStopped || result == kPlugInDebug) return;
    if (!GetPluginHostState().reportErrors) return;
    unsigned char format[256] = {};
    ToolboxGetListString(format, kMessageAlertList, kPlugInFailedEntry);
    const std::string fileName = PlugInText(record->fileName);
    const PatternArgument argument = PatternArgument::Str(fileName.c_str());
    const std::string text = FillTextPattern(PlugInText(format).c_str(), &argument, 1, kAlertTextChars);
    // The cast keeps the bits of a negative result: -1 is passed as 0xFFFFFFFF.
    ShowCodeAlert(kPlugInAlertFormat, static_cast<uint32_t>(result), text.c_str());
}
