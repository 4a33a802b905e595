// Byte-order primitives of the toolbox emulation library: each reverses the
// bytes of one value in place. Addresses need no alignment; null does nothing.
#pragma once

void ToolboxSwap32(void* address);
void ToolboxSwap16(void* address);
void ToolboxSwapFloat(void* address);
