#include "engine/fileio/ObjReader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <zlib.h>

#include "base/LocaleFreeNumbers.h"
#include "base/ShortExactDecimal.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GzFileStream.h"
#include "engine/fileio/ObjWriter.h"
#include "engine/fileio/OpenStream.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "engine/port/PathRoutines.h"

namespace {

constexpr int32_t kInvalidIndex = -1;
constexpr int32_t kInitialCornerRoom = 64;
constexpr double kProgressStepPercent = 10.0;
constexpr size_t kPathBytes = kPathWorkBytes;
constexpr size_t kExtensionBytes = 256;
constexpr int32_t kSmoothingBits = 31;  // group number n sets bit n mod 32
// A polygon's material field is 16 bits wide: entries 0 to 65,535.
constexpr int32_t kMaxMaterials = 65536;
constexpr int32_t kTableGrowStep = 64;
constexpr int32_t kNoMaterial = -1;
// What one more group set costs beside its slots: its entry and two index
// slots (the index stays at most half full).
constexpr int64_t kGroupSetEntryBytes = int64_t{sizeof(GeometryGroupSetEntry)} + 2 * int64_t{sizeof(int32_t)};

// A DynArray owned for the length of one read; its growth is charged to
// the read's budget.
template <typename T>
class ScratchArray {
public:
    explicit ScratchArray(ReadBudget& budget) : budget_(budget) {}
    ~ScratchArray() {
        if (data_) DynArray::Free(data_);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() const { return data_; }
    int32_t size() const { return data_ ? DynArray::Count(data_) : 0; }
    // At least n elements (new ones undefined). False when it cannot grow.
    bool Reserve(int32_t n) {
        if (n <= size()) return true;
        if (!budget_.Charge((int64_t{n} - size()) * static_cast<int64_t>(sizeof(T)))) return false;
        if (!data_) {
            data_ = DynArray::CreateWithGrowStepOf<T>(n, 0);
            return data_ != nullptr;
        }
        void* grown = DynArray::Resize(data_, n);
        if (!grown) return false;
        data_ = static_cast<T*>(grown);
        return DynArray::Count(data_) == n;
    }
    void Swap(ScratchArray& other) { std::swap(data_, other.data_); }
    // Reserve, at least doubling when it has to grow.
    bool Room(int32_t n) {
        if (n <= size()) return true;
        const int64_t doubled = int64_t{size()} * 2;
        return Reserve(doubled > n && doubled <= INT32_MAX ? static_cast<int32_t>(doubled) : n);
    }

private:
    ReadBudget& budget_;
    T* data_ = nullptr;
};

// A hash index of the names of a table kept beside it (materials or group
// slots), so that finding a name costs one probe sequence instead of a scan
// of the table. The names stay in the table: nameAt(entry) gives the stored
// name that a lookup compares with.
class NameIndex {
public:
    explicit NameIndex(ReadBudget& budget) : slots_(budget), budget_(budget) {}

    static uint32_t Hash(const char* name) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        return h;
    }
    // The entry named name (hash: Hash(name)), or -1.
    template <typename NameAt>
    int32_t Find(const char* name, uint32_t hash, NameAt nameAt) const {
        if (slots_.size() == 0) return -1;
        const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
        for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_.data()[i];
            if (slot.entry < 0) return -1;
            if (slot.hash == hash && std::strcmp(nameAt(slot.entry), name) == 0) return slot.entry;
        }
    }
    // Adds an entry that Find does not know. False when the index cannot grow.
    bool Add(int32_t entry, uint32_t hash) {
        if (int64_t{count_ + 1} * 2 > slots_.size() && !Grow()) return false;
        Place(slots_, entry, hash);
        ++count_;
        return true;
    }

private:
    struct Slot {
        int32_t entry;
        uint32_t hash;
    };
    static constexpr int32_t kFirstSlots = 64;

    static void Place(ScratchArray<Slot>& slots, int32_t entry, uint32_t hash) {
        const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
        uint32_t i = hash & mask;
        while (slots.data()[i].entry >= 0) i = (i + 1) & mask;
        slots.data()[i] = Slot{entry, hash};
    }
    bool Grow() {
        const int32_t size = slots_.size() == 0 ? kFirstSlots : slots_.size() * 2;
        if (size > INT32_MAX / 2) return false;
        ScratchArray<Slot> grown(budget_);
        if (!grown.Reserve(size)) return false;
        for (int32_t i = 0; i < size; ++i) grown.data()[i] = Slot{-1, 0};
        for (int32_t i = 0; i < slots_.size(); ++i)
            if (slots_.data()[i].entry >= 0) Place(grown, slots_.data()[i].entry, slots_.data()[i].hash);
        slots_.Swap(grown);
        return true;
    }

    ScratchArray<Slot> slots_;
    ReadBudget& budget_;
    int32_t count_ = 0;
};

// The first block of text: 256 KB, or an eighth of a smaller budget (at
// least 4 KB); a line that does not fit doubles it.
int32_t FirstBlockBytes(int64_t budget) {
    constexpr int64_t kLargest = 256 * 1024;
    constexpr int64_t kSmallest = 4 * 1024;
    return static_cast<int32_t>(std::clamp(budget / 8, kSmallest, kLargest));
}

// The text of a stream in large blocks, cut into logical lines in place.
// CR, LF, CR LF and LF CR end a line; a backslash directly before a line end
// continues the line (the backslash, the line end and the other half of a
// CR LF or LF CR pair become blanks). The other half of a pair after a line
// end that does not continue starts an empty line, which is skipped like
// every line of at most one character. A line that does not fit in the
// block doubles the block, charged to the budget.
class ObjText {
public:
    // Zero bytes kept behind the text: a name is terminated in place while
    // it is looked up, and numbers are read eight bytes at a time, so at
    // least this many bytes can be read from any place of a line on.
    static constexpr size_t kSlack = 16;

