#include "engine/fileio/KeywordReader.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/FixedField.h"
#include "base/ScopedRestore.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/PathLine.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/port/MacPath.h"

namespace {

constexpr char kVertexKeyword[] = "vertex";
constexpr char kMatrixKeyword[] = "matrix";

// True when token is the one character c. The token's characters were just
// stored one by one: reading them one by one too keeps the check from
// waiting on a wider load that spans those stores.
bool IsSingle(const char* token, char c) { return token[0] == c && token[1] == '\0'; }

// Reads tokens, counting "{" up and "}" down from depth, until the count is
// 0 or the input ends.
void SkipNested(FileStream* stream, int32_t depth, char* token, uint32_t tokenBytes) {
    while (depth > 0 && stream->ReadToken(token, tokenBytes)) {
        if (IsSingle(token, '{')) {
            ++depth;
        } else if (IsSingle(token, '}')) {
            --depth;
        }
    }
}

bool IsComment(const char* token) { return token[0] == '#' || (token[0] == '/' && token[1] == '/'); }

}  // namespace

// --- KeywordIndex ---

KeywordIndex::KeywordIndex(const KeywordIndex& other) { *this = other; }

KeywordIndex& KeywordIndex::operator=(const KeywordIndex& other) {
    if (this != &other && !CopyFrom(other)) OutOfMemoryFlag() = 1;
    return *this;
}

bool KeywordIndex::CopyFrom(const KeywordIndex& other) {
    int32_t* copy = nullptr;
    if (other.heap_) {
        copy = new (std::nothrow) int32_t[other.mask_ + 1];
        if (!copy) return false;
        std::memcpy(copy, other.heap_, sizeof(int32_t) * (other.mask_ + 1));
    } else if (other.cleared_) {
        std::memcpy(inline_, other.inline_, sizeof inline_);
    }
    delete[] heap_;
    heap_ = copy;
    cleared_ = other.cleared_;
    mask_ = other.mask_;
    used_ = other.used_;
    return true;
}

KeywordIndex::~KeywordIndex() { delete[] heap_; }

inline uint32_t KeywordIndex::Hash(const char* text) {
    // FNV-1a.
    uint32_t h = 2166136261u;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) h = (h ^ *p) * 16777619u;
    return h;
}

int32_t KeywordIndex::Find(const KeywordEntry* entries, const char* keyword) const {
    if (used_ == 0) return -1;
    const int32_t* slots = Slots();
    for (uint32_t i = Hash(keyword) & mask_;; i = (i + 1) & mask_) {
        const int32_t slot = slots[i];
        if (slot == 0) return -1;
        // Keywords are short: compare in place rather than call strcmp.
        const char* a = entries[slot - 1].keyword;
        const char* b = keyword;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) return slot - 1;
    }
}

void KeywordIndex::Insert(const KeywordEntry* entries, int32_t position) {
    if (Find(entries, entries[position].keyword) >= 0) return;
    int32_t* slots = Slots();
    uint32_t i = Hash(entries[position].keyword) & mask_;
    while (slots[i] != 0) i = (i + 1) & mask_;
    slots[i] = position + 1;
    ++used_;
}

bool KeywordIndex::MakeRoom(const KeywordEntry* entries) {
    if (!heap_ && !cleared_) {
        std::memset(inline_, 0, sizeof inline_);
        cleared_ = true;
    }
    // At most three quarters full, so a search always meets an empty slot.
    if (4 * (used_ + 1) <= 3 * static_cast<int32_t>(mask_ + 1)) return true;
    const uint32_t size = 2 * (mask_ + 1);
    auto* grown = new (std::nothrow) int32_t[size]();
    if (!grown) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    const int32_t* old = Slots();
    for (uint32_t k = 0; k <= mask_; ++k) {
        if (old[k] == 0) continue;
        uint32_t i = Hash(entries[old[k] - 1].keyword) & (size - 1);
        while (grown[i] != 0) i = (i + 1) & (size - 1);
        grown[i] = old[k];
    }
    delete[] heap_;
    heap_ = grown;
    mask_ = size - 1;
    return true;
}

// --- KeywordTable ---

KeywordTable::KeywordTable(const KeywordRegistration* registrations, int32_t count) {
    for (int32_t i = 0; i < count && count_ < kCapacity; ++i) {
        KeywordEntry& entry = entries_[count_];
        CopyToField(entry.keyword, registrations[i].keyword);
        entry.handler = registrations[i].handler;
        entry.named = registrations[i].named;
        if (!index_.MakeRoom(entries_)) break;
        index_.Insert(entries_, count_++);
    }
}

// --- KeywordReader ---

KeywordReader::KeywordReader() { entries = DynArray::CreateWithGrowStepOf<KeywordEntry>(0, kEntryGrowStep); }

KeywordReader::KeywordReader(const KeywordTable& table) : shared_(&table) {
    // Only read while shared: every change goes through OwnEntries first.
    entries = const_cast<KeywordEntry*>(table.entries_);
    entryCount = table.count_;
}

