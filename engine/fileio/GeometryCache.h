// GeometryCache: a reference-counted table of decoded meshes, so that a
// geometry file is parsed once however many actors use it.
//
// Entries are keyed either by file (name, path, volume and folder) or by
// resource (name, resource id and resource file). Names and paths are
// compared exactly and whole (the entry's fixed fields hold them cut, for
// display only); a path given in engine ':' form also matches an entry
// stored under its Windows form. One function makes a file entry's key, for
// storing and for asking alike; a group of an OBJ file is named as the OBJ
// reader keeps group names (GroupEntryName), whatever name a request gives.
//
// Reference counts: an entry starts at 1. Loads without keep references set
// it back to 0, so the mesh serves the load that caused it and is freed by
// the next Purge unless a user took a reference meanwhile (FindOrLoad with
// addReference). Release drops one reference and frees the entry at 0. The
// cache owns its meshes and frees every entry it still holds when it is
// destroyed.
//
// A mesh somebody holds is shared as it was read; a mesh nobody holds was
// read since the last Purge, so it is what its file holds now. The groups of
// an OBJ file (LoadObjGroups) keep that rule this way: a group read since
// the last Purge stays at 0 until the Purge (a later request of the same
// read finds it without reading the file again); one read before goes at
// its last give-back; a request for a group the cache lacks reads the file
// once per Purge and adds the groups nobody holds, leaving held ones as
// they are.
//
// A file the OBJ reader refuses (it names too many materials, its data is
// damaged, it needs more than a read may take) is said so once, with the
// reason, when it is read (a message of kReaderMessageList) and remembered,
// by the host file it opens, until ForgetRefusals (at the start of each
// scene read): later requests of it, whole or by group, in any letter case,
// during the read or after it (an alternate geometry switched to in some
// frame), are answered from that memory without reading the file again.
// Asking it costs a request for another file nothing on the disk unless
// its path could name a refused file (maps, as written, to a refused
// file's host path but for ASCII case). A file that does not open is not
// remembered: the caller says so as it sees fit.
//
// A mesh handed out with a reference is shared: no user writes into it. A
// user that is about to change its mesh trades its reference for a mesh of
// its own (MakeOwn). The first hand-out brings the mesh into the state every
// user would bring it into (validated, normal arrays sized), so that using
// it writes nothing, and records its content checksum (GeometryChecksum.h).
// Builds with VORIZ_CHECK_SHARED_MESHES compare the checksum at every
// hand-out, give-back and removal and stop the process at once on a
// difference: a write in place into a shared mesh.
//
// An OBJ file is opened by the path as given: callers give the path a scene
// names joined to the folder it is named from (JoinWindowsPath), since a
// relative one would be taken in the process's working folder. The engine
// current folder is a part of the key only.
//
// One cache exists per engine universe; the caller makes and destroys it.
// Making one sets the decoder's vertex offset (FileIoState.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/port/ObjList.h"

inline constexpr int32_t kGeometryCacheNameBytes = 258;  // at most 257 characters and a terminator
inline constexpr int32_t kGeometryCachePathBytes = 256;  // at most 255 characters and a terminator
// A resource file reference that means "the current resource file".
inline constexpr int16_t kCurrentResourceFile = -1;  // 0xFFFF

struct GeometryCacheEntry {
    Geometry* geometry = nullptr;  // owned
    int32_t referenceCount = 1;
    int32_t resourceId = 0;       // resource key; 0 for file entries
    int16_t resourceFile = 0;     // resource key; 0 for file entries
    char name[kGeometryCacheNameBytes] = {};
    uint32_t volume = 0;          // file key
    uint32_t folder = 0;          // file key
    char path[kGeometryCachePathBytes] = {};  // file key; empty for resource entries
    bool sealed = false;    // handed out with a reference at least once
    uint64_t checksum = 0;  // of the mesh's content when it was sealed
    bool fileGroup = false; // one group of a file read by LoadObjGroups
    uint32_t generation = 0;  // the cache's purge count when it was made
    // The name and path the entry is keyed by, whole (name and path above
    // hold them cut to their fields).
    std::string keyName;
    std::string keyPath;
};

// How a request for an OBJ file or one of its groups ended (ShareObjFile,
// ShareObjGroup). FileUnread: the file did not open; FileRefused: the OBJ
// reader refused it, which the cache has said.
enum class GroupRequest { Found, FileUnread, NoSuchGroup, FileRefused };

// Entries of kReaderMessageList that say the OBJ reader refused a file, by
// its reason ("%s": the file's Windows path).
inline constexpr int16_t kObjTooManyMaterialsMessage = 73;
inline constexpr int16_t kObjDamagedMessage = 74;
inline constexpr int16_t kObjTooLargeMessage = 75;

// An entry whose count is not matched by the holders found (see
// GeometryCache::UnheldReferences).
struct UnheldReference {
    const GeometryCacheEntry* entry = nullptr;
    int32_t held = 0;  // holders found; entry->referenceCount is the count
};

class GeometryCache {
public:
    GeometryCache();
    ~GeometryCache();
    GeometryCache(const GeometryCache&) = delete;
    GeometryCache& operator=(const GeometryCache&) = delete;

