#include "platform/win32/Win32Stdio.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32WholeFile.h"

namespace {

// Any of 'w', 'a' or '+' makes a mode write.
bool ModeWrites(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// The error Windows gives for a failed open: a missing file in an existing
// folder is not found, a missing folder is a path not found.
uint32_t HostOpenError(int error, const std::string& host) {
    if (error != ENOENT) return ERROR_ACCESS_DENIED;
    const size_t slash = host.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : host.substr(0, slash);
    const uint32_t attributes = Win32HostFileAttributes(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_FILE_NOT_FOUND
                                                                                             : ERROR_PATH_NOT_FOUND;
}

bool Refuse(uint32_t error) {
    SetLastError(error);
    return false;
}

}  // namespace

bool Win32MapFilePath(const char* winPath, const char* mode, std::string* hostPath) {
    if (!winPath || !mode || !hostPath || !*mode) return Refuse(ERROR_INVALID_PARAMETER);
    std::string host;
    if (!Win32MapPath(winPath, &host)) return Refuse(ERROR_INVALID_PARAMETER);
    Win32PathFacts facts;
    Win32GetPathFactsAtHostPath(host, &facts);
    // A FIFO or a device could block the open.
    if (facts.kind == Win32PathKind::Other) return Refuse(ModeWrites(mode) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    const uint32_t attributes = Win32HostFileAttributes(host);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Refuse(ERROR_ACCESS_DENIED);
        // The stand-in's read-only bit, which holds even where the host would
        // let this process write.
        if (ModeWrites(mode) && (GetFileAttributesA(winPath) & FILE_ATTRIBUTE_READONLY))
            return Refuse(ERROR_ACCESS_DENIED);
    }
    *hostPath = std::move(host);
    return true;
}

std::FILE* Win32Fopen(const char* winPath, const char* mode) {
    std::string host;
    if (!Win32MapFilePath(winPath, mode, &host)) return nullptr;
    std::FILE* file = std::fopen(host.c_str(), mode);
    if (!file) {
        SetLastError(HostOpenError(errno, host));
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}
