/*
 * Owns a zeroed heap buffer laid out as count byte, characters and terminator, so a text of n
 * characters needs n + 2 bytes. Setters either write into the buffer or build a new one through
 * Replace, which swaps it in only once it is filled. A string that could get no memory points at a
 * shared two-byte buffer with capacity 0, which makes every later size check choose a new
 * allocation. The tokenizer walks the inherited text with its own position and copies each token
 * out; changing the text does not move that position.
 */
#include "engine/port/PString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/LocaleFreeNumbers.h"

namespace {

constexpr int32_t kDefaultCapacity = 32;
constexpr int32_t kMaxCountByte = 255;
// Leaves room for the count byte and terminator, so length + 2 cannot overflow int32_t.
constexpr int32_t kMaxLength = std::numeric_limits<int32_t>::max() - 2;
constexpr int32_t kTokenizerCapacity = 255;

// Stand-in buffer of a string whose first allocation failed: capacity 0,
// so it is never written.
unsigned char kEmptyBuffer[2] = {0, 0};

unsigned char* Allocate(int32_t bytes) {
    // Two bytes are the least an empty text needs; zeroing them makes a new buffer a valid empty
    // string at once.
    bytes = std::max(bytes, 2);
    auto* p = new (std::nothrow) unsigned char[size_t(bytes)];
    if (p) std::memset(p, 0, size_t(bytes));
    return p;
}

void Free(unsigned char* buffer) {
    if (buffer != kEmptyBuffer) delete[] buffer;
}

// strlen as int32_t; false for a text too long to hold.
bool TextLength(const char* text, int32_t& length) {
    // Null counts as an empty text, so callers get length 0 and must not read from the pointer.
    const size_t n = text ? std::strlen(text) : 0;
    if (n > size_t(kMaxLength)) return false;
    length = int32_t(n);
    return true;
}

unsigned char CountByte(int32_t length) { return static_cast<unsigned char>(std::min(length, kMaxCountByte)); }

}  // namespace

PString::PString() {
    buffer_ = Allocate(kDefaultCapacity);
    capacity_ = buffer_ ? kDefaultCapacity : 0;
    if (!buffer_) buffer_ = kEmptyBuffer;
}

PString::PString(int32_t capacity) {
    const int32_t bytes = std::clamp(capacity, 0, kMaxLength) + 2;
    buffer_ = Allocate(bytes);
    capacity_ = buffer_ ? bytes : 0;
    if (!buffer_) buffer_ = kEmptyBuffer;
}

PString::PString(const char* text) {
    // Replace frees the current buffer, and Free skips this one. If even the two-byte fallback
    // fails, the object is left here as a readable empty text.
    buffer_ = kEmptyBuffer;
    int32_t length = 0;
    if (!TextLength(text, length) || !Replace(text, length, length + 2)) Replace("", 0, 2);
}

PString::PString(const PString& other) {
    buffer_ = kEmptyBuffer;
    if (!Replace(other.CString(), other.length_, other.length_ + 2)) Replace("", 0, 2);
}

PString::~PString() {
    Free(buffer_);
    buffer_ = nullptr;
    length_ = 0;
}

bool PString::Replace(const char* characters, int32_t length, int32_t bytes) {
    unsigned char* fresh = Allocate(bytes);
    if (!fresh) return false;
    // The old buffer is still alive during this copy, so characters may point into it. The caller
    // must pass bytes of at least length + 2.
    if (length > 0) std::memcpy(fresh + 1, characters, size_t(length));
    fresh[0] = CountByte(length);
    fresh[length + 1] = 0;
    Free(buffer_);
    buffer_ = fresh;
    capacity_ = std::max(bytes, 2);
    length_ = length;
    return true;
}

void PString::SetLengthInPlace(int32_t length) {
    // Requires a capacity of at least length + 2; callers check that first, which also keeps
    // writes out of the shared empty buffer.
    length_ = length;
    buffer_[0] = CountByte(length);
    buffer_[length + 1] = 0;
}

