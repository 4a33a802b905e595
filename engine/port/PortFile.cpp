/*
 * Wraps one Windows file handle together with the path it is opened from. The constructor settles
 * the path, Open creates the handle, and the reading, writing and sizing calls work on that
 * handle, while the existence, attribute, copy and delete calls go by the path. The handle and the
 * open flag are set together, and only the destructor resets them, so an object can be opened
 * successfully once. Failures come back as false.
 */
#include "engine/port/PortFile.h"

#include "engine/port/PortMemory.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"

namespace {

struct OpenMode {
    uint32_t access;
    uint32_t creation;
};

// Indexed by the mode given to Open. Mode 2 empties a file that already exists, while mode 4 keeps
// its contents.
constexpr OpenMode kOpenModes[kPortFileModeCount] = {
    {GENERIC_READ, OPEN_EXISTING},
    {GENERIC_WRITE, OPEN_EXISTING},
    {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
    {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
    {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
};

struct AttributeBit {
    uint8_t port;
    uint32_t windows;
};

// Bits 2 to 5 map one to one; bits 0 and 1 are handled together.
constexpr AttributeBit kPlainBits[] = {
    {kPortAttributeHidden, FILE_ATTRIBUTE_HIDDEN},
    {kPortAttributeReadOnly, FILE_ATTRIBUTE_READONLY},
    {kPortAttributeSystem, FILE_ATTRIBUTE_SYSTEM},
    {kPortAttributeTemporary, FILE_ATTRIBUTE_TEMPORARY},
};

// Two values mean no file: null for an object not yet opened and INVALID_HANDLE_VALUE for a failed
// CreateFileA.
bool IsUsable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* PortFile::operator new(size_t bytes) noexcept {
    return PortNewBlock(static_cast<int32_t>(bytes), 1);
}

void PortFile::operator delete(void* block) noexcept { PortDisposeBlock(block); }

PortFile::PortFile(const PathSpec* from) {
    spec.Clear();
    // A constructor has no result, so success is recorded here; GetPosition, GetSize, GetPathSpec
    // and SetAttributes refuse to work while it is 0.
    specValid = (from ? spec.SetFromPath(from) : spec.SetTempFile()) ? 1 : 0;
}

PortFile::~PortFile() {
    if (IsUsable(handle)) CloseHandle(handle);
    handle = nullptr;
    open = 0;
    specValid = 0;
    spec.Clear();
}

bool PortFile::Exists() const { return GetFileAttributesA(spec.path) != INVALID_FILE_ATTRIBUTES; }

bool PortFile::Open(int32_t mode) {
    if (open || handle) return false;
    if (mode < 0 || mode >= kPortFileModeCount) return false;
    SECURITY_ATTRIBUTES security;
    security.bInheritHandle = 1;
    HANDLE file = CreateFileA(spec.path, kOpenModes[mode].access, 0, &security, kOpenModes[mode].creation,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failure is stored as null, not as INVALID_HANDLE_VALUE, so the null tests in the other
    // methods hold and Open can be tried again.
    if (!IsUsable(file)) {
        handle = nullptr;
        return false;
    }
    handle = file;
    open = 1;
    return true;
}

bool PortFile::Read(void* buffer, uint32_t count, uint32_t* done) {
    if (!done || !open || !handle || !buffer) return false;
    // At the end of the file the call still succeeds with done set to 0, so callers must look at
    // done as well as the result.
    return ReadFile(handle, buffer, count, done, nullptr);
}

bool PortFile::Write(const void* buffer, uint32_t count, uint32_t* done) {
    if (!done || !open || !handle || !buffer) return false;
    return WriteFile(handle, buffer, count, done, nullptr);
}

bool PortFile::Seek(int32_t offset, int32_t origin) {
    if (!open) return false;
    return SetFilePointer(handle, offset, nullptr, static_cast<uint32_t>(origin)) != INVALID_SET_FILE_POINTER;
}

bool PortFile::GetPosition(uint32_t* position) const {
    if (!position || !specValid || !open) return false;
    // A move by 0 from the current position changes nothing and returns where the file stands.
    uint32_t at = SetFilePointer(handle, 0, nullptr, FILE_CURRENT);
    if (at == INVALID_SET_FILE_POINTER) return false;
    *position = at;
    return true;
}

bool PortFile::GetSize(uint32_t* size) const {
    if (!size) return false;
    *size = 0;
    if (!specValid || !open) return false;
    uint32_t bytes = GetFileSize(handle, nullptr);
    if (bytes == INVALID_FILE_SIZE) return false;
    *size = bytes;
    return true;
}

// The :: picks the Windows function; without it the name would refer to this method.
bool PortFile::SetEndOfFile() { return handle && ::SetEndOfFile(handle); }

bool PortFile::Extend(uint32_t bytes) {
    if (!handle) return false;
    uint32_t high = 0;
    uint32_t low = GetFileSize(handle, &high);
    // 0xFFFFFFFF can also be the true low half of a large size, so the last error decides whether
    // the call failed.
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    // The sum is made in 64 bits so that a carry reaches the high half: size 0x1FFFFFFF0 plus 0x20
    // gives 0x200000010, split into high 2 and low 0x10.
    uint64_t end = ((static_cast<uint64_t>(high) << 32) | low) + bytes;
    int32_t endHigh = static_cast<int32_t>(end >> 32);
    if (SetFilePointer(handle, static_cast<int32_t>(static_cast<uint32_t>(end)), &endHigh, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return false;
    // Windows cuts or extends the file at the current position, which is why the pointer had to be
    // moved first.
    return ::SetEndOfFile(handle);
}

bool PortFile::Flush() { return handle && FlushFileBuffers(handle); }

bool PortFile::Delete() {
    if (open || handle) return false;
    return DeleteFileA(spec.path);
}

bool PortFile::CopyTo(const PathSpec* destination) {
    if (open || !destination) return false;
    return CopyFileA(spec.path, destination->path, false);
}

bool PortFile::GetPathSpec(PathSpec* out) const {
    if (!out || !specValid) return false;
    return out->SetFromPath(&spec);
}

bool PortFile::SetAttributes(uint8_t attributes) {
    if (!specValid) return false;
    uint32_t windows = 0;
    if (attributes & kPortAttributeArchive) windows |= FILE_ATTRIBUTE_ARCHIVE;
    if (attributes & kPortAttributeNormal) windows |= FILE_ATTRIBUTE_NORMAL;
    // The folder and caller bits have no entry here or above and are ignored: 0x8D sets archive,
    // hidden and read-only, just as 0x0D does.
    for (const AttributeBit& bit : kPlainBits) {
        if (attributes & bit.port) windows |= bit.windows;
    }
    return SetFileAttributesA(spec.path, windows);
}

bool PortFile::GetAttributes(uint8_t* attributes) const {
    if (!attributes) return false;
    uint32_t windows = GetFileAttributesA(spec.path);
    if (windows == INVALID_FILE_ATTRIBUTES) return false;
    // Only the caller's bit survives from the old value: 0x84 for a read-only file with the
    // archive attribute becomes 0x89. On the failures above the byte is left untouched.
    uint8_t bits = *attributes & kPortAttributeCaller;
    if (windows & FILE_ATTRIBUTE_ARCHIVE) bits |= kPortAttributeArchive;
    if (windows & FILE_ATTRIBUTE_NORMAL) bits |= kPortAttributeNormal;
    for (const AttributeBit& bit : kPlainBits) {
        if (windows & bit.windows) bits |= bit.port;
    }
    if (windows & FILE_ATTRIBUTE_DIRECTORY) bits |= kPortAttributeFolder;
    *attributes = bits;
    return true;
}
