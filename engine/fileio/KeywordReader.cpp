#include "engine/fileio/KeywordReader.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/FixedField.h"
#include "base/ScopedRestore.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr char kVertexKeyword[] = "vertex";
constexpr char kMatrixKeyword[] = "matrix";

// Reads tokens, counting "{" up and "}" down from depth, until the count is
// 0 or the input ends.
void SkipNested(FileStream* stream, int32_t depth, char* token, uint32_t tokenBytes) {
    while (depth > 0 && stream->ReadToken(token, tokenBytes)) {
        if (std::strcmp(token, "{") == 0) {
            ++depth;
        } else if (std::strcmp(token, "}") == 0) {
            --depth;
        }
    }
}

bool IsComment(const char* token) { return token[0] == '#' || (token[0] == '/' && token[1] == '/'); }

// The host file behind a stream's Windows path; the path itself when it
// cannot be mapped.
std::string HostKey(const char* windowsPath) {
    std::string host;
    if (!Win32MapPath(windowsPath, &host)) host = windowsPath;
    return host;
}

}  // namespace

KeywordReader::KeywordReader() { entries = DynArray::CreateWithGrowStepOf<KeywordEntry>(0, kEntryGrowStep); }

KeywordReader::~KeywordReader() {
    ClearCache(kVertexKeyword);
    ClearCache(kMatrixKeyword);
    for (int32_t i = 0; i < entryCount; ++i)
        if (entries[i].cache) DynArray::Free(entries[i].cache);
    if (entries) DynArray::Free(entries);
    entries = nullptr;
    entryCount = 0;
}

int16_t KeywordReader::AddKeyword(const char* keyword, BlockHandler handler, uint8_t named) {
    if (!entries || !keyword) return 0;
    KeywordEntry entry{};
    CopyToField(entry.keyword, keyword);
    entry.handler = handler;
    entry.named = named;
    if (named) {
        entry.cache = DynArray::CreateWithGrowStepOf<CacheEntry>(0, kCacheGrowStep);
        if (!entry.cache) return 0;
    }
    int16_t failed = 0;
    KeywordEntry* grown = DynArray::AppendOf(entries, &entry, 1, &failed);
    if (failed || !grown) {
        if (entry.cache) DynArray::Free(entry.cache);
        return 0;
    }
    entries = grown;
    ++entryCount;
    return 1;
}

std::string KeywordReader::IndexKey(int32_t entry, const char* cacheName) {
    std::string key(reinterpret_cast<const char*>(&entry), sizeof entry);
    key += cacheName;
    return key;
}

int16_t KeywordReader::AddCacheEntry(KeywordEntry* entry, const char* cacheName, void* object) {
    if (!entry || !entry->named || !entry->cache) return 0;
    CacheEntry record{};
    CopyToField(record.name, cacheName);
    record.object = object;
    const int32_t position = entry->cacheCount;
    bool indexed = false;
    std::string key;
    try {
        key = IndexKey(static_cast<int32_t>(entry - entries), record.name);
        indexed = cacheIndex_.try_emplace(key, position).second;
    } catch (const std::bad_alloc&) {
        OutOfMemoryFlag() = 1;
        return 0;
    }
    // The cache grows by at least its own size, so a file of many
    // declarations costs no more than linear copying.
    if (entry->cacheCount > kCacheGrowStep) DynArray::SetGrowStep(entry->cache, entry->cacheCount);
    int16_t failed = 0;
    CacheEntry* grown = DynArray::AppendOf(entry->cache, &record, 1, &failed);
    if (failed || !grown) {
        if (indexed) cacheIndex_.erase(key);
        return 0;
    }
    entry->cache = grown;
    ++entry->cacheCount;
    return 1;
}

void* KeywordReader::LookupCache(const char* keyword, const char* cacheName) {
    const KeywordEntry* entry = FindKeyword(keyword);
    if (!entry || !entry->cache || !cacheName) return nullptr;
    // Names are stored cut to their field: compare the stored form.
    char stored[kCacheNameBytes];
    CopyToField(stored, cacheName);
    try {
        const auto found = cacheIndex_.find(IndexKey(static_cast<int32_t>(entry - entries), stored));
        return found == cacheIndex_.end() ? nullptr : entry->cache[found->second].object;
    } catch (const std::bad_alloc&) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
}

KeywordEntry* KeywordReader::FindKeyword(const char* keyword) {
    if (!entries || !keyword) return nullptr;
    for (int32_t i = 0; i < entryCount; ++i)
        if (std::strcmp(entries[i].keyword, keyword) == 0) return &entries[i];
    return nullptr;
}

