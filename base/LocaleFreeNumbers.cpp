/*
 * Reads and prints numbers without the locale: reals go through from_chars and to_chars, with the
 * strtod, scanf and printf rules those two lack added around them, and integers are read by a
 * digit loop. ParseReal serves both float types, and the terminated-text forms only find the end
 * of the text first. FormatTextTo parses each conversion into a Spec, fetches its argument and
 * sends the result through an Emitter, which passes the pieces on to the sink. FormatTextV is the
 * same path with a sink that fills a buffer and counts.
 */
#include "base/LocaleFreeNumbers.h"

#include "base/ShortExactDecimal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Power of the leading non-zero digit of a number that from_chars found out
// of range (in decimal digits, or in bits for hex): above 0 it overflowed,
// below 0 it underflowed.
int64_t LeadingPower(const char* p, const char* end, bool hex) {
    // Caps the counters so that a very long run of digits cannot overflow them: an exponent below
    // 2^40 takes one more digit at most, which still fits 64 bits with ease.
    constexpr int64_t kLimit = int64_t{1} << 40;
    const int64_t digitPower = hex ? 4 : 1;
    const char exponentMark = hex ? 'p' : 'e';
    int64_t integerDigits = 0;
    int64_t leading = -1;  // index of the first non-zero digit
    int64_t index = 0;
    bool fraction = false;
    for (; p < end && Lower(*p) != exponentMark; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (!fraction) ++integerDigits;
        // The point is skipped without advancing index, so index counts digits only: in "0.001"
        // the '1' has index 3.
        if (leading < 0 && *p != '0') leading = index;
        if (index < kLimit) ++index;
    }
    int64_t exponent = 0;
    if (p < end) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p)
            if (exponent < kLimit) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    // All digits are zero: reported as an underflow, so the caller yields 0 whatever the exponent
    // says.
    if (leading < 0) return -1;
    // "1e400" has one integer digit and leading 0, giving 0 + 400, an overflow; "0.001e-400" gives
    // (1 - 1 - 3) - 400 = -403, an underflow. A hex digit is worth four bits, hence digitPower.
    return (std::min(integerDigits, kLimit) - 1 - leading) * digitPower + exponent;
}

// Length of a case-blind match of word at p.
bool StartsWithWord(const char* p, const char* end, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) < n) return false;
    // Only the text is folded, so word must be given in lower case.
    for (size_t i = 0; i < n; ++i)
        if (Lower(p[i]) != word[i]) return false;
    return true;
}