bool KeywordReader::OwnEntries() {
    if (!shared_) return entries != nullptr;
    // The table's index comes along with its entries.
    if (!keywordIndex_.CopyFrom(shared_->index_)) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    auto* own = DynArray::CreateWithGrowStepOf<KeywordEntry>(entryCount, kEntryGrowStep);
    if (!own) return false;
    std::memcpy(own, entries, sizeof(KeywordEntry) * static_cast<size_t>(entryCount));
    entries = own;
    shared_ = nullptr;
    return true;
}

KeywordReader::~KeywordReader() {
    ClearCache(kVertexKeyword);
    ClearCache(kMatrixKeyword);
    for (int32_t i = 0; i < entryCount; ++i)
        if (entries[i].cache) DynArray::Free(entries[i].cache);
    if (entries && !shared_) DynArray::Free(entries);
    entries = nullptr;
    entryCount = 0;
}

int16_t KeywordReader::AddKeyword(const char* keyword, BlockHandler handler, uint8_t named) {
    if (!keyword || !OwnEntries()) return 0;
    KeywordEntry entry{};
    CopyToField(entry.keyword, keyword);
    entry.handler = handler;
    entry.named = named;
    if (!keywordIndex_.MakeRoom(entries)) return 0;
    int16_t failed = 0;
    KeywordEntry* grown = DynArray::AppendOf(entries, &entry, 1, &failed);
    if (failed || !grown) return 0;
    entries = grown;
    keywordIndex_.Insert(entries, entryCount);
    ++entryCount;
    return 1;
}

int16_t KeywordReader::AddKeywords(const KeywordTable& table) {
    if (!ReserveKeywords(table.count_)) return 0;
    for (int32_t i = 0; i < table.count_; ++i) {
        const KeywordEntry& entry = table.entries_[i];
        if (!AddKeyword(entry.keyword, entry.handler, entry.named)) return 0;
    }
    return 1;
}

bool KeywordReader::ReserveKeywords(int32_t count) {
    if (count < 0 || !OwnEntries()) return false;
    const int32_t wanted = entryCount + count;
    if (DynArray::Capacity(entries) >= wanted) return true;
    auto* grown = static_cast<KeywordEntry*>(DynArray::Reserve(entries, wanted));
    if (!grown) return false;
    entries = grown;
    return DynArray::Capacity(entries) >= wanted;
}

// --- CacheNameIndex ---

uint64_t CacheNameIndex::Slot(int32_t entry, int32_t position) {
    return (uint64_t{static_cast<uint32_t>(entry) + 1u} << 32) | static_cast<uint32_t>(position);
}

uint32_t CacheNameIndex::Hash(int32_t entry, const char* name) {
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(entry);
    for (const char* c = name; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    return h;
}

// The slot holding (entry, name), or the empty slot where it would go.
uint64_t* CacheNameIndex::Place(const KeywordEntry* entries, int32_t entry, const char* name) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(entry, name) & mask;; i = (i + 1) & mask) {
        uint64_t& slot = slots_[i];
        if (slot == 0) return &slot;
        const auto slotEntry = static_cast<int32_t>((slot >> 32) - 1);
        const auto position = static_cast<int32_t>(slot & 0xFFFFFFFFu);
        if (slotEntry == entry && std::strcmp(entries[entry].cache[position].name, name) == 0) return &slot;
    }
}

int32_t CacheNameIndex::Find(const KeywordEntry* entries, int32_t entry, const char* name) const {
    if (used_ == 0) return -1;
    const uint64_t slot = *const_cast<CacheNameIndex*>(this)->Place(entries, entry, name);
    return slot == 0 ? -1 : static_cast<int32_t>(slot & 0xFFFFFFFFu);
}

bool CacheNameIndex::Insert(const KeywordEntry* entries, int32_t entry, int32_t position) {
    // At most half the slots in use; a larger array takes every record again.
    if (2 * (static_cast<size_t>(used_) + 1) > slots_.size()) {
        std::vector<uint64_t> old;
        old.swap(slots_);
        try {
            slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
        } catch (const std::bad_alloc&) {
            slots_.swap(old);
            return false;
        }
        for (const uint64_t slot : old) {
            if (slot == 0) continue;
            const auto slotEntry = static_cast<int32_t>((slot >> 32) - 1);
            *Place(entries, slotEntry, entries[slotEntry].cache[slot & 0xFFFFFFFFu].name) = slot;
        }
    }
    *Place(entries, entry, entries[entry].cache[position].name) = Slot(entry, position);
    ++used_;
    return true;
}

