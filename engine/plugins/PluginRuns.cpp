/*
 * Carries out one whole request to a plug-in: an import, export, copy, menu filter or single named
 * selector. An entry point picks a record from a circular list, and all but CallPlugInByName then
 * build a message and pass both to RunPlugInSelectors, which puts the work between acquire and
 * reload on one side and unload and release on the other. Files are remembered between requests in
 * record->lastFile and host.lastChosenFile, so a later export or copy can start from an earlier
 * choice.
 */
#include "engine/plugins/PluginRuns.h"

#include <cstring>
#include <string>

#include "base/ScopedRestore.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/port/FileBoxes.h"
#include "engine/port/PortState.h"
#include "engine/port/TextPattern.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"

namespace {

constexpr uint16_t kEveryEvent = 0xFFFF;

// Case counts, and the lengths are compared first, so memcmp does not read past the shorter text.
bool TextEquals(const unsigned char* lengthPrefixed, const char* text) {
    const size_t length = std::strlen(text);
    return lengthPrefixed[0] == length && std::memcmp(lengthPrefixed + 1, text, length) == 0;
}

bool IsFileFormatList(int16_t listCode) { return listCode >= 2 && listCode <= 4; }

// Writes the parameter pointer and word into the plug-in's globals block.
void WriteGlobalsWords(const PlugInRecord* record, void* parameters, int32_t parameter) {
    // Requires globals to be set, which both callers test first. The pointer is stored and not the
    // data behind it, so the parameters must outlive the selectors that use them.
    auto* block = static_cast<unsigned char*>(record->globals);
    std::memcpy(block + PLUGIN_GLOBALS_PARAMETER_OFFSET, &parameters, sizeof parameters);
    std::memcpy(block + PLUGIN_GLOBALS_WORD_OFFSET, &parameter, sizeof parameter);
}

constexpr uint32_t kEpsType = 0x45505346;   // 'EPSF'
constexpr uint32_t kTextType = 0x54455854;  // 'TEXT'
constexpr int16_t kPlugInTextList = 27;
// The most a one-byte length can express; a buffer for such a name needs 256 bytes.
constexpr int32_t kNameChars = 255;

// Sets the name; the bytes after it are zero, so no part of an earlier name
// is handed on.
void SetName(PlugInFileSpec& file, const std::string& name) {
    const size_t length = name.size() < kNameChars ? name.size() : kNameChars;
    std::memset(file.name, 0, sizeof file.name);
    file.name[0] = static_cast<unsigned char>(length);
    std::memcpy(file.name + 1, name.data(), length);
}

std::string ListText(int16_t list, int16_t entry) {
    // Zeroed first, so an entry for which nothing is written reads as an empty text.
    unsigned char text[256] = {};
    ToolboxGetListString(text, list, entry);
    return PlugInText(text);
}

std::string Filled(const std::string& pattern, const std::string& argument) {
    const PatternArgument filled = PatternArgument::Str(argument.c_str());
    return FillTextPattern(pattern.c_str(), &filled, 1, kNameChars);
}

// The file a box chose: its name in the folder the reply's volume stands
// for. False when that cannot be resolved.
bool ChosenFile(const char* name, PlugInFileSpec* file) {
    CatalogRecord folder;
    // The volume is that of the latest box, so this has to follow directly on the box that gave
    // the name.
    folder.volume = static_cast<int16_t>(LastChosenVolume());
    // On failure *file is left as it was.
    if (ToolboxResolveSpec(&folder, 0) != 0) return false;
    *file = PlugInFileSpec{};
    file->volume = folder.volume;
    file->folderId = folder.folderId;
    SetName(*file, name);
    return true;
}

FileFormatMessage FormatMessage(const PlugInRecord* record, int32_t option) {
    // All other fields start as zero, the file among them, so the caller must set message.file
    // before the run.
    FileFormatMessage message{};
    message.formatReference = record->plugInReference;
    message.option = option;
    return message;
}

// "<name without its extension>_<number>.<extension>", or false when it
// does not fit a name.
bool NumberedName(const PlugInFileSpec& file, int32_t sequence, const unsigned char* extension, PlugInFileSpec* out) {
    // The base is copied before out is written because ExportWithPlugIn passes the same object for
    // file and out. Only the last dot counts: "a.b.ai" keeps "a.b".
    std::string base = PlugInText(file.name);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    // With sequence 0 and extension "png", "logo.ai" becomes "logo_1.png". The sum is made in 64
    // bits, so the largest sequence does not overflow.
    const std::string name =
        base + "_" + std::to_string(int64_t{sequence} + 1) + "." + PlugInText(extension);
    // Refused here, since SetName would cut the name and lose the number or extension.
    if (name.size() > kNameChars) return false;
    *out = file;
    SetName(*out, name);
    return true;
}

}  // namespace