// Works on a local v and assigns value only where a number is returned, so a failed read leaves it
// alone. The sign is taken off here because from_chars accepts no '+', and it is multiplied back
// in at the end, which turns "-0" into negative zero.
template <typename T>
const char* ParseReal(const char* first, const char* last, T& value, NumberSyntax syntax) {
    if (!first || !last || first >= last) return nullptr;
    const char* p = first;
    if (syntax.skipBlanks)
        while (p < last && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == last || *p == '-' || *p == '+') return nullptr;  // from_chars would take a second sign
    const T sign = negative ? T(-1) : T(1);

    if (syntax.hex && last - p >= 2 && p[0] == '0' && Lower(p[1]) == 'x') {
        // from_chars does not know the "0x" prefix, so it starts behind it. The digit test comes
        // first because "0x" alone is still the number 0.
        const char* q = p + 2;
        const bool digits = q < last && (IsHexDigit(*q) || (*q == '.' && q + 1 < last && IsHexDigit(q[1])));
        if (!digits) {
            if (syntax.scanfStrict && !(q < last && *q == '.')) return nullptr;
            value = sign * T(0);
            // Stops right behind the '0', leaving the 'x' unread.
            return p + 1;
        }
        T v{};
        const std::from_chars_result r = std::from_chars(q, last, v, std::chars_format::hex);
        // from_chars leaves v alone when the value is out of range, without telling too large from
        // too small, but r.ptr still marks the end of the number; LeadingPower decides between
        // infinity and 0 from that text.
        if (r.ec == std::errc::result_out_of_range)
            v = LeadingPower(q, r.ptr, true) > 0 ? std::numeric_limits<T>::infinity() : T(0);
        else if (r.ec != std::errc())
            return nullptr;
        value = sign * v;
        return r.ptr;
    }

    T v{};
    // Tried first; null sends the same text on to from_chars, which covers whatever was not taken
    // here.
    if (const char* end = ShortExactDecimal(p, last, v)) {
        value = sign * v;
        return end;
    }
    const std::from_chars_result r = std::from_chars(p, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        v = LeadingPower(p, r.ptr, false) > 0 ? std::numeric_limits<T>::infinity() : T(0);
    else if (r.ec != std::errc())
        return nullptr;
    // In "infin" from_chars matches "inf" and stops at the second 'i'; a scanf would have read on
    // and failed, so the text is refused. A complete "infinity" is eight characters long and does
    // not get here, and "infx" still reads as infinity.
    if (syntax.scanfStrict && r.ptr - p == 3 && Lower(*p) == 'i' && r.ptr < last && Lower(*r.ptr) == 'i' &&
        !StartsWithWord(r.ptr, last, "inity"))
        return nullptr;
    value = sign * v;
    return r.ptr;
}

// Null stays null, which the range parsers turn down before they read anything.
const char* TextEnd(const char* text) { return text ? text + std::strlen(text) : nullptr; }

// ---- formatting

struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    // Not negative: a '*' argument below 0 is turned into the left flag and its magnitude. Field
    // relies on this when it casts to size_t.
    int32_t width = 0;
    int32_t precision = -1;  // none
    // FormatTextTo stores the modifier L as 'D', so 'L' here stands for ll alone.
    char length = 0;         // 'H' hh, 'h', 'l', 'L' ll or long double, 'j', 'z', 't'
    char conversion = 0;
};

// Passes pieces to the sink and remembers its first refusal: from then on ok_ stays false and the
// sink is not called again, so callers may emit a whole field and test Ok() once.
class Emitter {
public:
    Emitter(TextSink sink, void* context) : sink_(sink), context_(context) {}
    bool Ok() const { return ok_; }
    void Text(const char* text, size_t n) {
        if (ok_ && n > 0) ok_ = sink_(context_, text, n);
    }
    void Repeat(char c, size_t n) {
        if (n == 0) return;
        char chunk[64];
        std::memset(chunk, c, sizeof chunk);
        while (ok_ && n > 0) {
            const size_t piece = n < sizeof chunk ? n : sizeof chunk;
            Text(chunk, piece);
            n -= piece;
        }
    }
    // prefix, zeros, body padded to the width as the flags ask.
    void Field(const Spec& spec, const char* prefix, size_t prefixLength, size_t zeros, const char* body,
               size_t bodyLength, bool zeroPad) {
        const size_t used = prefixLength + zeros + bodyLength;
        const size_t width = static_cast<size_t>(spec.width);
        const size_t pad = width > used ? width - used : 0;
        // Blanks go before the prefix but padding zeros after it: 42 with "%+06d" has three
        // characters used and three to pad, and comes out as "+00042".
        if (!spec.left && !zeroPad) Repeat(' ', pad);
        Text(prefix, prefixLength);
        if (!spec.left && zeroPad) Repeat('0', pad);
        Repeat('0', zeros);
        Text(body, bodyLength);
        if (spec.left) Repeat(' ', pad);
    }

private:
    TextSink sink_;
    void* context_;
    bool ok_ = true;
};

