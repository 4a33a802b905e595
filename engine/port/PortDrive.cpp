/*
 * Turns a path into a drive root and asks Windows about that drive. The constructor copies the
 * path, splits it and builds the root string; the queries then pass that root to the system on
 * each call, so their answers are current and not cached. They do not test valid themselves, so
 * callers check it first.
 */
#include "engine/port/PortDrive.h"

#include <cstring>

#include "engine/port/PortMemory.h"
#include "platform/win32/Win32Folder.h"

namespace {

struct DiskCounts {
    uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};

bool Counts(const char* root, DiskCounts* counts) {
    return GetDiskFreeSpaceA(root, &counts->sectorsPerCluster, &counts->bytesPerSector, &counts->freeClusters,
                             &counts->totalClusters);
}

}  // namespace

// Being noexcept, a null result makes the new expression skip the constructor and yield null.
void* PortDrive::operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }

void PortDrive::operator delete(void* block) noexcept { PortDisposeBlock(block); }

PortDrive::PortDrive(const PathSpec* from) {
    // Each early return leaves valid at 0 and root all zeros.
    if (!from || !spec.SetFromPath(from)) return;
    PathParts parts;
    spec.Split(&parts);
    if (parts.drive[0] == '\0') return;
    // Only the first character of the drive part is used: "C:" gives the root "C:\".
    root[0] = parts.drive[0];
    root[1] = ':';
    root[2] = '\\';
    root[3] = '\0';
    valid = 1;
}

bool PortDrive::GetKind(int32_t* kind) const {
    if (!kind) return false;
    switch (GetDriveTypeA(root)) {
        case DRIVE_UNKNOWN:
        case DRIVE_NO_ROOT_DIR:
            *kind = kDriveKindUnknown;
            return false;
        case DRIVE_REMOVABLE: *kind = kDriveKindRemovable; return true;
        case DRIVE_FIXED: *kind = kDriveKindFixed; return true;
        case DRIVE_REMOTE: *kind = kDriveKindRemote; return true;
        case DRIVE_CDROM: *kind = kDriveKindCdRom; return true;
        case DRIVE_RAMDISK: *kind = kDriveKindRamDisk; return true;
        default: return true;
    }
}

bool PortDrive::GetFreeBytes(uint32_t* bytes) const {
    DiskCounts c;
    // When the query fails, the caller's value is left untouched.
    if (!bytes || !Counts(root, &c)) return false;
    *bytes = c.freeClusters * c.bytesPerSector * c.sectorsPerCluster;
    return true;
}

bool PortDrive::GetUsedBytes(uint32_t* bytes) const {
    DiskCounts c;
    if (!bytes || !Counts(root, &c)) return false;
    *bytes = (c.totalClusters - c.freeClusters) * c.bytesPerSector * c.sectorsPerCluster;
    return true;
}

bool PortDrive::GetTotalBytes(uint32_t* bytes) const {
    DiskCounts c;
    if (!bytes || !Counts(root, &c)) return false;
    *bytes = c.totalClusters * c.bytesPerSector * c.sectorsPerCluster;
    return true;
}