    ObjText(FileStream& stream, ReadBudget& budget, int32_t firstBlockBytes)
        : stream_(stream),
          gz_(dynamic_cast<GzFileStream*>(&stream)),
          block_(budget),
          firstBlockBytes_(firstBlockBytes) {}

    // Rewinds the stream to its start; false when it cannot.
    bool Start() {
        if (!stream_.Rewind()) return false;
        begin_ = end_ = 0;
        consumed_ = 0;
        ended_ = false;
        return true;
    }

    // The next logical line, without its line end and cut at its first zero
    // byte: [*text, *end). False at the end of the text, when the block
    // cannot grow (Failed) or on a read error (ReadError).
    bool Next(char** text, char** end) {
        size_t scan = begin_;  // where the search for the line end goes on
        size_t zero = kNone;   // the line's first zero byte
        for (;;) {
            char* base = block_.data();
            const size_t found = FindLineEnd(base, scan, end_);
            if (found == end_) {
                if (!ended_) {
                    const size_t start = begin_;
                    if (!Refill()) return false;
                    scan = scan - start + begin_;
                    if (zero != kNone) zero = zero - start + begin_;
                    continue;
                }
                if (begin_ == end_) return false;  // nothing of a line is left
                return Deliver(text, end, end_, end_, zero);
            }
            const char c = base[found];
            if (c == '\0') {
                if (zero == kNone) zero = found;
                scan = found + 1;
                continue;
            }
            if (found > begin_ && base[found - 1] == '\\') {
                // The pair's other half has to be seen before the line goes on.
                if (found + 1 == end_ && !ended_) {
                    const size_t start = begin_;
                    if (!Refill()) return false;
                    scan = scan - start + begin_;
                    if (zero != kNone) zero = zero - start + begin_;
                    continue;
                }
                base[found - 1] = ' ';
                base[found] = ' ';
                const char other = c == '\n' ? '\r' : '\n';
                scan = found + 1;
                if (scan < end_ && base[scan] == other) base[scan++] = ' ';
                continue;
            }
            return Deliver(text, end, found, found + 1, zero);
        }
    }

    bool Failed() const { return failed_; }
    bool ReadError() const { return readError_; }
    // Bytes of text taken from the stream so far.
    int64_t Consumed() const { return consumed_; }
    // The position in the text where the next line starts.
    int64_t Position() const { return consumed_ - static_cast<int64_t>(end_ - begin_); }

private:
    static constexpr size_t kNone = SIZE_MAX;

    bool Deliver(char** text, char** end, size_t lineEnd, size_t next, size_t zero) {
        char* base = block_.data();
        *text = base + begin_;
        *end = base + (zero != kNone && zero < lineEnd ? zero : lineEnd);
        begin_ = next;
        return true;
    }

    // The first LF, CR or zero byte in [from, to), or to.
    static size_t FindLineEnd(const char* base, size_t from, size_t to) {
        size_t i = from;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        for (; to - i >= 16; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)),
                                             _mm_cmpeq_epi8(chunk, zero));
            if (const int mask = _mm_movemask_epi8(hit))
                return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
#endif
        for (; i < to; ++i) {
            const char c = base[i];
            if (c == '\n' || c == '\r' || c == '\0') return i;
        }
        return to;
    }

    // Moves the unfinished line to the front of the block (doubling the
    // block when the line fills it) and reads more text behind it. False
    // when the block cannot grow or the stream fails; at the end of the
    // input true with ended_ set.
    bool Refill() {
        const size_t kept = end_ - begin_;
        if (block_.size() == 0 || kept + kSlack >= static_cast<size_t>(block_.size())) {
            const int64_t size = block_.size() == 0 ? firstBlockBytes_ : int64_t{block_.size()} * 2;
            if (size > INT32_MAX || !block_.Reserve(static_cast<int32_t>(size))) {
                failed_ = true;
                return false;
            }
        }
        char* base = block_.data();
        if (begin_ > 0 && kept > 0) std::memmove(base, base + begin_, kept);
        begin_ = 0;
        end_ = kept;
        const size_t room = static_cast<size_t>(block_.size()) - kSlack - end_;
        const int64_t got = ReadInto(base + end_, room);
        if (got < 0) {
            readError_ = true;
            return false;
        }
        if (got == 0) ended_ = true;
        end_ += static_cast<size_t>(got);
        consumed_ += got;
        std::memset(base + end_, 0, kSlack);
        return true;
    }

    // Up to room bytes of the stream; 0 at its end, -1 on a read error
    // (unreadable, truncated or corrupt compressed data).
    int64_t ReadInto(char* out, size_t room) {
        const unsigned ask = static_cast<unsigned>(std::min<size_t>(room, kReadBytes));
        if (gz_) {
            if (!gz_->gz) return -1;
            const int n = gzread(gz_->gz, out, ask);
            if (n > 0) return n;
            int error = Z_OK;
            gzerror(gz_->gz, &error);
            return error == Z_OK ? 0 : -1;
        }
        unsigned n = 0;
        for (; n < ask; ++n) {
            const int32_t c = stream_.Getc();
            if (c == kStreamEnd) break;
            out[n] = static_cast<char>(c);
        }
        if (n == 0 && stream_.HasReadError()) return -1;
        return n;
    }

    static constexpr size_t kReadBytes = 1u << 30;

    FileStream& stream_;
    GzFileStream* gz_;
    ScratchArray<char> block_;
    int32_t firstBlockBytes_;
    size_t begin_ = 0;  // the next line starts here
    size_t end_ = 0;    // the end of the text in the block
    int64_t consumed_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool readError_ = false;
};