// Takes the magnitude and the sign apart, so that one routine covers the whole signed and unsigned
// 64-bit ranges. isSigned lets the '+' and ' ' flags count for d and i only.
bool FormatInteger(Emitter& out, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned) {
    int base = 10;
    if (spec.conversion == 'o') base = 8;
    if (spec.conversion == 'x' || spec.conversion == 'X') base = 16;
    char digits[72];
    size_t n = 0;
    // A zero printed with precision 0 has no digits at all, as in printf.
    if (!(spec.precision == 0 && magnitude == 0)) {
        n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr - digits);
        if (spec.conversion == 'X')
            for (size_t i = 0; i < n; ++i)
                if (digits[i] >= 'a') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
    }
    char prefix[3];
    size_t prefixLength = 0;
    if (isSigned) {
        if (negative)
            prefix[prefixLength++] = '-';
        else if (spec.plus)
            prefix[prefixLength++] = '+';
        else if (spec.space)
            prefix[prefixLength++] = ' ';
    }
    // The precision is a minimum number of digits: 42 with "%.5d" gets three zeros.
    size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > n
                       ? static_cast<size_t>(spec.precision) - n
                       : 0;
    if (spec.alternate) {
        // '#' makes an octal number start with 0 but adds no second one: 8 gives "010" and 0 stays
        // "0". With "%#.0o" a zero has no digits, so this 0 is all that is printed.
        if (base == 8 && zeros == 0 && (n == 0 || digits[0] != '0')) zeros = 1;
        if (base == 16 && magnitude != 0) {
            prefix[prefixLength++] = '0';
            prefix[prefixLength++] = spec.conversion;
        }
    }
    // A given precision or the '-' flag switches the zero flag off: 7 with "%08.3d" is five blanks
    // and "007".
    out.Field(spec, prefix, prefixLength, zeros, digits, n, spec.zero && !spec.left && spec.precision < 0);
    return out.Ok();
}

template <typename T>
bool FormatReal(Emitter& out, const Spec& spec, T value) {
    if (spec.alternate) return false;
    std::chars_format format = std::chars_format::general;
    const char c = Lower(spec.conversion);
    if (c == 'f') format = std::chars_format::fixed;
    if (c == 'e') format = std::chars_format::scientific;
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    // Room for the largest long double in fixed notation and its decimals.
    static constexpr size_t kRoom = 5000;
    // A double needs at most a sign, 309 digits, the point and 4000 decimals, 4311 characters, so
    // this limit keeps each one within kRoom. A longer long double text makes to_chars report an
    // error, and the conversion fails.
    if (precision > 4000) return false;
    char text[kRoom + 8];
    const std::to_chars_result r = std::to_chars(text, text + kRoom, value, format, precision);
    if (r.ec != std::errc()) return false;
    char* body = text;
    size_t n = static_cast<size_t>(r.ptr - text);
    // The sign is read from the text, so negative zero keeps its '-'. It moves into the prefix so
    // that zero padding falls behind it: -3.5 with "%08.1f" becomes "-00003.5".
    const bool negative = n > 0 && body[0] == '-';
    if (negative) {
        ++body;
        --n;
    }
    if (spec.conversion >= 'A' && spec.conversion <= 'Z')
        for (size_t i = 0; i < n; ++i)
            if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<char>(body[i] - 'a' + 'A');
    char prefix = 0;
    if (negative)
        prefix = '-';
    else if (spec.plus)
        prefix = '+';
    else if (spec.space)
        prefix = ' ';
    // Infinities and NaNs are padded with blanks even under the zero flag.
    const bool finite = std::isfinite(value);
    out.Field(spec, &prefix, prefix ? 1 : 0, 0, body, n, spec.zero && !spec.left && finite);
    return out.Ok();
}

