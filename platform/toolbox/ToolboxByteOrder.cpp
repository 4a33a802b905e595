/*
 * Swaps mirrored bytes in place through one template, working on unsigned char so that neither the
 * value's type nor its alignment matters.
 */
#include "platform/toolbox/ToolboxByteOrder.h"

#include <utility>

namespace {

template <int Bytes>
void Reverse(void* address) {
    if (!address) return;
    auto* b = static_cast<unsigned char*>(address);
    for (int i = 0; i < Bytes / 2; ++i) std::swap(b[i], b[Bytes - 1 - i]);
}

}  // namespace

void ToolboxSwap32(void* address) { Reverse<4>(address); }
void ToolboxSwap16(void* address) { Reverse<2>(address); }
void ToolboxSwapFloat(void* address) { Reverse<4>(address); }