int16_t KeywordReader::AddCacheEntry(KeywordEntry* entry, const char* cacheName, void* object) {
    if (!entry || !entry->named) return 0;
    if (shared_) {
        const std::ptrdiff_t at = entry - entries;
        if (at < 0 || at >= entryCount || !OwnEntries()) return 0;
        entry = entries + at;
    }
    if (!entry->cache) {
        entry->cache = DynArray::CreateWithGrowStepOf<CacheEntry>(0, kCacheGrowStep);
        if (!entry->cache) return 0;
    }
    CacheEntry record{};
    CopyToField(record.name, cacheName);
    record.object = object;
    const int32_t position = entry->cacheCount;
    const auto at = static_cast<int32_t>(entry - entries);
    // A name cached before keeps its first record in the index.
    const bool named = cacheIndex_.Find(entries, at, record.name) >= 0;
    // The cache grows by at least its own size, so a file of many
    // declarations costs no more than linear copying.
    if (entry->cacheCount > kCacheGrowStep) DynArray::SetGrowStep(entry->cache, entry->cacheCount);
    int16_t failed = 0;
    CacheEntry* grown = DynArray::AppendOf(entry->cache, &record, 1, &failed);
    if (failed || !grown) return 0;
    entry->cache = grown;
    ++entry->cacheCount;
    if (!named && !cacheIndex_.Insert(entries, at, position)) {
        // An object the index cannot find is not cached at all.
        --entry->cacheCount;
        OutOfMemoryFlag() = 1;
        return 0;
    }
    return 1;
}

void* KeywordReader::LookupCache(const char* keyword, const char* cacheName) {
    const KeywordEntry* entry = FindKeyword(keyword);
    if (!entry || !entry->cache || !cacheName) return nullptr;
    // Names are stored cut to their field: compare the stored form.
    char stored[kCacheNameBytes];
    CopyToField(stored, cacheName);
    const int32_t position = cacheIndex_.Find(entries, static_cast<int32_t>(entry - entries), stored);
    return position < 0 ? nullptr : entry->cache[position].object;
}

KeywordEntry* KeywordReader::FindKeyword(const char* keyword) {
    if (!entries || !keyword) return nullptr;
    const int32_t at = (shared_ ? shared_->index_ : keywordIndex_).Find(entries, keyword);
    return at >= 0 ? &entries[at] : nullptr;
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
    if (!IsSingle(token, '{')) {
        ShowListMessage(kReaderMessageList, kNoOpeningBraceMessage, nullptr);
        return;
    }
    ++blocksOpened;
    // The process record, and so the flag, stays the same while a block reads.
    const uint8_t& outOfMemory = OutOfMemoryFlag();
    const uint8_t before = reading;
    savedReading = reading;
    reading = 1;
    for (;;) {
        if (!stream->ReadToken(token, sizeof token)) {
            // The input broke off inside the block: reported once per stream,
            // by the innermost block, and noted for whoever reads the stream.
            if (!stream->endedInsideBlock) {
                stream->endedInsideBlock = 1;
                ShowListMessage(kReaderMessageList, kBlockNotClosedMessage, nullptr);
            }
            break;
        }
        if (IsSingle(token, '}')) break;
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
            if (outOfMemory) return;
            // The handler may have registered keywords: find the entry again.
            entry = entries + index;
            if (!cached && entry->named && object) AddCacheEntry(entry, given, object);
        } else if (IsSingle(token, '{')) {
            char skipped[kUnregisteredTokenBytes];
            SkipNested(stream, 1, skipped, sizeof skipped);
        } else if (std::strcmp(token, kIncludeKeyword) == 0) {
            ReadInclude(stream);
            if (outOfMemory) return;
        } else if (IsComment(token)) {
            // The whole comment goes, however long: its tail is never read
            // as keywords.
            char line[kRestOfLineBytes];
            stream->ReadWholeLine(line, sizeof line);
        }
        if (!reading) break;
    }
    reading = before;
}

void KeywordReader::ReadInclude(FileStream* stream) {
    char path[kRestOfLineBytes];
    if (!ReadPathLine(stream, path, sizeof path)) return;
    CanonicalToLocalName(path, sizeof path);

    // However the read ends (an exception included), the resource file, the
    // chain with its depth and the version are put back and the included
    // stream goes.
    FileIoState& io = GetFileIoState();
    const ScopedRestore<ResourceFileName> resourceFile(io.CurrentResourceFile);
    const std::unique_ptr<FileStream> included(OpenSceneStream(path, 0, nullptr, 1));
    if (included) {
        // A file already being read up the chain would read without end: it
        // is refused as an include that leads back into itself. A chain too
        // deep is refused as a file that cannot be opened.
        const std::string key = HostFileKey(included->WholePath());
        bool loops = key == HostFileKey(stream->WholePath());
        for (const IncludeLink* link = io.includeChain; link && !loops; link = link->outer)
            loops = key == link->hostPath;
        if (loops || io.includeDepth >= kMaxIncludeDepth) {
            char windows[512];
            if (!SceneStreamWindowsPath(path, false, windows, sizeof windows)) CopyToField(windows, path);
            ShowListMessage(kReaderMessageList, loops ? kIncludeLoopMessage : kIncludeNotOpenedMessage, windows);
        } else {
            const std::string outerKey = HostFileKey(stream->WholePath());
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
        if (IsSingle(token, '{')) {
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
