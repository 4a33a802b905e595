#include "engine/plugins/PluginRuns.h"

#include <cstring>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

constexpr uint16_t kEveryEvent = 0xFFFF;

bool TextEquals(const unsigned char* lengthPrefixed, const char* text) {
    const size_t length = std::strlen(text);
    return lengthPrefixed[0] == length && std::memcmp(lengthPrefixed + 1, text, length) == 0;
}

bool IsFileFormatList(int16_t listCode) { return listCode >= 2 && listCode <= 4; }

// Writes the parameter pointer and word into the plug-in's globals block.
void WriteGlobalsWords(const PlugInRecord* record, void* parameters, int32_t parameter) {
    auto* block = static_cast<unsigned char*>(record->globals);
    std::memcpy(block + PLUGIN_GLOBALS_PARAMETER_OFFSET, &parameters, sizeof parameters);
    std::memcpy(block + PLUGIN_GLOBALS_WORD_OFFSET, &parameter, sizeof parameter);
}

}  // namespace

PlugInRecord* ChoosePlugInRecord(CircularNode& list, int16_t index, const char* extension,
                                 const char* plugInFileName) {
    if (list.next == &list) return nullptr;
    if (!extension) {
        CircularNode* node = list.next;
        for (int32_t i = 1; i < index; ++i) {
            node = node->next;
            if (node == &list) return nullptr;
        }
        return RecordOfLinks(node);
    }
    for (CircularNode* node = list.next; node != &list; node = node->next) {
        PlugInRecord* record = RecordOfLinks(node);
        if (record->extension[0] == 0 || !TextEquals(record->extension, extension)) continue;
        if (plugInFileName && !TextEquals(record->fileName, plugInFileName)) continue;
        return record;
    }
    return nullptr;
}

int32_t RunPlugInSelectors(PlugInRecord* record, void* message, int32_t parameter, void* scriptParameters) {
    ToolboxEventRecord event;
    ToolboxPeekEvent(kEveryEvent, &event);
    const bool about = (event.modifiers & kToolboxAltModifier) != 0;
    const int32_t acquired = AcquirePlugIn(record);
    if (acquired != 0) return acquired;
    if (scriptParameters) SetPlugInErrorReporting(0);
    SendPlugInMessage(record, kReloadSelector, nullptr);
    int32_t result = 0;
    if (about) {
        result = SendPlugInMessage(record, kAboutSelector, nullptr);
    } else {
        if (scriptParameters) {
            if (record->globals) WriteGlobalsWords(record, scriptParameters, parameter);
            SendPlugInMessage(record, kScriptParametersSelector, nullptr);
        }
        const bool fileFormat = IsFileFormatList(record->listCode);
        result = SendPlugInMessage(record, fileFormat ? kFileFormatParametersSelector : kFilterParametersSelector,
                                   message);
        if (result == 0)
            result = SendPlugInMessage(record, fileFormat ? kFileFormatGoSelector : kFilterGoSelector, message);
    }
    const int32_t unloaded = SendPlugInMessage(record, kUnloadSelector, nullptr);
    if (result == 0) result = unloaded;
    ReleasePlugIn(record);
    ToolboxUseResourceFile(GetPortState().io.applicationResourceFile);
    SetPlugInErrorReporting(1);
    return result;
}

int32_t CallPlugInByName(const char* selector, int32_t parameter, const char* extension, const char* plugInFileName,
                         void* parameters) {
    PluginHostState& host = GetPluginHostState();
    if (!extension) return kPlugInNoRecord;
    PlugInRecord* record = ChoosePlugInRecord(host.readFormatList, 1, extension, plugInFileName);
    if (!record) return kPlugInNoRecord;
    host.currentRecord = record;
    if (AcquirePlugIn(record) != 0) return kPlugInNotLoadable;
    if (!record->entryPoint) {
        ReleasePlugIn(record);
        return kPlugInNotLoadable;
    }
    SendPlugInMessage(record, kReloadSelector, nullptr);
    if (record->globals) {
        if (!parameters) {
            if (host.parameterBuffer.empty()) host.parameterBuffer.resize(kPlugInParameterBufferBytes);
            parameters = host.parameterBuffer.data();
        }
        WriteGlobalsWords(record, parameters, parameter);
    }
    int32_t result = SendPlugInMessage(record, selector, nullptr);
    const int32_t unloaded = SendPlugInMessage(record, kUnloadSelector, nullptr);
    if (result == 0) result = unloaded;
    ReleasePlugIn(record);
    return result;
}
