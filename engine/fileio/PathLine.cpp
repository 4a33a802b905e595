/*
 * Reads lines that name a file and refuses a path longer than its field, either handing it back to
 * the caller or reporting it in the message list.
 */
#include "engine/fileio/PathLine.h"

#include <cstring>

#include "engine/fileio/FileStream.h"
#include "engine/fileio/ListMessage.h"

bool ReadPathLine(FileStream* stream, char* buffer, int32_t size, std::string* tooLong) {
    if (tooLong) tooLong->clear();
    if (!stream || !buffer || size < 1) return false;
    std::string whole;
    stream->ReadRestOfLine(buffer, size, &whole);
    if (whole.empty()) return true;
    buffer[0] = '\0';
    if (tooLong)
        *tooLong = std::move(whole);
    else
        ReportPathTooLong(whole.c_str());
    return false;
}

bool PathFitsField(const char* path, size_t size) {
    // Strictly less, to leave room for the terminator: a field of 256 bytes takes at most 255
    // characters.
    if (std::strlen(path) < size) return true;
    ReportPathTooLong(path);
    return false;
}

void ReportPathTooLong(const char* path) { ShowListMessage(kReaderMessageList, kPathTooLongMessage, path); }

bool ReportPathTooLong(const std::string& tooLong) {
    if (tooLong.empty()) return false;
    ReportPathTooLong(tooLong.c_str());
    return true;
}
