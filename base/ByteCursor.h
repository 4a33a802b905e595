// Bounds-checked reading and writing of binary layouts in an explicit byte
// order.
//
// ByteCursor reads a byte range front to back. Every read is checked against
// the end: a read past it returns 0 (or null), reads nothing and marks the
// cursor failed; once failed, every later read fails too, so a reader may run
// a whole sequence of reads and test Ok() once. Reads at an offset (U32At ...)
// do not move the cursor; they serve fixed layouts inside a taken range.
//
// ByteWriter writes front to back into a buffer of known capacity, or only
// counts when it has none (to size a block before allocating it). A write
// past the capacity writes nothing and marks the writer overflowed; the
// position still counts every byte asked for.
//
// The Load/Store functions read and write one value at a pointer the caller
// has already checked.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

enum class ByteOrder : uint8_t { Little, Big };

inline constexpr ByteOrder kNativeByteOrder =
    std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;

inline uint16_t LoadU16(const uint8_t* p, ByteOrder order) {
    return order == ByteOrder::Little ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                      : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadU24(const uint8_t* p, ByteOrder order) {
    return order == ByteOrder::Little ? uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16)
                                      : (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

inline uint32_t LoadU32(const uint8_t* p, ByteOrder order) {
    return order == ByteOrder::Little
               ? uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24)
               : (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreU16(uint8_t* p, uint16_t value, ByteOrder order) {
    const auto low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
    p[0] = order == ByteOrder::Little ? low : high;
    p[1] = order == ByteOrder::Little ? high : low;
}

inline void StoreU24(uint8_t* p, uint32_t value, ByteOrder order) {
    for (int i = 0; i < 3; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (2 - i);
        p[i] = static_cast<uint8_t>(value >> shift);
    }
}

inline void StoreU32(uint8_t* p, uint32_t value, ByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        p[i] = static_cast<uint8_t>(value >> shift);
    }
}

// Turns count 32-bit words at p around in place.
inline void SwapWords32(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

inline void SwapWord16(uint8_t* p) { std::swap(p[0], p[1]); }

class ByteCursor {
public:
    ByteCursor() = default;
    // A null data pointer reads as an empty range.
    ByteCursor(const void* data, size_t size, ByteOrder order)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), order_(order) {}

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    ByteOrder Order() const { return order_; }
    bool Ok() const { return !failed_; }
    bool Failed() const { return failed_; }
    // Marks the cursor failed (a reader that finds a bad value).
    void Fail() { failed_ = true; }

    // True when count more bytes are there; otherwise the cursor fails.
    bool Need(uint64_t count) {
        if (failed_ || count > Remaining()) {
            failed_ = true;
            return false;
        }
        return true;
    }
    bool Skip(uint64_t count) {
        if (!Need(count)) return false;
        position_ += static_cast<size_t>(count);
        return true;
    }
    // Moves to an absolute position (failed past the end).
    bool Seek(size_t position) {
        if (failed_ || position > size_) {
            failed_ = true;
            return false;
        }
        position_ = position;
        return true;
    }
    // The next count bytes, or null (failed) when they are not there.
    const uint8_t* Take(uint64_t count) {
        if (!Need(count)) return nullptr;
        const uint8_t* bytes = data_ + position_;
        position_ += static_cast<size_t>(count);
        return bytes;
    }

    uint8_t U8() { return Need(1) ? data_[position_++] : 0; }
    uint16_t U16() { return Read<uint16_t, 2>(LoadU16); }
    uint32_t U24() { return Read<uint32_t, 3>(LoadU24); }
    uint32_t U32() { return Read<uint32_t, 4>(LoadU32); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }

    // Reads at offset from the start of the range without moving.
    uint8_t U8At(size_t offset) { return NeedAt(offset, 1) ? data_[offset] : 0; }
    uint16_t U16At(size_t offset) { return NeedAt(offset, 2) ? LoadU16(data_ + offset, order_) : 0; }
    uint32_t U24At(size_t offset) { return NeedAt(offset, 3) ? LoadU24(data_ + offset, order_) : 0; }
    uint32_t U32At(size_t offset) { return NeedAt(offset, 4) ? LoadU32(data_ + offset, order_) : 0; }
    int32_t I32At(size_t offset) { return static_cast<int32_t>(U32At(offset)); }

    // Reads count 32-bit words (integers or floats) into out, as a block copy
    // when the order is the machine's.
    bool Words(void* out, uint64_t count) {
        const uint8_t* bytes = count <= UINT64_MAX / 4 ? Take(count * 4) : nullptr;
        if (!bytes && count > 0) {
            failed_ = true;
            return false;
        }
        if (count == 0) return !failed_;
        if (order_ == kNativeByteOrder) {
            std::memcpy(out, bytes, static_cast<size_t>(count) * 4);
        } else {
            auto* words = static_cast<uint32_t*>(out);
            for (size_t i = 0; i < count; ++i) words[i] = LoadU32(bytes + 4 * i, order_);
        }
        return true;
    }

private:
    template <typename T, size_t N>
    T Read(T (*load)(const uint8_t*, ByteOrder)) {
        if (!Need(N)) return 0;
        const T value = load(data_ + position_, order_);
        position_ += N;
        return value;
    }
    bool NeedAt(size_t offset, size_t count) {
        if (failed_ || offset > size_ || count > size_ - offset) {
            failed_ = true;
            return false;
        }
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    ByteOrder order_ = ByteOrder::Little;
    bool failed_ = false;
};

class ByteWriter {
public:
    // Counts only.
    explicit ByteWriter(ByteOrder order) : order_(order) {}
    ByteWriter(void* out, size_t capacity, ByteOrder order)
        : out_(static_cast<uint8_t*>(out)), capacity_(out ? capacity : 0), order_(order) {}

    size_t Position() const { return position_; }
    bool Overflowed() const { return overflow_; }
    bool Counting() const { return out_ == nullptr; }

    // Writes n bytes of source (zeros when source is null).
    void Bytes(const void* source, size_t n) {
        if (Room(position_, n) && n > 0) {
            if (source)
                std::memcpy(out_ + position_, source, n);
            else
                std::memset(out_ + position_, 0, n);
        }
        position_ += n;
    }
    void Zeros(size_t n) { Bytes(nullptr, n); }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) { Put<2>(v, StoreU16); }
    void U24(uint32_t v) { Put<3>(v, StoreU24); }
    void U32(uint32_t v) { Put<4>(v, StoreU32); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // count 32-bit words from source (integers or floats).
    void Words(const void* source, size_t count) {
        if (count == 0) return;
        if (order_ == kNativeByteOrder) {
            Bytes(source, count * 4);
        } else {
            const auto* words = static_cast<const uint32_t*>(source);
            for (size_t i = 0; i < count; ++i) U32(words[i]);
        }
    }

    // Writes over bytes already written (at an absolute position).
    void U8At(size_t at, uint8_t v) {
        if (Room(at, 1)) out_[at] = v;
    }
    void U16At(size_t at, uint16_t v) {
        if (Room(at, 2)) StoreU16(out_ + at, v, order_);
    }
    void U32At(size_t at, uint32_t v) {
        if (Room(at, 4)) StoreU32(out_ + at, v, order_);
    }

private:
    // True when n bytes at at fit; marks the overflow otherwise (counting
    // writers never write).
    bool Room(size_t at, size_t n) {
        if (!out_) return false;
        if (at > capacity_ || n > capacity_ - at) {
            overflow_ = true;
            return false;
        }
        return true;
    }
    template <size_t N, typename T>
    void Put(T value, void (*store)(uint8_t*, T, ByteOrder)) {
        if (Room(position_, N)) store(out_ + position_, value, order_);
        position_ += N;
    }

    uint8_t* out_ = nullptr;
    size_t capacity_ = 0;
    size_t position_ = 0;
    ByteOrder order_;
    bool overflow_ = false;
};
