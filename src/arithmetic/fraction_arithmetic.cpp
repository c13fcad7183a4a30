#include "fraction_arithmetic.h"

#include <algorithm>
#include <limits>

namespace somma {

namespace {

constexpr std::uint32_t kLargestWholeNumber = std::numeric_limits<std::int32_t>::max();

// The search tests every candidate in order, as promised, but never divides inside the loop.
// For each denominator it carries the gap from the current candidate up to the next multiple of
// that denominator: a candidate is a multiple exactly when its gap is zero, and the gap of the
// next candidate follows from the current one by a subtraction. Candidates are tested a block of
// kBlock at a time, candidate `offset` of the block being a multiple exactly when `offset` equals
// the block's gap; every lane does the same two comparisons, which the compiler turns into
// vector instructions. Only the block that holds the answer is looked at one candidate at a time.
constexpr std::uint32_t kBlock = 64;

bool block_holds_common_multiple(std::uint32_t gap_to_larger, std::uint32_t gap_to_smaller) {
    // Unsigned flags rather than bool, and no early exit, so that the loop vectorises. Valid
    // while kBlock is at most the smaller denominator: within the block, each denominator then
    // has at most one multiple, at offset == gap.
    std::uint32_t hits = 0;
    for (std::uint32_t offset = 0; offset < kBlock; ++offset) {
        hits |= static_cast<std::uint32_t>(offset == gap_to_larger) &
                static_cast<std::uint32_t>(offset == gap_to_smaller);
    }
    return hits != 0;
}

// The gap to the next multiple of `denominator`, `step` candidates further on. step is at most
// the denominator, so the gap wraps at most once and nothing overflows.
std::uint32_t step_gap(std::uint32_t gap, std::uint32_t step, std::uint32_t denominator) {
    return gap >= step ? gap - step : gap + (denominator - step);
}

}  // namespace

std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b) {
    if (a <= 0 || b <= 0) {
        return std::nullopt;
    }
    if (a == b) {
        return a;
    }
    const auto larger = static_cast<std::uint32_t>(std::max(a, b));
    const auto smaller = static_cast<std::uint32_t>(std::min(a, b));

    // The first candidate is the larger denominator itself. Unsigned, so that it can be compared
    // with the bound before it is stepped.
    std::uint32_t candidate = larger;
    std::uint32_t gap_to_larger = 0;
    std::uint32_t gap_to_smaller = (smaller - larger % smaller) % smaller;

    // A block is used only while the first candidate after it is still within the bound, so
    // that the candidate never steps past INT32_MAX and the bound is always seen below.
    if (smaller >= kBlock) {
        while (kLargestWholeNumber - candidate >= kBlock &&
               !block_holds_common_multiple(gap_to_larger, gap_to_smaller)) {
            candidate += kBlock;
            gap_to_larger = step_gap(gap_to_larger, kBlock, larger);
            gap_to_smaller = step_gap(gap_to_smaller, kBlock, smaller);
        }
    }

    // One candidate at a time: in the block that holds the answer, for denominators smaller
    // than a block, and for the last candidates below the bound.
    for (;;) {
        if (gap_to_larger == 0 && gap_to_smaller == 0) {
            return static_cast<std::int32_t>(candidate);
        }
        if (candidate == kLargestWholeNumber) {
            return std::nullopt;
        }
        ++candidate;
        gap_to_larger = step_gap(gap_to_larger, 1, larger);
        gap_to_smaller = step_gap(gap_to_smaller, 1, smaller);
    }
}

std::int64_t scale_numerator(std::int32_t common_denominator, std::int32_t own_denominator,
                             std::int32_t numerator) {
    // Dividing in 64 bits keeps even a stray negative denominator free of overflow; a zero one
    // is the caller's fault (the dialogue never accepts it).
    const std::int64_t factor = std::int64_t{common_denominator} / own_denominator;
    return factor * numerator;
}

}  // namespace somma
