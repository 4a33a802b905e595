// Catalogue of the toolbox emulation library: volumes, folder ids, the
// default folder, catalogue entries and file specifications, over the Windows
// file system of platform/win32.
//
// Volumes are the drive letters: A: is volume -1, B: -2, C: -3 ... Z: -26;
// volume 0 in a call means the default folder's volume. Folder id 2 is a
// volume's root; other folders get ids from 16 up the first time the library
// meets them, and keep them for the life of the process (one id per host
// folder and volume). Folder id 0 in a call means the default folder when
// the volume is the default one, and the volume's root otherwise.
//
// The default folder starts as the folder of the module's file name
// (GetModuleFileNameA).
//
// Names are length-prefixed texts. A name given with a folder is a Windows
// path: one with a drive ("C:\x") stands alone, one starting with '\' starts
// at the volume's root, any other is taken relative to the folder.
//
// Catalogue entries of a folder are numbered from 1 in the order of the
// folder listing (sorted by name, ignoring case). An entry's file type comes
// from its extension (ToolboxFileTypes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Result codes (the classic toolbox values; -43 is kToolboxFileNotFound).
inline constexpr int16_t kToolboxIoError = -36;
inline constexpr int16_t kToolboxNoSuchVolume = -35;
inline constexpr int16_t kToolboxBadName = -37;
inline constexpr int16_t kToolboxFileLocked = -45;
inline constexpr int16_t kToolboxFileBusy = -47;
inline constexpr int16_t kToolboxParamError = -50;
inline constexpr int16_t kToolboxBadFileReference = -51;
inline constexpr int16_t kToolboxFolderNotFound = -120;

inline constexpr int32_t kToolboxRootFolderId = 2;
inline constexpr uint8_t kCatalogFolderAttribute = 0x10;
// Bytes of a full length-prefixed name buffer.
inline constexpr int32_t kCatalogNameBytes = 256;

// Parameter record of the folder and catalogue calls. The library's record
// is 116 bytes, little-endian, holding the name buffer's address; this is
// its 64-bit form with named fields (their offsets in the library's layout
// noted). Fields not listed there are zero when the engine passes a record.
struct CatalogRecord {
    unsigned char* name = nullptr;          // 20: length-prefixed name, in and out
    int32_t nameBytes = kCatalogNameBytes;  // size of the name buffer (names are cut to fit)
    int16_t volume = 0;                     // 24
    int16_t index = 0;                      // 30: entry index from 1 (catalogue calls)
    uint8_t attributes = 0;                 // 32: bit 4 = folder
    uint8_t cleared = 0;                    // 33: cleared before every catalogue call
    uint32_t code = 0;                      // 32 in specification records: a four-character code
    uint32_t fileType = 0;                  // 36
    uint32_t creator = 0;                   // 40: the file's creator (0: unknown)
    int32_t folderId = 0;                   // 52: in, the folder; out, a sub-folder's own id
    int32_t parentFolderId = 0;             // 108: the folder that holds the entry
};

// Record of the file-location query (the library's 68-byte record).
struct FileLocationRecord {
    unsigned char* name = nullptr;          // 20: receives the file's name when not null
    int32_t nameBytes = kCatalogNameBytes;
    int16_t volume = 0;                     // 24, out
    int16_t fileReference = 0;              // 26, in: an open resource file
    int32_t parentFolderId = 0;             // 64, out
};

// A file specification: volume, parent folder and leaf name.
struct ToolboxFileSpec {
    int16_t volume = 0;
    int32_t parentId = 0;
    unsigned char name[kCatalogNameBytes] = {};
};

// Sets bits of the library's two mode words: word = (word & ~mask) |
// (value & mask). Returns 0.
int16_t ToolboxSetModeFlags(uint32_t mask1, uint32_t value1, uint32_t mask2, uint32_t value2);
uint32_t ToolboxModeFlags(int32_t word);

