// The common-denominator search behind least_common_multiple, and the variants of it that this
// program carries, one per instruction set. Internal to the arithmetic: the tests and the
// benchmark include it to reach every variant, not only the one the processor gets.
//
// The search tests every candidate in order, from the larger denominator up, but never divides
// inside the loop. For each denominator it carries the gap from the current candidate up to the
// next multiple of that denominator: a candidate is a multiple exactly when its gap is zero, and
// the gap of a later candidate follows from the current one by a subtraction.
//
// Candidates are tested a word of 32 at a time, one bit each. For each denominator, bit `offset`
// of a word is set exactly when candidate `offset` of the word is a multiple of it: the pattern
// of its multiples (bits 0, d, 2d, ... for a denominator d below 32; bit 0 alone for a larger
// one) shifted up by the gap, so that a larger denominator sets one bit, at the gap, or none when
// the gap is 32 or more. The candidates that are multiples of both are the AND of the two words.
//
// Many words are formed side by side, in the lanes of vector registers, each with its own chain
// of gaps: the word k words further on has its gaps stepped by 32k, so every lane steps by the
// same amount from one iteration to the next, with two additions and a minimum and no branch.
// The ANDs of an iteration's words are ORed together and tested once. Only the iteration that
// holds a common multiple, or that would reach past 2147483647, is then gone through again word
// by word, in order, and the lowest bit of the first word with one is the answer.
//
// Everything here is inline so that each variant can compile the whole search into itself with
// its own instruction set (see search_variants_*.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace somma::search {

constexpr std::uint32_t kLargestWholeNumber = std::numeric_limits<std::int32_t>::max();

// Candidates tested by one word, one bit each.
constexpr std::uint32_t kWordBits = 32;

// Where the search stands: a candidate, and the gap from it to the next multiple of each
// denominator.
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

// The gap to the next multiple of `denominator`, `step` candidates further on, for a step below
// the denominator: the gap wraps at most once and nothing overflows.
inline std::uint32_t step_gap(std::uint32_t gap, std::uint32_t step, std::uint32_t denominator) {
    return gap >= step ? gap - step : gap + (denominator - step);
}

// The same with no branch, for the lanes: both sums are formed and the smaller kept. When the gap
// is at least the step, gap - step is below the denominator and gap + (denominator - step) is
// not; otherwise gap - step wraps to a number above any denominator.
inline std::uint32_t step_gap_in_lane(std::uint32_t gap, std::uint32_t step,
                                      std::uint32_t denominator) {
    return std::min(gap - step, gap + (denominator - step));
}

// One candidate at a time from `position`, for two denominators below 64: a few thousand
// candidates at most, for which a word would not pay.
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

// A denominator as the words see it.
struct Denominator {
    std::uint32_t value;
    // Its multiples among the 32 candidates of a word that starts at one: bits 0, d, 2d, ...
    std::uint32_t multiples;
};

inline Denominator denominator_for_words(std::uint32_t value) {
    std::uint32_t multiples = 0;
    for (std::uint32_t offset = 0; offset < kWordBits; offset += value) {
        multiples |= std::uint32_t{1} << offset;
    }
    return {value, multiples};
}

// The bits of the candidates of a word that are multiples of `denominator`, its gap at the
// word's first candidate being `gap`.
inline std::uint32_t multiples_in_word(const Denominator& denominator, std::uint32_t gap) {
    return gap < kWordBits ? denominator.multiples << gap : 0;
}

// The gaps at the first candidates of `kLanes` words in a row, the first word's gap being `gap`.
template <std::size_t kLanes>
std::array<std::uint32_t, kLanes> lane_gaps(std::uint32_t gap, const Denominator& denominator) {
    const std::uint32_t word_step = kWordBits % denominator.value;
    std::array<std::uint32_t, kLanes> gaps{};
    for (std::uint32_t& lane_gap : gaps) {
        lane_gap = gap;
        gap = step_gap(gap, word_step, denominator.value);
    }
    return gaps;
}

// How far a lane's gap steps from one iteration of `lanes` words to the next.
inline std::uint32_t iteration_step(std::size_t lanes, const Denominator& denominator) {
    return static_cast<std::uint32_t>(kWordBits * lanes % denominator.value);
}

