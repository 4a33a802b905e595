#include "engine/port/ClipboardDispatcher.h"

namespace {

constexpr int32_t kGetData = 0;
constexpr int32_t kPutData = 1;
constexpr int32_t kQueryData = 2;
constexpr int32_t kFirstRefused = 3;
constexpr int32_t kLastRefused = 4;

}  // namespace

uint8_t ClipboardDispatcher(int32_t operation, intptr_t a, void*, ToolboxHandle, uint32_t, void*, int32_t* f) {
    switch (operation) {
        case kGetData:
            if (f) *f = kClipboardNoData;
            return 0;
        case kPutData:
        case kQueryData: return 0;
        default:
            if (operation >= kFirstRefused && operation <= kLastRefused) return 0;
            return static_cast<uint8_t>(a);
    }
}