// IsStreamBlank for every byte value, looked up.
constexpr struct BlankTable {
    bool blank[256] = {};
    constexpr BlankTable() {
        for (int c = 0; c < 256; ++c) blank[c] = IsStreamBlank(c);
    }
} kBlanks;

inline bool IsBlankByte(char c) { return kBlanks.blank[static_cast<unsigned char>(c)]; }

inline char* SkipBlanks(char* p, const char* end) {
    while (p < end && IsBlankByte(*p)) ++p;
    return p;
}

inline char* TokenEnd(char* p, const char* end) {
    while (p < end && !IsBlankByte(*p)) ++p;
    return p;
}

enum class ObjKeyword { kOther, kVertex, kTextureVertex, kNormal, kFace, kFaceOutline, kLine, kPoints, kGroup, kSmoothing, kMaterial };

// The keyword of [k, end), by its length and first bytes.
ObjKeyword Classify(const char* k, const char* end) {
    switch (end - k) {
        case 1:
            switch (k[0]) {
                case 'v': return ObjKeyword::kVertex;
                case 'f': return ObjKeyword::kFace;
                case 'l': return ObjKeyword::kLine;
                case 'p': return ObjKeyword::kPoints;
                case 'g': return ObjKeyword::kGroup;
                case 's': return ObjKeyword::kSmoothing;
                default: return ObjKeyword::kOther;
            }
        case 2:
            if (k[0] == 'v' && k[1] == 't') return ObjKeyword::kTextureVertex;
            if (k[0] == 'v' && k[1] == 'n') return ObjKeyword::kNormal;
            if (k[0] == 'f' && k[1] == 'o') return ObjKeyword::kFaceOutline;
            return ObjKeyword::kOther;
        case 6: return std::memcmp(k, "usemtl", 6) == 0 ? ObjKeyword::kMaterial : ObjKeyword::kOther;
        default: return ObjKeyword::kOther;
    }
}

// A line cut into its keyword and its arguments.
struct ObjLineView {
    char* keyword = nullptr;
    char* keywordEnd = nullptr;  // the arguments start here
    char* end = nullptr;         // the end of the line's text
};

// False for the lines that are skipped: at most one character, no keyword,
// or a comment.
bool SplitLine(char* text, char* end, ObjLineView* view) {
    if (end - text <= 1) return false;
    char* k = SkipBlanks(text, end);
    if (k == end || *k == '#') return false;
    view->keyword = k;
    view->keywordEnd = TokenEnd(k, end);
    view->end = end;
    return true;
}

// The first '/' in [p, end), or null (corner tokens are short: a plain loop).
char* FindSlash(char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == '/') return p;
    return nullptr;
}

// The corner tokens of a polygon line's arguments: up to the end or a
// token that starts a comment.
int64_t CountCorners(const char* p, const char* end) {
    int64_t count = 0;
    for (;;) {
        while (p < end && IsBlankByte(*p)) ++p;
        if (p == end || *p == '#') return count;
        ++count;
        while (p < end && !IsBlankByte(*p)) ++p;
    }
}

// The decimal digits that lead the eight bytes at p (which must be there):
// their count, 8 when all eight are digits; *value is their number when
// fewer than eight. The bytes are tested and summed eight at a time.
inline int LeadingDigits(const char* p, uint32_t* value) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
    // A byte is a digit when its high half is 3 and its low half below 10.
    const uint64_t other =
        ((chunk & ~kLow) ^ 0x3030303030303030ull) | (((chunk & kLow) + 0x0606060606060606ull) & 0x1010101010101010ull);
    if (other == 0) return 8;
    const int count = std::countr_zero(other) / 8;  // the text's first byte is the lowest
    if (count == 0) return 0;
    // The digits move to the top, zeros before them, and are summed in pairs,
    // fours and eights.
    uint64_t digits = (chunk & kLow) << (8 * (8 - count));
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
              (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
             32;
    *value = static_cast<uint32_t>(digits);
    return count;
}

// Plain digits of an index field, at most nine (no sign): their value, p
// moved past them. False (p unmoved) when the field does not start with a
// digit or has more digits.
inline bool PlainIndex(char*& p, const char* end, int32_t* out) {
    constexpr int kMostDigits = 9;
    {
        // The line ends in a byte that is no digit, with ObjText::kSlack
        // bytes readable behind it.
        uint32_t value = 0;
        const int count = LeadingDigits(p, &value);
        if (count == 0) return false;
        if (count < 8) {
            *out = static_cast<int32_t>(value);
            p += count;
            return true;
        }
    }
    const char* q = p;
    int32_t value = 0;
    for (int k = 0; q < end && *q >= '0' && *q <= '9'; ++q, ++k) {
        if (k == kMostDigits) return false;
        value = value * 10 + (*q - '0');
    }
    if (q == p) return false;
    *out = value;
    p += q - p;
    return true;
}

