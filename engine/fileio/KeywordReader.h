// KeywordReader: reads one block of the scene text format. A block is a pair
// of braces holding keywords; each keyword takes its arguments from the rest
// of its line or the tokens after it, and may open a block of its own.
//
// A block reader makes a KeywordReader, registers the keywords it
// understands with a handler each, reads one block from a stream and
// destroys the reader. Handlers of keywords that open blocks make readers of
// their own, so readers nest like blocks. A keyword registered as named is
// followed by a name on its line; the object its handler returns is cached
// under (keyword, name), and a later block with the same keyword and name
// gets that object back (the format declares every actor early in a file
// and fills it in later).
//
// Keyword lookups go through a hash index over the entries, kept in the
// reader itself for the usual few dozen keywords; cache lookups go through a
// hash index beside the cache arrays. A block kind read many times registers
// its keywords from a KeywordTable built once: its readers look keywords up
// in the table's entries and index, and copy both only when they change
// them.
//
// Inside a block: "#" or "//" at the start of a token begins a comment to the
// end of the line; an unregistered keyword is ignored, and a block following
// it is skipped whole; "readScript" followed by a path reads that file
// (one block in braces) with the same reader. Includes of a file already
// being read up the chain are refused (reported as an include that leads
// back into itself), and includes nest at most
// kMaxIncludeDepth deep. The end of the input ends every open block (and is
// reported: see ReadBlock). After a handler that set the engine's sticky
// failure flag (OutOfMemoryFlag) the read unwinds at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileStream;
class KeywordReader;
class Scene;

// (stream, reader, keyword as read, name of a named keyword or null, object
// cached under (keyword, name) or null) -> the object built or changed, or
// null.
using BlockHandler = void* (*)(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                               void* cached);

inline constexpr int32_t kKeywordBytes = 64;      // at most 63 characters
inline constexpr int32_t kReaderNameBytes = 128;  // at most 127 characters
inline constexpr int32_t kCacheNameBytes = 128;   // at most 127 characters
inline constexpr int32_t kRestOfLineBytes = 256;  // names, paths and comment lines
inline constexpr int32_t kSkipTokenBytes = 256;   // tokens of SkipBlock
inline constexpr int32_t kUnregisteredTokenBytes = 32;
inline constexpr int32_t kMaxIncludeDepth = 16;
inline constexpr int32_t kEntryGrowStep = 5;
inline constexpr int32_t kCacheGrowStep = 2;

inline constexpr char kIncludeKeyword[] = "readScript";
// Messages of list 1031.
inline constexpr int16_t kIncludeNotOpenedMessage = 38;  // "%s": the path
inline constexpr int16_t kNoOpeningBraceMessage = 39;
inline constexpr int16_t kIncludeLoopMessage = 67;  // "%s": the path of a file already being read
// The input ended inside a block: the list has no entry of its own for it,
// and the missing "{" is the closest.
inline constexpr int16_t kBlockNotClosedMessage = kNoOpeningBraceMessage;

inline constexpr int32_t kKeywordIndexSlots = 256;  // in the reader: up to 192 keywords

struct CacheEntry {
    char name[kCacheNameBytes];
    void* object;
};

struct KeywordEntry {
    char keyword[kKeywordBytes];
    BlockHandler handler;
    uint8_t named;
    CacheEntry* cache;  // DynArray, named entries only, made with the first cached object
    int32_t cacheCount;
};

// Open addressing from keyword text to entry positions; the first entry of
// a keyword is the one found. Slots hold position + 1 (0 is empty); the
// inline slots serve up to three quarters full, beyond that a heap table
// twice the size takes over.
class KeywordIndex {
public:
    KeywordIndex() = default;
    KeywordIndex(const KeywordIndex& other);
    KeywordIndex& operator=(const KeywordIndex& other);
    ~KeywordIndex();

    // Position of the first entry of keyword, or -1.
    int32_t Find(const KeywordEntry* entries, const char* keyword) const;
    // Takes other's keywords; false (nothing changed) when a table could
    // not be made.
    bool CopyFrom(const KeywordIndex& other);
    // Makes room for one more keyword: false when a larger table could not
    // be made (the engine's failure flag is then set).
    bool MakeRoom(const KeywordEntry* entries);
    // Indexes the entry at position unless its keyword is indexed already;
    // room has been made for it.
    void Insert(const KeywordEntry* entries, int32_t position);

private:
    static uint32_t Hash(const char* text);
    int32_t* Slots() { return heap_ ? heap_ : inline_; }
    const int32_t* Slots() const { return heap_ ? heap_ : inline_; }

    // Cleared by the first MakeRoom: an index that never takes a keyword
    // (a reader still sharing a table's) costs no clearing.
    int32_t inline_[kKeywordIndexSlots];
    bool cleared_ = false;
    int32_t* heap_ = nullptr;  // new[], when the inline slots are outgrown
    uint32_t mask_ = kKeywordIndexSlots - 1;
    int32_t used_ = 0;
};

