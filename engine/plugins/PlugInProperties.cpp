/*
 * Turns the bytes of a plug-in's property list into a PlugInProperties. The parser walks the
 * records in order, checks each length against the bytes left, and passes text values to two
 * helpers that also guard the fields. Values are stored as they are met, so a list that breaks off
 * keeps what came before it.
 */
#include "engine/plugins/PlugInProperties.h"

#include <cstring>

#include "base/ByteCursor.h"

namespace {

constexpr size_t kCountAt = 4;
constexpr size_t kFirstPropertyAt = 8;
constexpr size_t kPropertyHeadBytes = 16;
constexpr size_t kKeyAt = 4;
constexpr size_t kLengthAt = 12;

// A length-prefixed text whose count fits the data.
bool TakeText(const uint8_t* data, uint32_t length, unsigned char* field) {
    // The count byte is part of length: at length 5 a count of 4 passes and 5 bytes are copied, a
    // count of 5 is refused. The largest count, 255, copies 256 bytes, exactly the field.
    if (length < 1 || data[0] > length - 1) return false;
    std::memcpy(field, data, size_t{data[0]} + 1);
    return true;
}

// The text up to its zero or the end of the data; a text that does not fit
// the field leaves it empty.
void TakeEntryPoint(const uint8_t* data, uint32_t length, char* field) {
    const void* zero = std::memchr(data, 0, length);
    const size_t chars = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : length;
    // 255 characters and the closing zero fill the field; 256 would leave no place for the zero.
    if (chars >= kPlugInTextBytes) {
        field[0] = '\0';
        return;
    }
    std::memcpy(field, data, chars);
    field[chars] = '\0';
}

}  // namespace

int32_t ParsePlugInProperties(const uint8_t* list, size_t size, PlugInProperties* properties) {
    if (!properties) return 0;
    *properties = PlugInProperties();
    if (!list || size < kFirstPropertyAt) return 0;
    const int32_t count = static_cast<int32_t>(LoadU32(list + kCountAt, ByteOrder::Little));
    bool kind = false, name = false, category = false, version = false;
    size_t at = kFirstPropertyAt;
    for (int32_t i = 0; i < count; ++i) {
        // at never passes size, because every advance is first checked against room, so this
        // unsigned subtraction cannot wrap.
        if (size - at < kPropertyHeadBytes) break;
        const uint8_t* property = list + at;
        const uint32_t key = LoadU32(property + kKeyAt, ByteOrder::Little);
        const uint32_t length = LoadU32(property + kLengthAt, ByteOrder::Little);
        const size_t room = size - at - kPropertyHeadBytes;
        if (length > room) break;
        const uint8_t* data = property + kPropertyHeadBytes;
        switch (key) {
            case kPropertyKind:
                if (length >= 4) {
                    properties->kind = LoadU32(data, ByteOrder::Little);
                    kind = true;
                }
                break;
            // A malformed repeat of a key leaves the earlier text and its flag alone; a good
            // repeat replaces the text.
            case kPropertyName: name = TakeText(data, length, properties->name) || name; break;
            case kPropertyCategory: category = TakeText(data, length, properties->category) || category; break;
            case kPropertyVersion:
            case kPropertyInterfaceVersion:
                if (length >= 4) {
                    properties->version = static_cast<int32_t>(LoadU32(data, ByteOrder::Little));
                    version = true;
                }
                break;
            case kPropertyPowerPc:
                if (length >= 8) {
                    properties->powerPc[0] = static_cast<int32_t>(LoadU32(data, ByteOrder::Little));
                    properties->powerPc[1] = static_cast<int32_t>(LoadU32(data + 4, ByteOrder::Little));
                }
                break;
            case kPropertyEntryPoint: TakeEntryPoint(data, length, properties->entryPoint); break;
            default: break;  // 'host', 'm68k' and unknown keys
        }
        // The padding to a multiple of 4 may be missing after the last one.
        const size_t padded = (size_t{length} + 3) & ~size_t{3};
        // A length of 5 pads to 8; with 5 to 7 bytes of room the value is already stored and the
        // walk just ends.
        if (padded > room) break;
        at += kPropertyHeadBytes + padded;
    }
    return kind && name && category && version ? 1 : 0;
}
