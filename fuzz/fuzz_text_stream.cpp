// Runs the text stream's character, token, number and line reads over
// arbitrary bytes. The first byte picks the stream (bit 0: the plain
// FileStream, else GzFileStream; bit 7: the text is stored gzip-compressed,
// read through GzFileStream) and the length of the script (bits 1 to 6); the
// script bytes follow, one operation each with a buffer size, then the text.
// Buffers are allocated at exactly the size passed, so any write past them
// is caught. Invariants checked: every result stays inside its buffer and is
// terminated, Getc answers a byte or the end, and reading lines to the end
// finishes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/fileio/GzFileStream.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

namespace {

using fuzz_support::Check;
using fuzz_support::Gzip;
using fuzz_support::MapScratchFolder;

constexpr int kOperations = 12;

void CheckTerminated(const char* buffer, size_t size) { Check(size == 0 || std::memchr(buffer, 0, size) != nullptr); }

void RunOperation(FileStream& s, uint8_t code) {
    const int op = code % kOperations;
    const size_t size = code / kOperations;  // 0 to 21
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 'Q', size);
    char* b = buffer.get();
    switch (op) {
        case 0: {
            const int32_t c = s.Getc();
            Check(c >= kStreamEnd && c <= 255);
            break;
        }
        case 1: s.Ungetc(code); break;
        case 2: s.SkipWhitespace(); break;
        case 3:
            // A token may hold zero bytes, so only its terminator is checked.
            if (s.ReadToken(b, uint32_t(size))) Check(size >= 2);
            CheckTerminated(b, size);
            break;
        case 4: {
            int32_t value = 0;
            s.ReadLong(&value);
            break;
        }
        case 5: {
            double value = 0;
            s.ReadDouble(&value);
            break;
        }
        case 6: {
            float value = 0;
            s.ReadFloat(&value);
            break;
        }
        case 7: {
            const int32_t n = s.ReadLine(b, int32_t(size));
            Check(n >= 0 && (n == 0 || size_t(n) < size));
            if (size > 0 && s.IsOpen()) Check(b[n] == '\0');
            break;
        }
        case 8: {
            const int32_t n = s.ReadRestOfLine(b, int32_t(size));
            Check(n >= 0 && (n == 0 || size_t(n) < size));
            if (n > 0) Check(std::strlen(b) == size_t(n));
            break;
        }
        case 9: {
            int32_t length = -1;
            if (s.ReadRawLine(b, int32_t(size), &length)) {
                Check(length > 0 && size_t(length) < size && b[length] == '\0');
            } else {
                Check(length == 0);
                if (size > 0) Check(b[0] == '\0');
            }
            break;
        }
        case 10: s.Rewind(); break;
        case 11: Check(s.Size() >= -1 && s.Tell() >= -1); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MapScratchFolder("stream");
    Check(ready);
    if (size < 1) return 0;
    const uint8_t header = data[0];
    const size_t scriptLength = std::min<size_t>((header >> 1) & 63, size - 1);
    const uint8_t* script = data + 1;
    const uint8_t* text = script + scriptLength;
    const size_t textLength = size - 1 - scriptLength;

    std::string host;
    Check(Win32MapPath("T:\\stream.txt", &host));
    const bool compressed = header & 0x80;
    const std::string bytes =
        compressed ? Gzip(text, textLength) : std::string(reinterpret_cast<const char*>(text), textLength);
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));

    std::unique_ptr<FileStream> s;
    if ((header & 1) && !compressed)
        s.reset(new FileStream("T:\\stream.txt", "rb"));
    else
        s.reset(new GzFileStream("T:\\stream.txt", "rb"));
    Check(s->IsOpen());
    for (size_t i = 0; i < scriptLength; ++i) RunOperation(*s, script[i]);

    // Every remaining line is delivered, and the reads end.
    char line[16];
    size_t guard = 0;
    while (s->ReadRawLine(line, sizeof line)) Check(++guard <= textLength + 2);
    // Our own gzip and the plain stream read without error (raw bytes through
    // the gz layer may start like a gzip header and fail, as they should).
    if (compressed || (header & 1)) Check(!s->HasReadError());
    s->Close();
    return 0;
}
