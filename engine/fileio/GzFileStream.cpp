#include "engine/fileio/GzFileStream.h"

#include <climits>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/LocaleFreeNumbers.h"
#include "base/ShortExactDecimal.h"
#include "engine/fileio/StreamScan.h"
#include "engine/port/DynArray.h"
#include "platform/win32/Win32Path.h"

GzFileStream::GzFileStream() = default;

GzFileStream::GzFileStream(const char* filePath, const char* openMode) { Open(filePath, openMode); }

GzFileStream::~GzFileStream() {
    if (gz) gzclose(gz);
    gz = nullptr;
    DropBuffer();
}

void GzFileStream::DropBuffer() {
    if (in_) DynArray::Free(in_);
    in_ = nullptr;
    inPos_ = 0;
    inEnd_ = 0;
}

bool GzFileStream::Open(const char* newPath, const char* newMode) {
    if (isOpen) Close();
    KeepPathAndMode(newPath, newMode);
    pushback = kNoPushback;
    readError = 0;
    endedInsideBlock = 0;
    writeError = 0;
    abandoned = 0;
    std::string host;
    if (!newPath || !newMode || !Win32MapFilePath(newPath, newMode, &host)) return false;
    if (newMode[0] == 'r') {
        // Through the port allocator, which sets OutOfMemoryFlag on failure.
        in_ = DynArray::CreateWithGrowStepOf<unsigned char>(static_cast<int32_t>(kGzBufferBytes), 0);
        if (!in_) return false;
    }
    gz = gzopen(host.c_str(), newMode);
    if (!gz) {
        DropBuffer();
        return false;
    }
    gzbuffer(gz, kGzBufferBytes);
    isOpen = 1;
    return true;
}

bool GzFileStream::Close() {
    lfSeen = 0;
    crSeen = 0;
    if (!isOpen) return true;
    isOpen = 0;
    DropBuffer();
    gzFile g = gz;
    gz = nullptr;
    const bool closed = g == nullptr || gzclose(g) == Z_OK;
    return FinishClose(closed && !writeError);
}

bool GzFileStream::Refill() {
    inPos_ = 0;
    inEnd_ = 0;
    if (!isOpen || !gz || !in_) return false;
    const int n = gzread(gz, in_, kGzBufferBytes);
    if (n > 0) {
        inEnd_ = static_cast<uint32_t>(n);
        return true;
    }
    // The end of the input or an error; zlib tells them apart. Data that
    // stops inside a compressed member gives Z_BUF_ERROR.
    int error = Z_OK;
    gzerror(gz, &error);
    if (error != Z_OK) readError = 1;
    return false;
}

inline int32_t GzFileStream::NextCharacter() {
    if (pushback != kNoPushback) {
        const int32_t c = pushback;
        pushback = kNoPushback;
        return c;
    }
    if (inPos_ < inEnd_) return in_[inPos_++];
    if (!isOpen || !gz) return 0;
    if (!Refill()) return kStreamEnd;
    return in_[inPos_++];
}

inline uint32_t GzFileStream::Take(char* out, uint32_t max, bool (*stop)(unsigned char)) {
    if (pushback != kNoPushback) return 0;
    const uint32_t available = inEnd_ - inPos_;
    const uint32_t limit = available < max ? available : max;
    if (limit == 0) return 0;
    const unsigned char* from = in_ + inPos_;
    uint32_t n = 0;
    if (stop == stream_scan::StopsRawLine) {
        // A line runs to its LF, unless a CR comes first.
        const void* lf = std::memchr(from, '\n', limit);
        n = lf ? static_cast<uint32_t>(static_cast<const unsigned char*>(lf) - from) : limit;
        if (const void* cr = std::memchr(from, '\r', n)) n = static_cast<uint32_t>(static_cast<const unsigned char*>(cr) - from);
    } else {
        while (n < limit && !stop(from[n])) ++n;
    }
    if (n > 0) std::memcpy(out, from, n);
    inPos_ += n;
    return n;
}

int32_t GzFileStream::Getc() { return NextCharacter(); }

namespace {

// The first character from i on that is not a blank, or end; sixteen at a
// time where the text holds them (indentation runs ahead of most words).
inline uint32_t SkipBlanks(const unsigned char* text, uint32_t i, uint32_t end) {
    if (i < end && !IsStreamBlank(text[i])) return i;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controls = _mm_set1_epi8(static_cast<char>('\r' - '\t'));
    while (end - i >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Tab to CR: the byte less tab, unsigned, is at most CR less tab.
        const __m128i fromTab = _mm_sub_epi8(c, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controls), fromTab);
        const __m128i blank = _mm_or_si128(control, _mm_cmpeq_epi8(c, space));
        const auto others = static_cast<uint32_t>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
        if (others != 0) return i + static_cast<uint32_t>(__builtin_ctz(others));
        i += 16;
    }
#endif
    while (i < end && IsStreamBlank(text[i])) ++i;
    return i;
}