// Whether an iteration of `lanes` words from `candidate`, and the first candidate after it, lie
// within the bound: only then may the search step past the iteration, and it never steps beyond.
inline bool iteration_fits(std::uint32_t candidate, std::size_t lanes) {
    return kLargestWholeNumber - candidate >= kWordBits * lanes;
}

// The end of every search: from `position`, a word at a time, in order, the first common
// multiple, or nothing when there is none up to the bound. The variants come here for the
// iteration that holds the answer, or that reaches the bound.
inline std::optional<std::int32_t> search_word_by_word(SearchPosition position,
                                                       const Denominator& larger,
                                                       const Denominator& smaller) {
    const std::uint32_t larger_step = kWordBits % larger.value;
    const std::uint32_t smaller_step = kWordBits % smaller.value;
    for (;;) {
        const std::uint32_t common = multiples_in_word(larger, position.gap_to_larger) &
                                     multiples_in_word(smaller, position.gap_to_smaller);
        if (common != 0) {
            // At most 31 past a candidate within the bound: no overflow.
            const std::uint32_t answer =
                position.candidate + static_cast<std::uint32_t>(std::countr_zero(common));
            if (answer > kLargestWholeNumber) {
                return std::nullopt;
            }
            return static_cast<std::int32_t>(answer);
        }
        if (!iteration_fits(position.candidate, 1)) {
            return std::nullopt;
        }
        position.candidate += kWordBits;
        position.gap_to_larger = step_gap(position.gap_to_larger, larger_step, larger.value);
        position.gap_to_smaller = step_gap(position.gap_to_smaller, smaller_step, smaller.value);
    }
}

// Moves a search on by whole iterations of some number of words while they hold no common
// multiple and lie within the bound; returns where it stopped. Each variant has one.
using SkipIterations = SearchPosition (*)(SearchPosition position, const Denominator& larger,
                                          const Denominator& smaller);

// The whole search around a variant's iterations: from the first candidate, whole iterations
// skipped by `kSkip`, then the last iteration word by word. For larger >= smaller >= 1.
template <SkipIterations kSkip>
std::optional<std::int32_t> search_by_iterations(std::uint32_t larger_value,
                                                 std::uint32_t smaller_value) {
    const Denominator larger = denominator_for_words(larger_value);
    const Denominator smaller = denominator_for_words(smaller_value);
    const SearchPosition stopped =
        kSkip(first_position(larger_value, smaller_value), larger, smaller);
    return search_word_by_word(stopped, larger, smaller);
}

// How the lanes of the plain C++ search are laid out for the compiler: as loops that its
// vectoriser turns into vector instructions, or unrolled, for a target whose registers hold one
// word each.
enum class LaneLayout { vector, scalar };

// Whole iterations skipped in plain C++, `kLanes` words an iteration, each lane an array element:
// what the compiler makes of it for the target's own instruction set (NEON on aarch64, plain
// registers on i686). A SkipIterations for search_by_iterations.
template <std::size_t kLanes, LaneLayout kLayout>
SearchPosition skip_iterations_in_plain_lanes(SearchPosition position, const Denominator& larger,
                                              const Denominator& smaller) {
    std::array<std::uint32_t, kLanes> larger_gaps =
        lane_gaps<kLanes>(position.gap_to_larger, larger);
    std::array<std::uint32_t, kLanes> smaller_gaps =
        lane_gaps<kLanes>(position.gap_to_smaller, smaller);
    const std::uint32_t larger_step = iteration_step(kLanes, larger);
    const std::uint32_t smaller_step = iteration_step(kLanes, smaller);
    const auto common_multiples = [&](std::size_t lane) {
        return multiples_in_word(larger, larger_gaps[lane]) &
               multiples_in_word(smaller, smaller_gaps[lane]);
    };
    // Unsigned flags, no early exit and no branch in the lanes, so that these loops vectorise.
    while (iteration_fits(position.candidate, kLanes)) {
        std::uint32_t common = 0;
        if constexpr (kLayout == LaneLayout::vector) {
            // Kept a loop for the vectoriser: g++ would unroll it first, and an OR of unrolled
            // terms is no longer a reduction that it vectorises.
#pragma GCC unroll 1
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                common |= common_multiples(lane);
            }
        } else {
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                common |= common_multiples(lane);
            }
        }
        if (common != 0) {
            break;
        }
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            larger_gaps[lane] = step_gap_in_lane(larger_gaps[lane], larger_step, larger.value);
            smaller_gaps[lane] = step_gap_in_lane(smaller_gaps[lane], smaller_step, smaller.value);
        }
        position.candidate += static_cast<std::uint32_t>(kWordBits * kLanes);
    }
    position.gap_to_larger = larger_gaps[0];
    position.gap_to_smaller = smaller_gaps[0];
    return position;
}