    // The cached mesh, or null. A non-null path selects the file key, else
    // the resource key. When nothing matches and loadIfMissing is set with
    // no path, LoadResourceGeometry runs, the lookup is repeated and the
    // entry it made gives its own reference back. With addReference the
    // found entry's count rises by 1.
    Geometry* FindOrLoad(const char* name, int32_t resourceId, int16_t resourceFile, bool loadIfMissing,
                         bool addReference, const char* path, uint32_t volume, uint32_t folder);

    // A new entry with count 1 owning geometry. With a null mesh, or when
    // an entry with the key exists (its count then rises by 1 and geometry
    // is not taken), true at once. False when the entry cannot be made.
    int16_t AddResourceEntry(Geometry* geometry, const char* name, int32_t resourceId, int16_t resourceFile);
    int16_t AddFileEntry(Geometry* geometry, const char* name, uint32_t volume, uint32_t folder, const char* path);

    bool HasResource(int32_t resourceId, int16_t resourceFile) const;
    // Some entry is keyed by the file (a whole file or one of its groups).
    bool HasFile(uint32_t volume, uint32_t folder, const char* path) const;
    // Some entry owns exactly this mesh.
    bool HoldsGeometry(const Geometry* geometry) const { return geometry && FindByGeometry(geometry); }
    // False when a mesh handed out with a reference no longer has the
    // content it had then (a user wrote into it); true otherwise, and for a
    // mesh the cache does not hold.
    bool IsIntact(const Geometry* geometry) const;
    // This build stops on a write in place (VORIZ_CHECK_SHARED_MESHES).
    static bool ChecksSharedMeshes();

    // False when no entry holds the mesh; else one reference less, and at 0
    // or below the entry and its mesh are freed (a group read since the
    // last Purge waits for the Purge).
    bool Release(const Geometry* geometry);
    // For a holder of one reference to geometry that is about to change it:
    // a mesh of the holder's own in place of the reference. When that
    // reference is the last of an entry that would go at its give-back (see
    // Release), the entry lets go of its mesh, which is returned as it is
    // (the holder now owns it; nothing is copied, so a pointer to it stays
    // valid); otherwise (others hold it, or it is a group read since the
    // last Purge) a deep copy (flags and material records kept) and the
    // reference is given back. geometry itself when no entry holds it. Null,
    // the reference kept, when the copy cannot be made.
    Geometry* MakeOwn(Geometry* geometry);
    // Frees every entry whose count is below 1, and forgets which files
    // LoadObjGroups read.
    void Purge();
    // Forgets which files the OBJ reader refused: the next request reads
    // them again.
    void ForgetRefusals();
    // The entries whose count differs from held(mesh), the number of
    // references its users are known to hold, in entry order. An entry that
    // counts more holds references nobody will give back; one that counts
    // fewer will be freed under a user.
    std::vector<UnheldReference> UnheldReferences(const std::unordered_map<const Geometry*, int32_t>& held) const;
    // Stops the process (check builds; VORIZ_CHECK_SHARED_MESHES) when
    // UnheldReferences finds an entry, naming it, its count and the
    // holders; when says where the check ran. True when none is found.
    bool CheckReferences(const std::unordered_map<const Geometry*, int32_t>& held, const char* when) const;

    // Reads an OBJ file (a joined Windows path) into a file entry named by the path,
    // keyed in the engine current folder; true at once when that entry is cached
    // (groups of the file cached by LoadObjGroups are other entries). Without
    // keepReferences the new entry's count is 0. False when the file cannot
    // be read (or was refused since ForgetRefusals) or the entry cannot be
    // made; refused (may be null) says whether the OBJ reader refused it,
    // now or since ForgetRefusals.
    bool LoadObjFile(const char* path, bool keepReferences, bool* refused = nullptr);
    // The mesh of an OBJ file (Windows path) shared by every user that names
    // it while its entry lasts: read into a file entry named by the path (as
    // LoadObjFile) and handed out with one reference more each time. Null
    // when the file cannot be read; result (may be null) says whether it did
    // not open or was refused. Users release it (Release) and take a copy of
    // their own before they change it.
    Geometry* ShareObjFile(const char* path, GroupRequest* result = nullptr);
    // As LoadObjFile, but each named group becomes an entry of its own
    // (named by GroupEntryName, keyed by the path); the full mesh is freed.
    // A group somebody holds keeps its entry, as it was read. A file read
    // since the last Purge is not read again: the answer is the one it gave
    // then. False when the file cannot be read, when an entry cannot be
    // made, and when the mesh has group slots but none is named; refused
    // (may be null) as for LoadObjFile.
    bool LoadObjGroups(const char* path, bool keepReferences, bool* refused = nullptr);
    // One group of an OBJ file (a joined Windows path, keyed in the engine current folder),
    // named as a scene gives it, with one reference added: the cached entry,
    // else the file's groups read (LoadObjGroups) and the group found among
    // them. Null when the file cannot be read or holds no such group;
    // result (may be null) says which.
    Geometry* ShareObjGroup(const char* group, const char* path, GroupRequest* result = nullptr);
    // The cached mesh of one group of an OBJ file, asked for as ShareObjGroup
    // asks for it, without a reference: nothing is read. Null when the cache
    // does not hold the group.
    Geometry* FindObjGroup(const char* group, const char* path);
    // The name a group is cached under: the name as the OBJ reader keeps it
    // (blanks dropped, 15 characters kept). out holds kGroupNameBytes.
    static void GroupEntryName(const char* group, char* out);

