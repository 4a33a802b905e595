/*
 * Makes a record for a format or filter that a plug-in registers and files it where the runs look
 * for it: the read or write format list, or a category menu. RegisterPlugInRecord allocates and
 * fills the record, host.owned keeps it until the host's destructor, and host.registrations is
 * counted against the limit. For menus, MenuFor picks or opens the category and EnterInMenu finds
 * the place by text. The host's starting fields must be set before a registration, since the
 * record copies them.
 */
#include "engine/plugins/PluginRegistration.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/port/PortAlerts.h"
#include "engine/port/TextPattern.h"
#include "platform/toolbox/ToolboxFileBoxes.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr uint32_t kSmallIconType = MakeFourCharCode("SICN");
constexpr int16_t kSmallIconBase = 208;

// Copies a length-prefixed text into a field, cut to chars characters.
void CopyCut(unsigned char* field, const unsigned char* text, int32_t chars) {
    // The field needs chars + 1 bytes, the first for the length: with chars 63, a text of 80
    // characters is stored as 63 and one of 10 as 10.
    const uint8_t count = static_cast<uint8_t>(text[0] < chars ? text[0] : chars);
    std::memcpy(field + 1, text + 1, count);
    field[0] = count;
}

// An exact byte comparison, so case counts; the length byte takes part, so titles of different
// length differ at once.
bool SameTitle(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, size_t{a[0]} + 1) == 0; }

// The menu of a category: an existing one with that title, a new one while
// fewer than 19 exist, else the items without a menu (index 0).
PlugInMenu& MenuFor(PluginHostState& host, const unsigned char* category) {
    if (!category || category[0] == 0) return host.menus[0];
    for (int32_t index = 1; index <= host.menuCount; ++index)
        if (SameTitle(host.menus[static_cast<size_t>(index)].title, category)) return host.menus[static_cast<size_t>(index)];
    if (host.menuCount >= kCategoryMenus) return host.menus[0];
    // The slot is worked out from the id, so lastMenuId must run in step with menuCount: from
    // kFirstMenuIdBefore + 2 the new menu gets slot 3, and the search above reaches it only when
    // menuCount is at least 3.
    const int16_t id = static_cast<int16_t>(host.lastMenuId + 1);
    host.lastMenuId = id;
    ++host.menuCount;
    PlugInMenu& menu = host.menus[static_cast<size_t>(id - kFirstMenuIdBefore)];
    menu.id = id;
    std::memcpy(menu.title, category, size_t{category[0]} + 1);
    return menu;
}

void EnterInMenu(PluginHostState& host, PlugInRecord* record, const unsigned char* category) {
    std::string text = PlugInText(record->formatName);
    // This touches the menu's text alone: "A/B" is entered as "A:B" while record->formatName keeps
    // its slash.
    for (char& c : text)
        if (c == '/') c = ':';
    PlugInMenu& menu = MenuFor(host, category);

    // The current resource file is shared state. It is put back below, so the icon lookup does not
    // redirect later lookups.
    const int16_t saved = ToolboxCurrentResourceFile();
    ToolboxUseResourceFile(host.menuResourceFile);
    PlugInMenuItem item;
    std::string shown = text;
    if (!text.empty() && text[0] == '^') {
        // The character after '^' selects the icon: "^A" gives 208 + 65 = 273, a bare "^" gives
        // 208. The unsigned cast keeps characters above 127 from lowering the id.
        const int16_t id = static_cast<int16_t>(kSmallIconBase + (text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0));
        if (ToolboxHandle icon = ToolboxGetResourceInCurrentFile(kSmallIconType, id)) {
            ToolboxOperation242(icon);
            item.icon = icon;
        }
        // The mark and its character go even when no icon was found: "^ABlur" is shown as "Blur".
        shown = text.size() > 2 ? text.substr(2) : std::string();
    }
    ToolboxUseResourceFile(saved);
    item.text = shown;

    // A dash in first or second place, as in "-" or "(-", puts the item at the end of the menu
    // whatever its text sorts like.
    const bool last = (text.size() > 0 && text[0] == '-') || (text.size() > 1 && text[1] == '-');
    // The first item that sorts after the text is a leader (PlugInMenu).
    const auto leader = last ? menu.leaders.end() : menu.leaders.upper_bound(text);
    // The new record goes directly before the leader. With no leader the list head stands in for
    // it, and the place before the head is the tail.
    CircularNode* before = leader == menu.leaders.end() ? &menu.records : &leader->second->links;
    CircularList::InsertAfter(before->previous, &record->links);
    menu.items.emplace(record, item);
    ++menu.itemCount;
    // The greatest leader before the place is the greatest text before it.
    // Leaders after it that no longer sort after the new item stop leading.
    if (leader == menu.leaders.begin() || MenuTextLess()(std::prev(leader)->first, shown)) {
        // The loop can erase something only for '^' items, whose shown text differs from the text
        // searched with; otherwise upper_bound already stopped at a leader that sorts after the
        // new one.
        auto next = leader;
        while (next != menu.leaders.end() && !MenuTextLess()(shown, next->first)) next = menu.leaders.erase(next);
        menu.leaders.emplace_hint(next, shown, record);
    }
}

}  // namespace