// Makes the folder (volume, folderId, name) the default folder and writes its
// volume and id into the record. The default is unchanged on failure.
int16_t ToolboxGetFolderInfo(CatalogRecord* record, int32_t async);
// Without a name: the default folder's volume and id. With a name: the volume
// and id of that folder, the default unchanged.
int16_t ToolboxResolvePath(CatalogRecord* record, int32_t async);
// Entry record->index of folder (volume, folderId): name, attributes, file
// type (files), own id (folders) and parentFolderId. kToolboxFileNotFound past
// the last entry.
int16_t ToolboxGetCatalogEntry(CatalogRecord* record, int32_t async);
// Resolves a specification record (volume, folderId, optional name of a
// Windows path) to the folder it names, or, for a file, to the folder that
// holds it: the record gets that folder's volume and id. flag is ignored.
int16_t ToolboxResolveSpec(CatalogRecord* spec, int32_t flag);
// Specification of name in (volume, folderId). Fills spec when the folder
// that would hold the file exists: 0 when the file exists too,
// kToolboxFileNotFound when not. kToolboxFolderNotFound, kToolboxBadName
// (empty name, leaf above 255 characters) or kToolboxNoSuchVolume otherwise.
int16_t ToolboxMakeFileSpec(int16_t volume, int32_t folderId, const unsigned char* name, ToolboxFileSpec* spec);
// Deletes the file of spec: kToolboxFileNotFound, kToolboxFileLocked
// (read-only), kToolboxFileBusy (open, or a folder) on failure.
int16_t ToolboxDeleteFileSpec(const ToolboxFileSpec* spec);
// Location of an open resource file: volume, parent folder id and name.
// kToolboxBadFileReference for a reference that is not open.
int16_t ToolboxGetFileLocation(FileLocationRecord* record);

// Finder information of a file: its type and creator (four-character codes,
// first character in the most significant byte).
struct FinderInfoRecord {
    uint32_t fileType = 0;
    uint32_t creator = 0;
};
// Host files carry no Finder information: the library keeps what
// ToolboxSetFinderInfo stores, tied to the file (Win32FileKey) for the
// life of the process, and writes nothing beside the file. name is a
// length-prefixed Windows path taken in (volume, default folder).
// ToolboxGetFinderInfo answers the kept record, or else the type of the
// name's extension (ToolboxFileTypes.h) with creator 0. Both give
// kToolboxFileNotFound for a file that does not exist (or a folder),
// kToolboxBadName or a folder error for a name that cannot be resolved,
// kToolboxParamError without a record.
int16_t ToolboxGetFinderInfo(const unsigned char* name, int16_t volume, FinderInfoRecord* info);
int16_t ToolboxSetFinderInfo(const unsigned char* name, int16_t volume, const FinderInfoRecord* info);

// The library's own helpers: the Windows path of a folder or specification
// (cut never: false when it does not fit in capacity bytes).
bool ToolboxFolderPath(int16_t volume, int32_t folderId, char* out, size_t capacity);
bool ToolboxFileSpecPath(const ToolboxFileSpec* spec, char* out, size_t capacity);
// The identity of the folder (volume, folderId) on the disk (Win32FileKey):
// two ids of one folder (reached through a link, say) give the same key.
// False when the folder is unknown or gone.
bool ToolboxFolderKey(int16_t volume, int32_t folderId, std::string* key);


// --- The two path calls of the host's universe start (ToolboxCatalog.cpp) ---
// The folder id of the folder a Windows path names, and its volume in
// *volume; 0 (and volume 0) when the path is empty, longer than a name can
// hold (255 characters) or names no existing folder. The default folder is
// unchanged.
int32_t ToolboxResolveFolderPath(const char* winPath, int16_t* volume);
// The application volume: the volume of the folder that held the module's
// file when the library first needed its default folder, whatever the
// default folder has become since.
int16_t ToolboxApplicationVolume();
