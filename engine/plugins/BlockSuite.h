// "AI Block Suite": memory blocks of the C runtime heap with their size in a
// header in front, handed to plug-ins.
#pragma once

#include "engine/plugins/PluginInterface.h"

// NewBlock, DisposeBlock, ResizeBlock, GetBlockSize and the two entries
// without a name (the second clears its two words).
void FillBlockSuite(BlockSuite& table);