// Texts that the toolbox compares as equal are one key in menu.leaders, so a second item with an
// equal text is filed behind the first and does not lead.
bool MenuTextLess::operator()(const std::string& a, const std::string& b) const {
    return ToolboxCompareText(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())) < 0;
}

PluginHostState::PluginHostState() {
    // An empty list is a head that points to itself; InsertAfter on previous and the empty test in
    // ChoosePlugInRecord rely on it.
    CircularList::Init(&readFormatList);
    CircularList::Init(&writeFormatList);
    for (PlugInMenu& menu : menus) CircularList::Init(&menu.records);
}

PluginHostState::~PluginHostState() {
    // Records were built in toolbox blocks by placement new, so they go back through the toolbox
    // and not through delete.
    for (PlugInRecord* record : owned) ToolboxDisposePointerBlock(record);
    // These are the tables that TableOnce allocates. A new slot in suites has to be added here, or
    // its block is not freed.
    for (void* table : {suites.macPlugin, suites.plugin, suites.block, suites.fileFormat, suites.macFileFormat,
                        suites.user, suites.fileFormatEx, suites.threeDFileFormat})
        ToolboxDisposePointerBlock(table);
}

void RegisterPlugInRecord(const unsigned char* category, const unsigned char* formatName, int16_t listCode,
                          int16_t direction, uint32_t fileType, void* plugInReference, const unsigned char* extension,
                          uint32_t secondFileType) {
    PluginHostState& host = GetPluginHostState();
    void* block = ToolboxNewPointerBlock(static_cast<int32_t>(sizeof(PlugInRecord)));
    if (!block) return;
    host.owned.push_back(nullptr);
    PlugInRecord* record = new (block) PlugInRecord();
    host.owned.back() = record;
    CircularList::Init(&record->links);
    record->type = kPlugInRegisteredRecord;
    std::memcpy(record->fileName, host.startingName, kPlugInFileNameBytes);
    // Byte 0 holds the length, so at most kPlugInFileNameBytes - 1 characters fit. A longer
    // starting name is cut here, or readers would run past the field.
    record->fileName[0] = static_cast<unsigned char>(host.startingName[0] < kPlugInFileNameBytes ? host.startingName[0] : kPlugInFileNameBytes - 1);
    record->volume = host.startingVolume;
    record->direction = direction;
    record->listCode = listCode;
    record->fileType = fileType;
    record->plugInReference = plugInReference;
    if (formatName) CopyCut(record->formatName, formatName, kPlugInFormatNameChars);
    if (extension && extension[0] > 0) CopyCut(record->extension, extension, kPlugInExtensionChars);
    record->secondFileType = secondFileType;
    record->properties = host.startingProperties;
    record->parentFolderId = host.startingParentId;

    // Tested after the record is filled because the alert shows its cut format name. This function
    // only adds to registrations, so the list must be emptied between plug-in files for the limit
    // to count per file.
    if (static_cast<int32_t>(host.registrations.size()) >= kMaxRegistrationsPerFile) {
        if (!host.tooManyShown) {
            host.tooManyShown = true;
            unsigned char format[256] = {};
            ToolboxGetListString(format, kMessageAlertList, kPlugInTooManyEntry);
            // Held in a variable so that the pointer given to the argument stays valid until the
            // pattern is filled.
            const std::string name = PlugInText(record->formatName);
            const PatternArgument arguments[2] = {PatternArgument::Str(name.c_str()),
                                                  PatternArgument::Int(kMaxRegistrationsPerFile)};
            ShowCodeAlert(kPlugInAlertFormat, static_cast<uint32_t>(kPlugInTooMany),
                          FillTextPattern(PlugInText(format).c_str(), arguments, 2, kAlertTextChars).c_str());
        }
        // Not kept: the record goes at once.
        host.owned.pop_back();
        // The record is not yet linked into a list, so nothing still points to it once its entry
        // in owned is gone.
        ToolboxDisposePointerBlock(record);
        return;
    }
    host.registrations.push_back(record);

    // Formats are added at the tail, so the index ChoosePlugInRecord counts by is the order of
    // registration. The category matters only for the menu case.
    switch (listCode) {
        case kReadFormatListed:
        case kReadFormatHidden: CircularList::InsertAfter(host.readFormatList.previous, &record->links); break;
        case kWriteFormatListed:
        case kWriteFormatHidden: CircularList::InsertAfter(host.writeFormatList.previous, &record->links); break;
        default: EnterInMenu(host, record, category); break;
    }
}