    // Load from the 'ACTR' resource resourceId of resourceFile
    // (kCurrentResourceFile: the current one); the current resource file is
    // restored afterwards. LoadResourceGeometries adds every record not yet
    // cached (true at once when the resource key is cached);
    // LoadResourceGeometry adds the first record named name. Records are
    // decoded with the vertex offset. A missing resource or record is "not
    // found" and leaves OutOfMemoryFlag alone. status (may be null) receives
    // a kGeometryResource... code.
    bool LoadResourceGeometries(int32_t resourceId, int16_t resourceFile, bool keepReferences,
                                int32_t* status = nullptr);
    bool LoadResourceGeometry(const char* name, int32_t resourceId, int16_t resourceFile,
                              int32_t* status = nullptr);

    int32_t Count() const { return count_; }
    // The OBJ files read so far (LoadObjFile and LoadObjGroups, each read a
    // file opened, or tried, and parsed).
    int32_t FileReads() const { return fileReads_; }
    // Entry at a 1-based position (null outside 1..Count()).
    GeometryCacheEntry* EntryAt(int32_t position) const;

private:
    GeometryCacheEntry* FindByFileKey(const char* name, const char* path, uint32_t volume, uint32_t folder) const;
    GeometryCacheEntry* FindByResourceKey(const char* name, int32_t resourceId, int16_t resourceFile) const;
    GeometryCacheEntry* FindByGeometry(const Geometry* geometry) const;
    // The number of entries kept under a file's key (path itself or its
    // Windows form).
    int32_t FileEntryCount(uint32_t volume, uint32_t folder, const char* path) const;
    int16_t Append(GeometryCacheEntry* entry);
    // The entry's mesh handed out with one more reference: sealed at the
    // first hand-out, checked at every later one.
    Geometry* HandOut(GeometryCacheEntry* entry);
    // Stops the process when the entry's mesh was written into (check
    // builds only).
    void CheckIntact(const GeometryCacheEntry* entry) const;
    // Stops the process when a reference is given back that the entry does
    // not count (check builds only).
    void CheckGiveBack(const GeometryCacheEntry* entry) const;
    // AddFileEntry for a key known not to be cached: the new entry is the
    // last one.
    int16_t AppendFileEntry(Geometry* geometry, const char* name, uint32_t volume, uint32_t folder, const char* path,
                            bool fileGroup);
    // The entry of a group of an OBJ file (Windows path) in (volume,
    // folder), the group named as a scene gives it; null when not cached.
    GeometryCacheEntry* FindObjGroupEntry(const char* group, const char* path, uint32_t volume, uint32_t folder) const;
    // The OBJ file read, or null: not opened, or refused by the reader
    // (said and remembered by the file it opens, whatever the letter case
    // of its path; a refused file is not read again until ForgetRefusals).
    // refused (may be null) says which: set when it was refused.
    Geometry* ReadObjFile(const char* path, bool* refused);
    // Whether the OBJ reader refused the file path opens since
    // ForgetRefusals. The disk is looked at only for a path that folds as
    // a refused file's (RefusalFold).
    bool Refused(const char* path) const;
    // Takes the entry out of the list (at position when known, else found);
    // freeMesh: its mesh is freed too.
    void Remove(GeometryCacheEntry* entry, bool freeMesh = true, int32_t position = 0);
    // The entry goes when its last reference is given back: all but a group
    // read since the last Purge.
    bool GoesAtLastGiveBack(const GeometryCacheEntry* entry) const {
        return !entry->fileGroup || entry->generation != generation_;
    }

    int32_t count_ = 0;
    ObjList entries_;
    uint32_t generation_ = 0;  // Purges so far
    std::unordered_map<const Geometry*, GeometryCacheEntry*> byGeometry_;
    // File entries by file key and name (FileEntryKey).
    std::unordered_map<std::string, GeometryCacheEntry*> byFileKey_;
    // The number of entries per file key (FileKey).
    std::unordered_map<std::string, int32_t> files_;
    // The files (FileKey) LoadObjGroups read since the last Purge, with its
    // answer.
    std::unordered_map<std::string, bool> groupsRead_;
    // The files (RefusalKey) the OBJ reader refused since ForgetRefusals,
    // and their paths folded (RefusalFold).
    std::unordered_set<std::string> refused_;
    std::unordered_set<std::string> refusedFolds_;
    int32_t fileReads_ = 0;
};

// Called before a geometry file is loaded by path; checks nothing and
// gives 1.
int32_t CheckGeometryFile(uint32_t volume, uint32_t folder, const char* path, int32_t flags);
