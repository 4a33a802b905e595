// GzFileStream: a FileStream over zlib's gz layer. zlib's reader passes a
// file without a gzip header through unchanged, so every file is read
// through this class, plain or compressed alike; writing with it gives gzip.
//
// The path is a Windows path; zlib opens the host file that the platform
// layer maps it to. Reading goes through a buffer of the stream's own
// (filled with gzread), from which the shared token and raw-line
// algorithms take characters in bulk.
#pragma once

#include <zlib.h>

#include "engine/fileio/FileStream.h"

// Read buffer of the stream, and of the gz layer under it (zlib's own
// default is 8 KB).
inline constexpr unsigned kGzBufferBytes = 64 * 1024;

class GzFileStream : public FileStream {
public:
    // A closed stream.
    GzFileStream();
    // Opens with Open.
    GzFileStream(const char* path, const char* mode);
    ~GzFileStream() override;

    // Opens path with an fopen-style mode through gzopen (a stream that is
    // open is closed first). True when the gz file opened. The path (cut to
    // 255 characters) and the mode (cut to 7) are kept.
    bool Open(const char* path, const char* mode);
    // True: this is the compressed kind of stream.
    bool IsCompressed() const { return true; }

    // gzclose; true when zlib reports no error (reading that stopped inside
    // truncated data is an error) or the stream was not open.
    bool Close() override;
    // The next character of the uncompressed text. When the input ends by
    // an error (unreadable, truncated or corrupt data) HasReadError turns
    // true.
    int32_t Getc() override;
    // Formats into scratch (text longer than scratch is formatted into a
    // block of its own size) and writes it with gzwrite; true when all of it
    // was written.
    bool VPrintf(const char* format, va_list arguments) override;
    // Position in the uncompressed text; 0 on a closed stream.
    int64_t Tell() override;
    // The length of compressed text is not known before it is read: Tell
    // plus 1 (1 on a closed stream), so a caller dividing by it never
    // divides by zero.
    int64_t Size() override;
    // gzrewind, with no character held back, no line-end memory and no read
    // error. False on a closed stream or a stream opened for writing.
    bool Rewind() override;
    // The shared algorithms, with the character reads inlined. A line that
    // lies whole in the read buffer is taken there directly.
    int32_t ReadLine(char* buffer, int32_t size) override;
    bool ReadRawLine(char* buffer, int32_t size, int32_t* length = nullptr) override;

    gzFile gz = nullptr;

protected:
    bool ReadTokenGeneral(char* buffer, uint32_t size) override;
    bool ReadLongGeneral(int32_t* out) override;
    bool ReadDoubleGeneral(double* out) override;

private:
    // Getc without the virtual call.
    int32_t NextCharacter();
    // Fills the read buffer; false at the end of the input (or an error).
    bool Refill();
    // Copies up to max buffered characters until one for which stop holds.
    uint32_t Take(char* out, uint32_t max, bool (*stop)(unsigned char));
    void DropBuffer();
    // Runs a number scan over the buffer from the next non-blank character.
    // True, with the number taken and the character after it held back, when
    // the scan ended inside the buffer; false with nothing consumed.
    template <typename Scan>
    bool ScanBuffered(Scan scan, int32_t* n);

    // kGzBufferBytes, while open for reading; bufferNext and bufferEnd
    // point into it.
    unsigned char* in_ = nullptr;
};