// The short exact form [sign] digits . digits (at most seven digits, no
// exponent) at start, which most writers of OBJ files give: its value and
// end, as the general reader gives them (one correctly rounded division).
// Null for any other text, which the general reader then reads. A line of
// the text ends in a byte that is no digit, and ObjText::kSlack bytes can be
// read behind it.
const char* ShortFixedFloat(const char* start, const char* end, float* out) {
    constexpr int kExactDigits = 7;  // below 2^24
    constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    const bool negative = start < end && *start == '-';
    const char* q = start + (start < end && (negative || *start == '+') ? 1 : 0);
    uint32_t whole = 0, fraction = 0;
    const int wholeDigits = LeadingDigits(q, &whole);
    if (wholeDigits == 0 || wholeDigits >= kExactDigits || q[wholeDigits] != '.') return nullptr;
    q += wholeDigits + 1;
    const int fractionDigits = LeadingDigits(q, &fraction);
    if (wholeDigits + fractionDigits > kExactDigits) return nullptr;
    q += fractionDigits;
    if (*q == 'e' || *q == 'E') return nullptr;
    const uint32_t power = kPowers[fractionDigits];
    const float magnitude = static_cast<float>(whole * power + fraction) / static_cast<float>(power);
    *out = negative ? -magnitude : magnitude;
    return q;
}

// The OBJ reader's number syntax: blanks are skipped by the caller and
// there are no hexadecimal numbers.
constexpr NumberSyntax kObjNumberSyntax{false, false, false};

// Reads a number as "%f" does: blanks skipped, an optional sign, a decimal
// number (or inf, nan). p moves past it. False when there is none.
bool ParseFloat(char*& p, const char* end, float* out) {
    char* start = SkipBlanks(p, end);
    // The short exact forms (what writers of OBJ files give) at once; every
    // other text goes to the general reader, which reads the same numbers.
    if (const char* stop = ShortFixedFloat(start, end, out)) {
        p = start + (stop - start);
        return true;
    }
    const char* digits = start + (start < end && (*start == '-' || *start == '+') ? 1 : 0);
    if (digits < end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
        float magnitude = 0.0f;
        if (const char* stop = ShortExactDecimal(digits, end, magnitude)) {
            *out = *start == '-' ? -magnitude : magnitude;
            p = start + (stop - start);
            return true;
        }
    }
    float value = 0.0f;
    const char* stop = ::ParseFloat(start, end, value, kObjNumberSyntax);
    if (!stop) return false;
    *out = value;
    p = start + (stop - start);
    return true;
}

// Reads an integer as "%ld" does (blanks skipped, an optional sign, digits),
// saturating outside the 64-bit range. p moves past it. False when there is
// none.
bool ParseLong(char*& p, const char* end, int64_t* out) {
    char* start = SkipBlanks(p, end);
    int64_t value = 0;
    const char* stop = ParseInteger(start, end, value, false);
    if (!stop) return false;
    *out = value;
    p = start + (stop - start);
    return true;
}

// The array position of a file index: negative indices count back from the
// count read so far; positive ones are 1-based (vertices, texture vertices)
// or name the position itself (normals, behind the default normal).
int32_t ToPosition(int64_t index, int32_t countSoFar, bool oneBased) {
    int64_t position = index;
    if (index < 0)
        position = int64_t{countSoFar} + index;
    else if (oneBased)
        position = index - 1;
    return position >= INT32_MIN && position <= INT32_MAX ? static_cast<int32_t>(position) : kInvalidIndex;
}

