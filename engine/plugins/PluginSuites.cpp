/*
 * Hands plug-ins their function tables by name and version, and holds functions behind them for
 * registering formats, showing progress and converting numbers to text. AcquireSuite asks
 * FindSuite, which has TableOnce build a table at the first request and keep it in host.suites
 * until the host is destroyed. Progress runs through shared host fields: the text is set, the
 * first report opens the display, later reports advance it and closing resets it. The import
 * options at the end are copied out to a list and read back from it by name.
 */
#include "engine/plugins/PluginSuites.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "base/LocaleFreeNumbers.h"
#include "engine/plugins/BlockSuite.h"
#include "engine/plugins/ThreeDFileFormatSuite.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginRegistration.h"
#include "engine/port/CTextRoutines.h"
#include "engine/port/PortAlerts.h"
#include "engine/port/PortProgress.h"
#include "platform/crt/CrtConsole.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxStringList.h"

namespace {

// Fills table entries that have no work to do, so a plug-in calling one gets 0 instead of jumping
// through a null pointer.
int32_t NoOperation() { return 0; }

// ---- the file format suites ----
void CategoryText(unsigned char* category) {
    ToolboxGetListString(category, kMessageAlertList, kPlugInCategoryEntry);
}

void RegisterBoth(void* reference, const unsigned char* name, uint32_t type, const unsigned char* extension,
                  uint32_t secondType, int32_t options) {
    unsigned char category[256] = {};
    CategoryText(category);
    static constexpr unsigned char kEmpty[1] = {0};
    const unsigned char* formatName = name ? name : kEmpty;
    // A format that both reads and writes makes two records, and both count toward the limit:
    // twelve such formats use up the 24 registrations.
    if (options & kPlugInFormatReads) {
        const int16_t list = (options & kPlugInFormatReadHidden) ? kReadFormatHidden : kReadFormatListed;
        RegisterPlugInRecord(category, formatName, list, kPlugInReads, type, reference, extension, secondType);
    }
    // The second type is 0 here because it serves the open box's filter, which a write format does
    // not use. The hidden option has no effect on writing.
    if (options & kPlugInFormatWrites)
        RegisterPlugInRecord(category, formatName, kWriteFormatListed, kPlugInWrites, type, reference, extension, 0);
}

int32_t RegisterFileFormat(void* reference, int32_t, const FileFormatData* data, int32_t options) {
    return AtPlugInEdge([&]() -> int32_t {
        if (!data) return kPlugInBadParameter;
        RegisterBoth(reference, data->formatName, data->fileType, nullptr, 0, options);
        return 0;
    });
}

constexpr uint32_t kChosenByExtension = 0xFFFFFFFFu;

int32_t RegisterFileFormatEx(void* reference, int32_t, const FileFormatDataEx* data, int32_t options) {
    return AtPlugInEdge([&]() -> int32_t {
        if (!data) return kPlugInBadParameter;
        // A copy: the plug-in's data is not written.
        FileFormatDataEx copy = *data;
        uint32_t type = copy.fileType;
        if (type == kChosenByExtension) {
            // The marker value means that the type stands in typeByExtension, and the extension is
            // kept.
            type = copy.typeByExtension;
        } else {
            // With a plain type the extension is dropped, so RegisterPlugInRecord does not store
            // it and a search by extension does not find the format through it.
            copy.extension[0] = 0;
        }
        // The copy ends with this call, which is fine because the record takes the bytes of name
        // and extension and not their addresses.
        RegisterBoth(reference, copy.formatName, type, copy.extension, copy.secondFileType, options);
        return 0;
    });
}

// ---- "AI User Suite" ----
constexpr double kProgressScale = 65535.0;
constexpr int32_t kProgressLines = 16;
constexpr char kPointUnit[] = " pt";

// Cuts the text at 255 characters, the most the length byte can express. The size of out is not
// known here: the caller must provide one byte more than the text.
void WriteLengthPrefixed(unsigned char* out, const std::string& text) {
    const size_t count = text.size() < 255 ? text.size() : 255;
    out[0] = static_cast<unsigned char>(count);
    std::memcpy(out + 1, text.data(), count);
}

int32_t CheckCancel() {
    return AtPlugInEdge([] { return IsCancelKeyQueued(); });
}

int32_t ReportProgress(int32_t current, int32_t total) {
    return AtPlugInEdge([&]() -> int32_t {
        PluginHostState& host = GetPluginHostState();
        // A nonzero hook is itself the answer to the plug-in, and nothing is shown.
        if (host.progressHook != 0) return host.progressHook;
        // The first report just opens the display with the text set so far; its current and total
        // are not looked at.
        if (!host.progressOpen) {
            SetProgressTextStub(host.progressText);
            host.progressOpen = 1;
            return 0;
        }
        // Keeps the division below from dividing by zero.
        if (total <= 0) return 0;
        // At least 1, or the remainder below would divide by zero. A total of 1000 gives 62, so a
        // line is written at 62, 124 and so on; a total of 10 gives 1.
        const int32_t interval = total / kProgressLines > 0 ? total / kProgressLines : 1;
        const double fraction = double(current) / double(total);
        if (current % interval == 0) {
            char line[64];
            FormatText(line, sizeof line, "Progress: %f %%\n", fraction * 100.0);
            CrtWriteStandardOutput(line, std::strlen(line));
        }
        // Clamped: a current beyond the total stands at the end.
        const double scaled = fraction * kProgressScale;
        // 25 of 100 gives 16383.75 and so 16383. The limits are tested before the cast, since
        // converting a double outside the range of uint16_t is undefined.
        const uint16_t value = scaled <= 0.0 ? 0 : scaled >= kProgressScale ? kProgressEnd : static_cast<uint16_t>(scaled);
        return AdvanceProgress(value);
    });
}

int32_t SetProgressText(const char* text) {
    return AtPlugInEdge([&]() -> int32_t {
        PluginHostState& host = GetPluginHostState();
        // Looks no further than the field can hold, so a longer text is cut and its end is not
        // searched for.
        const void* zero = text ? std::memchr(text, 0, sizeof host.progressText - 1) : nullptr;
        const size_t length = !text ? 0 : zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                                              : sizeof host.progressText - 1;
        std::memcpy(host.progressText, text ? text : "", length);
        host.progressText[length] = '\0';
        // Written before the conversion below, while the field still holds plain text from its
        // first byte.
        CrtWriteStandardOutput("Progress: " + std::string(host.progressText, length) + "\n");
        // Turns the field into length-prefixed form in place: "Load" becomes 4, L, o, a, d. The
        // ranges overlap, hence memmove, and the closing zero is overwritten, so the field must
        // not be read as a C string afterwards.
        std::memmove(host.progressText + 1, host.progressText, length);
        host.progressText[0] = static_cast<char>(length);
        return 0;
    });
}

int32_t CloseProgress() {
    return AtPlugInEdge([]() -> int32_t {
        PluginHostState& host = GetPluginHostState();
        if (host.progressHook != 0) return host.progressHook;
        // Ends the display only if a report opened it. Clearing the flag makes the next report
        // open it again, with the text still in the host.
        if (host.progressOpen) EndProgress();
        host.progressOpen = 0;
        return 0;
    });
}

std::string FixedText(int32_t fixed) {
    // Rounds a 16.16 number to a whole one by adding a half: 0x00018000 (1.5) gives 2, and -1.5
    // gives -1, as halves go up. The sum is unsigned because signed overflow would be undefined.
    const auto whole = static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(fixed) + 0x8000u) >> 16);
    // Room for the longest result, "-32768" with its closing zero.
    char digits[8];
    FormatShortDecimal(digits, whole);
    return digits;
}

