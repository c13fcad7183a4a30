// The common-denominator search behind least_common_multiple, and the variants of it that this
// program carries, one per instruction set. Internal to the arithmetic: the tests and the
// benchmark include it to reach every variant, not only the one the processor gets.
//
// The search tests every candidate in order, from the larger denominator up, but never divides
// inside the loop. For each denominator it carries the gap from the current candidate up to the
// next multiple of that denominator: a candidate is a multiple exactly when its gap is zero, and
// the gap of a later candidate follows from the current one by a subtraction.
//
// Candidates are tested a block of kBlock at a time, every lane of the block doing the same work,
// which the compiler turns into vector instructions of whatever width the function is compiled
// for; only the block that holds the answer is then looked at one candidate at a time. For a
// denominator of at least kBlock, candidate `offset` of a block is a multiple exactly when
// `offset` equals the block's gap. A smaller denominator can have several multiples in one block,
// so its lanes look the answer up in a table of its multiples instead.
//
// Everything here is inline so that each variant can compile the whole search into itself with
// its own instruction set (see search_variants_*.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace somma::search {

constexpr std::uint32_t kLargestWholeNumber = std::numeric_limits<std::int32_t>::max();

constexpr std::uint32_t kBlock = 64;

// Where the search stands.
struct SearchPosition {
    std::uint32_t candidate;
    std::uint32_t gap_to_larger;
    std::uint32_t gap_to_smaller;
};

// The first candidate is the larger denominator itself, a multiple of it; unsigned, so that it
// can be compared with the bound before it is stepped.
inline SearchPosition first_position(std::uint32_t larger, std::uint32_t smaller) {
    return {larger, 0, (smaller - larger % smaller) % smaller};
}

// Entry j is 1 when j is a multiple of the denominator the table was made for, for every j that
// a block can ask about: a block starts at most denominator - 1 past a multiple.
using MultiplesTable = std::array<std::uint32_t, std::size_t{2} * kBlock>;

inline MultiplesTable multiples_table(std::uint32_t denominator) {
    MultiplesTable table{};
    for (std::size_t j = 0; j < table.size(); j += denominator) {
        table[j] = 1;
    }
    return table;
}

// Unsigned flags rather than bool, and no early exit, so that these loops vectorise.

// For denominators of at least kBlock: each has at most one multiple in the block, at its gap.
inline bool block_holds_common_multiple(std::uint32_t gap_to_larger, std::uint32_t gap_to_smaller) {
    std::uint32_t hits = 0;
    for (std::uint32_t offset = 0; offset < kBlock; ++offset) {
        hits |= static_cast<std::uint32_t>(offset == gap_to_larger) &
                static_cast<std::uint32_t>(offset == gap_to_smaller);
    }
    return hits != 0;
}

// For a larger denominator of at least kBlock and a smaller one below it: entry `offset` of
// `smaller_multiples_from_block` is 1 when candidate `offset` of the block is a multiple of the
// smaller one. A contiguous window, so that every lane's look-up is one plain vector load.
inline bool block_holds_common_multiple(
    std::uint32_t gap_to_larger,
    std::span<const std::uint32_t, kBlock> smaller_multiples_from_block) {
    std::uint32_t hits = 0;
    for (std::uint32_t offset = 0; offset < kBlock; ++offset) {
        hits |= static_cast<std::uint32_t>(offset == gap_to_larger) &
                smaller_multiples_from_block[offset];
    }
    return hits != 0;
}

// The gap to the next multiple of `denominator`, `step` candidates further on, for a step no
// larger than the denominator (1, or kBlock % denominator for a whole block): the gap wraps at
// most once and nothing overflows.
inline std::uint32_t step_gap(std::uint32_t gap, std::uint32_t step, std::uint32_t denominator) {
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
inline std::optional<std::int32_t> search_one_by_one(SearchPosition position, std::uint32_t larger,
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

// The whole search, for denominators with larger >= smaller >= 1: the smallest common multiple
// from `larger` up to INT32_MAX, or nothing when there is none in that range.
inline std::optional<std::int32_t> search_by_blocks(std::uint32_t larger, std::uint32_t smaller) {
    SearchPosition position = first_position(larger, smaller);
    if (smaller >= kBlock) {
        skip_blocks_without_answer(position, larger, smaller, [](const SearchPosition& at) {
            return block_holds_common_multiple(at.gap_to_larger, at.gap_to_smaller);
        });
    } else if (larger >= kBlock) {
        const MultiplesTable smaller_multiples = multiples_table(smaller);
        skip_blocks_without_answer(position, larger, smaller, [&](const SearchPosition& at) {
            // Candidate `offset` is a multiple of the smaller denominator exactly when
            // offset - gap is, that is when entry offset + (smaller - gap) of the table is set.
            const std::span<const std::uint32_t, kBlock> window(
                smaller_multiples.begin() + (smaller - at.gap_to_smaller), kBlock);
            return block_holds_common_multiple(at.gap_to_larger, window);
        });
    }
    return search_one_by_one(position, larger, smaller);
}

// One compiled form of search_by_blocks.
using SearchFunction = std::optional<std::int32_t> (*)(std::uint32_t larger, std::uint32_t smaller);

struct SearchVariant {
    std::string_view name;  // the instruction set it is compiled for, as the benchmark names it
    SearchFunction search;  // larger >= smaller >= 1
    bool (*runs_here)();    // whether this processor (and its operating system) can run it
};

// `variant`'s common denominator of two positive denominators given in either order, as
// least_common_multiple takes them: for the tests and benchmarks, which call every variant.
inline std::optional<std::int32_t> least_common_multiple_with(const SearchVariant& variant,
                                                              std::int32_t a, std::int32_t b) {
    return variant.search(static_cast<std::uint32_t>(std::max(a, b)),
                          static_cast<std::uint32_t>(std::min(a, b)));
}

// Every variant this program carries, the widest instruction set first. The last one runs on
// every processor the program itself runs on. Defined once per architecture family.
std::span<const SearchVariant> search_variants();

// The first variant of search_variants() that this processor runs.
SearchFunction fastest_variant_here();

}  // namespace somma::search