// The count of characters from text on before the first LF, CR or NUL, at
// most end; sixteen at a time where the text holds them.
inline uint32_t LineTextLength(const unsigned char* text, uint32_t end) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    while (end - i >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr)), _mm_cmpeq_epi8(c, nul));
        const auto stops = static_cast<uint32_t>(_mm_movemask_epi8(stop));
        if (stops != 0) return i + static_cast<uint32_t>(__builtin_ctz(stops));
        i += 16;
    }
#endif
    while (i < end && text[i] != '\n' && text[i] != '\r' && text[i] != '\0') ++i;
    return i;
}

}  // namespace

inline bool GzFileStream::BufferedStart(uint32_t* at) const {
    if (pushback != kNoPushback && !IsStreamBlank(pushback)) return false;
    const uint32_t i = SkipBlanks(in_, inPos_, inEnd_);
    *at = i;
    return i < inEnd_;
}

template <typename Scan>
inline bool GzFileStream::ScanBuffered(Scan scan, int32_t* n) {
    uint32_t start = 0;
    if (!isOpen || !BufferedStart(&start)) return false;
    // Past the buffer the scan sees a character that ends every number.
    constexpr int32_t kBufferEnd = -2;
    const unsigned char* p = in_ + start;
    const unsigned char* const end = in_ + inEnd_;
    int32_t ender = kBufferEnd;
    *n = scan([&p, end]() -> int32_t { return p < end ? *p++ : kBufferEnd; }, scratch, kNumberChars, &ender);
    if (ender == kBufferEnd) return false;
    inPos_ = static_cast<uint32_t>(p - in_);
    pushback = ender;
    return true;
}

namespace {

// The shared number scans, for any character source.
constexpr auto kIntegerScan = [](auto next, char* text, int32_t limit, int32_t* ender) {
    return stream_scan::IntegerText(next, text, limit, ender);
};
constexpr auto kRealScan = [](auto next, char* text, int32_t limit, int32_t* ender) {
    return stream_scan::RealText(next, text, limit, ender);
};

}  // namespace

bool GzFileStream::ReadLong(int32_t* out) {
    uint32_t start = 0;
    if (isOpen && BufferedStart(&start)) {
        // [-]digits ending inside the buffer is taken there, the character
        // after it held back as the shared scan leaves it.
        const char* const first = reinterpret_cast<const char*>(in_) + start;
        const char* const end = reinterpret_cast<const char*>(in_) + inEnd_;
        const char* p = first + (*first == '-' ? 1 : 0);
        while (p < end && stream_scan::IsDecimalDigit(*p)) ++p;
        if (p < end && p - first < kNumberChars) {
            inPos_ = static_cast<uint32_t>(p - reinterpret_cast<const char*>(in_)) + 1;
            pushback = static_cast<unsigned char>(*p);
            return IntegerFromText(first, p, out);
        }
    }
    int32_t n = 0;
    return ScanBuffered(kIntegerScan, &n) ? IntegerFromText(scratch, scratch + n, out) : FileStream::ReadLong(out);
}

bool GzFileStream::ReadDouble(double* out) {
    uint32_t start = 0;
    if (isOpen && BufferedStart(&start)) {
        // A short exact decimal that ends inside the buffer is converted
        // there. A '.' after it would belong to the number text as the shared
        // scan collects it: that rare text goes the general way.
        const char* const first = reinterpret_cast<const char*>(in_) + start;
        const char* const end = reinterpret_cast<const char*>(in_) + inEnd_;
        const bool negative = *first == '-';
        double value = 0.0;
        const char* const p = ShortExactDecimal(first + (negative ? 1 : 0), end, value);
        if (p && p < end && *p != '.') {
            inPos_ = static_cast<uint32_t>(p - reinterpret_cast<const char*>(in_)) + 1;
            pushback = static_cast<unsigned char>(*p);
            if (out) *out = negative ? -value : value;
            return true;
        }
    }
    int32_t n = 0;
    return ScanBuffered(kRealScan, &n) ? RealFromText(scratch, scratch + n, out) : FileStream::ReadDouble(out);
}