// The whole search in plain C++ lanes: a variant with no intrinsics of its own.
template <std::size_t kLanes, LaneLayout kLayout>
[[gnu::flatten]] std::optional<std::int32_t> search_in_plain_lanes(std::uint32_t larger,
                                                                   std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_in_plain_lanes<kLanes, kLayout>>(larger, smaller);
}

// What a kernel's lanes are given: the same 32 bits as a signed int, which the intrinsics take
// (modulo 2^32, as C++20 defines the conversion).
inline int as_lane(std::uint32_t value) {
    return static_cast<int>(value);
}

// Whole iterations skipped in vector registers, the loop written once for every instruction set
// that has intrinsics of its own: `kRegisters` registers of `Kernel::kWords` words an iteration,
// each with its own chain of gaps. A kernel gives the few operations of its instruction set:
//
//   Vector, kWords            a register of 32-bit lanes, and how many it has
//   load, first_lane          a register from consecutive lanes; its first lane
//   Step, step_by, step       the gaps of the same lanes one iteration later (see
//                             step_gap_in_lane), from the step and the denominator
//   clear, any                a register of no bits; whether one has any
//
// and `meet`, what the iteration's words have in common, as the search of the moment needs it:
// `accumulate(common, larger_gaps, smaller_gaps)` ORs a register's common multiples into
// `common`; where it may give some that are not (a quick test that some lanes pass by
// mistake), `confirmed(larger, smaller)` says whether the iteration really holds one.
//
// The kernel's operations are compiled for their instruction set ([[gnu::target]]); this loop is
// inlined into the variant's own function for that set ([[gnu::target]], [[gnu::flatten]]),
// where they are inlined in turn: nothing is compiled for a wider set than its variant's. The
// registers go to and from the operations by reference, so that no call of this loop, compiled
// for no set of its own, would pass one by value, which the calling conventions of the wider sets
// do otherwise than the baseline's. With `kIterationsPerCall`, at most that many iterations a
// call (0: no bound).
template <typename Kernel, std::size_t kRegisters, std::uint32_t kIterationsPerCall = 0,
          typename Meet>
[[gnu::always_inline]] inline SearchPosition skip_iterations_in_registers(
    SearchPosition position, const Denominator& larger, const Denominator& smaller,
    const Meet& meet) {
    using Vector = typename Kernel::Vector;
    constexpr std::size_t kLanes = Kernel::kWords * kRegisters;
    const auto larger_gaps = lane_gaps<kLanes>(position.gap_to_larger, larger);
    const auto smaller_gaps = lane_gaps<kLanes>(position.gap_to_smaller, smaller);
    typename Kernel::Step larger_step;
    typename Kernel::Step smaller_step;
    Kernel::step_by(larger_step, iteration_step(kLanes, larger), larger.value);
    Kernel::step_by(smaller_step, iteration_step(kLanes, smaller), smaller.value);
    Vector l_gaps[kRegisters];
    Vector s_gaps[kRegisters];
#pragma GCC unroll 16
    for (std::size_t r = 0; r < kRegisters; ++r) {
        Kernel::load(l_gaps[r], larger_gaps.data() + Kernel::kWords * r);
        Kernel::load(s_gaps[r], smaller_gaps.data() + Kernel::kWords * r);
    }
    for (std::uint32_t iteration = 0; iteration_fits(position.candidate, kLanes); ++iteration) {
        if constexpr (kIterationsPerCall != 0) {
            if (iteration == kIterationsPerCall) {
                break;
            }
        }
        Vector common;
        Kernel::clear(common);
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kRegisters; ++r) {
            meet.accumulate(common, l_gaps[r], s_gaps[r]);
        }
        if (Kernel::any(common)) {
            if constexpr (requires { meet.confirmed(l_gaps, s_gaps); }) {
                if (meet.confirmed(l_gaps, s_gaps)) {
                    break;
                }
            } else {
                break;
            }
        }
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kRegisters; ++r) {
            Kernel::step(l_gaps[r], larger_step);
            Kernel::step(s_gaps[r], smaller_step);
        }
        position.candidate += static_cast<std::uint32_t>(kWordBits * kLanes);
    }
    position.gap_to_larger = Kernel::first_lane(l_gaps[0]);
    position.gap_to_smaller = Kernel::first_lane(s_gaps[0]);
    return position;
}

