#include "engine/fileio/OpenStream.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/fileio/GzFileStream.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr char kTemporaryPrefix[] = "vzw";

// Makes the temporary file that stands in for target while it is written:
// an empty file in target's folder, or for appending a copy of target.
bool MakeTemporary(const char* target, bool append, char* temporary) {
    if (std::strlen(target) >= static_cast<size_t>(kReplaceTargetBytes)) return false;
    const uint32_t attributes = GetFileAttributesA(target);
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // exists has to be tested first: INVALID_FILE_ATTRIBUTES has all bits set, so a missing file
    // would otherwise pass for a read-only folder.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    char folder[kReplaceTargetBytes];
    const char* slash = std::strrchr(target, '\\');
    if (const char* other = std::strrchr(target, '/'); other && (!slash || other > slash)) slash = other;
    if (const char* drive = std::strchr(target, ':'); !slash && drive) slash = drive;  // "C:name"
    if (slash) {
        // The separator stays in the folder: "C:\b.obj" gives "C:\", while a bare "C:" would mean
        // the drive's current folder.
        const auto length = static_cast<size_t>(slash - target) + 1;
        std::memcpy(folder, target, length);
        folder[length] = '\0';
    } else {
        std::memcpy(folder, ".", 2);
    }
    char made[MAX_PATH + 1];
    // With 0 as its number GetTempFileNameA creates the empty file itself, so the failures below
    // must delete it, and the copy must be allowed to overwrite it.
    if (GetTempFileNameA(folder, kTemporaryPrefix, 0, made) == 0) return false;
    if (std::strlen(made) >= static_cast<size_t>(kStreamPathBytes) ||
        (append && exists && !CopyFileA(target, made, false))) {
        DeleteFileA(made);
        return false;
    }
    std::memcpy(temporary, made, std::strlen(made) + 1);
    return true;
}

FileStream* MakeStream(const char* path, const char* mode, bool plain) {
    FileStream* stream = nullptr;
    if (plain)
        stream = new (std::nothrow) FileStream(path, mode);
    else
        stream = new (std::nothrow) GzFileStream(path, mode);
    if (stream && !stream->IsOpen()) {
        delete stream;
        stream = nullptr;
    }
    return stream;
}

}  // namespace

FileStream* OpenStream(const char* path, uint32_t flags, uint8_t compress) {
    char mode[3] = {'r', 'b', '\0'};
    if (flags & kStreamAppend) mode[0] = 'a';
    // kStreamWrite contains the kStreamAppend bit, so 0x202 first gives 'a' above and then 'w'
    // here; the order of the two lines matters.
    if ((flags & kStreamWrite) == kStreamWrite) mode[0] = 'w';
    if (flags & kStreamText) mode[1] = 't';

    const bool plain = compress == 0 && (flags & kStreamWrite) != 0;
    if (mode[0] == 'r' || !path) return MakeStream(path, mode, plain);
    // Through symbolic links the file they lead to is written: the temporary
    // file goes beside it and takes its name, and the links stay links.
    std::string target;
    if (!Win32ResolveLinks(path, &target)) return nullptr;
    char temporary[kStreamPathBytes];
    if (!MakeTemporary(target.c_str(), mode[0] == 'a', temporary)) return nullptr;
    FileStream* stream = MakeStream(temporary, mode, plain);
    if (!stream) {
        DeleteFileA(temporary);
        return nullptr;
    }
    stream->ReplaceOnClose(path, target.c_str(), temporary);
    return stream;
}