int32_t GzFileStream::ReadLine(char* buffer, int32_t size) {
    if (!isOpen || !buffer || size < 2) return FileStream::ReadLine(buffer, size);
    // A line that ends inside the buffer (or fills the text) is taken there;
    // the shared algorithm reads any other.
    const int32_t limit = size - 1;
    int32_t n = 0;
    if (pushback != kNoPushback) {
        if (pushback == '\n' || pushback == '\r' || pushback == '\0') return FileStream::ReadLine(buffer, size);
        buffer[n++] = static_cast<char>(pushback);
    }
    const unsigned char* const from = in_ + inPos_;
    const uint32_t available = inEnd_ - inPos_;
    uint32_t i = 0;
    int32_t held = kNoPushback;
    bool ended = n == limit;
    if (!ended) {
        // The characters before the line's end go across in one copy.
        const uint32_t room = static_cast<uint32_t>(limit - n);
        const uint32_t span = available < room ? available : room;
        i = LineTextLength(from, span);
        std::memcpy(buffer + n, from, i);
        n += static_cast<int32_t>(i);
        if (i < span) {
            const unsigned char c = from[i++];
            buffer[n++] = static_cast<char>(c);
            ended = true;
            if (c == '\r' && n < limit) {
                // The LF of a CR LF pair is taken while the terminator still
                // fits; another character after the CR is read and held back.
                if (i == available) {
                    ended = false;
                } else {
                    const unsigned char next = from[i++];
                    if (next == '\n')
                        buffer[n++] = '\n';
                    else
                        held = next;
                }
            }
        } else {
            ended = n == limit;
        }
    }
    if (!ended) return FileStream::ReadLine(buffer, size);
    buffer[n] = '\0';
    inPos_ += i;
    pushback = held;
    return n;
}

bool GzFileStream::ReadToken(char* buffer, uint32_t size) {
    if (!isOpen || !buffer || size < 2) return FileStream::ReadToken(buffer, size);
    uint32_t start = 0;
    if (BufferedStart(&start)) {
        // A token that ends inside the buffer and fits is copied in one go;
        // the blank after it is taken and held back, as the shared algorithm
        // leaves it.
        const uint32_t room = size - 1;
        const unsigned char* const first = in_ + start;
        const uint32_t limit = inEnd_ - start < room ? inEnd_ - start : room;
        uint32_t n = 0;
        for (; n < limit; ++n) {
            const unsigned char c = first[n];
            if (IsStreamBlank(c)) break;
            buffer[n] = static_cast<char>(c);
        }
        if (n < limit) {
            buffer[n] = '\0';
            inPos_ = start + n + 1;
            pushback = first[n];
            return true;
        }
    }
    return stream_scan::Token(
        *this, [this] { return NextCharacter(); },
        [this](char* out, uint32_t max, bool (*stop)(unsigned char)) { return Take(out, max, stop); }, buffer, size);
}

bool GzFileStream::ReadRawLine(char* buffer, int32_t size, int32_t* length) {
    if (!isOpen || !buffer || size < 2) return FileStream::ReadRawLine(buffer, size, length);
    buffer[0] = '\0';
    if (length) *length = 0;
    return stream_scan::RawLine(
        *this, [this] { return NextCharacter(); },
        [this](char* out, uint32_t max, bool (*stop)(unsigned char)) { return Take(out, max, stop); }, buffer, size,
        length);
}

bool GzFileStream::VPrintf(const char* format, va_list arguments) {
    if (!isOpen || !gz || !format) return false;
    if (writeError) return false;
    va_list again;
    va_copy(again, arguments);
    const int length = FormatTextV(scratch, sizeof scratch, format, arguments);
    bool written = false;
    // The formatted text goes out whole, or as much of it as the write
    // allowance leaves, which then fails the write.
    auto put = [this](const char* text, int size) {
        const size_t allowed = TakeWriteAllowance(static_cast<size_t>(size));
        const auto n = static_cast<unsigned>(allowed);
        return (n == 0 || gzwrite(gz, text, n) == static_cast<int>(n)) && allowed == static_cast<size_t>(size);
    };
    if (length >= 0 && length < static_cast<int>(sizeof scratch)) {
        written = length == 0 || put(scratch, length);
    } else if (length > 0) {
        // Longer than scratch: formatted whole into a block of its own.
        char* text = length < INT32_MAX ? DynArray::CreateWithGrowStepOf<char>(length + 1, 0) : nullptr;
        if (text && FormatTextV(text, static_cast<size_t>(length) + 1, format, again) == length)
            written = put(text, length);
        if (text) DynArray::Free(text);
    }
    va_end(again);
    return NoteWrite(written);
}

int64_t GzFileStream::Tell() {
    if (!isOpen || !gz) return 0;
    const z_off_t position = gztell(gz);
    return position < 0 ? position : position - static_cast<int64_t>(inEnd_ - inPos_);
}

int64_t GzFileStream::Size() { return Tell() + 1; }

bool GzFileStream::Rewind() {
    if (!isOpen || !gz || gzrewind(gz) != 0) return false;
    inPos_ = 0;
    inEnd_ = 0;
    pushback = kNoPushback;
    lfSeen = 0;
    crSeen = 0;
    readError = 0;
    endedInsideBlock = 0;
    return true;
}
