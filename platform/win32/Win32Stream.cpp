/*
 * Wraps a C FILE in a small heap record whose address is the stream handle. Opening creates both
 * and closing releases both, so a handle must not be used after Win32StreamClose. The calls in
 * between test for a null handle and then pass to stdio. Formatted text is gathered on the stack
 * and leaves through Win32StreamWrite.
 */
#include "platform/win32/Win32Stream.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/LocaleFreeNumbers.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Stdio.h"

namespace {

// Windows' ERROR_NOT_ENOUGH_MEMORY.
constexpr uint32_t kErrorNotEnoughMemory = 8;

}  // namespace

struct Win32StreamRecord {
    std::FILE* file = nullptr;
};

Win32Stream Win32StreamOpen(const char* winPath, const char* mode) {
    std::FILE* file = Win32Fopen(winPath, mode);
    if (!file) return nullptr;
    auto* stream = new (std::nothrow) Win32StreamRecord;
    if (!stream) {
        // No handle owns the file yet, so it has to be closed here.
        std::fclose(file);
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    stream->file = file;
    return stream;
}

bool Win32StreamClose(Win32Stream stream) {
    if (!stream) return true;
    const bool closed = std::fclose(stream->file) == 0;
    // fclose gives up the FILE even when it reports failure, so the record goes in both cases.
    delete stream;
    return closed;
}

int32_t Win32StreamGetc(Win32Stream stream) {
    if (!stream) return kWin32StreamEnd;
    const int c = std::fgetc(stream->file);
    // fgetc returns bytes as unsigned values, so a 0xFF byte arrives as 255 and cannot be mistaken
    // for the end mark.
    return c == EOF ? kWin32StreamEnd : c;
}

bool Win32StreamHasError(Win32Stream stream) { return stream && std::ferror(stream->file) != 0; }

bool Win32StreamWrite(Win32Stream stream, const void* data, size_t size) {
    if (!stream || (!data && size > 0)) return false;
    return size == 0 || std::fwrite(data, 1, size, stream->file) == size;
}

namespace {

// Gathers the pieces of one formatted text, so that a line goes to the
// file in one write rather than one per field.
struct GatheredText {
    static constexpr size_t kBytes = 512;
    Win32Stream stream;
    size_t used = 0;
    char bytes[kBytes];

    bool Flush() {
        const size_t n = used;
        // Reset before the write, so bytes of a failed write are dropped and not sent again.
        used = 0;
        return Win32StreamWrite(stream, bytes, n);
    }
    static bool Add(void* context, const char* text, size_t length) {
        auto* self = static_cast<GatheredText*>(context);
        // With 500 bytes held, a piece of 20 flushes first and then starts the buffer anew. A
        // piece over 512 also flushes, which keeps the order when it is written directly below.
        if (self->used + length > kBytes && !self->Flush()) return false;
        if (length > kBytes) return Win32StreamWrite(self->stream, text, length);
        std::memcpy(self->bytes + self->used, text, length);
        self->used += length;
        return true;
    }
};

}  // namespace

bool Win32StreamVPrintf(Win32Stream stream, const char* format, va_list arguments) {
    if (!stream || !format) return false;
    // Formatted without the C locale: the host process may use a decimal comma.
    GatheredText gathered{stream, 0, {}};
    const bool formatted = FormatTextTo(GatheredText::Add, &gathered, format, arguments);
    // The flush comes first so that text gathered before a formatting failure still reaches the
    // stream.
    return gathered.Flush() && formatted;
}

int64_t Win32StreamTell(Win32Stream stream) {
    if (!stream) return -1;
    return std::ftell(stream->file);
}

bool Win32StreamSeek(Win32Stream stream, int64_t offset, int32_t origin) {
    if (!stream) return false;
    const int whence = origin == kWin32StreamFromStart     ? SEEK_SET
                       : origin == kWin32StreamFromCurrent ? SEEK_CUR
                       : origin == kWin32StreamFromEnd     ? SEEK_END
                                                           : -1;
    // Where long has 32 bits, an offset of 3000000000 is refused here instead of being cut by the
    // cast.
    if (whence < 0 || offset < LONG_MIN || offset > LONG_MAX) return false;
    if (std::fseek(stream->file, static_cast<long>(offset), whence) != 0) return false;
    // A successful fseek clears the end mark but not the error mark.
    std::clearerr(stream->file);
    return true;
}
