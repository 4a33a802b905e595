// PortDrive: the kind and space of the drive that holds a path. Objects made
// with new take their memory from the port's pointer blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/PathSpec.h"

// Drive kinds.
inline constexpr int32_t kDriveKindUnknown = 0;
inline constexpr int32_t kDriveKindRemovable = 1;
inline constexpr int32_t kDriveKindFixed = 2;
inline constexpr int32_t kDriveKindRemote = 3;
inline constexpr int32_t kDriveKindCdRom = 4;
inline constexpr int32_t kDriveKindRamDisk = 5;

inline constexpr int32_t kDriveRootBytes = 4;  // "X:\" and a zero

class PortDrive {
public:
    // The drive of spec's path; valid when the path names one.
    explicit PortDrive(const PathSpec* spec);
    virtual ~PortDrive() = default;
    PortDrive(const PortDrive&) = delete;
    PortDrive& operator=(const PortDrive&) = delete;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // Drives whose type cannot be determined or that have no root folder
    // give kind 0 and false; a type the table does not know gives true with
    // kind unchanged.
    bool GetKind(int32_t* kind) const;
    // Byte counts from the drive's clusters, in 32-bit arithmetic as the
    // callers knew it (counts above 4 GB wrap).
    bool GetFreeBytes(uint32_t* bytes) const;
    bool GetUsedBytes(uint32_t* bytes) const;
    bool GetTotalBytes(uint32_t* bytes) const;

    uint8_t valid = 0;
    PathSpec spec;
    char root[kDriveRootBytes] = {};
};