int32_t Saturate(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

struct ObjCounts {
    int64_t vertices = 0;
    int64_t corners = 0;
    int64_t polygons = 0;
    int64_t normals = 0;
    int64_t textureVertices = 0;
};

// Counts the text from its start. False when the stream cannot be
// rewound, a line cannot be held or the stream fails (the source says which).
bool CountText(ObjText& text, ObjCounts* counts) {
    if (!text.Start()) return false;
    char *line, *end;
    while (text.Next(&line, &end)) {
        ObjLineView view;
        if (!SplitLine(line, end, &view)) continue;
        const char first = view.keyword[0];
        if (first == 'v') {
            const char second = view.keywordEnd - view.keyword > 1 ? view.keyword[1] : '\0';
            if (second == 't')
                ++counts->textureVertices;
            else if (second == 'n')
                ++counts->normals;
            else
                ++counts->vertices;
        } else if (first == 'f' || first == 'p' || first == 'l') {
            ++counts->polygons;
            counts->corners += CountCorners(view.keywordEnd, view.end);
        }
    }
    return !text.Failed() && !text.ReadError();
}

// Sizes an array to count elements and empties it again, keeping the room.
template <typename T>
bool Presize(T*& array, int64_t count) {
    const int32_t n = Saturate(count);
    if (n <= DynArray::Capacity(array)) return true;
    const int32_t used = DynArray::Count(array);
    void* grown = DynArray::Resize(array, n);
    if (!grown) return false;
    array = static_cast<T*>(grown);
    if (DynArray::Count(array) != n) return false;
    // Keep what was there (the default normal).
    void* back = DynArray::Resize(array, used);
    if (back) array = static_cast<T*>(back);
    return back != nullptr;
}

template <typename T>
bool AppendOne(T*& array, const T& element, int32_t* count) {
    int16_t failed = 0;
    void* result = DynArray::Append(array, &element, 1, &failed);
    if (result) array = static_cast<T*>(result);
    if (failed) return false;
    *count = DynArray::Count(array);
    return true;
}

// Vertices, normals and texture vertices are written straight into the
// room the counting pass gave their array; the array's own count follows
// when the room runs out and at the end (SyncCount).
template <typename T>
bool PutOne(T*& array, const T& element, int32_t* count, int32_t* room) {
    if (*count < *room) {
        array[(*count)++] = element;
        return true;
    }
    void* synced = DynArray::Resize(array, *count);  // within its capacity
    if (!synced) return false;
    array = static_cast<T*>(synced);
    if (!AppendOne(array, element, count)) return false;
    *room = DynArray::Capacity(array);
    return true;
}

template <typename T>
bool SyncCount(T*& array, int32_t count) {
    if (!array || DynArray::Count(array) == count) return true;
    void* synced = DynArray::Resize(array, count);
    if (synced) array = static_cast<T*>(synced);
    return synced != nullptr && DynArray::Count(array) == count;
}

class ObjReader {
public:
    ObjReader(FileStream& stream, ObjProgressCallback progress, int64_t budget)
        : progress_(progress), budget_(budget), text_(stream, budget_, FirstBlockBytes(budget)) {}
    ~ObjReader() { FreeGeometry(geometry_); }
    ObjReader(const ObjReader&) = delete;
    ObjReader& operator=(const ObjReader&) = delete;

    // The mesh, or null (Status says why).
    Geometry* Read() {
        if (!CountText(text_, &counts_)) return Stop(TextStatus());
        // The counting pass has measured the text: its length is the divisor
        // of the progress fraction (a compressed stream cannot tell it).
        const int64_t length = text_.Consumed();
        divisor_ = length > 0 ? static_cast<double>(length) : 1.0;
        if (!text_.Start()) return Stop(kObjReadStreamError);

        geometry_ = NewDefaultGeometry();
        if (!geometry_) return Stop(kObjReadNoMemory);
        Geometry* g = geometry_;
        // The arrays sized to the counts are charged before they are made.
        if (!budget_.Charge(PlannedBytes())) return Stop(kObjReadNoMemory);
        if (!Presize(g->vertices, counts_.vertices) || !Presize(g->cornerVertexIndices, counts_.corners) ||
            !Presize(g->cornerNormalIndices, counts_.corners) ||
            !Presize(g->polygons, counts_.polygons) || !Presize(g->polygonNormals, counts_.polygons) ||
            !Presize(g->vertexNormals, counts_.normals + g->vertexNormalCount))
            return Stop(kObjReadNoMemory);
        vertexRoom_ = DynArray::Capacity(g->vertices);
        normalRoom_ = DynArray::Capacity(g->vertexNormals);
        if (!vertexIndices_.Reserve(kInitialCornerRoom) || !textureIndices_.Reserve(kInitialCornerRoom) ||
            !normalIndices_.Reserve(kInitialCornerRoom))
            return Stop(kObjReadNoMemory);

        char *line, *end;
        bool first = true;
        while (text_.Next(&line, &end)) {
            if (first) {
                ownWriter_ = static_cast<size_t>(end - line) >= std::strlen(kObjWriterHeader) &&
                             std::memcmp(line, kObjWriterHeader, std::strlen(kObjWriterHeader)) == 0;
                first = false;
            }
            if (progress_ && !ReportProgress()) return Stop(kObjReadCancelled);
            ObjLineView view;
            if (SplitLine(line, end, &view) && !HandleLine(view)) return Stop(lineStatus_);
        }
        if (text_.Failed() || text_.ReadError()) return Stop(TextStatus());
        if (!SyncCount(g->vertices, g->vertexCount) || !SyncCount(g->vertexNormals, g->vertexNormalCount) ||
            (g->textureData && !SyncCount(g->textureData->textureVertices, g->textureData->textureVertexCount)))
            return Stop(kObjReadNoMemory);

        EnsureGeometryNormalArrays(g);
        ValidateGeometry(g);
        Geometry* result = geometry_;
        geometry_ = nullptr;
        status_ = kObjReadOk;
        return result;
    }

    int32_t Status() const { return status_; }

private:
    Geometry* Stop(int32_t status) {
        status_ = status;
        return nullptr;
    }
    // Why the text ended early: no room for a line, or the stream.
    int32_t TextStatus() const { return text_.Failed() ? kObjReadNoMemory : kObjReadStreamError; }

    // Bytes of the arrays that the counts size: vertices, corner vertex and
    // normal indices, polygon records and normals, vertex normals.
    int64_t PlannedBytes() const {
        const Geometry* g = geometry_;
        const int64_t polygonBytes = kGeometryPolygonBytes + int64_t{sizeof(Vec3)};
        return counts_.vertices * int64_t{sizeof(Vec3)} + counts_.corners * 2 * int64_t{sizeof(int32_t)} +
               counts_.polygons * polygonBytes + (counts_.normals + g->vertexNormalCount) * int64_t{sizeof(Vec3)};
    }

    // False when the callback cancels.
    bool ReportProgress() {
        const double fraction = static_cast<double>(text_.Position()) / divisor_;
        if ((fraction - reported_) * 100.0 > kProgressStepPercent) {
            reported_ = fraction;
            if (progress_(static_cast<float>(fraction)) == kObjCancelRead) return false;
        }
        return true;
    }

    // False when the read must stop: lineStatus_ says why (an allocation
    // failed or the budget is spent, unless it says otherwise).
    bool HandleLine(const ObjLineView& view) {
        lineStatus_ = kObjReadNoMemory;
        char* args = view.keywordEnd;
        switch (Classify(view.keyword, view.keywordEnd)) {
            case ObjKeyword::kVertex: {
                Vec3 v;
                ReadNumbers(args, view.end, {&v.x, &v.y, &v.z});
                return PutOne(geometry_->vertices, v, &geometry_->vertexCount, &vertexRoom_);
            }
            case ObjKeyword::kTextureVertex: {
                TextureVertex t;
                ReadNumbers(args, view.end, {&t.u, &t.v, nullptr});
                return AddTextureVertex(t);
            }
            case ObjKeyword::kNormal: {
                Vec3 n;
                ReadNumbers(args, view.end, {&n.x, &n.y, &n.z});
                return PutOne(geometry_->vertexNormals, n, &geometry_->vertexNormalCount, &normalRoom_);
            }
            case ObjKeyword::kFace: return AddPolygon(args, view.end, kPolygonFace);
            case ObjKeyword::kFaceOutline: return AddPolygon(args, view.end, kPolygonFaceOutline);
            case ObjKeyword::kLine: return AddPolygon(args, view.end, kPolygonLine);
            case ObjKeyword::kPoints: return AddPolygon(args, view.end, kPolygonPoints);
            case ObjKeyword::kGroup: return SetGroups(args, view.end);
            case ObjKeyword::kSmoothing: SetSmoothing(args, view.end); return true;
            case ObjKeyword::kMaterial: return SetMaterial(args, view.end);
            case ObjKeyword::kOther: return true;
        }
        return true;
    }

    // Reads up to three numbers; those missing are 0.
    struct NumberTargets {
        float* a;
        float* b;
        float* c;
    };
    static void ReadNumbers(char* p, const char* end, NumberTargets targets) {
        float* slots[] = {targets.a, targets.b, targets.c};
        for (float* slot : slots) {
            if (!slot || !ParseFloat(p, end, slot)) return;
        }
    }

    bool AddTextureVertex(const TextureVertex& t) {
        Geometry* g = geometry_;
        if (!g->textureData && !MakeTexturePart()) return false;
        return PutOne(g->textureData->textureVertices, t, &g->textureData->textureVertexCount, &textureRoom_);
    }

    // The texture part, sized to the counts, with an empty texture polygon
    // for each polygon read so far so that texture polygon i stays with
    // polygon i.
    bool MakeTexturePart() {
        Geometry* g = geometry_;
        const int64_t bytes = counts_.textureVertices * int64_t{sizeof(TextureVertex)} +
                              counts_.corners * int64_t{sizeof(int32_t)} +
                              counts_.polygons * int64_t{sizeof(TexturePolygon)};
        if (!budget_.Charge(bytes)) return false;
        GeometryTextureData* t = NewGeometryTextureData();
        if (!t) return false;
        g->textureData = t;
        if (!Presize(t->textureVertices, counts_.textureVertices) ||
            !Presize(t->textureCornerIndices, counts_.corners) || !Presize(t->texturePolygons, counts_.polygons))
            return false;
        textureRoom_ = DynArray::Capacity(t->textureVertices);
        const TexturePolygon empty{0, 0};
        for (int32_t i = 0; i < g->polygonCount; ++i)
            if (!AppendOne(t->texturePolygons, empty, &t->texturePolygonCount)) return false;
        return true;
    }

    // One corner's indices.
    struct Corner {
        int32_t vertex = kInvalidIndex;
        int32_t texture = kInvalidIndex;
        bool hasTexture = false;
        int32_t normal = 0;
    };

    // The common corner forms at once: v, v/t, v/t/n, v//n and v/ of plain
    // digits, ending at a blank or the line's end. p moves past the token.
    // False (p unmoved) for any other token: signs, long numbers, more
    // fields, odd characters.
    static bool PlainCorner(char*& p, const char* end, Corner* corner) {
        char* q = p;
        int32_t index = 0;
        if (!PlainIndex(q, end, &index)) return false;
        corner->vertex = index - 1;
        if (q < end && *q == '/') {
            ++q;
            if (PlainIndex(q, end, &index)) {
                corner->texture = index - 1;
                corner->hasTexture = true;
            }
            if (q < end && *q == '/') {
                ++q;
                if (!PlainIndex(q, end, &index)) return false;
                corner->normal = index;
            }
        }
        if (q < end && !IsBlankByte(*q)) return false;
        p = q;
        return true;
    }

    // Any corner token [token, tokenEnd): fields vertex [/ texture [/ ... /
    // normal]], each read as "%ld" reads it.
    void GeneralCorner(char* token, char* tokenEnd, int32_t textureCount, Corner* corner) const {
        const Geometry* g = geometry_;
        char* slash = FindSlash(token, tokenEnd);
        char* vertexEnd = slash ? slash : tokenEnd;
        int64_t index = 0;
        char* field = token;
        if (ParseLong(field, vertexEnd, &index)) corner->vertex = ToPosition(index, g->vertexCount, true);
        if (!slash) return;
        char* textureStart = slash + 1;
        char* second = FindSlash(textureStart, tokenEnd);
        char* textureEnd = second ? second : tokenEnd;
        field = textureStart;
        if (textureStart < textureEnd && ParseLong(field, textureEnd, &index)) {
            corner->texture = ToPosition(index, textureCount, true);
            corner->hasTexture = true;
        }
        if (!second) return;
        char* normalStart = second + 1;
        while (char* next = FindSlash(normalStart, tokenEnd)) normalStart = next + 1;
        field = normalStart;
        if (normalStart < tokenEnd && ParseLong(field, tokenEnd, &index))
            corner->normal = ToPosition(index, g->vertexNormalCount, false);
    }

    bool AddPolygon(char* p, const char* end, uint8_t kind) {
        Geometry* g = geometry_;
        const int32_t textureCount = g->textureData ? g->textureData->textureVertexCount : 0;
        int32_t corners = 0;
        int32_t textures = 0;
        int32_t room = std::min({vertexIndices_.size(), textureIndices_.size(), normalIndices_.size()});
        for (;;) {
            p = SkipBlanks(p, end);
            if (p == end || *p == '#') break;
            if (corners == room) {
                if (!vertexIndices_.Room(corners + 1) || !textureIndices_.Room(corners + 1) ||
                    !normalIndices_.Room(corners + 1))
                    return false;
                room = std::min({vertexIndices_.size(), textureIndices_.size(), normalIndices_.size()});
            }
            Corner corner;
            if (!PlainCorner(p, end, &corner)) {
                corner = Corner{};
                char* token = p;
                p = TokenEnd(p, end);
                GeneralCorner(token, p, textureCount, &corner);
            }
            vertexIndices_.data()[corners] = corner.vertex;
            if (corner.hasTexture) textureIndices_.data()[textures++] = corner.texture;
            normalIndices_.data()[corners] = corner.normal;
            ++corners;
        }
        if (corners == 0) return true;
        // Polygons before the first "usemtl" line take the "Preview" entry.
        if (material_ == kNoMaterial) {
            material_ = MaterialIndex(kPreviewMaterialName);
            if (material_ == kNoMaterial) return false;
        }
        if (!AddGeometryPolygon(g, vertexIndices_.data(), corners, textureIndices_.data(), textures, kind, nullptr,
                                material_, normalIndices_.data(), smoothing_))
            return false;
        GeometryPolygonAt(g, g->polygonCount - 1)->groupSet = groupSet_;
        return true;
    }

    // A "g" line: the current groups become the names on the line, kept as
    // the mesh's group set of those slots (one per distinct membership), so
    // a polygon costs its set's number whatever the number of groups.
    bool SetGroups(char* p, char* end) {
        int32_t count = 0;
        for (;;) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
            if (p == end) break;
            char* name = p;
            while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
            const char saved = *p;  // the line's own text: a separator, its LF or its terminator
            *p = '\0';
            int32_t slot = -1;
            const bool ok = GroupSlot(name, &slot);
            *p = saved;
            if (!ok) return false;
            if (slot < 0) continue;  // empty after normalising, or beyond the limit
            if (!lineSlots_.Room(count + 1)) return false;
            lineSlots_.data()[count++] = slot;
        }
        std::sort(lineSlots_.data(), lineSlots_.data() + count);
        count = static_cast<int32_t>(std::unique(lineSlots_.data(), lineSlots_.data() + count) - lineSlots_.data());
        Geometry* g = geometry_;
        const int32_t sets = GeometryGroupSetCount(g);
        const int64_t set = FindOrAddGeometryGroupSet(g, count > 0 ? lineSlots_.data() : nullptr, count);
        if (set < 0) return false;
        // A new set is charged as it is kept: its slots, its entry and its
        // share of the index.
        if (GeometryGroupSetCount(g) != sets &&
            !budget_.Charge(int64_t{count} * int64_t{sizeof(int32_t)} + kGroupSetEntryBytes))
            return false;
        groupSet_ = static_cast<uint32_t>(set);
        return true;
    }

    // The slot of a group name (normalised as the mesh stores it), found
    // through the index or added in the next free slot. When every slot is in
    // use the name slots double (up to kObjMaxGroups).
    // *slot is -1 for a name that is empty once normalised or new beyond
    // kObjMaxGroups. False when the read must stop.
    bool GroupSlot(const char* name, int32_t* slot) {
        *slot = -1;
        char normalized[kGroupNameBytes];
        NormalizeGroupName(name, normalized);
        if (normalized[0] == '\0') return true;
        Geometry* g = geometry_;
        const uint32_t hash = NameIndex::Hash(normalized);
        const int32_t found =
            groupIndex_.Find(normalized, hash, [g](int32_t entry) { return g->groupNames[entry].name; });
        if (found >= 0) {
            *slot = found;
            return true;
        }
        // Slots fill in order and none is freed while reading.
        if (groupCount_ >= kObjMaxGroups) return true;
        if (groupCount_ >= g->groupCapacity) {
            const int32_t capacity = std::min(std::max(g->groupCapacity * 2, kGroupsPerWord), kObjMaxGroups);
            if (!budget_.Charge(int64_t{capacity - g->groupCapacity} * kGroupNameBytes)) return false;
            SetGeometryGroupCapacity(g, capacity);
            if (g->groupCapacity != capacity) return false;
        }
        std::memcpy(g->groupNames[groupCount_].name, normalized, kGroupNameBytes);
        if (!groupIndex_.Add(groupCount_, hash)) return false;
        *slot = groupCount_++;
        return true;
    }

    // An "s" line: a group number sets one bit; 0 or "off" clears the mask;
    // no number repeats the last one.
    void SetSmoothing(char* p, const char* end) {
        int64_t number = 0;
        if (ParseLong(p, end, &number)) {
            smoothingNumber_ = number;
        } else {
            char* word = SkipBlanks(p, end);
            char* wordEnd = TokenEnd(word, end);
            if (wordEnd - word == 3 && std::memcmp(word, "off", 3) == 0) smoothingNumber_ = 0;
        }
        smoothing_ = smoothingNumber_ == 0
                         ? 0u
                         : 1u << (static_cast<uint32_t>(static_cast<uint64_t>(smoothingNumber_)) & kSmoothingBits);
    }

    // A "usemtl" line: the first word names the material of the following
    // polygons. A line without a name keeps the current material, except in
    // a file of our writer, which writes it for the material named "".
    bool SetMaterial(char* p, char* end) {
        char* name = SkipBlanks(p, end);
        if (name == end) {
            if (!ownWriter_) return true;
            const int32_t nameless = MaterialIndex("");
            if (nameless == kNoMaterial) return false;
            material_ = nameless;
            return true;
        }
        char* nameEnd = TokenEnd(name, end);
        const char saved = *nameEnd;
        *nameEnd = '\0';
        const int32_t index = MaterialIndex(name);
        *nameEnd = saved;
        if (index == kNoMaterial) return false;
        material_ = index;
        return true;
    }

    // The entry of a material name, found through the index by the name as
    // the entry stores it (cut to 31 characters) or appended.
    // kNoMaterial when it cannot be added: lineStatus_ is then
    // kObjReadTooManyMaterials when the polygon's 16-bit field cannot name
    // another entry.
    int32_t MaterialIndex(const char* name) {
        char stored[kMaterialNameBytes] = {};
        std::memcpy(stored, name, strnlen(name, kMaterialNameBytes - 1));
        Geometry* g = geometry_;
        const uint32_t hash = NameIndex::Hash(stored);
        const int32_t found =
            materialIndex_.Find(stored, hash, [g](int32_t entry) { return g->materials[entry].name; });
        if (found >= 0) return found;
        if (g->materialCount >= kMaxMaterials) {
            lineStatus_ = kObjReadTooManyMaterials;
            return kNoMaterial;
        }
        if (!budget_.Charge(int64_t{sizeof(GeometryMaterialEntry)})) return kNoMaterial;
        GeometryMaterialEntry entry;
        std::memcpy(entry.name, stored, sizeof stored);
        if (!g->materials) {
            g->materials = DynArray::CreateWithGrowStepOf<GeometryMaterialEntry>(0, kTableGrowStep);
            if (!g->materials) return kNoMaterial;
        }
        // The table grows by half its size, so that many entries move it a
        // few times only.
        const int32_t count = DynArray::Count(g->materials);
        if (count == DynArray::Capacity(g->materials))
            DynArray::SetGrowStep(g->materials, std::max(kTableGrowStep, count / 2));
        if (!AppendOne(g->materials, entry, &g->materialCount)) return kNoMaterial;
        const int32_t index = g->materialCount - 1;
        if (!materialIndex_.Add(index, hash)) return kNoMaterial;
        return index;
    }

    ObjProgressCallback progress_;
    ReadBudget budget_;
    ObjText text_;
    ObjCounts counts_;
    double divisor_ = 1.0;
    double reported_ = 0.0;
    Geometry* geometry_ = nullptr;
    ScratchArray<int32_t> lineSlots_{budget_};  // the slots named by one "g" line
    ScratchArray<int32_t> vertexIndices_{budget_};
    ScratchArray<int32_t> textureIndices_{budget_};
    ScratchArray<int32_t> normalIndices_{budget_};
    NameIndex materialIndex_{budget_};
    NameIndex groupIndex_{budget_};
    int32_t groupCount_ = 0;  // group slots in use (they fill in order)
    // The room of the arrays filled in place (PutOne).
    int32_t vertexRoom_ = 0;
    int32_t normalRoom_ = 0;
    int32_t textureRoom_ = 0;
    bool ownWriter_ = false;           // the first line is the header of our writer
    uint32_t groupSet_ = kNoGroupSet;  // the groups of the following polygons
    int32_t status_ = kObjReadNoMemory;
    int32_t lineStatus_ = kObjReadNoMemory;
    int32_t material_ = kNoMaterial;
    uint32_t smoothing_ = 0;
    int64_t smoothingNumber_ = 0;
};

