// A compile-time loop for the span registrations: one call per index, each
// with the index as a constant, so that every row or group instantiates
// its own member.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// Calls one(std::integral_constant<size_t, K>{}) for every K below N, in
// order. The calls are folded in batches of at most kIndexBatch, and the
// batches in one fold of at most as many: a single fold over hundreds of
// rows nests past the expression depth some compilers allow (clang's 256).
inline constexpr size_t kIndexBatch = 64;

template <size_t N, class One>
void ForEachIndex(One&& one) {
    static_assert(N <= kIndexBatch * kIndexBatch, "more indices than two levels of batches hold");
    const auto batch = [&one]<size_t B>(std::integral_constant<size_t, B>) {
        constexpr size_t first = B * kIndexBatch;
        constexpr size_t count = N - first < kIndexBatch ? N - first : kIndexBatch;
        [&one]<size_t... I>(std::index_sequence<I...>) {
            (one(std::integral_constant<size_t, first + I>{}), ...);
        }(std::make_index_sequence<count>{});
    };
    [&batch]<size_t... B>(std::index_sequence<B...>) {
        (batch(std::integral_constant<size_t, B>{}), ...);
    }(std::make_index_sequence<(N + kIndexBatch - 1) / kIndexBatch>{});
}