void KeywordReader::SetName(const char* text) { CopyToField(name, text); }

void KeywordReader::SetCurrentObject(void* object) { currentObject = object; }

void KeywordReader::ClearCache(const char* keyword) {
    KeywordEntry* entry = FindKeyword(keyword);
    if (!entry || !entry->cache) return;
    for (int32_t i = 0; i < entry->cacheCount; ++i) {
        if (entry->cache[i].object) DynArray::Free(entry->cache[i].object);
        entry->cache[i].object = nullptr;
    }
}

void KeywordReader::ReadBlock(FileStream* stream) {
    if (!stream) return;
    char token[kKeywordBytes];
    if (!stream->ReadToken(token, sizeof token)) return;
    if (std::strcmp(token, "{") != 0) {
        ShowListMessage(kReaderMessageList, kNoOpeningBraceMessage, nullptr);
        return;
    }
    ++blocksOpened;
    const uint8_t before = reading;
    savedReading = reading;
    reading = 1;
    for (;;) {
        if (!stream->ReadToken(token, sizeof token) || std::strcmp(token, "}") == 0) break;
        if (KeywordEntry* entry = FindKeyword(token)) {
            char entryName[kRestOfLineBytes];
            const char* given = nullptr;
            void* cached = nullptr;
            if (entry->named) {
                stream->ReadRestOfLine(entryName, sizeof entryName);
                // Cut once to the cache's field, so the handler, the lookup
                // and the cache all see the stored form.
                CopyToField(entryName, kCacheNameBytes, entryName);
                given = entryName;
                cached = LookupCache(entry->keyword, entryName);
            }
            const int32_t index = static_cast<int32_t>(entry - entries);
            void* object = entry->handler ? entry->handler(stream, this, token, given, cached) : nullptr;
            if (OutOfMemoryFlag()) return;
            // The handler may have registered keywords: find the entry again.
            entry = entries + index;
            if (!cached && entry->named && object) AddCacheEntry(entry, given, object);
        } else if (std::strcmp(token, "{") == 0) {
            char skipped[kUnregisteredTokenBytes];
            SkipNested(stream, 1, skipped, sizeof skipped);
        } else if (std::strcmp(token, kIncludeKeyword) == 0) {
            ReadInclude(stream);
            if (OutOfMemoryFlag()) return;
        } else if (IsComment(token)) {
            char line[kRestOfLineBytes];
            stream->ReadLine(line, sizeof line);
        }
        if (!reading) break;
    }
    reading = before;
}

void KeywordReader::ReadInclude(FileStream* stream) {
    char path[kRestOfLineBytes];
    stream->ReadRestOfLine(path, sizeof path);
    CanonicalToLocalName(path, sizeof path);

    // However the read ends (an exception included), the resource file, the
    // chain with its depth and the version are put back and the included
    // stream goes.
    FileIoState& io = GetFileIoState();
    const ScopedRestore<ResourceFileName> resourceFile(io.CurrentResourceFile);
    const std::unique_ptr<FileStream> included(OpenSceneStream(path, 0, nullptr, 1));
    if (included) {
        // A file already being read up the chain, or a chain too deep, would
        // read without end: refuse it as a file that cannot be opened.
        const std::string key = HostKey(included->path);
        bool refused = io.includeDepth >= kMaxIncludeDepth || key == HostKey(stream->path);
        for (const IncludeLink* link = io.includeChain; link && !refused; link = link->outer)
            refused = key == link->hostPath;
        if (refused) {
            char windows[512];
            if (!SceneStreamWindowsPath(path, false, windows, sizeof windows)) CopyToField(windows, path);
            ShowListMessage(kReaderMessageList, kIncludeNotOpenedMessage, windows);
        } else {
            const std::string outerKey = HostKey(stream->path);
            const IncludeLink link{outerKey.c_str(), io.includeChain};
            const ScopedRestore<const IncludeLink*> chain(io.includeChain, &link);
            const ScopedRestore<int32_t> depth(io.includeDepth, io.includeDepth + 1);
            // The including file reads on with its own version.
            const ScopedRestore<float> version(io.SceneFileVersion);
            ReadBlock(included.get());
        }
        included->Close();
    }
}

void SkipBlock(FileStream* stream) {
    if (!stream) return;
    char token[kSkipTokenBytes];
    while (stream->ReadToken(token, sizeof token)) {
        if (std::strcmp(token, "{") == 0) {
            SkipNested(stream, 1, token, sizeof token);
            return;
        }
    }
}

void SkipToBlockEnd(FileStream* stream) {
    if (!stream) return;
    char token[kSkipTokenBytes];
    SkipNested(stream, 1, token, sizeof token);
}
