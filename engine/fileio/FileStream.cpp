/*
 * Reads and writes text files over a Win32 stream, with one character of pushback, and can publish
 * a finished file by moving a temporary onto its target. The token, integer and real reads first
 * try to take their text whole from the read buffer; when that fails nothing has been consumed,
 * and a general form collects it through Getc. Line reads go through Getc as well. A failed write
 * sets writeError, after which VPrintf refuses further text and closing reports failure, so a
 * replacing stream drops its temporary and leaves the target alone.
 */
#include "engine/fileio/FileStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/FixedField.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/BufferScan.h"
#include "engine/fileio/StreamScan.h"
#include "engine/fileio/StringRes.h"
#include "platform/win32/Win32File.h"

FileStream::FileStream() = default;

FileStream::FileStream(const char* filePath, const char* openMode) {
    KeepPathAndMode(filePath, openMode);
    file = Win32StreamOpen(filePath, openMode);
    // A failed open still gives a usable object: the path and mode are kept, isOpen stays 0 and
    // the reads and writes refuse.
    isOpen = file != nullptr;
}

FileStream::~FileStream() {
    // The derived destructor has closed its own handle first. A stream that
    // was never closed is not published.
    Win32StreamClose(file);
    DiscardTemporary();
}

// Only records names. The text goes to the temporary, the target is not touched until FinishClose,
// and path shows the name the caller knows the file by.
void FileStream::ReplaceOnClose(const char* named, const char* target, const char* temporary) {
    CopyToField(replaceTarget, target);
    CopyToField(temporaryPath, temporary);
    CopyToField(path, named);
    wholePath = named ? named : "";
}