int32_t FixedToText(int32_t fixed, unsigned char* text) {
    return AtPlugInEdge([&]() -> int32_t {
        if (text) WriteLengthPrefixed(text, FixedText(fixed));
        return 0;
    });
}

// The precision is ignored, as the text is a whole number in any case.
int32_t FixedToTextPrecision(int32_t fixed, int16_t, unsigned char* text) { return FixedToText(fixed, text); }

int32_t TextToFixed(const unsigned char* text, int32_t* fixed) {
    return AtPlugInEdge([&]() -> int32_t {
        int32_t value = 0;
        if (text) {
            std::string run;
            for (int32_t i = 1; i <= text[0]; ++i) {
                const char c = static_cast<char>(text[i]);
                // Stops at the first character that is neither digit nor sign, so "12.7 pt" is
                // read as 12. This is also why texts with a unit can share the function.
                if (c != '+' && c != '-' && (c < '0' || c > '9')) break;
                run += c;
            }
            // Narrowing to 16 bits first keeps the product in range: 12 gives 786432, and -32768
            // gives exactly the smallest int32_t.
            value = int32_t{static_cast<int16_t>(ParseSignedDecimal(run.c_str()))} * 65536;
        }
        // A null text stores 0.
        if (fixed) *fixed = value;
        return 0;
    });
}