// The first cache record of each (entry, cached name), by position in the
// entry's cache: one open-addressed array of positions, the names compared
// where the cache holds them, so a cached object costs no allocation of its
// own and lookups stay flat however many objects a file declares.
class CacheNameIndex {
public:
    // Position of the first record of entry cached under name, or -1.
    int32_t Find(const KeywordEntry* entries, int32_t entry, const char* name) const;
    // Indexes the record at position of entry, whose name Find does not
    // know yet. False (nothing indexed) when no room could be made.
    bool Insert(const KeywordEntry* entries, int32_t entry, int32_t position);

private:
    static uint64_t Slot(int32_t entry, int32_t position);
    static uint32_t Hash(int32_t entry, const char* name);
    uint64_t* Place(const KeywordEntry* entries, int32_t entry, const char* name);

    std::vector<uint64_t> slots_;  // 0: empty; else entry + 1 above, position below
    int32_t used_ = 0;
};

struct KeywordRegistration {
    const char* keyword;
    BlockHandler handler;
    uint8_t named = 0;
};

// A block kind's keywords, registered once: readers take the entries and
// their index from here instead of registering keyword by keyword.
class KeywordTable {
public:
    // At most kCapacity registrations (more are not kept).
    static constexpr int32_t kCapacity = 128;
    KeywordTable(const KeywordRegistration* registrations, int32_t count);
    KeywordTable(const KeywordTable&) = delete;
    KeywordTable& operator=(const KeywordTable&) = delete;

    int32_t Count() const { return count_; }

private:
    friend class KeywordReader;
    KeywordEntry entries_[kCapacity] = {};
    KeywordIndex index_;
    int32_t count_ = 0;
};

class KeywordReader {
public:
    // An empty reader; IsValid is false when its entry array could not be made.
    KeywordReader();
    // A reader with table's keywords registered. It reads from the table's
    // entries until it changes them (a keyword added, an object cached), and
    // then takes a copy of its own; so a reader of a block kind read many
    // times costs no allocation. IsValid is true.
    explicit KeywordReader(const KeywordTable& table);
    // Frees the "vertex" and "matrix" objects, then the caches and entries.
    virtual ~KeywordReader();
    KeywordReader(const KeywordReader&) = delete;
    KeywordReader& operator=(const KeywordReader&) = delete;

    // Registers a keyword (cut to 63 characters). 1, or 0 when storage
    // failed (the reader is then unchanged).
    virtual int16_t AddKeyword(const char* keyword, BlockHandler handler, uint8_t named);
    // Registers every keyword of table in its order, as AddKeyword would.
    // 1, or 0 when storage failed (the keywords registered so far stay).
    int16_t AddKeywords(const KeywordTable& table);
    // Makes room for count more keywords in one step. False when storage
    // failed (the reader is unchanged).
    bool ReserveKeywords(int32_t count);
    // Appends (name cut to 127 characters, object) to a named entry's cache.
    // 1, or 0 for an absent or unnamed entry or failed storage.
    virtual int16_t AddCacheEntry(KeywordEntry* entry, const char* name, void* object);
    // The first object cached under the keyword and exactly that name (as
    // stored: cut to 127 characters), or null.
    virtual void* LookupCache(const char* keyword, const char* name);
    // Reads one block: "{", keywords, "}" (or the end of the input). A first
    // token other than "{" is reported (message 39) and nothing is read.
    // Input that ends inside the block is reported (message 39 too) once
    // per stream and noted on it (FileStream::EndedInsideBlock).
    virtual void ReadBlock(FileStream* stream);
    // The first entry registered with exactly that keyword, or null.
    virtual KeywordEntry* FindKeyword(const char* keyword);
    // Copies text (cut to 127 characters) into name.
    virtual void SetName(const char* text);
    virtual void SetCurrentObject(void* object);
    // Frees every object cached under the keyword's first entry as a
    // DynArray and clears its slots; the cache itself stays.
    virtual void ClearCache(const char* keyword);

    bool IsValid() const { return entries != nullptr; }
    KeywordEntry* EntryAt(int32_t index) const { return entries + index; }

    KeywordEntry* entries = nullptr;  // DynArray, grow step 5 (or a table's entries: see above)
    Scene* scene = nullptr;           // the scene read into; nested readers copy it
    char name[kReaderNameBytes] = {};
    void* currentObject = nullptr;    // the object the block fills
    int32_t entryCount = 0;
    uint8_t reading = 0;              // 1 while ReadBlock runs
    uint8_t savedReading = 0;
    int32_t blocksOpened = 0;         // blocks whose "{" ReadBlock found

private:
    CacheNameIndex cacheIndex_;
    KeywordIndex keywordIndex_;
    // The table whose entries this reader still shares, or null.
    const KeywordTable* shared_ = nullptr;
    // Gives the reader entries of its own; false when they could not be made.
    bool OwnEntries();

    void ReadInclude(FileStream* stream);
};

// Reads tokens up to a "{", then to its matching "}"; stops at the end of
// the input.
void SkipBlock(FileStream* stream);
// The same when the "{" has been read already.
void SkipToBlockEnd(FileStream* stream);
