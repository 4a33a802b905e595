/*
 * Helpers for block handlers: one runs a nested block through a temporary keyword reader made from
 * the enclosing one, the others take single words or a path line from the stream. The stream
 * helpers read from the current position, so calls must follow the order of the values in the
 * file.
 */
#include "engine/scenefile/NestedBlockReader.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/fileio/FileStream.h"
#include "engine/fileio/PathLine.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/scenefile/NestedReader.h"

bool ReadNestedBlock(FileStream* stream, KeywordReader* outer, void* object, const KeywordRegistration* keywords,
                     size_t count, NestedBlock mode, const char* name) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return false;
    if (name) reader->SetName(name);
    reader->SetCurrentObject(object);
    reader->ReserveKeywords(static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) reader->AddKeyword(keywords[i].keyword, keywords[i].handler, keywords[i].named);
    if (mode == NestedBlock::kSkip) {
        SkipBlock(stream);
    } else {
        reader->ReadBlock(stream);
    }
    // True says only that a reader was made, not that the block's contents were good.
    return true;
}

bool ReadWordOnLine(FileStream* stream, char* word, uint32_t size) {
    if (size > 0) word[0] = '\0';
    int32_t c;
    do {
        c = stream->Getc();
    } while (c == ' ' || c == '\t');
    // Pushed back so that a line end stays unread: for a blank, a tab and '\n' the result is
    // false, word is empty, and the next line's word is not taken.
    stream->Ungetc(c);
    if (c == kStreamEnd || c == '\n' || c == '\r') return false;
    return stream->ReadToken(word, size);
}

// A null on either side matches nothing, not even another null.
bool IsKeyword(const char* keyword, const char* word) { return keyword && word && std::strcmp(keyword, word) == 0; }

bool ReadStartupScriptLine(FileStream* stream, char (&path)[kStartupScriptLineBytes], size_t fieldBytes,
                           int16_t* volume, int32_t* folder) {
    int32_t volumeRead = 0, folderRead = 0;
    if (!stream->ReadLong(&volumeRead) || !stream->ReadLong(&folderRead)) return false;
    // A path its field cannot hold, as the line gives it or once in Windows
    // form, is refused and said to be.
    if (!ReadPathLine(stream, path, sizeof path)) return false;
    int16_t defaultVolume = 0;
    int32_t defaultFolder = 0;
    GetEngineCurrentFolder(&defaultVolume, &defaultFolder);
    *volume = volumeRead == 0 ? defaultVolume : static_cast<int16_t>(volumeRead);
    *folder = folderRead == 0 ? defaultFolder : folderRead;
    // The field limit is tested on the converted text, since conversion can change the length.
    // volume and folder are already set if this fails.
    return MacPathToWinPath(path, path, sizeof path) == 0 && PathFitsField(path, fieldBytes);
}