// Consumes all digits at p and saturates at INT32_MAX. Without a digit it returns 0 and leaves p
// in place, which makes "%.f" mean precision 0.
int32_t ReadNumber(const char*& p) {
    int64_t n = 0;
    while (IsDigit(*p)) {
        if (n < INT32_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// length counts all text offered, so it can grow past capacity; only the part that fits is stored.
struct BufferSink {
    char* out;
    size_t capacity;
    size_t length;
};

// Keeps the last byte free for the terminator: with capacity 8, "hello world" stores "hello w" and
// length becomes 11. It returns true even when the buffer is full, since the formatting must run
// to its end to give the whole length.
bool CopyToBuffer(void* context, const char* text, size_t n) {
    auto* b = static_cast<BufferSink*>(context);
    if (b->capacity > 0 && b->length < b->capacity - 1) {
        const size_t room = b->capacity - 1 - b->length;
        std::memcpy(b->out + b->length, text, n < room ? n : room);
    }
    b->length += n;
    return true;
}

}  // namespace

const char* ParseDouble(const char* first, const char* last, double& value, NumberSyntax syntax) {
    return ParseReal(first, last, value, syntax);
}

const char* ParseFloat(const char* first, const char* last, float& value, NumberSyntax syntax) {
    return ParseReal(first, last, value, syntax);
}

const char* ParseInteger(const char* first, const char* last, int64_t& value, bool skipBlanks) {
    if (!first || !last) return nullptr;
    const char* p = first;
    if (skipBlanks)
        while (p < last && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == last || !IsDigit(*p)) return nullptr;
    // 2^63, the magnitude of INT64_MIN and one more than INT64_MAX. It doubles as the saturated
    // value.
    constexpr uint64_t kNegativeLimit = uint64_t{1} << 63;
    // Eighteen digits stay below 10^18, short of the limit: no saturation
    // to check before the nineteenth.
    constexpr ptrdiff_t kUncheckedDigits = 18;
    uint64_t magnitude = 0;
    const char* const unchecked = last - p > kUncheckedDigits ? p + kUncheckedDigits : last;
    for (; p < unchecked && IsDigit(*p); ++p) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    for (; p < last && IsDigit(*p); ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        // For 922337203685477580 followed by 7 or 8 the bound is 922337203685477580 and the digit
        // is taken; followed by 9 the bound is one less, and the magnitude sticks at the limit.
        // Further digits are still consumed, so the returned end lies behind all of them.
        magnitude = magnitude > (kNegativeLimit - digit) / 10 ? kNegativeLimit : magnitude * 10 + digit;
    }
    if (negative)
        value = magnitude >= kNegativeLimit ? INT64_MIN : -static_cast<int64_t>(magnitude);
    else
        value = magnitude >= kNegativeLimit ? INT64_MAX : static_cast<int64_t>(magnitude);
    return p;
}

const char* ParseDouble(const char* text, double& value, NumberSyntax syntax) {
    return ParseDouble(text, TextEnd(text), value, syntax);
}

const char* ParseFloat(const char* text, float& value, NumberSyntax syntax) {
    return ParseFloat(text, TextEnd(text), value, syntax);
}

const char* ParseInteger(const char* text, int64_t& value) { return ParseInteger(text, TextEnd(text), value); }

double TextToDouble(const char* text) {
    double value = 0.0;
    return ParseDouble(text, value) ? value : 0.0;
}

int32_t TextToInt32(const char* text) {
    int64_t value = 0;
    if (!ParseInteger(text, value)) return 0;
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Arguments are taken in the order printf takes them: width, precision, value. On failure the text
// before the refused conversion has already gone to the sink.
bool FormatTextTo(TextSink sink, void* context, const char* format, va_list arguments) {
    if (!sink || !format) return false;
    Emitter out(sink, context);
    const char* p = format;
    while (*p && out.Ok()) {
        const char* plain = p;
        while (*p && *p != '%') ++p;
        out.Text(plain, static_cast<size_t>(p - plain));
        if (!*p) break;
        ++p;  // '%'
        Spec spec;
        // Flags may come in any order and repeat. A leading '0' is taken here, so in "%08d" the
        // width is 8.
        for (;; ++p) {
            if (*p == '-') spec.left = true;
            else if (*p == '+') spec.plus = true;
            else if (*p == ' ') spec.space = true;
            else if (*p == '#') spec.alternate = true;
            else if (*p == '0') spec.zero = true;
            else break;
        }
        if (*p == '*') {
            ++p;
            const int width = va_arg(arguments, int);
            if (width < 0) spec.left = true;
            // -INT32_MIN has no int value, so that width becomes the largest one.
            spec.width = width == INT32_MIN ? INT32_MAX : width < 0 ? -width : width;
        } else {
            spec.width = ReadNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(arguments, int);
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = ReadNumber(p);
            }
        }
        if (*p == 'h') {
            // Looks one character ahead and leaves p on the conversion letter, whether the
            // modifier was single or double.
            spec.length = *++p == 'h' ? (++p, 'H') : 'h';
        } else if (*p == 'l') {
            spec.length = *++p == 'l' ? (++p, 'L') : 'l';
        } else if (*p == 'j' || *p == 'z' || *p == 't' || *p == 'L') {
            spec.length = *p == 'L' ? 'D' : *p;
            ++p;
        }
        spec.conversion = *p;
        // The format ended inside a conversion; stepping on would pass its terminator.
        if (!*p) return false;
        ++p;
        switch (spec.conversion) {
        case '%':
            out.Text("%", 1);
            break;
        case 'd':
        case 'i': {
            int64_t v = 0;
            switch (spec.length) {
            // Types narrower than int arrive promoted, so they are fetched as int and cut back
            // here: 300 with "%hhd" prints 44.
            case 'H': v = static_cast<signed char>(va_arg(arguments, int)); break;
            case 'h': v = static_cast<short>(va_arg(arguments, int)); break;
            case 'l': v = va_arg(arguments, long); break;
            case 'L': v = va_arg(arguments, long long); break;
            case 'j': v = va_arg(arguments, intmax_t); break;
            case 'z':
            case 't': v = va_arg(arguments, ptrdiff_t); break;
            default: v = va_arg(arguments, int); break;
            }
            // Negates in unsigned arithmetic, since -INT64_MIN would overflow.
            const uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            if (!FormatInteger(out, spec, magnitude, v < 0, true)) return false;
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t v = 0;
            switch (spec.length) {
            case 'H': v = static_cast<unsigned char>(va_arg(arguments, unsigned)); break;
            case 'h': v = static_cast<unsigned short>(va_arg(arguments, unsigned)); break;
            case 'l': v = va_arg(arguments, unsigned long); break;
            case 'L': v = va_arg(arguments, unsigned long long); break;
            case 'j': v = va_arg(arguments, uintmax_t); break;
            case 'z':
            case 't': v = va_arg(arguments, size_t); break;
            default: v = va_arg(arguments, unsigned); break;
            }
            if (!FormatInteger(out, spec, v, false, false)) return false;
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(arguments, int));
            out.Field(spec, nullptr, 0, 0, &c, 1, false);
            break;
        }
        case 's': {
            const char* s = va_arg(arguments, const char*);
            if (!s) s = "(null)";
            // With a precision, strnlen looks at no more than that many bytes, so the text needs
            // no terminator within them.
            const size_t n = spec.precision < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(spec.precision));
            out.Field(spec, nullptr, 0, 0, s, n, false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            // The type named in va_arg has to match what was passed: a float arrives as a double,
            // and only L means long double.
            const bool ok = spec.length == 'D' ? FormatReal(out, spec, va_arg(arguments, long double))
                                               : FormatReal(out, spec, va_arg(arguments, double));
            if (!ok) return false;
            break;
        }
        default:
            return false;
        }
    }
    return out.Ok();
}

int32_t FormatTextV(char* out, size_t capacity, const char* format, va_list arguments) {
    BufferSink buffer{out, out ? capacity : 0, 0};
    const bool ok = FormatTextTo(CopyToBuffer, &buffer, format, arguments);
    // Runs after a failure too, so a buffer with room ends up terminated behind whatever was
    // written; when the text was cut, the terminator goes into the last byte.
    if (buffer.capacity > 0) buffer.out[buffer.length < buffer.capacity ? buffer.length : buffer.capacity - 1] = '\0';
    if (!ok || buffer.length > static_cast<size_t>(INT32_MAX)) return -1;
    return static_cast<int32_t>(buffer.length);
}

int32_t FormatText(char* out, size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = FormatTextV(out, capacity, format, arguments);
    va_end(arguments);
    return length;
}