PlugInRecord* ChoosePlugInRecord(CircularNode& list, int16_t index, const char* extension,
                                 const char* plugInFileName) {
    // Without this test the index path would take the head itself for a record, as an empty list's
    // next is its head.
    if (list.next == &list) return nullptr;
    if (!extension) {
        CircularNode* node = list.next;
        // Index 3 takes two steps from the first record. Arriving at the head means the list has
        // fewer records than asked for.
        for (int32_t i = 1; i < index; ++i) {
            node = node->next;
            if (node == &list) return nullptr;
        }
        return RecordOfLinks(node);
    }
    // With an extension the index is ignored and the earliest registered match wins.
    for (CircularNode* node = list.next; node != &list; node = node->next) {
        PlugInRecord* record = RecordOfLinks(node);
        // The separate test for an empty field keeps a search for "" from matching records that
        // have no extension.
        if (record->extension[0] == 0 || !TextEquals(record->extension, extension)) continue;
        if (plugInFileName && !TextEquals(record->fileName, plugInFileName)) continue;
        return record;
    }
    return nullptr;
}

int32_t RunPlugInSelectors(PlugInRecord* record, void* message, int32_t parameter, void* scriptParameters) {
    ToolboxEventRecord event;
    // Alt is read before the plug-in is loaded, so the state at the time of the request decides,
    // not the state after a slow load.
    ToolboxPeekEvent(kEveryEvent, &event);
    const bool about = (event.modifiers & kToolboxAltModifier) != 0;
    const int32_t acquired = AcquirePlugIn(record);
    // Nothing was acquired, so there is nothing to release.
    if (acquired != 0) return acquired;
    // Error reporting goes back to what the run found, however it ends.
    const ScopedRestore<uint32_t> reporting(GetPluginHostState().reportErrors);
    // Has to come after the restore object is made, since that object holds the earlier value.
    if (scriptParameters) SetPlugInErrorReporting(0);
    SendPlugInMessage(record, kReloadSelector, nullptr);
    int32_t result = 0;
    if (about) {
        result = SendPlugInMessage(record, kAboutSelector, nullptr);
    } else {
        if (scriptParameters) {
            // A record without globals still gets the script selector, just without the two words.
            if (record->globals) WriteGlobalsWords(record, scriptParameters, parameter);
            SendPlugInMessage(record, kScriptParametersSelector, nullptr);
        }
        const bool fileFormat = IsFileFormatList(record->listCode);
        result = SendPlugInMessage(record, fileFormat ? kFileFormatParametersSelector : kFilterParametersSelector,
                                   message);
        if (result == 0)
            result = SendPlugInMessage(record, fileFormat ? kFileFormatGoSelector : kFilterGoSelector, message);
    }
    // Sent after a failure too, so a reload is matched by an unload.
    const int32_t unloaded = SendPlugInMessage(record, kUnloadSelector, nullptr);
    // The earlier error wins: go 5 and unload 7 give 5, while go 0 and unload 7 give 7.
    if (result == 0) result = unloaded;
    // Comes last of the plug-in calls, because the unload selector still needs the plug-in
    // acquired.
    ReleasePlugIn(record);
    // The run may have changed the current resource file. It is set to the application's, not to
    // the one that was current before.
    ToolboxUseResourceFile(GetPortState().io.applicationResourceFile);
    return result;
}

int32_t CallPlugInByName(const char* selector, int32_t parameter, const char* extension, const char* plugInFileName,
                         void* parameters) {
    PluginHostState& host = GetPluginHostState();
    // A null extension would make ChoosePlugInRecord go by index and answer with the first record
    // instead of none.
    if (!extension) return kPlugInNoRecord;
    PlugInRecord* record = ChoosePlugInRecord(host.readFormatList, 1, extension, plugInFileName);
    if (!record) return kPlugInNoRecord;
    host.currentRecord = record;
    if (AcquirePlugIn(record) != 0) return kPlugInNotLoadable;
    if (!record->entryPoint) {
        // The acquire succeeded, so it must be undone before giving up.
        ReleasePlugIn(record);
        return kPlugInNotLoadable;
    }
    SendPlugInMessage(record, kReloadSelector, nullptr);
    if (record->globals) {
        if (!parameters) {
            // Sized once and then left alone here, so its address stays the same from call to call
            // and its contents carry over.
            if (host.parameterBuffer.empty()) host.parameterBuffer.resize(kPlugInParameterBufferBytes);
            parameters = host.parameterBuffer.data();
        }
        WriteGlobalsWords(record, parameters, parameter);
    }
    // No message goes along; the plug-in finds its input through the two globals words.
    int32_t result = SendPlugInMessage(record, selector, nullptr);
    const int32_t unloaded = SendPlugInMessage(record, kUnloadSelector, nullptr);
    if (result == 0) result = unloaded;
    ReleasePlugIn(record);
    return result;
}