// The compressed twin of a path whose extension is exactly "obj" or "obz":
// the same path with the extension's last letter switched ('z' and 'j').
bool ObjTwinPath(const char* path, char* twin, size_t capacity) {
    char extension[kExtensionBytes];
    SplitExtension(path, extension, sizeof extension);
    if (std::strcmp(extension, "obj") != 0 && std::strcmp(extension, "obz") != 0) return false;
    const size_t length = std::strlen(path);
    if (length >= capacity) return false;
    std::memcpy(twin, path, length + 1);
    twin[length - 1] = extension[2] == 'z' ? 'j' : 'z';
    return true;
}

}  // namespace

void CountObjElements(FileStream* stream, int32_t* vertices, int32_t* corners, int32_t* polygons, int32_t* normals,
                      int32_t* textureVertices) {
    ObjCounts counts;
    ReadBudget budget(GetReadBudget());
    if (stream) {
        ObjText text(*stream, budget, FirstBlockBytes(GetReadBudget()));
        CountText(text, &counts);
    }
    if (vertices) *vertices = Saturate(counts.vertices);
    if (corners) *corners = Saturate(counts.corners);
    if (polygons) *polygons = Saturate(counts.polygons);
    if (normals) *normals = Saturate(counts.normals);
    if (textureVertices) *textureVertices = Saturate(counts.textureVertices);
}