int32_t FixedToPointText(int32_t fixed, unsigned char* text) {
    return AtPlugInEdge([&]() -> int32_t {
        // 0x00030000 becomes "3 pt".
        if (text) WriteLengthPrefixed(text, (FixedText(fixed) + kPointUnit).substr(0, 254));
        return 0;
    });
}

int32_t PointTextToFixed(const unsigned char* text, int32_t* fixed) { return TextToFixed(text, fixed); }

int32_t UnitName(int16_t unit, unsigned char* text) {
    return AtPlugInEdge([&]() -> int32_t {
        static constexpr const char* kUnits[3] = {" pt", " point", " points"};
        // A unit outside 0 to 2 leaves the text as it was and still returns 0.
        if (text && unit >= 0 && unit < 3) WriteLengthPrefixed(text, kUnits[unit]);
        return 0;
    });
}

// ---- tables ----
template <class Table, class Fill>
const void* TableOnce(void*& slot, Fill fill) {
    // Later requests get the same table, so pointers that plug-ins hold stay good.
    if (slot) return slot;
    void* block = ToolboxNewPointerBlock(static_cast<int32_t>(sizeof(Table)));
    // The slot stays null after a failed allocation, so the next request tries again.
    if (!block) return nullptr;
    auto* table = new (block) Table{};
    fill(*table);
    // Set after filling, so a table is not handed out before its entries are in place.
    slot = table;
    return slot;
}

template <size_t N>
struct NoOperationTable {
    PlugInNoOperation entries[N];
};

template <size_t N>
const void* NoOperations(void*& slot) {
    return TableOnce<NoOperationTable<N>>(slot, [](NoOperationTable<N>& t) {
        for (PlugInNoOperation& entry : t.entries) entry = &NoOperation;
    });
}

}  // namespace

const ThreeDFileFormatSuite* Get3DFileFormatSuite() {
    // Uses the host's slot, so a direct caller and a plug-in going through FindSuite get the same
    // table.
    return static_cast<const ThreeDFileFormatSuite*>(TableOnce<ThreeDFileFormatSuite>(
        GetPluginHostState().suites.threeDFileFormat, [](ThreeDFileFormatSuite& t) { FillThreeDFileFormatSuite(t); }));
}

const void* FindSuite(const char* name, int32_t version) {
    if (!name) return nullptr;
    SuiteTables& suites = GetPluginHostState().suites;
    // Names must match exactly. An unknown name, an unsuitable version and a failed allocation all
    // end in null, which AcquireSuite turns into kPlugInNoSuite.
    const std::string n(name);
    if (n == "AI Mac Plugin Suite" && version <= 2) return NoOperations<2>(suites.macPlugin);
    if (n == "AI Plugin Suite" && version <= 2) return NoOperations<12>(suites.plugin);
    // The version test runs the other way here: 4 is the lowest version answered, while for the
    // other suites the number is the highest.
    if (n == "AI 3D File Format Suite" && version >= 4) return Get3DFileFormatSuite();
    if (n == "AI Block Suite" && version <= 2) {
        return TableOnce<BlockSuite>(suites.block, [](BlockSuite& t) {
            FillBlockSuite(t);
        });
    }
    if (n == "AI File Format Suite" && version <= 4) {
        return TableOnce<FileFormatSuite>(suites.fileFormat, [](FileFormatSuite& t) {
            t.RegisterFileFormat = &RegisterFileFormat;
            for (PlugInNoOperation& entry : t.Reserved) entry = &NoOperation;
        });
    }
    if (n == "AI Mac File Format Suite" && version <= 2) return NoOperations<4>(suites.macFileFormat);
    if (n == "AI User Suite" && version <= 2) {
        return TableOnce<UserSuite>(suites.user, [](UserSuite& t) {
            // Entries are given by position, so their order must match the fields of UserSuite.
            // TextToFixed stands in two places, since one function serves both.
            t = {&CheckCancel,       &ReportProgress,   &SetProgressText,      &CloseProgress,
                 &FixedToText,       &TextToFixed,      &FixedToTextPrecision, &TextToFixed,
                 &FixedToPointText,  &PointTextToFixed, &UnitName};
        });
    }
    if (n == "DUV File Format Suite" && version <= 1) {
        return TableOnce<FileFormatSuiteEx>(suites.fileFormatEx,
                                            [](FileFormatSuiteEx& t) { t.RegisterFileFormatEx = &RegisterFileFormatEx; });
    }
    return nullptr;
}

