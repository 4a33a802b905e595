#include "engine/fileio/GzFileStream.h"

#include <climits>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/LocaleFreeNumbers.h"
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
    bufferNext = nullptr;
    bufferEnd = nullptr;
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
        bufferNext = in_;
        bufferEnd = in_;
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
    bufferNext = in_;
    bufferEnd = in_;
    if (!isOpen || !gz || !in_) return false;
    const int n = gzread(gz, in_, kGzBufferBytes);
    if (n > 0) {
        bufferEnd = in_ + n;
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
    if (bufferNext < bufferEnd) return *bufferNext++;
    if (!isOpen || !gz) return 0;
    if (!Refill()) return kStreamEnd;
    return *bufferNext++;
}

inline uint32_t GzFileStream::Take(char* out, uint32_t max, bool (*stop)(unsigned char)) {
    if (pushback != kNoPushback) return 0;
    const auto available = static_cast<uint32_t>(bufferEnd - bufferNext);
    const uint32_t limit = available < max ? available : max;
    if (limit == 0) return 0;
    const unsigned char* from = bufferNext;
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
    bufferNext += n;
    return n;
}

int32_t GzFileStream::Getc() { return NextCharacter(); }

namespace {

// Past the read buffer an in-buffer scan sees this, which ends every number.
constexpr int32_t kBufferEnd = -2;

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

template <typename Scan>
inline bool GzFileStream::ScanBuffered(Scan scan, int32_t* n) {
    const unsigned char* p = nullptr;
    if (!BufferStart(&p)) return false;
    const unsigned char* const end = bufferEnd;
    int32_t ender = kBufferEnd;
    *n = scan([&p, end]() -> int32_t { return p < end ? *p++ : kBufferEnd; }, scratch, kNumberChars, &ender);
    if (ender == kBufferEnd) return false;
    bufferNext = p;
    pushback = ender;
    return true;
}

// Text that does not lie whole in the read buffer: what the buffer holds
// of it is scanned there first, so that the general algorithm reading
// character by character takes over only where the buffer ends.

bool GzFileStream::ReadTokenGeneral(char* buffer, uint32_t size) {
    if (!isOpen || !buffer || size < 2) return FileStream::ReadTokenGeneral(buffer, size);
    return stream_scan::Token(
        *this, [this] { return NextCharacter(); },
        [this](char* out, uint32_t max, bool (*stop)(unsigned char)) { return Take(out, max, stop); }, buffer, size);
}

bool GzFileStream::ReadLongGeneral(int32_t* out) {
    int32_t n = 0;
    return ScanBuffered(
               [](auto next, char* text, int32_t limit, int32_t* ender) {
                   return stream_scan::IntegerText(next, text, limit, ender);
               },
               &n)
               ? IntegerFromText(scratch, scratch + n, out)
               : FileStream::ReadLongGeneral(out);
}

bool GzFileStream::ReadDoubleGeneral(double* out) {
    const unsigned char* p = nullptr;
    if (BufferStart(&p)) {
        // The number text as the shared scan collects it, converted where
        // it lies when it ends inside the buffer.
        const unsigned char* const end = bufferEnd;
        const unsigned char* const first = p;
        int32_t ender = kStreamEnd;
        const int32_t n = stream_scan::RealExtent(
            [&p, end]() -> int32_t { return p < end ? *p++ : kBufferEnd; }, kNumberChars, &ender);
        if (ender != kBufferEnd) {
            bufferNext = p;
            pushback = ender;
            const char* const text = reinterpret_cast<const char*>(first);
            return RealFromText(text, text + n, out);
        }
    }
    return FileStream::ReadDoubleGeneral(out);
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
    const unsigned char* const from = bufferNext;
    const auto available = static_cast<uint32_t>(bufferEnd - bufferNext);
    uint32_t i = 0;
    int32_t held = kNoPushback;
    bool ended = n == limit;
    if (!ended) {
        // The characters before the line's end go across in one copy.
        const uint32_t room = static_cast<uint32_t>(limit - n);
        const uint32_t span = available < room ? available : room;
        i = LineTextLength(from, span);
        if (i > 0) std::memcpy(buffer + n, from, i);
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
    bufferNext += i;
    pushback = held;
    return n;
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
    return position < 0 ? position : position - static_cast<int64_t>(bufferEnd - bufferNext);
}

int64_t GzFileStream::Size() { return Tell() + 1; }

bool GzFileStream::Rewind() {
    if (!isOpen || !gz || gzrewind(gz) != 0) return false;
    bufferNext = in_;
    bufferEnd = in_;
    pushback = kNoPushback;
    lfSeen = 0;
    crSeen = 0;
    readError = 0;
    endedInsideBlock = 0;
    return true;
}