int32_t ImportWithPlugIn(int16_t index, bool alwaysAsk, const char* extension, const PlugInFileSpec* file,
                         const char* plugInFileName, int32_t parameter, void* scriptParameters) {
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* record = ChoosePlugInRecord(host.readFormatList, index, extension, plugInFileName);
    if (!record) return kPlugInNoRecord;
    FileFormatMessage message = FormatMessage(record, kFileFormatRead);
    // An EPS format that names no second type also lets text files through in the open box; one
    // that names a second type keeps its own.
    const uint32_t second =
        record->secondFileType == 0 && record->fileType == kEpsType ? kTextType : record->secondFileType;
    // The filter is shared state that the box reads, so it is set before asking.
    SetFileBoxFilter(record->fileType, second, 0);
    if (file && !alwaysAsk) {
        message.file = *file;
    } else {
        char name[256] = {};
        // Returning here leaves lastFile and lastChosenFile as they were.
        if (!AskFileToOpen(PlugInText(record->formatName).c_str(), name)) return kPlugInStopped;
        if (!ChosenFile(name, &message.file)) return kPlugInBadParameter;
        host.lastChosenFile = message.file;
    }
    // Stored before the run, so a failed import is remembered as well.
    record->lastFile = message.file;
    return RunPlugInSelectors(record, &message, parameter, scriptParameters);
}

int32_t ExportWithPlugIn(int16_t index, bool singleFile, int32_t sequence, bool ask, const char* extension,
                         const PlugInFileSpec* file, const char* plugInFileName, int32_t parameter,
                         void* scriptParameters) {
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* record = ChoosePlugInRecord(host.writeFormatList, index, extension, plugInFileName);
    if (!record) return kPlugInNoRecord;
    FileFormatMessage message = FormatMessage(record, kFileFormatWrite);
    message.file = record->lastFile;
    std::string defaultName = ListText(kPlugInDocumentList, kPlugInDefaultNameEntry);
    // A numbered export leaves the extension off the proposed name, because NumberedName adds it
    // after the number.
    if (record->extension[0] != 0 && singleFile) defaultName += "." + PlugInText(record->extension);
    const std::string prompt = Filled(ListText(kPlugInTextList, kPlugInSavePromptEntry), PlugInText(record->formatName));
    if (ask) {
        char name[256] = {};
        if (!AskFileToSave(prompt.c_str(), defaultName.c_str(), name)) return kPlugInStopped;
        if (!ChosenFile(name, &message.file)) return kPlugInBadParameter;
        host.lastChosenFile = message.file;
    } else if (file) {
        message.file = *file;
        // Unlike an import, an export remembers a given file as the last chosen one too.
        host.lastChosenFile = *file;
    } else {
        message.file = host.lastChosenFile;
    }
    // Numbering changes the message alone. From a remembered "art.png" successive exports give
    // "art_1.png" and "art_2.png"; were the numbered name remembered, the second would be
    // "art_1_2.png".
    if (!singleFile && !NumberedName(message.file, sequence, record->extension, &message.file))
        return kPlugInBadParameter;
    record->lastFile = message.file;
    return RunPlugInSelectors(record, &message, parameter, scriptParameters);
}

int32_t RunMenuFilter(int16_t position, int16_t listIndex) {
    PluginHostState& host = GetPluginHostState();
    // Index 0 holds the items without a menu, so it is refused along with numbers past the last
    // menu.
    if (listIndex < 1 || listIndex > kCategoryMenus) return kPlugInNoRecord;
    // The position counts in the order that EnterInMenu gave the records, not in the order of
    // registration.
    PlugInRecord* record = ChoosePlugInRecord(host.menus[static_cast<size_t>(listIndex)].records, position, nullptr, nullptr);
    if (!record) return kPlugInNoRecord;
    FilterMessage message{};
    message.filterReference = record->plugInReference;
    message.parameter = record->filterParameter;
    return RunPlugInSelectors(record, &message, 0, nullptr);
}

int32_t CopyWithPlugIn(uint32_t fileType) {
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* record = nullptr;
    // The test on record in the loop condition ends the walk at the first match.
    for (CircularNode* node = host.readFormatList.next; node != &host.readFormatList && !record; node = node->next) {
        PlugInRecord* candidate = RecordOfLinks(node);
        if ((candidate->type == kPlugInRegisteredRecord || candidate->type == kPlugInSharedEntryRecord) &&
            candidate->listCode == kReadFormatHidden && candidate->fileType == fileType)
            record = candidate;
    }
    if (!record) return kPlugInBadParameter;
    FileFormatMessage message = FormatMessage(record, kFileFormatCopy);
    std::string name = Filled(ListText(kPlugInTextList, kPlugInCopyNameEntry), "copy");
    if (name.size() > kPlugInCopyNameChars) name.resize(kPlugInCopyNameChars);
    // Changes the remembered file itself: volume and folder stay, but a later export without a
    // file starts from the copy's name.
    SetName(host.lastChosenFile, name);
    message.file = host.lastChosenFile;
    return RunPlugInSelectors(record, &message, 0, nullptr);
}