// Whole iterations skipped by `kSkipSome` called again and again, each call bounded to
// `kCandidatesPerCall` candidates, until one stops short (at a common multiple, or at the bound).
// For engines that compile a function first with a quick baseline compiler and optimise it in
// the background once it runs hot (WebAssembly in a browser): a call under way goes on in the
// code it began in, so a search of two billion candidates in one call would run to its end in
// baseline code, at half the speed. Made of short calls, all but the first few run optimised.
// `kSkipSome` must not be inlined here, or there would be one call again.
template <SkipIterations kSkipSome, std::uint32_t kCandidatesPerCall>
SearchPosition skip_iterations_in_calls(SearchPosition position, const Denominator& larger,
                                        const Denominator& smaller) {
    for (;;) {
        const SearchPosition reached = kSkipSome(position, larger, smaller);
        if (reached.candidate - position.candidate != kCandidatesPerCall) {
            return reached;
        }
        position = reached;
    }
}

// One compiled form of the search.
using SearchFunction = std::optional<std::int32_t> (*)(std::uint32_t larger, std::uint32_t smaller);

struct SearchVariant {
    std::string_view name;  // the instruction set it is compiled for, as the benchmark names it
    SearchFunction search;  // larger >= smaller >= 1
    bool (*runs_here)();    // whether this processor (and its operating system) can run it
    std::uint32_t candidates_per_iteration;  // tested at once, before a single test for the lot
};

// The `runs_here` of a variant compiled for the target's baseline, which every processor that
// runs the program has.
inline bool runs_on_every_processor() {
    return true;
}

// The variant of `kLanes` plain C++ lanes (search_in_plain_lanes), named `name`, which every
// processor that runs the program runs: each family's baseline.
template <std::size_t kLanes, LaneLayout kLayout>
constexpr SearchVariant plain_lanes_variant(std::string_view name) {
    return {name, search_in_plain_lanes<kLanes, kLayout>, runs_on_every_processor,
            static_cast<std::uint32_t>(kWordBits * kLanes)};
}

// `variant`'s common denominator of two positive denominators given in either order, as
// least_common_multiple takes them: for the tests and benchmarks, which call every variant.
inline std::optional<std::int32_t> least_common_multiple_with(const SearchVariant& variant,
                                                              std::int32_t a, std::int32_t b) {
    return variant.search(static_cast<std::uint32_t>(std::max(a, b)),
                          static_cast<std::uint32_t>(std::min(a, b)));
}

// How many of `variants` (the widest instruction set first) a processor can ever be given: every
// one up to the first that runs on every processor, after which none is ever tried.
template <std::size_t kCount>
constexpr std::size_t count_to_pick_from(const SearchVariant (&variants)[kCount]) {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (variants[i].runs_here == runs_on_every_processor) {
            return i + 1;
        }
    }
    return kCount;
}

// The first `kPicked` of `variants`, copied: an array of their own, so that the variants after
// them are reached from nothing the program uses.
template <std::size_t kPicked, std::size_t kCount>
constexpr std::array<SearchVariant, kPicked> first_variants(
    const SearchVariant (&variants)[kCount]) {
    std::array<SearchVariant, kPicked> first{};
    std::copy_n(variants, kPicked, first.begin());
    return first;
}

// Every variant of the family's table, the widest instruction set first, those that no
// processor is ever given included (a plain baseline after a variant that every processor of
// the target runs): for the tests and the benchmark, which compare them all. Defined once per
// architecture family, with the table.
std::span<const SearchVariant> search_variants();

// The variants the program picks from: search_variants() up to the first that runs on every
// processor the program runs on, the last of them. The program reaches nothing else of the
// table, and is linked without the rest (its sections are collected: see CMakeLists.txt).
std::span<const SearchVariant> variants_to_pick_from();

// Which variant of variants_to_pick_from() this processor runs fastest: the first that it runs.
SearchFunction fastest_variant_here();

}  // namespace somma::search
