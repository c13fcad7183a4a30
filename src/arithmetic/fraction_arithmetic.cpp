#include "fraction_arithmetic.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace somma {

namespace {

constexpr std::uint32_t kLargestWholeNumber = std::numeric_limits<std::int32_t>::max();

// The search tests every candidate in order, as promised, but never divides inside the loop.
// For each denominator it carries the gap from the current candidate up to the next multiple of
// that denominator: a candidate is a multiple exactly when its gap is zero, and the gap of a
// later candidate follows from the current one by a subtraction.
//
// Candidates are tested a block of kBlock at a time, every lane of the block doing the same
// work, which the compiler turns into vector instructions; only the block that holds the answer
// is then looked at one candidate at a time. For a denominator of at least kBlock, candidate
// `offset` of a block is a multiple exactly when `offset` equals the block's gap. A smaller
// denominator can have several multiples in one block, so its lanes look the answer up in a
// table of its multiples instead.
constexpr std::uint32_t kBlock = 64;

// Where the search stands.
struct SearchPosition {
    std::uint32_t candidate;
    std::uint32_t gap_to_larger;
    std::uint32_t gap_to_smaller;
};

// Entry j is 1 when j is a multiple of the denominator the table was made for, for every j that
// a block can ask about: a block starts at most denominator - 1 past a multiple.
using MultiplesTable = std::array<std::uint32_t, std::size_t{2} * kBlock>;

MultiplesTable multiples_table(std::uint32_t denominator) {
    MultiplesTable table{};
    for (std::size_t j = 0; j < table.size(); j += denominator) {
        table[j] = 1;
    }
    return table;
}

// Unsigned flags rather than bool, and no early exit, so that these loops vectorise.

// For denominators of at least kBlock: each has at most one multiple in the block, at its gap.
bool block_holds_common_multiple(std::uint32_t gap_to_larger, std::uint32_t gap_to_smaller) {
    std::uint32_t hits = 0;
    for (std::uint32_t offset = 0; offset < kBlock; ++offset) {
        hits |= static_cast<std::uint32_t>(offset == gap_to_larger) &
                static_cast<std::uint32_t>(offset == gap_to_smaller);
    }
    return hits != 0;
}

// For a larger denominator of at least kBlock and a smaller one below it, whose multiples are in
// `smaller_multiples`. Candidate `offset` is a multiple of the smaller one exactly when
// offset - gap is, that is when entry offset + (smaller - gap) of the table is set.
bool block_holds_common_multiple(std::uint32_t gap_to_larger,
                                 const MultiplesTable& smaller_multiples,
                                 std::uint32_t smaller_table_start) {
    std::uint32_t hits = 0;
    for (std::uint32_t offset = 0; offset < kBlock; ++offset) {
        hits |= static_cast<std::uint32_t>(offset == gap_to_larger) &
                smaller_multiples[smaller_table_start + offset];
    }
    return hits != 0;
}

// The gap to the next multiple of `denominator`, `step` candidates further on, for a step no
// larger than the denominator (1, or kBlock % denominator for a whole block): the gap wraps at
// most once and nothing overflows.
std::uint32_t step_gap(std::uint32_t gap, std::uint32_t step, std::uint32_t denominator) {
    return gap >= step ? gap - step : gap + (denominator - step);
}

// Moves `position` on, a block at a time, to the first block that `holds_answer`, or to the last
// full block below the bound: a block is skipped only while the candidate after it is still
// within the bound, so that the candidate never steps past INT32_MAX.
template <typename BlockTest>
void skip_blocks_without_answer(SearchPosition& position, std::uint32_t larger,
                                std::uint32_t smaller, BlockTest holds_answer) {
    const std::uint32_t larger_block_step = kBlock % larger;
    const std::uint32_t smaller_block_step = kBlock % smaller;
    while (kLargestWholeNumber - position.candidate >= kBlock && !holds_answer(position)) {
        position.candidate += kBlock;
        position.gap_to_larger = step_gap(position.gap_to_larger, larger_block_step, larger);
        position.gap_to_smaller = step_gap(position.gap_to_smaller, smaller_block_step, smaller);
    }
}

// One candidate at a time from `position`: in the block that holds the answer, for two
// denominators below the block size, and for the last candidates below the bound.
std::optional<std::int32_t> search_one_by_one(SearchPosition position, std::uint32_t larger,
                                              std::uint32_t smaller) {
    for (;;) {
        if (position.gap_to_larger == 0 && position.gap_to_smaller == 0) {
            return static_cast<std::int32_t>(position.candidate);
        }
        if (position.candidate == kLargestWholeNumber) {
            return std::nullopt;
        }
        ++position.candidate;
        position.gap_to_larger = step_gap(position.gap_to_larger, 1, larger);
        position.gap_to_smaller = step_gap(position.gap_to_smaller, 1, smaller);
    }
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

    // The first candidate is the larger denominator itself; unsigned, so that it can be compared
    // with the bound before it is stepped.
    SearchPosition position{larger, 0, (smaller - larger % smaller) % smaller};

    if (smaller >= kBlock) {
        skip_blocks_without_answer(position, larger, smaller, [](const SearchPosition& at) {
            return block_holds_common_multiple(at.gap_to_larger, at.gap_to_smaller);
        });
    } else if (larger >= kBlock) {
        const MultiplesTable smaller_multiples = multiples_table(smaller);
        skip_blocks_without_answer(position, larger, smaller, [&](const SearchPosition& at) {
            return block_holds_common_multiple(at.gap_to_larger, smaller_multiples,
                                               smaller - at.gap_to_smaller);
        });
    }
    return search_one_by_one(position, larger, smaller);
}

std::int64_t scale_numerator(std::int32_t common_denominator, std::int32_t own_denominator,
                             std::int32_t numerator) {
    // Dividing in 64 bits keeps even a stray negative denominator free of overflow; a zero one
    // is the caller's fault (the dialogue never accepts it).
    const std::int64_t factor = std::int64_t{common_denominator} / own_denominator;
    return factor * numerator;
}

}  // namespace somma
