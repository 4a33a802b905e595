// opstream and ipstream: the host's binary streams, and GStreamable, the
// root of the classes that write and read their own bodies.
//
// Both streams are little-endian and work over memory or over a file (a
// Windows path through the Windows stand-in). A DWord is an unsigned 32-bit
// integer, float and double are IEEE single and double precision. The forms
// of the host's own bodies:
//   GString, GFile   a DWord length, then that many bytes (no terminator);
//   GAnimationTrack  the track's own write (GAnimationTrack.h).
// writeBytes/readBytes move count items of itemSize bytes each, as they lie
// in memory (the caller's items are little-endian already on this system).
//
// A write that cannot be done (the file refuses it, the sizes overflow) and
// a read past the end or from a failed stream set a failure state that
// stays: every later read gives zeros (empty strings) and every later write
// is dropped. Callers test good() after reading. A length read from the
// stream is never trusted for an allocation: text and items are read in
// bounded pieces, so a stored length larger than the data left fails after
// reading what there is.
//
// writeStreamable/readStreamable write and read an existing object through
// its own virtual write and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

// The Windows stand-in's file handles (HANDLE), without its headers: they
// would tie every program that includes this one to that library.
struct Win32Object;

class GString;
class GFile;
class GAnimationTrack;
class opstream;
class ipstream;

// Objects that stream their own bodies. A plain GStreamable has no body.
class HOST_EXPORT GStreamable : public GRTTIObject {
    G_RTTI_DECLARE(GStreamable);

public:
    GStreamable();
    ~GStreamable() override;

    virtual void write(opstream& stream);
    virtual void read(ipstream& stream);
};

class HOST_EXPORT opstream {
public:
    // Writes to memory (bytes()).
    opstream();
    // Writes to the file at path, created or emptied; a file that cannot be
    // opened gives a failed stream.
    explicit opstream(const char* path);
    ~opstream();
    opstream(const opstream&) = delete;
    opstream& operator=(const opstream&) = delete;

    bool good() const { return good_; }
    // Sets the failure state (for bodies that cannot be written).
    void fail() { good_ = false; }
    // What a memory stream holds so far.
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    void writeByte(uint8_t value);
    void writeDWord(uint32_t value);
    void writeBytes(const void* data, size_t itemSize, size_t count);
    void writeStreamable(GStreamable& object);

    opstream& operator<<(float value);
    opstream& operator<<(double value);
    opstream& operator<<(const GString& text);
    opstream& operator<<(const GFile& path);
    opstream& operator<<(GAnimationTrack& track);

private:
    void Put(const void* data, size_t size);

    std::vector<uint8_t> bytes_;
    Win32Object* file_ = nullptr;
    bool good_ = true;
};

class HOST_EXPORT ipstream {
public:
    // Reads size bytes at data, which the caller keeps alive.
    ipstream(const void* data, size_t size);
    // Reads the file at path; a file that cannot be opened gives a failed
    // stream.
    explicit ipstream(const char* path);
    ~ipstream();
    ipstream(const ipstream&) = delete;
    ipstream& operator=(const ipstream&) = delete;

    bool good() const { return good_; }
    // Sets the failure state (for bodies that find their data malformed).
    void fail() { good_ = false; }

    uint8_t readByte();
    uint32_t readDWord();
    // Reads count items of itemSize bytes into data (all zeros on failure).
    void readBytes(void* data, size_t itemSize, size_t count);
    void readStreamable(GStreamable& object);

    ipstream& operator>>(float& value);
    ipstream& operator>>(double& value);
    ipstream& operator>>(GString& text);
    ipstream& operator>>(GFile& path);
    ipstream& operator>>(GAnimationTrack& track);

    // Reads count items of T into items, in pieces, so that memory follows
    // the data actually read; false (items emptied) when the stream fails.
    template <typename T>
    bool ReadItems(std::vector<T>& items, size_t count) {
        items.clear();
        constexpr size_t kPiece = 4096;
        while (good_ && items.size() < count) {
            const size_t piece = count - items.size() < kPiece ? count - items.size() : kPiece;
            const size_t at = items.size();
            items.resize(at + piece);
            readBytes(items.data() + at, sizeof(T), piece);
        }
        if (!good_) items.clear();
        return good_;
    }

private:
    // Reads size bytes; on a short read fails and zeros all of them.
    void Get(void* data, size_t size);

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    Win32Object* file_ = nullptr;
    bool good_ = true;
};
