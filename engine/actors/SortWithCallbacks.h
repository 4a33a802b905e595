// SortWithCallbacks: sorts elements it never sees. The caller gives the
// element count and two functions, one comparing the elements at two indices
// and one swapping them; both receive the caller's context pointer, so no
// state outlives or is shared between sorts and a sort may run inside
// another's callbacks.
//
// The order of the result is fixed by the algorithm (a quicksort whose
// Hoare partition follows its pivot by index, with a bubble pass for ranges
// of up to 11 elements): callers that pick "the first of equal elements"
// rely on it. The sort is not stable. Recursion goes into the smaller part
// of each split and the larger is looped on, so the stack depth stays
// logarithmic whatever the input.
#pragma once

#include <cstdint>

// Below 0 when element a sorts before element b, 0 when equal, above 0 when
// after. Called with the pivot's current index, so it must read the elements
// as the swaps so far left them.
using SortCompareFn = int32_t (*)(void* context, uint32_t a, uint32_t b);
// Exchanges elements a and b.
using SortSwapFn = void (*)(void* context, uint32_t a, uint32_t b);

// Sorts elements 0 .. count - 1 into ascending order. Count 0 or 1, or a
// missing function, calls nothing.
void SortWithCallbacks(uint32_t count, SortCompareFn compare, SortSwapFn swap, void* context);
