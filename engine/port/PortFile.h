// PortFile: a thin file object over the Windows file calls, addressed by a
// PathSpec. Objects made with new take their memory from the port's pointer
// blocks (PortMemory.h) and give it back there.
//
// The file is opened without sharing, with an inheritable handle and normal
// attributes. Open modes:
//   0 read, open existing            3 read and write, open existing
//   1 write, open existing           4 read and write, open always
//   2 read and write, create always
// The file closes when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/PathSpec.h"
#include "platform/win32/Win32Handle.h"

inline constexpr int32_t kPortFileModeCount = 5;

// Attribute byte of SetAttributes and GetAttributes.
inline constexpr uint8_t kPortAttributeArchive = 0x01;
inline constexpr uint8_t kPortAttributeNormal = 0x02;
inline constexpr uint8_t kPortAttributeHidden = 0x04;
inline constexpr uint8_t kPortAttributeReadOnly = 0x08;
inline constexpr uint8_t kPortAttributeSystem = 0x10;
inline constexpr uint8_t kPortAttributeTemporary = 0x20;
inline constexpr uint8_t kPortAttributeFolder = 0x40;  // reported only
inline constexpr uint8_t kPortAttributeCaller = 0x80;  // kept as the caller had it

class PortFile {
public:
    // The path is taken from spec (PathSpec::SetFromPath) or, without one, is
    // a new temporary file; specValid tells whether that worked.
    explicit PortFile(const PathSpec* spec = nullptr);
    // Closes an open file.
    virtual ~PortFile();
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;

    // Port pointer blocks; new gives null when the memory cannot be had.
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The file's attributes can be read.
    bool Exists() const;
    // False when already open, for another mode, or when the file cannot be
    // opened.
    bool Open(int32_t mode);
    // The Windows call's result; false when the file is not open, done is
    // null or buffer is null.
    bool Read(void* buffer, uint32_t count, uint32_t* done);
    bool Write(const void* buffer, uint32_t count, uint32_t* done);
    // origin 0 from the start, 1 from the current position, 2 from the end
    // (other values go to Windows as they are). False when not open.
    bool Seek(int32_t offset, int32_t origin);
    // False unless the path is valid and the file open.
    bool GetPosition(uint32_t* position) const;
    bool GetSize(uint32_t* size) const;  // size 0 first
    // The file ends at the current position.
    bool SetEndOfFile();
    // The file's end moves to its size + bytes (the position with it).
    bool Extend(uint32_t bytes);
    bool Flush();
    // Only while never opened (no handle): deletes the file.
    bool Delete();
    // Only while closed: copies the file onto destination, overwriting it.
    bool CopyTo(const PathSpec* destination);
    // out takes this file's path; false unless the path is valid.
    bool GetPathSpec(PathSpec* out) const;
    // Sets the Windows attributes from the attribute byte; false unless the
    // path is valid. Bits 0 and 1: neither gives none, both normal + archive.
    bool SetAttributes(uint8_t attributes);
    // Rebuilds bits 0 to 6 from the file's attributes; bit 7 stays.
    bool GetAttributes(uint8_t* attributes) const;

    uint8_t specValid = 0;
    uint8_t open = 0;
    PathSpec spec;
    HANDLE handle = nullptr;
};
