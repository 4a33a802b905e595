/*
 * Reads numbers from a text stream under a small scanf-like format and leaves each assigned value
 * byte-reversed. Both entry points put their addresses in an array and call Scan, which walks the
 * format and lets StreamReader do the reading; only after the scan are the assigned values
 * swapped. StreamReader looks ahead by reading and then seeking back, so the stream must be able
 * to seek.
 */
#include "engine/port/SwappedScan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/LocaleFreeNumbers.h"
#include "platform/toolbox/ToolboxByteOrder.h"

namespace {

constexpr int32_t kScanEnd = -1;

bool IsBlank(int32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

enum class ValueKind { Integer, Float };

// One-character look-ahead over a stream through its position.
class StreamReader {
public:
    explicit StreamReader(Win32Stream stream) : stream_(stream) {}

    // Seeks back only after a real character; at the end of the input there is nothing to give
    // back.
    int32_t Peek() {
        const int64_t at = Win32StreamTell(stream_);
        const int32_t c = Win32StreamGetc(stream_);
        if (c != kWin32StreamEnd) Win32StreamSeek(stream_, at, kWin32StreamFromStart);
        return c;
    }
    int32_t Get() { return Win32StreamGetc(stream_); }
    void SkipBlanks() {
        while (IsBlank(Peek())) Get();
    }
    // Reads a number of the kind: true with its text's value, the stream
    // just after it; false with the stream where it was.
    bool ReadNumber(ValueKind kind, char conversion, void* out) {
        const int64_t start = Win32StreamTell(stream_);
        // Without a known start there would be no place to return to after a failed parse.
        if (start < 0) return false;
        char text[kScanTokenChars + 1];
        int32_t length = 0;
        // The length is tested before Get, so a full buffer takes no further character. A blank
        // that ends the token has been consumed by then, which the seek at the end makes good.
        for (int32_t c; length < kScanTokenChars && (c = Get()) != kWin32StreamEnd && !IsBlank(c);)
            text[length++] = static_cast<char>(c);
        text[length] = '\0';
        const char* end = nullptr;
        if (kind == ValueKind::Float) {
            float value = 0.0f;
            NumberSyntax syntax;
            syntax.skipBlanks = false;
            syntax.scanfStrict = true;
            end = ParseFloat(text, text + length, value, syntax);
            if (end) std::memcpy(out, &value, sizeof value);
        } else {
            int64_t value = 0;
            end = ParseInteger(text, text + length, value, false);
            if (end) {
                int32_t stored;
                if (conversion == 'u') {
                    // Keeps the low 32 bits: 4294967295 is stored as the bits FFFFFFFF. The signed
                    // conversions clamp instead, so 3000000000 becomes 2147483647.
                    stored = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
                } else {
                    stored = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                                      std::numeric_limits<int32_t>::max()));
                }
                std::memcpy(out, &stored, sizeof stored);
            }
        }
        // The token runs to the next blank and may hold more than the number. For "12,5" read as
        // an integer the stream is left at the comma, ready for a literal in the format; with no
        // number it returns to the start.
        Win32StreamSeek(stream_, start + (end ? end - text : 0), kWin32StreamFromStart);
        return end != nullptr;
    }

private:
    Win32Stream stream_;
};

bool ConversionOf(ValueKind kind, char c) {
    if (kind == ValueKind::Integer) return c == 'd' || c == 'i' || c == 'u';
    // strchr also finds the terminating NUL, so without the second test a format ending in '%'
    // would pass as a conversion.
    return std::strchr("feEgGF", c) != nullptr && c != '\0';
}

// Scans into targets (count of them, in order) and answers fscanf's result.
int32_t Scan(Win32Stream stream, const char* format, ValueKind kind, void* const* targets, int32_t count) {
    if (!stream || !format) return kScanEnd;
    StreamReader in(stream);
    int32_t assigned = 0;
    for (const char* f = format; *f;) {
        if (IsBlank(static_cast<unsigned char>(*f))) {
            in.SkipBlanks();
            ++f;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            const char wanted = *f;
            f += *f == '%' ? 2 : 1;
            if (wanted == '%') in.SkipBlanks();
            const int32_t c = in.Peek();
            // End of input gives -1 only while nothing is assigned; a mismatch leaves through
            // break and gives the count, even 0. So "%d" answers -1 on empty input but 0 on "abc".
            if (c == kWin32StreamEnd) return assigned == 0 ? kScanEnd : assigned;
            if (c != static_cast<unsigned char>(wanted)) break;
            in.Get();
            continue;
        }
        ++f;
        if (*f == 'l') ++f;
        const char conversion = *f;
        // The count test must precede the array access, which would otherwise run past the last
        // target.
        if (!ConversionOf(kind, conversion) || assigned >= count || !targets[assigned]) break;
        ++f;
        in.SkipBlanks();
        if (in.Peek() == kWin32StreamEnd) return assigned == 0 ? kScanEnd : assigned;
        if (!in.ReadNumber(kind, conversion, targets[assigned])) break;
        ++assigned;
    }
    return assigned;
}

}  // namespace

int32_t ScanSwapped32(Win32Stream stream, const char* format, int32_t* first, int32_t* second, int32_t* third) {
    void* const targets[] = {first, second, third};
    const int32_t result = Scan(stream, format, ValueKind::Integer, targets, 3);
    // Targets below result are non-null, because Scan stops at a null address, and a result of -1
    // skips the loop. A scanned 1 ends up as 0x01000000.
    for (int32_t i = 0; i < result; ++i) ToolboxSwap32(targets[i]);
    return result;
}

int32_t ScanSwappedFloat(Win32Stream stream, const char* format, float* first, float* second, float* third,
                         float* fourth) {
    void* const targets[] = {first, second, third, fourth};
    const int32_t result = Scan(stream, format, ValueKind::Float, targets, 4);
    for (int32_t i = 0; i < result; ++i) ToolboxSwapFloat(targets[i]);
    return result;
}
