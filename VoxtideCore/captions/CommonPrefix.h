#pragma once

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <ranges>

// How many leading elements of the two sequences are equal: where a transcript or its
// rows start to differ from what was held before.
template <std::ranges::forward_range A, std::ranges::forward_range B>
[[nodiscard]] qsizetype commonPrefixCount(const A &a, const B &b)
{
    return qsizetype(std::ranges::distance(std::ranges::begin(a), std::ranges::mismatch(a, b).in1));
}