void PString::Assign(const char* text) {
    int32_t n = 0;
    if (!TextLength(text, n)) return;
    // Any longer text gets a new buffer even if it would fit: "hello" in a new default string
    // replaces 32 bytes with 7. The capacity test catches the shared buffer, where n and length_
    // can both be 0.
    if (n > length_ || capacity_ < n + 2) {
        Replace(text, n, n + 2);
        return;
    }
    // The text may be part of this same buffer, hence memmove.
    if (n > 0) std::memmove(buffer_ + 1, text, size_t(n));
    SetLengthInPlace(n);
}

unsigned char* PString::SetText(const char* text) {
    int32_t n = 0;
    if (!TextLength(text, n) || !Replace(text, n, n + 2)) return nullptr;
    return buffer_;
}

void PString::AssignLengthPrefixed(const unsigned char* text) {
    const int32_t n = text ? text[0] : 0;
    Replace(text ? reinterpret_cast<const char*>(text + 1) : "", n, n + 2);
}

bool PString::SetBytes(const void* bytes, int32_t n) {
    if (!bytes || n < 0 || n > kMaxLength) return false;
    const auto* characters = static_cast<const char*>(bytes);
    // Just one final zero is dropped: the 4 bytes a, b, c, 0 give length 3, while a, b, 0, 0 also
    // give 3 and keep a zero inside the text.
    const int32_t length = (n > 0 && characters[n - 1] == '\0') ? n - 1 : n;
    if (capacity_ < length + 2) return Replace(characters, length, length + 2);
    if (length > 0) std::memmove(buffer_ + 1, characters, size_t(length));
    SetLengthInPlace(length);
    return true;
}

PString& PString::operator=(const PString& other) {
    if (this != &other) Replace(other.CString(), other.length_, other.length_ + 2);
    return *this;
}

char* PString::CharAt(int32_t index) {
    if (index >= 0 && index < length_) return reinterpret_cast<char*>(buffer_ + 1 + index);
    // The count byte sits at offset 0, so offset length_ is the last character: for length 3,
    // index 7 gives the third one.
    return reinterpret_cast<char*>(buffer_ + length_);
}

PString PString::Concat(const PString& other) const { return ConcatText(other.CString()); }

PString PString::ConcatText(const char* text) const {
    int32_t added = 0;
    // The sum is taken in 64 bits so that it cannot wrap before the comparison. Here and on a
    // failed allocation the result is a copy of this text alone.
    if (!TextLength(text, added) || int64_t(length_) + added > kMaxLength) return PString(*this);
    const int32_t total = length_ + added;
    PString joined(total);
    if (joined.capacity_ < total + 2) return PString(*this);  // allocation failed
    if (length_ > 0) std::memcpy(joined.buffer_ + 1, CString(), size_t(length_));
    if (added > 0) std::memcpy(joined.buffer_ + 1 + length_, text, size_t(added));
    joined.SetLengthInPlace(total);
    return joined;
}

int32_t PString::Append(const PString& other) {
    // The other's length is read first: other may be this string.
    const int32_t added = other.length_;
    if (int64_t(length_) + added > kMaxLength) return length_;
    const int32_t total = length_ + added;
    // Growth is exact, with no spare room: 30 characters in 32 bytes plus one more need a new
    // 33-byte buffer.
    if (capacity_ < total + 2) {
        unsigned char* fresh = Allocate(total + 2);
        if (!fresh) return length_;
        if (length_ > 0) std::memcpy(fresh + 1, buffer_ + 1, size_t(length_));
        // Both copies come before Free because other may be this string, whose characters are
        // still in the old buffer.
        if (added > 0) std::memcpy(fresh + 1 + length_, other.buffer_ + 1, size_t(added));
        Free(buffer_);
        buffer_ = fresh;
        capacity_ = total + 2;
    } else if (added > 0) {
        std::memmove(buffer_ + 1 + length_, other.buffer_ + 1, size_t(added));
    }
    SetLengthInPlace(total);
    return length_;
}