bool FileStream::FinishClose(bool closed) {
    if (!IsReplacing()) return closed && !abandoned;
    // The handle must be closed by now. The tests short-circuit, so the move is tried only after a
    // complete write; with any failure the old target stays and the temporary is deleted.
    // Write-through makes the call wait until the move has reached the disk.
    const bool placed = closed && !abandoned && !writeError &&
                        MoveFileExA(temporaryPath, replaceTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (placed)
        temporaryPath[0] = '\0';
    else
        DiscardTemporary();
    return placed;
}

void FileStream::DiscardTemporary() {
    if (!IsReplacing()) return;
    DeleteFileA(temporaryPath);
    temporaryPath[0] = '\0';
}

void FileStream::KeepPathAndMode(const char* newPath, const char* newMode) {
    CopyToField(path, newPath);
    // A std::string cannot be assigned from a null pointer, so null is kept as empty text.
    wholePath = newPath ? newPath : "";
    CopyToField(mode, newMode);
}

bool FileStream::Close() {
    lfSeen = 0;
    crSeen = 0;
    // Closing a closed stream reports success, whatever the first close returned; a caller that
    // needs the outcome must keep that first result.
    if (!isOpen) return true;
    isOpen = 0;
    Win32Stream f = file;
    // The member is cleared before the handle is closed, so the destructor cannot close the same
    // handle again.
    file = nullptr;
    return FinishClose(Win32StreamClose(f) && !writeError);
}

// The held-back character comes out before anything new is read. End of file and a read error both
// answer kStreamEnd, and readError tells them apart; a closed stream answers 0.
int32_t FileStream::Getc() {
    if (pushback != kNoPushback) {
        const int32_t c = pushback;
        pushback = kNoPushback;
        return c;
    }
    if (!isOpen || !file) return 0;
    const int32_t c = Win32StreamGetc(file);
    if (c == kWin32StreamEnd) {
        if (Win32StreamHasError(file)) readError = 1;
        return kStreamEnd;
    }
    return c;
}

bool FileStream::Ungetc(int32_t c) {
    // There is one slot: a second character is refused and the first one kept, so a caller can
    // step back by a single character only.
    if (!isOpen || pushback != kNoPushback) return false;
    pushback = c;
    return true;
}

bool FileStream::SkipWhitespace() {
    if (!isOpen) return false;
    stream_scan::SkipBlanks(*this, [this] { return Getc(); });
    return true;
}

namespace {

// FileStream::BufferStart, inlined into the in-buffer reads.
[[gnu::always_inline]] inline bool StartInBuffer(const FileStream& s, const unsigned char** at) {
    // A held-back character that is not blank is the start of the text but does not lie in the
    // buffer, so the general read has to take it. A held-back blank would be skipped anyway and
    // does not matter.
    if (s.bufferNext == s.bufferEnd || (s.pushback != kNoPushback && !IsStreamBlank(s.pushback))) return false;
    *at = buffer_scan::SkipBlanks(s.bufferNext, s.bufferEnd);
    // False too when the buffer holds nothing but blanks, as the text then starts beyond it. The
    // stream has not moved in either case.
    return *at < s.bufferEnd;
}

}  // namespace

bool FileStream::BufferStart(const unsigned char** at) const { return StartInBuffer(*this, at); }

// The in-buffer reads: text that lies whole in the read buffer is taken
// there, anything else the general way.
bool FileStream::ReadToken(char* buffer, uint32_t size) {
    const unsigned char* first = nullptr;
    if (buffer && size >= 2 && StartInBuffer(*this, &first)) {
        // The limit of size - 1 leaves room for the terminator. A scan that fails may have left
        // characters in the caller's buffer, but the stream stands where it was and the general
        // read writes from the start again.
        if (const unsigned char* ender = buffer_scan::Token(first, bufferEnd, buffer, size - 1)) {
            TakeThrough(ender);
            return true;
        }
    }
    return ReadTokenGeneral(buffer, size);
}

bool FileStream::ReadLong(int32_t* out) {
    const unsigned char* first = nullptr;
    if (StartInBuffer(*this, &first)) {
        int32_t value = 0;
        bool taken = false;
        bool many = false;
        if (const unsigned char* ender = buffer_scan::Integer(first, bufferEnd, kNumberChars, &value, &taken, &many)) {
            TakeThrough(ender);
            // Over 18 digits the scan gives no value, so the same characters are converted where
            // they lie in the buffer.
            if (many)
                return IntegerFromText(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(ender), out);
            if (taken && out) *out = value;
            // For text such as "abc" nothing is taken: the blanks before it are gone, *out is
            // unchanged and the next read starts at the 'a'.
            return taken;
        }
    }
    return ReadLongGeneral(out);
}

bool FileStream::ReadDouble(double* out) {
    const unsigned char* first = nullptr;
    if (StartInBuffer(*this, &first)) {
        double value = 0.0;
        // Real turns down number text that runs to the buffer's end or has a '.' after the
        // decimal, such as "1.5."; the general read then starts from the same place.
        if (const unsigned char* ender = buffer_scan::Real(first, bufferEnd, &value)) {
            TakeThrough(ender);
            if (out) *out = value;
            return true;
        }
    }
    return ReadDoubleGeneral(out);
}

bool FileStream::ReadTokenGeneral(char* buffer, uint32_t size) {
    if (!isOpen) return false;
    if (!buffer || size < 2) {
        // Even without a usable buffer the blanks are consumed, so the stream ends at the start of
        // the token.
        SkipWhitespace();
        if (buffer && size == 1) buffer[0] = '\0';
        return false;
    }
    return stream_scan::Token(
        *this, [this] { return Getc(); }, stream_scan::TakeNothing, buffer, size);
}

bool FileStream::ReadLongGeneral(int32_t* out) {
    if (!isOpen) return false;
    SkipWhitespace();
    int32_t ender = kStreamEnd;
    const int32_t n = stream_scan::IntegerText([this] { return Getc(); }, scratch, kNumberChars, &ender);
    // The character that ended the number belongs to the next read: after "12}" the value is 12
    // and Getc gives the '}'.
    Ungetc(ender);
    return IntegerFromText(scratch, scratch + n, out);
}

bool FileStream::IntegerFromText(const char* first, const char* last, int32_t* out) {
    // Empty text is the one failure, and it leaves *out alone.
    if (first == last) return false;
    // No number ("-" alone) reads as 0, as atoi gives it.
    int64_t value = 0;
    const bool negative = first[0] == '-';
    if (last - first - (negative ? 1 : 0) <= 18) {
        // Up to 18 digits fit the 64-bit range: no saturation to mind.
        for (const char* p = first + (negative ? 1 : 0); p < last; ++p) value = value * 10 + (*p - '0');
        if (negative) value = -value;
    } else if (!ParseInteger(first, last, value, false)) {
        value = 0;
    }
    // Values outside 32 bits are clamped, not wrapped: 3000000000 gives 2147483647.
    if (out) *out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    return true;
}

bool FileStream::ReadDoubleGeneral(double* out) {
    if (!isOpen) return false;
    SkipWhitespace();
    int32_t ender = kStreamEnd;
    const int32_t n = stream_scan::RealText([this] { return Getc(); }, scratch, kNumberChars, &ender);
    Ungetc(ender);
    return RealFromText(scratch, scratch + n, out);
}

bool FileStream::RealFromText(const char* first, const char* last, double* out) {
    // As with integers, false means that there was no text at all; text that cannot be parsed
    // still counts as read.
    if (first == last) return false;
    // No number ("-" or "." alone) reads as 0, as atof gives it.
    double value = 0.0;
    if (!ParseDouble(first, last, value)) value = 0.0;
    if (out) *out = value;
    return true;
}

// Stores the line with its ending and returns the number of characters. 0 means the end of the
// input, a closed stream or a buffer too small to hold any text.
int32_t FileStream::ReadLine(char* buffer, int32_t size) {
    if (!isOpen) return 0;
    if (!buffer || size < 2) {
        if (buffer && size == 1) buffer[0] = '\0';
        return 0;
    }
    const int32_t limit = size - 1;
    int32_t n = 0;
    while (n < limit) {
        const int32_t c = Getc();
        if (c == kStreamEnd) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n' || c == '\0') break;
        if (c == '\r') {
            // The LF of a CR LF pair is taken while the terminator still fits.
            if (n < limit) {
                // With size 8, "ab" CR LF is stored whole as 4 characters. With size 4 the CR
                // takes the last place and the LF stays in the stream, where ReadWholeLine picks
                // it up.
                const int32_t next = Getc();
                if (next == '\n')
                    buffer[n++] = '\n';
                else
                    Ungetc(next);
            }
            break;
        }
    }
    buffer[n] = '\0';
    return n;
}

namespace {

// True when the text ReadLine stored ends its line (LF, zero byte or CR).
bool EndsLine(const char* text, int32_t n) {
    return n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\0' || text[n - 1] == '\r');
}

// The length of a rest-of-line value once trailing tab, LF, CR and space
// are removed and a leading double quote (with one at the end) is dropped;
// *first tells where the value starts (1 after a quote).
size_t TrimmedValue(const char* text, size_t n, size_t* first) {
    while (n > 0 && (text[n - 1] == '\t' || text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
    *first = 0;
    // For "abc" in quotes, n goes from 5 to 4 to 3 and *first is 1. A lone quote gives an empty
    // value, and blanks inside the quotes are kept because trimming came before.
    if (n > 0 && text[0] == '"') {
        if (n >= 2 && text[n - 1] == '"') --n;
        *first = 1;
        --n;
    }
    return n;
}

}  // namespace

// Returns the count stored in buffer, not the whole line's. With size 4 the line "abcdef" LF
// leaves "abc" in buffer and "def" LF in rest. Text past kLineRestLimit is read and dropped, so
// the stream still ends at the next line.
int32_t FileStream::ReadWholeLine(char* buffer, int32_t size, std::string* rest) {
    if (rest) rest->clear();
    const int32_t n = ReadLine(buffer, size);
    if (!isOpen || !buffer || size < 2) return n;
    // Each piece read: the buffer's, then chunks of the rest.
    char chunk[kStreamScratchBytes];
    const char* piece = buffer;
    int32_t stored = n;
    int32_t room = size;
    for (;;) {
        if (stored > 0 && piece[stored - 1] == '\r') {
            // A CR at a piece's end: the LF of its pair is still the line's.
            const int32_t next = Getc();
            if (next != '\n') {
                Ungetc(next);
            } else if (rest && rest->size() < kLineRestLimit) {
                rest->push_back('\n');
            }
            break;
        }
        // A piece shorter than its room means that ReadLine met a line end or the end of input. A
        // full piece may have ended exactly there, so its last character decides.
        if (stored < room - 1 || EndsLine(piece, stored)) break;  // the line, or the input, ended in the piece
        piece = chunk;
        room = static_cast<int32_t>(sizeof chunk);
        stored = ReadLine(chunk, room);
        if (rest && rest->size() < kLineRestLimit)
            rest->append(chunk, std::min(static_cast<size_t>(stored), kLineRestLimit - rest->size()));
    }
    return n;
}

int32_t FileStream::ReadRestOfLine(char* buffer, int32_t size, std::string* overflow) {
    if (overflow) overflow->clear();
    if (!isOpen) return 0;
    int32_t c;
    do {
        // Line ends stop the skipping, so a keyword without a value gives an empty string and does
        // not swallow the next line.
        c = Getc();
    } while (IsStreamBlank(c) && c != '\n' && c != '\r');
    Ungetc(c);

    std::string rest;
    const int32_t n = ReadWholeLine(buffer, size, &rest);
    if (!buffer || size < 1) return 0;
    size_t first = 0;
    if (rest.empty()) {
        const size_t length = TrimmedValue(buffer, static_cast<size_t>(n), &first);
        // memmove, since source and target overlap when a leading quote is dropped.
        std::memmove(buffer, buffer + first, length);
        buffer[length] = '\0';
    } else {
        // The line ran past the buffer: the value is taken from the whole
        // line, and cut to the buffer only when it does not fit there.
        std::string line(buffer, static_cast<size_t>(n));
        line += rest;
        const size_t length = TrimmedValue(line.data(), line.size(), &first);
        const size_t kept = std::min(length, static_cast<size_t>(size) - 1);
        std::memcpy(buffer, line.data() + first, kept);
        buffer[kept] = '\0';
        // The overflow holds the whole trimmed value, and only when it was cut. If just trailing
        // blanks ran past the buffer, the value fits and overflow stays empty.
        if (length > kept && overflow) overflow->assign(line, first, length);
    }
    // The expansion works on the buffer in place and can change its length, hence the fresh
    // strlen; the overflow text is not expanded.
    ExpandStringRes(buffer, static_cast<size_t>(size));
    return static_cast<int32_t>(std::strlen(buffer));
}

bool FileStream::ReadRawLine(char* buffer, int32_t size, int32_t* length) {
    // Length and buffer are emptied before the other checks, so a caller that ignores a false
    // result still finds an empty string.
    if (length) *length = 0;
    if (!buffer || size < 1) return false;
    buffer[0] = '\0';
    if (!isOpen || size < 2) return false;
    return stream_scan::RawLine(
        *this, [this] { return Getc(); }, stream_scan::TakeNothing, buffer, size, length);
}

bool FileStream::Printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool written = VPrintf(format, arguments);
    va_end(arguments);
    return written;
}

bool FileStream::VPrintf(const char* format, va_list arguments) {
    if (!isOpen || !file || !format) return false;
    if (writeError) return false;
    // A negative allowance means no limit, and the text goes straight to the stream.
    if (writeAllowance < 0) return NoteWrite(Win32StreamVPrintf(file, format, arguments));
    // Under a write allowance the text goes out piece by piece, each cut to
    // what is left of it.
    const TextSink write = [](void* context, const char* text, size_t length) {
        auto* self = static_cast<FileStream*>(context);
        const size_t allowed = self->TakeWriteAllowance(length);
        // A cut piece counts as a failed write. With 10 bytes left and a piece of 15, 10 go out,
        // the allowance drops to 0 and the false result sets writeError.
        return Win32StreamWrite(self->file, text, allowed) && allowed == length;
    };
    return NoteWrite(FormatTextTo(write, this, format, arguments));
}

size_t FileStream::TakeWriteAllowance(size_t length) {
    if (writeAllowance < 0) return length;
    const size_t allowed = std::min(length, static_cast<size_t>(writeAllowance));
    writeAllowance -= static_cast<int64_t>(allowed);
    return allowed;
}

bool FileStream::NoteWrite(bool written) {
    // Only ever sets the flag, so a later success cannot hide an earlier loss.
    if (!written) writeError = 1;
    return written;
}

int64_t FileStream::Tell() {
    if (!isOpen || !file) return -1;
    // This is the Win32 stream's own position; a character held in pushback is not subtracted.
    return Win32StreamTell(file);
}

int64_t FileStream::Size() {
    if (!isOpen || !file) return -1;
    const int64_t here = Win32StreamTell(file);
    // Measures by seeking to the end and back, so the position is kept on success. -1 also covers
    // a failed return seek, after which the position cannot be relied on.
    if (here < 0 || !Win32StreamSeek(file, 0, kWin32StreamFromEnd)) return -1;
    const int64_t end = Win32StreamTell(file);
    if (!Win32StreamSeek(file, here, kWin32StreamFromStart)) return -1;
    return end;
}

bool FileStream::Rewind() {
    if (!isOpen || !file) return false;
    if (!Win32StreamSeek(file, 0, kWin32StreamFromStart)) return false;
    // Reached only after the seek has worked, so a failed rewind changes none of these. The
    // held-back character belongs to the old position and must go; writeError stays, as rewinding
    // does not restore lost text.
    pushback = kNoPushback;
    lfSeen = 0;
    crSeen = 0;
    readError = 0;
    endedInsideBlock = 0;
    return true;
}