int32_t AcquireSuite(const char* name, int32_t version, const void** suite) {
    return AtPlugInEdge([&]() -> int32_t {
        const void* found = FindSuite(name, version);
        // Written on failure too, so the plug-in's pointer becomes null and does not keep an old
        // value.
        if (suite) *suite = found;
        return found ? 0 : kPlugInNoSuite;
    });
}

// Requests are not counted: a table lives as long as the host, whatever is released.
int32_t ReleaseSuite(const char*, int32_t) { return 0; }

// ---- import options ----
namespace {

// One of flag and number is set and the other is null; both functions below choose by the pointer,
// so it must agree with kind.
struct OptionRow {
    const char* name;
    int32_t kind;
    int32_t* flag;   // kind 0
    float* number;   // kind 1
};

// The options in list order (their ids), over the current values.
std::array<OptionRow, kImportOptionCount> OptionRows(ImportOptionValues& v) {
    // The pointers lead into the host's values, so writing through a row changes the setting
    // itself. A row's place is its id, and its name is the key ApplyImportOptions looks for.
    return {{
        {"Centered", kImportOptionOnOff, &v.centered, nullptr},
        {"Place on floor", kImportOptionOnOff, &v.placeOnFloor, nullptr},
        {"Percent of standard figure size", kImportOptionNumber, nullptr, &v.percentOfStandardSize},
        {"OffsetX", kImportOptionNumber, nullptr, &v.offset[0]},
        {"OffsetY", kImportOptionNumber, nullptr, &v.offset[1]},
        {"OffsetZ", kImportOptionNumber, nullptr, &v.offset[2]},
        {"Weld identical vertices", kImportOptionOnOff, &v.weldIdentical, nullptr},
        {"Make polygon normals consistent", kImportOptionOnOff, &v.consistentNormals, nullptr},
        {"Flip normals", kImportOptionOnOff, &v.flipNormals, nullptr},
        {"Flip U Texture Coordinates", kImportOptionOnOff, &v.flipU, nullptr},
        {"Flip V Texture Coordinates", kImportOptionOnOff, &v.flipV, nullptr},
    }};
}

}  // namespace

ImportOptionEntry* BuildImportOptions(ImportOptionEntry* list) {
    // The list needs room for kImportOptionCount + 1 entries, the last being the end mark.
    if (!list) return list;
    const auto rows = OptionRows(GetPluginHostState().importOptions);
    for (int32_t i = 0; i < kImportOptionCount; ++i) {
        const OptionRow& row = rows[static_cast<size_t>(i)];
        ImportOptionEntry& entry = list[i];
        std::memset(&entry, 0, sizeof entry);
        // The longest names here have 31 characters, so the field must hold at least 32 bytes.
        std::memcpy(entry.name, row.name, std::strlen(row.name) + 1);
        entry.id = i;
        entry.kind = row.kind;
        if (row.flag) {
            entry.value.flag = *row.flag;
        } else {
            entry.value.number = *row.number;
        }
    }
    // The empty name of this extra entry is where ApplyImportOptions stops.
    std::memset(&list[kImportOptionCount], 0, sizeof(ImportOptionEntry));
    return list;
}

void ApplyImportOptions(const ImportOptionEntry* list) {
    if (!list) return;
    const auto rows = OptionRows(GetPluginHostState().importOptions);
    for (const ImportOptionEntry* entry = list; entry->name[0] != '\0'; ++entry) {
        for (const OptionRow& row : rows) {
            // Matched by name and not by id, so entries may be reordered or left out; unknown
            // names are skipped, and of two with the same name the later one wins. The limit keeps
            // the comparison inside the field.
            if (std::strncmp(entry->name, row.name, sizeof entry->name) != 0) continue;
            if (row.flag) *row.flag = entry->value.flag;
            if (row.number) *row.number = entry->value.number;
            break;
        }
    }
}

// While the value is nonzero, ReportProgress and CloseProgress return it and do nothing else; 0
// brings the display back. A display that is already open is not closed here.
void SetProgressHook(int32_t value) { GetPluginHostState().progressHook = value; }
