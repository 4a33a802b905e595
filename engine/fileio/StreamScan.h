// The token and raw-line algorithms of FileStream, written once over a
// character source so that each stream class runs them with its own reads
// inlined (the plain stream through its virtual Getc, GzFileStream from its
// read buffer). Internal to engine/fileio.
//
// A source gives two functors:
//   next()                  the next character (a held-back one first) or
//                           kStreamEnd;
//   take(out, max, stop)    copies up to max buffered characters for which
//                           stop(c) is false to out and returns the count;
//                           0 when it has none at hand (next() then goes on).
//                           It never passes a held-back character.
#pragma once

#include <cstdint>

#include "engine/fileio/FileStream.h"

namespace stream_scan {

// next() returns the next character (a held-back one first), or kStreamEnd.
template <typename Next>
void SkipBlanks(FileStream& s, Next next) {
    int32_t c;
    do {
        c = next();
    } while (IsStreamBlank(c));
    s.Ungetc(c);
}

inline bool StopsToken(unsigned char c) { return IsStreamBlank(c); }
inline bool StopsRawLine(unsigned char c) { return c == '\n' || c == '\r'; }

// A source without a buffer of its own.
inline uint32_t TakeNothing(char*, uint32_t, bool (*)(unsigned char)) { return 0; }

// FileStream::ReadToken for an open stream and size >= 2.
template <typename Next, typename Take>
bool Token(FileStream& s, Next next, Take take, char* buffer, uint32_t size) {
    SkipBlanks(s, next);
    uint32_t n = 0;
    int32_t last = kStreamEnd;
    while (n < size - 1) {
        n += take(buffer + n, size - 1 - n, StopsToken);
        if (n == size - 1) break;
        last = next();
        if (last == kStreamEnd || IsStreamBlank(last)) break;
        buffer[n++] = static_cast<char>(last);
    }
    // A full buffer holds back its last character, so the next token starts
    // with it again.
    if (n == size - 1) last = static_cast<unsigned char>(buffer[n - 1]);
    s.Ungetc(last);
    buffer[n] = '\0';
    return n > 0;
}

inline bool IsDecimalDigit(int32_t c) { return c >= '0' && c <= '9'; }

// The text of FileStream::ReadLong after the blanks: an optional leading '-'
// and decimal digits, at most limit characters stored in text. Returns the
// count stored; *ender receives the character read after them (the one the
// stream holds back).
template <typename Next>
int32_t IntegerText(Next next, char* text, int32_t limit, int32_t* ender) {
    int32_t n = 0;
    int32_t c = next();
    if (c == '-') {
        text[n++] = '-';
        c = next();
    }
    while (IsDecimalDigit(c) && n < limit) {
        text[n++] = static_cast<char>(c);
        c = next();
    }
    *ender = c;
    return n;
}

// The text of FileStream::ReadDouble after the blanks: digits, one '.', a
// '-' as the first character, and one 'e' or 'E' with a '-' or '+' directly
// after it, at most limit characters, each handed to keep(c, index) as it
// is collected. Returns the count collected; *ender receives the character
// read after them (the one the stream holds back).
template <typename Next, typename Keep>
int32_t RealChars(Next next, Keep keep, int32_t limit, int32_t* ender) {
    int32_t n = 0;
    bool dot = false;
    bool exponent = false;
    int32_t c = next();
    while (n < limit) {
        if (IsDecimalDigit(c) || (c == '-' && n == 0)) {
            keep(c, n++);
        } else if (c == '.' && !dot) {
            dot = true;
            keep(c, n++);
        } else if ((c == 'e' || c == 'E') && !exponent) {
            exponent = true;
            keep(c, n++);
            // A sign directly after the exponent mark belongs to it ("%g"
            // writes "1e+06").
            c = next();
            if ((c == '-' || c == '+') && n < limit) {
                keep(c, n++);
            } else {
                continue;  // read c again as an ordinary character
            }
        } else {
            break;
        }
        c = next();
    }
    *ender = c;
    return n;
}

// RealChars storing the text in text.
template <typename Next>
int32_t RealText(Next next, char* text, int32_t limit, int32_t* ender) {
    return RealChars(
        next, [text](int32_t c, int32_t at) { text[at] = static_cast<char>(c); }, limit, ender);
}

// RealChars over text that stays where it is: only its length is wanted.
template <typename Next>
int32_t RealExtent(Next next, int32_t limit, int32_t* ender) {
    return RealChars(
        next, [](int32_t, int32_t) {}, limit, ender);
}

// FileStream::ReadRawLine for an open stream and size >= 2.
template <typename Next, typename Take>
bool RawLine(FileStream& s, Next next, Take take, char* buffer, int32_t size, int32_t* length) {
    const int32_t limit = size - 1;
    int32_t n = 0;
    bool started = false;  // something of this line was taken (a continuation counts)
    for (;;) {
        if (n == limit) {
            // Cut here. A backslash stored last goes back to the stream, so
            // the next call still sees it before the line end it may continue.
            if (n > 1 && buffer[n - 1] == '\\' && s.Ungetc('\\')) --n;
            break;
        }
        // Ordinary characters in bulk.
        if (const uint32_t k = take(buffer + n, static_cast<uint32_t>(limit - n), StopsRawLine)) {
            n += static_cast<int32_t>(k);
            s.crSeen = 0;
            s.lfSeen = 0;
            started = true;
            continue;
        }
        const int32_t c = next();
        if (c == '\n' || c == '\r') {
            const bool lf = c == '\n';
            if ((lf && s.crSeen) || (!lf && s.lfSeen)) {
                // The second half of a CR LF or LF CR pair.
                s.crSeen = 0;
                s.lfSeen = 0;
                continue;
            }
            s.crSeen = !lf;
            s.lfSeen = lf;
            if (n > 0 && buffer[n - 1] == '\\') {
                buffer[n - 1] = ' ';
                buffer[n++] = ' ';
                started = true;
                continue;
            }
            buffer[n++] = '\n';
            break;
        }
        if (c == kStreamEnd) {
            if (!started) return false;
            buffer[n++] = '\n';  // a last line without a line end keeps it
            break;
        }
        s.crSeen = 0;
        s.lfSeen = 0;
        buffer[n++] = static_cast<char>(c);
        started = true;
    }
    buffer[n] = '\0';
    if (length) *length = n;
    return true;
}

}  // namespace stream_scan
