/*
 * Moves binary values between objects and either memory or a file. The typed writers and readers
 * end in Put and Get, which choose the target by whether file_ is set and which stop transferring
 * once good_ is false. Numbers pass through PutLittle and GetLittle, and item counts through
 * MultiplyFits. The values carry no type tags, so a reader must ask for them in the order and
 * widths in which they were written.
 */
#include "platform/host/GStream.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/host/GAnimationTrack.h"
#include "platform/host/GFile.h"
#include "platform/host/GString.h"
#include "platform/win32/Win32File.h"

namespace {

// Pieces in which a stored length is read, so that a hostile length costs
// no more memory than the data that is there.
constexpr size_t kTextPiece = 4096;

template <typename T>
void PutLittle(opstream& stream, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // this system is little-endian
    stream.writeBytes(bytes, 1, sizeof(T));
}

template <typename T>
T GetLittle(ipstream& stream) {
    uint8_t bytes[sizeof(T)];
    // A failed read fills bytes with zeros, so value is defined in that case too.
    stream.readBytes(bytes, 1, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

bool MultiplyFits(size_t a, size_t b, size_t& product) {
    // Divides rather than multiplies, since a wrapped product could look small enough; a zero a
    // skips the division and gives product 0.
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) return false;
    product = a * b;
    return true;
}

}  // namespace

G_RTTI_DEFINE(GStreamable, "GStreamable", nullptr, GRTTIObject)

GStreamable::GStreamable() = default;

GStreamable::~GStreamable() = default;

void GStreamable::write(opstream&) {}

void GStreamable::read(ipstream&) {}

// --- opstream ---

opstream::opstream() = default;

opstream::opstream(const char* path) {
    file_ = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        // A null file_ also marks a memory stream, so good_ must be false here or Put would
        // collect the bytes in memory.
        file_ = nullptr;
        good_ = false;
    }
}

opstream::~opstream() {
    if (file_) CloseHandle(file_);
}

void opstream::Put(const void* data, size_t size) {
    // An empty write succeeds without touching the target, and may come with a null pointer.
    if (!good_ || size == 0) return;
    if (!file_) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB becomes 1, 1 and 0.5.
        const uint32_t piece = size > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(size);
        uint32_t done = 0;
        // A partial write counts as failure; bytes already written stay in the file.
        if (!WriteFile(file_, bytes, piece, &done, nullptr) || done != piece) {
            good_ = false;
            return;
        }
        bytes += piece;
        size -= piece;
    }
}

void opstream::writeByte(uint8_t value) { Put(&value, 1); }

void opstream::writeDWord(uint32_t value) { PutLittle(*this, value); }

void opstream::writeBytes(const void* data, size_t itemSize, size_t count) {
    size_t size = 0;
    // A null pointer is accepted when the total size is zero.
    if (!MultiplyFits(itemSize, count, size) || (size && !data)) {
        good_ = false;
        return;
    }
    Put(data, size);
}

void opstream::writeStreamable(GStreamable& object) {
    if (auto* streamable = OfClass<GStreamable>(&object))
        streamable->write(*this);
    else
        good_ = false;
}

opstream& opstream::operator<<(float value) {
    PutLittle(*this, value);
    return *this;
}

opstream& opstream::operator<<(double value) {
    PutLittle(*this, value);
    return *this;
}

opstream& opstream::operator<<(const GString& text) {
    const size_t length = text.length();
    // The stored length has 32 bits, so a longer text is refused before anything is written,
    // rather than stored with a cut length.
    if (length > std::numeric_limits<uint32_t>::max()) {
        good_ = false;
        return *this;
    }
    writeDWord(static_cast<uint32_t>(length));
    writeBytes(text.str, 1, length);
    return *this;
}

opstream& opstream::operator<<(const GFile& path) { return *this << static_cast<const GString&>(path); }

opstream& opstream::operator<<(GAnimationTrack& track) {
    track.write(*this);
    return *this;
}

// --- ipstream ---

ipstream::ipstream(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {
    // Failing here keeps Get from copying out of a null pointer; null with size 0 is a valid empty
    // stream.
    if (!data_ && size_) good_ = false;
}

ipstream::ipstream(const char* path) {
    file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        file_ = nullptr;
        good_ = false;
    }
}

ipstream::~ipstream() {
    if (file_) CloseHandle(file_);
}

void ipstream::Get(void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    size_t got = 0;
    if (good_ && !file_) {
        // position_ stays within size_, so this subtraction cannot wrap, while position_ + size
        // could. With 2 bytes left, a read of 4 takes both, moves to the end and then fails below.
        got = size <= size_ - position_ ? size : size_ - position_;
        if (got) std::memcpy(bytes, data_ + position_, got);
        position_ += got;
    } else if (good_) {
        while (got < size) {
            const size_t left = size - got;
            const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
            uint32_t done = 0;
            // ReadFile may deliver less than asked, so the loop goes on until size is reached;
            // zero bytes means the end of the file.
            if (!ReadFile(file_, bytes + got, piece, &done, nullptr) || done == 0) break;
            got += done;
        }
    }
    if (got < size) {
        // A value cut short is no value: all of it reads as zeros.
        good_ = false;
        std::memset(bytes, 0, size);
    }
}

uint8_t ipstream::readByte() {
    uint8_t value = 0;
    Get(&value, 1);
    return value;
}

uint32_t ipstream::readDWord() { return GetLittle<uint32_t>(*this); }

void ipstream::readBytes(void* data, size_t itemSize, size_t count) {
    size_t size = 0;
    if (!MultiplyFits(itemSize, count, size) || (size && !data)) {
        good_ = false;
        return;  // nothing to zero that can be named
    }
    // A read of zero bytes leaves the position and the failure state as they are.
    if (size) Get(data, size);
}

void ipstream::readStreamable(GStreamable& object) {
    if (auto* streamable = OfClass<GStreamable>(&object))
        streamable->read(*this);
    else
        good_ = false;
}

ipstream& ipstream::operator>>(float& value) {
    value = GetLittle<float>(*this);
    return *this;
}

ipstream& ipstream::operator>>(double& value) {
    value = GetLittle<double>(*this);
    return *this;
}

// The text is gathered in a local string and assigned at the end, so a failed read replaces the
// old text with an empty one instead of a fragment.
ipstream& ipstream::operator>>(GString& text) {
    const uint32_t length = readDWord();
    std::string read;
    char piece[kTextPiece];
    while (good_ && read.size() < length) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes.
        const size_t size = length - read.size() < kTextPiece ? length - read.size() : kTextPiece;
        Get(piece, size);
        // After a short read piece holds zeros, which must not be added as text.
        if (good_) read.append(piece, size);
    }
    // A terminator inside the bytes ends the text, as the host's strings do.
    text = good_ ? read.c_str() : "";
    return *this;
}

ipstream& ipstream::operator>>(GFile& path) { return *this >> static_cast<GString&>(path); }

ipstream& ipstream::operator>>(GAnimationTrack& track) {
    track.read(*this);
    return *this;
}