void PString::AppendText(const char* text) {
    if (!text) return;
    int32_t added = 0;
    if (!TextLength(text, added) || int64_t(length_) + added > kMaxLength) return;
    const int32_t total = length_ + added;
    if (capacity_ < total + 2) {
        unsigned char* fresh = Allocate(total + 2);
        if (!fresh) return;
        if (length_ > 0) std::memcpy(fresh + 1, buffer_ + 1, size_t(length_));
        // Copied before Free, since text may point into the old buffer.
        if (added > 0) std::memcpy(fresh + 1 + length_, text, size_t(added));
        Free(buffer_);
        buffer_ = fresh;
        capacity_ = total + 2;
    } else if (added > 0) {
        std::memmove(buffer_ + 1 + length_, text, size_t(added));
    }
    SetLengthInPlace(total);
}

int PStringEquals(const PString& a, const PString& b) {
    // Lengths are compared first because count bytes stop at 255 and cannot tell 300 from 400.
    // Equal lengths also guarantee that both buffers hold the length + 2 bytes compared.
    return a.Length() == b.Length() &&
                   std::memcmp(a.LengthPrefixed(), b.LengthPrefixed(), size_t(a.Length()) + 2) == 0
               ? 1
               : 0;
}

int PStringDiffers(const PString& a, const PString& b) { return PStringEquals(a, b) ? 0 : 1; }

PStringTokenizer::PStringTokenizer() : PString(kTokenizerCapacity) {}

PStringTokenizer::~PStringTokenizer() = default;

bool PStringTokenizer::NextToken(const char* delimiters) {
    if (!delimiters) delimiters = "";
    // The zero test is needed because strchr also finds the terminator of delimiters.
    auto isDelimiter = [delimiters](char c) { return c != '\0' && std::strchr(delimiters, c) != nullptr; };
    const char* text = CString();
    const int32_t length = Length();
    // On false, the previous token stays in token_.
    if (position_ < 0 || position_ >= length || text[position_] == '\0') return false;

    int32_t end = position_;
    while (end < length && text[end] != '\0' && !isDelimiter(text[end])) ++end;
    // Only the copy is cut; end has already passed the whole token, so the characters beyond the
    // limit are skipped, not returned next.
    const int32_t n = std::min(end - position_, kMaxTokenLength);
    std::memcpy(token_, text + position_, size_t(n));
    token_[n] = '\0';

    if (end >= length || text[end] == '\0') {
        position_ = length;
        return true;
    }
    while (end < length && isDelimiter(text[end])) ++end;
    // A run of delimiters counts as one: "a,,b" split at ',' gives "a", moves the position to 3,
    // then gives "b".
    position_ = end;
    return true;
}

bool PStringTokenizer::NextTokenCopy(char* out, const char* delimiters) {
    if (!NextToken(delimiters)) return false;
    if (out) std::memcpy(out, token_, std::strlen(token_) + 1);
    return true;
}

bool PStringTokenizer::NextFloat(float* out, const char* delimiters) {
    if (!NextToken(delimiters)) return false;
    float value = 0.0f;
    NumberSyntax syntax;
    syntax.scanfStrict = true;
    // A token that is not a number has still been consumed, so the next call goes on after it; out
    // is left unwritten.
    if (!ParseFloat(token_, value, syntax)) return false;
    if (out) *out = value;
    return true;
}

bool PStringTokenizer::NextInt(int32_t* out, const char* delimiters) {
    if (!NextToken(delimiters)) return false;
    // "%d" semantics without its undefined overflow: blanks, sign, digits.
    int64_t value = 0;
    if (!ParseInteger(token_, value)) return false;
    if (out)
        *out = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    return true;
}

void PStringTokenizer::SetPosition(int32_t index) {
    token_[0] = '\0';
    // For length 5, both -1 and 5 select index 4; the max turns the -1 of an empty text into 0.
    position_ = (index >= 0 && index < Length()) ? index : std::max(Length() - 1, 0);
}
