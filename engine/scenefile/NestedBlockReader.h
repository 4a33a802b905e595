// A nested block of the scene text format read by a reader of its own: the
// enclosing reader's scene, a name when one is given, the object the block
// fills and the block's keywords.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fileio/KeywordReader.h"

class FileStream;

enum class NestedBlock : uint8_t {
    kRead,  // read the block
    kSkip,  // pass over it (nothing of it takes effect)
};

// Makes the reader (named name when not null), registers the keywords, reads
// (or skips) one block and destroys the reader. False, with nothing read,
// when the reader cannot be made.
bool ReadNestedBlock(FileStream* stream, KeywordReader* outer, void* object, const KeywordRegistration* keywords,
                     size_t count, NestedBlock mode, const char* name);

template <size_t N>
bool ReadNestedBlock(FileStream* stream, KeywordReader* outer, void* object, const KeywordRegistration (&keywords)[N],
                     NestedBlock mode = NestedBlock::kRead, const char* name = nullptr) {
    return ReadNestedBlock(stream, outer, object, keywords, N, mode, name);
}

// The scene of a handler's reader, or null.
inline Scene* BlockScene(const KeywordReader* reader) { return reader ? reader->scene : nullptr; }
// The keyword a handler was called for is word.
bool IsKeyword(const char* keyword, const char* word);
// The low byte of an integer read for a byte field.
inline uint8_t LowByteOf(int32_t n) { return static_cast<uint8_t>(static_cast<uint32_t>(n) & 0xFFu); }

// The startup-script line of the doc and figure blocks: the volume and
// folder ids (0 stands for the engine's default folder) and the script's
// path, read up to kStartupScriptLineBytes - 1 characters and turned into
// Windows form in path. False when a number is missing, or when the path
// does not convert or is not shorter than fieldBytes: a path cut to its
// field would name another file. The script is only ever stored.
inline constexpr int32_t kStartupScriptLineBytes = 1024;
bool ReadStartupScriptLine(FileStream* stream, char (&path)[kStartupScriptLineBytes], size_t fieldBytes,
                           int16_t* volume, int32_t* folder);

// A word on the rest of the current line (FileStream::ReadToken); false,
// with the line end left in the stream, when the line holds no word, so a
// missing word never takes the next line's keyword or closing brace.
bool ReadWordOnLine(FileStream* stream, char* word, uint32_t size);
