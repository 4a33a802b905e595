// FileStream: the character stream that every text file of the engine is read
// and written through (scene, library and include files, Wavefront OBJ
// files), and the base of GzFileStream.
//
// This class is a plain file over the platform's buffered file streams
// (platform/win32/Win32Stream.h), held by an opaque handle. Tokens,
// numbers and lines are cut from the characters by shared operations that
// work only through Getc and Ungetc, so they behave alike over both kinds of
// stream; the derived class replaces Close, Getc, VPrintf, Tell, Size and
// Rewind, and runs the same token, number and raw-line algorithms with its
// own character reads inlined (StreamScan.h).
//
// Paths are Windows paths, mapped to the host by the platform layer.
//
// Blanks are the characters the C library's isspace accepts in the "C"
// locale: space, tab, LF, vertical tab, form feed and CR.
//
// A stream belongs to the code that opened it; that code calls Close and
// destroys the object (destroying an open stream closes it).
//
// Streams that OpenStream opens for writing replace their target safely:
// the text goes to a temporary file in the target's folder (the stream's
// path stays the target's), and only a clean Close puts that file in the
// target's place, in one step and with its data on the disk. A stream that
// is abandoned, closed after a failed write, or destroyed without a close
// removes its temporary file, and the target stays as it was.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/Win32Stream.h"

inline constexpr int32_t kStreamScratchBytes = 2048;              // number text and compressed formatting
inline constexpr int32_t kNumberChars = kStreamScratchBytes - 1;  // room for number text
inline constexpr int32_t kStreamPathBytes = 256;                  // at most 255 characters kept
inline constexpr int32_t kStreamModeBytes = 8;                    // at most 7 characters kept
inline constexpr int32_t kReplaceTargetBytes = 512;               // target of a replacing stream
inline constexpr int32_t kStreamEnd = -1;                         // Getc at the end of the input
inline constexpr int32_t kNoPushback = -1;
// The most of a line past its buffer that ReadWholeLine hands on: more than
// any field holds, so a value that long is refused whatever follows.
inline constexpr size_t kLineRestLimit = size_t{1} << 20;

