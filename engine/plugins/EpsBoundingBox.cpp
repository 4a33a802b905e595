/*
 * Finds the bounding box comment of a PostScript file and turns its four numbers into fixed point.
 * ReadEpsBoundingBox resolves the folder, opens the file and pulls lines through ReadTextLine;
 * MatchPrefix tests them, then SkipBlanks and ParseFixedNumber move a cursor along the matching
 * line. File reads share one buffer and position in PluginHostState, so a new file must begin with
 * restart set and two files cannot be read in turns. Memory reads keep their position in the
 * caller's offset instead.
 */
#include "engine/plugins/EpsBoundingBox.h"

#include <cstring>

#include "engine/plugins/PluginHostState.h"
#include "engine/port/FileSpec.h"
#include "platform/toolbox/ToolboxDataFiles.h"

static_assert(sizeof(PluginHostState::lineBuffer) == kTextLineBufferBytes);

namespace {

constexpr int32_t kLongLine = 255;
constexpr uint32_t kSpecCode = 0x52454944;  // 'REID'
constexpr char kHeader[] = "%!PS";
constexpr char kComment[] = "%%BoundingBox:";
constexpr int32_t kCommentChars = 14;

bool EndsLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Fills the line buffer from the file (a read ends after a carriage
// return); false when nothing more can be read.
bool Refill(PluginHostState& host, int16_t file) {
    // Goes in as the room in the buffer and comes back as the number of bytes read, which alone
    // decides whether reading goes on.
    int32_t count = kTextLineBufferBytes;
    ToolboxReadDataFile(file, host.lineBuffer, &count, true);
    host.lineLeft = count;
    host.linePosition = 0;
    return count > 0;
}

bool ReadFileLine(int16_t file, char* line, bool restart) {
    PluginHostState& host = GetPluginHostState();
    if (restart) host.lineLeft = 0;
    int32_t length = 0;
    for (;;) {
        if (host.lineLeft <= 0 && !Refill(host, file)) return false;
        const char c = host.lineBuffer[host.linePosition++];
        --host.lineLeft;
        // A CR LF pair ends two lines, the second one empty. That does no harm to the prefix
        // search, which an empty line cannot match.
        if (EndsLine(c)) break;
        if (length + 1 >= kLongLine) return false;
        line[length++] = c;
    }
    line[length] = '\0';
    return true;
}

bool ReadMemoryLine(ToolboxHandle memory, int32_t* offset, char* line) {
    const int32_t size = ToolboxGetHandleSize(memory);
    if (*offset < 0 || *offset >= size) return false;
    const int32_t available = size - *offset < kTextLineBufferBytes ? size - *offset : kTextLineBufferBytes;
    const char* from = *memory + *offset;
    int32_t copied = 0;
    while (copied < available) {
        if (copied + 1 >= kLongLine) return false;
        line[copied] = from[copied];
        // The terminator is stored and counted before the loop ends, so the next call starts
        // behind it.
        if (EndsLine(from[copied++])) break;
    }
    line[copied] = '\0';
    *offset += copied;
    return true;
}

}  // namespace

bool ReadTextLine(int16_t file, ToolboxHandle memory, int32_t* offset, char* line, bool restart) {
    if (!line) return false;
    if (memory) return offset && ReadMemoryLine(memory, offset, line);
    return ReadFileLine(file, line, restart);
}

// For n = 4, "%!PS-Adobe" against "%!PS" gives 0, and "%!P" against "%!PS" gives 1.
int32_t MatchPrefix(const char* a, const char* b, int32_t n) {
    int32_t matched = 0;
    while (matched < n && a[matched] != '\0' && a[matched] == b[matched]) ++matched;
    return n - matched;
}

void SkipBlanks(const char** cursor) {
    const char* c = *cursor;
    while (*c >= 1 && *c <= 32) ++c;
    *cursor = c;
}

bool ParseFixedNumber(const char** cursor, int32_t* value) {
    const char* c = *cursor;
    if (!IsDigit(*c) && *c != '-' && *c != '.') return false;
    const bool negative = *c == '-';
    if (negative) ++c;
    int32_t whole = 0;
    int32_t wholeDigits = 0;
    for (; IsDigit(*c); ++c) {
        if (++wholeDigits > 4) return false;
        whole = whole * 10 + (*c - '0');
    }
    int32_t fraction = 0;
    int32_t divisor = 1;
    int32_t fractionDigits = 0;
    if (*c == '.') {
        for (++c; IsDigit(*c); ++c) {
            // Further digits are passed over so that the cursor still ends behind the whole
            // number: 1.23456 is read as 1.2345.
            if (++fractionDigits > 4) continue;
            fraction = fraction * 10 + (*c - '0');
            divisor *= 10;
        }
    }
    if (wholeDigits == 0 && fractionDigits == 0) return false;
    // At most 9999 * 65536 + 65535: fits 32 bits.
    const int32_t result = whole * 65536 + static_cast<int32_t>((int64_t{fraction} * 65536) / divisor);
    *value = negative ? -result : result;
    *cursor = c;
    return true;
}

int16_t ReadEpsBoundingBox(const PlugInFileSpec* file, int32_t box[4]) {
    if (!file || !box) return kEpsCannotOpen;
    CatalogRecord folder;
    folder.volume = file->volume;
    folder.folderId = file->folderId;
    folder.code = kSpecCode;
    if (ResolveSpecPath(&folder, 0) != 0) return kEpsCannotOpen;
    ToolboxFileSpec spec;
    spec.volume = folder.volume;
    spec.parentId = folder.folderId;
    std::memcpy(spec.name, file->name, sizeof spec.name);
    int16_t reference = 0;
    if (ToolboxOpenDataFile(&spec, &reference) != 0) return kEpsCannotOpen;

    char line[kTextLineBytes];
    // A first line that cannot be read (too long, or none) is no header.
    bool found = ReadTextLine(reference, nullptr, nullptr, line, true) && MatchPrefix(line, kHeader, 4) == 0;
    if (found) {
        found = false;
        // No restart here: it would drop bytes already taken from the file. The loop stops on the
        // matching line, which therefore stays in line for the parsing below.
        while (!found && ReadTextLine(reference, nullptr, nullptr, line, false))
            found = MatchPrefix(line, kComment, kCommentChars) == 0;
    }
    ToolboxCloseDataFile(reference);
    if (!found) return kEpsNotFound;

    const char* cursor = line + kCommentChars;
    for (int i = 0; i < 4; ++i) {
        SkipBlanks(&cursor);
        if (!ParseFixedNumber(&cursor, &box[i])) return kEpsNotFound;
    }
    return kEpsFound;
}
