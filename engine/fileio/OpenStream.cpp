#include "engine/fileio/OpenStream.h"

#include <new>

#include "engine/fileio/GzFileStream.h"

FileStream* OpenStream(const char* path, uint32_t flags, uint8_t compress) {
    char mode[3] = {'r', 'b', '\0'};
    if (flags & kStreamAppend) mode[0] = 'a';
    if ((flags & kStreamWrite) == kStreamWrite) mode[0] = 'w';
    if (flags & kStreamText) mode[1] = 't';

    FileStream* stream = nullptr;
    if (compress == 0 && (flags & kStreamWrite) != 0)
        stream = new (std::nothrow) FileStream(path, mode);
    else
        stream = new (std::nothrow) GzFileStream(path, mode);
    if (stream && !stream->IsOpen()) {
        delete stream;
        stream = nullptr;
    }
    return stream;
}