// True for the six blank characters.
constexpr bool IsStreamBlank(int32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class FileStream {
public:
    // A closed stream.
    FileStream();
    // Opens path (a Windows path) with an fopen mode; IsOpen tells whether
    // it opened. The path (cut to 255 characters) and the mode (cut to 7)
    // are kept.
    FileStream(const char* path, const char* mode);
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // True while a file is open.
    bool IsOpen() const { return isOpen != 0; }
    // Clears the line-end memory of ReadRawLine and closes the file when one
    // is open. True when it closed without error or was not open; false
    // also when a write to it failed before (HasWriteError). A held-back
    // character stays.
    virtual bool Close();

    // Next character 0-255, kStreamEnd at the end of the input (or when it
    // ended by an error: see HasReadError), 0 on a closed stream. A character
    // held back by Ungetc comes first.
    virtual int32_t Getc();
    // Holds c back for the next Getc. Only one character can be held: false
    // (and nothing changed) when one is held already or the stream is closed.
    // Holding kStreamEnd holds nothing.
    bool Ungetc(int32_t c);
    // Reads blanks and holds back the first other character. False on a
    // closed stream.
    bool SkipWhitespace();

    // Skips blanks, then reads characters up to a blank or the end, storing
    // at most size - 1 of them, and terminates the text. The character that
    // ended the token is held back; when the buffer filled up, the last one
    // stored is held back instead, so the next read starts with it again.
    // True when at least one character was stored. With size below 2 only
    // blanks are skipped and the text is empty (false).
    bool ReadToken(char* buffer, uint32_t size);
    // Skips blanks, then reads an optional leading '-' and decimal digits;
    // the first other character is held back. True (and *out set, clamped to
    // the 32-bit range) when at least one character was read: a lone "-"
    // reads as 0. '+' is not accepted. A number stops after 2,047
    // characters; the rest stays in the stream. *out keeps its value on
    // failure.
    bool ReadLong(int32_t* out);
    bool ReadInt(int32_t* out) { return ReadLong(out); }
    // Skips blanks, then collects digits, one '.', a '-' as the first
    // character, and one 'e' or 'E' (with a '-' or '+' directly after it);
    // any other character ends the number and is held back. So "2.5e-3" and
    // "1e+06" are read whole, while "+5" is not a number. True (and *out set) when at least one
    // character was collected; "-" or "." alone read as 0. A number stops
    // after 2,047 characters. *out keeps its value on failure.
    bool ReadDouble(double* out);
    // ReadDouble narrowed to single precision.
    bool ReadFloat(float* out) {
        double value = 0.0;
        if (!ReadDouble(&value)) return false;
        if (out) *out = static_cast<float>(value);
        return true;
    }

    // Stores characters up to and including the line end (LF, a zero byte,
    // CR, or CR LF while room for the terminator remains), at most size - 1,
    // and terminates the text. A line longer than that is continued by the
    // next call. Returns the count stored, line end included; 0 with an empty
    // text for size below 2. On a closed stream the buffer is not touched
    // and the result is 0.
    virtual int32_t ReadLine(char* buffer, int32_t size);
    // ReadLine that always takes the line to its end: what does not fit the
    // buffer is dropped (or, with rest given, handed there, line end
    // included, up to kLineRestLimit characters), never read as another
    // line; the LF of a CR LF pair goes with the line also at the buffer's
    // end. Returns the count stored.
    int32_t ReadWholeLine(char* buffer, int32_t size, std::string* rest = nullptr);
    // The rest of the current line as one value: leading blanks skipped (an
    // empty rest gives an empty text and still takes the line end), the whole
    // line taken (ReadWholeLine), trailing tab, LF, CR and space removed, and
    // when the text starts with a double quote, that quote and one at the end
    // removed. A value longer than size - 1 characters is cut to the buffer,
    // and the rest of its line is never read as another line. The text then
    // goes through ExpandStringRes. Returns its length; 0 on a closed stream,
    // the buffer not touched. *overflow (when given) receives the whole value
    // when it does not fit (bounded by kLineRestLimit), and is left empty
    // when it does.
    int32_t ReadRestOfLine(char* buffer, int32_t size, std::string* overflow = nullptr);
    // Reads one logical line for the OBJ reader. CR, LF, CR LF and LF CR
    // each end a line (the line-end memory lives in the stream, so a pair
    // split across two calls counts once); a backslash directly before a
    // line end continues the line (the backslash and the line end each
    // become a space). The line is delivered with one LF for its end, also
    // when the input ends without one. At most size - 1 characters are
    // stored; a longer line is cut there and its rest is delivered by the
    // following calls (a backslash that would be the last character stored
    // is left for the next call, so a continuation is still seen). Every
    // byte value is text. *length (when given) receives the count stored.
    // False, with an empty text, at the end of the input, on a closed
    // stream, or for a size below 2.
    virtual bool ReadRawLine(char* buffer, int32_t size, int32_t* length = nullptr);

    // Writes formatted text. True when all of it was written; false on a
    // closed stream or a write error. The first failed write is kept: every
    // later write answers false without writing, and so does Close, so a
    // writer that tests only some of its writes, or only the close, still
    // learns of a failure.
    bool Printf(const char* format, ...) __attribute__((format(__printf__, 2, 3)));
    virtual bool VPrintf(const char* format, va_list arguments);
    // True once a write has failed (kept until the stream is opened again).
    bool HasWriteError() const { return writeError != 0; }
    // Gives up the text written so far: a replacing stream's Close then
    // removes its temporary file and answers false. Writes fail from here on.
    void Abandon() {
        abandoned = 1;
        writeError = 1;
    }
    // Makes this stream, open on its temporary file, the replacement of
    // target (cut to kReplaceTargetBytes - 1 characters; OpenStream refuses
    // longer ones), the file named (path becomes named) with its links
    // resolved. The close decides.
    void ReplaceOnClose(const char* named, const char* target, const char* temporary);
    // The file the stream's text is for: a replacing stream's target (links
    // resolved, whole, also after the close), else path.
    const char* TargetPath() const { return replaceTarget[0] ? replaceTarget : path; }
    // The path the stream was opened with, whole (path keeps 255 characters
    // of it): what tells two files apart.
    const char* WholePath() const { return wholePath.c_str(); }
    // True while the stream writes to a temporary file for a target.
    bool IsReplacing() const { return temporaryPath[0] != '\0'; }

    // Position in bytes; -1 on a closed stream.
    virtual int64_t Tell();
    // Size in bytes, the position left unchanged; -1 on a closed stream or
    // when seeking fails.
    virtual int64_t Size();
    // Back to the start of the file, with no character held back, no
    // line-end memory and no read error. False on a closed stream or when
    // seeking fails.
    virtual bool Rewind();

    // True when the input ended by an error (an unreadable file, truncated or
    // corrupt compressed data) rather than at its true end. Cleared by Rewind.
    bool HasReadError() const { return readError != 0; }
    // True once a block reader met the end of the input inside a block
    // (KeywordReader::ReadBlock notes it there). Cleared by Rewind.
    bool EndedInsideBlock() const { return endedInsideBlock != 0; }

    char scratch[kStreamScratchBytes] = {};
    char path[kStreamPathBytes] = {};
    std::string wholePath;
    char mode[kStreamModeBytes] = {};
    uint8_t isOpen = 0;
    uint8_t lfSeen = 0;  // the last line end ReadRawLine took was an LF
    uint8_t crSeen = 0;  // the last line end ReadRawLine took was a CR
    int32_t pushback = kNoPushback;
    Win32Stream file = nullptr;
    uint8_t readError = 0;
    uint8_t endedInsideBlock = 0;
    uint8_t writeError = 0;
    // Bytes the writes may still place before they fail; -1 without a limit.
    // Only tests set it (FileStreamTesting.h).
    int64_t writeAllowance = -1;
    // A replacing stream's target and temporary file ("" otherwise).
    char replaceTarget[kReplaceTargetBytes] = {};
    char temporaryPath[kStreamPathBytes] = {};
    uint8_t abandoned = 0;
    // The characters of the stream's read buffer not yet taken, after a
    // held-back character: [bufferNext, bufferEnd). ReadToken, ReadLong and
    // ReadDouble take text that lies whole there directly; a stream without
    // a read buffer leaves it empty.
    const unsigned char* bufferNext = nullptr;
    const unsigned char* bufferEnd = nullptr;

protected:
    // ReadToken, ReadLong and ReadDouble for text that does not lie whole
    // in the read buffer: the shared algorithms over the stream's
    // characters. Same contracts.
    virtual bool ReadTokenGeneral(char* buffer, uint32_t size);
    virtual bool ReadLongGeneral(int32_t* out);
    virtual bool ReadDoubleGeneral(double* out);
    // Where the next non-blank character lies in the read buffer, skipping
    // a held-back blank; false (nothing taken) when the buffer is empty, a
    // held-back character is not a blank, or the buffer runs out first.
    bool BufferStart(const unsigned char** at) const;
    // Takes the buffer up to and including ender, which is held back.
    void TakeThrough(const unsigned char* ender) {
        bufferNext = ender + 1;
        pushback = *ender;
    }

    // Takes length bytes of text from the write allowance: how many of them
    // may be written (all of them without a limit). Fewer than length means
    // the write fails after writing those.
    size_t TakeWriteAllowance(size_t length);
    // The end of a close whose file closed (cleanly or not): a replacing
    // stream's temporary file takes the target's place when closed holds
    // and the stream was not abandoned, and is removed otherwise. The result
    // of the whole close.
    bool FinishClose(bool closed);
    // Removes a replacing stream's temporary file (the stream is closed).
    void DiscardTemporary();
    // Records the outcome of a write (a failure is kept) and returns it.
    bool NoteWrite(bool written);
    // Keeps path and mode (cut to their fields, always terminated).
    void KeepPathAndMode(const char* path, const char* mode);
    // The value of the number text [first, last) that ReadLong and
    // ReadDouble collected, as they deliver it; false when it is empty.
    static bool IntegerFromText(const char* first, const char* last, int32_t* out);
    static bool RealFromText(const char* first, const char* last, double* out);
};