Geometry* ReadObjStream(FileStream* stream, ObjProgressCallback progress, int32_t* status) {
    int32_t ignored = kObjReadOk;
    if (!status) status = &ignored;
    if (!stream) {
        *status = kObjReadStreamError;
        return nullptr;
    }
    ObjReader reader(*stream, progress, GetReadBudget());
    Geometry* geometry = reader.Read();
    *status = reader.Status();
    return geometry;
}

Geometry* LoadObjGeometry(const char* path, ObjProgressCallback progress, int32_t* status) {
    int32_t ignored = kObjReadOk;
    if (!status) status = &ignored;
    *status = kObjReadNotFound;
    if (!path) return nullptr;
    FileStream* stream = OpenStream(path, kStreamRead, GetCompressOutput());
    if (!stream) {
        char twin[kPathBytes];
        if (ObjTwinPath(path, twin, sizeof twin)) stream = OpenStream(twin, kStreamRead, GetCompressOutput());
    }
    if (!stream) {
        // A stream's buffer comes from the port allocator too.
        if (OutOfMemoryFlag()) *status = kObjReadNoMemory;
        return nullptr;
    }
    Geometry* geometry = ReadObjStream(stream, progress, status);
    stream->Close();
    delete stream;
    if (!geometry) return nullptr;
    if (geometry->materialCount == 0 && AddPreviewMaterial(geometry) < 0) {
        FreeGeometry(geometry);
        *status = kObjReadNoMemory;
        return nullptr;
    }
    PruneUnusedMaterials(geometry);
    return geometry;
}
