// The search in WebAssembly without SIMD, for the engines that have none (V8 and SpiderMonkey on
// a processor without SSE4.1, Safari before 16.4): the program built with this file instead of
// search_variants_wasm.cpp has no SIMD instruction anywhere, so that its module loads there.
//
// A kernel of one word a "register" under the loop that every register variant shares
// (skip_iterations_in_registers): each lane a plain 32-bit local, which the engine keeps in a
// machine register, with its own chain of gaps, so that the lanes' additions and minimums go
// side by side. Where both denominators are 32 or more (the longest searches), no word is made:
// two gaps meet or they do not, one comparison a lane, and only an iteration where some meet is
// looked at again. The search is made of calls of a bounded length, so that the engine's
// optimising compiler gets to run it (skip_iterations_in_calls).
#include "common_multiple_search.h"

namespace somma::search {

namespace {

// Lanes an iteration: as many as leave every gap, step and flag in the 15 or so general
// registers that an engine allocates on x86-64 (the 8 of 32-bit x86 spill either way).
constexpr std::size_t kScalarLanes = 8;

struct Scalar {
    using Vector = std::uint32_t;
    static constexpr std::size_t kWords = 1;
    struct Step {
        std::uint32_t amount;
        std::uint32_t denominator;
    };

    static void load(Vector& lane, const std::uint32_t* from) {
        lane = *from;
    }
    static std::uint32_t first_lane(const Vector& lane) {
        return lane;
    }
    static void step_by(Step& step, std::uint32_t amount, std::uint32_t denominator) {
        step = {amount, denominator};
    }
    static void step(Vector& gap, const Step& by) {
        gap = step_gap_in_lane(gap, by.amount, by.denominator);
    }
    static void clear(Vector& bits) {
        bits = 0;
    }
    static bool any(const Vector& bits) {
        return bits != 0;
    }
};

// Both denominators 32 or more: a word holds at most one multiple of each, at its gap, and the
// two meet in the word exactly when the gaps are equal and below 32. Equal gaps are rare, so
// they alone are looked for, and whether they are below 32 only when some are.
struct EqualGaps {
    static void accumulate(std::uint32_t& common, const std::uint32_t& larger_gap,
                           const std::uint32_t& smaller_gap) {
        common |= static_cast<std::uint32_t>(larger_gap == smaller_gap);
    }

    static bool confirmed(const std::uint32_t (&larger_gaps)[kScalarLanes],
                          const std::uint32_t (&smaller_gaps)[kScalarLanes]) {
        bool meeting = false;
        for (std::size_t lane = 0; lane < kScalarLanes; ++lane) {
            meeting |= larger_gaps[lane] == smaller_gaps[lane] && larger_gaps[lane] < kWordBits;
        }
        return meeting;
    }
};

// Otherwise the words are made and ANDed.
struct MultipliedWords {
    const Denominator& larger;
    const Denominator& smaller;

    void accumulate(std::uint32_t& common, const std::uint32_t& larger_gap,
                    const std::uint32_t& smaller_gap) const {
        common |= multiples_in_word(larger, larger_gap) & multiples_in_word(smaller, smaller_gap);
    }
};

// Two million candidates a call, as the SIMD variant's.
constexpr std::uint32_t kIterationsPerCall = 8192;
constexpr std::uint32_t kCandidatesPerCall = kIterationsPerCall * kWordBits * kScalarLanes;

[[gnu::noinline]] SearchPosition skip_some_iterations_scalar(SearchPosition position,
                                                             const Denominator& larger,
                                                             const Denominator& smaller) {
    if (smaller.value >= kWordBits) {
        return skip_iterations_in_registers<Scalar, kScalarLanes, kIterationsPerCall>(
            position, larger, smaller, EqualGaps{});
    }
    return skip_iterations_in_registers<Scalar, kScalarLanes, kIterationsPerCall>(
        position, larger, smaller, MultipliedWords{larger, smaller});
}

[[gnu::flatten]] std::optional<std::int32_t> search_scalar(std::uint32_t larger,
                                                           std::uint32_t smaller) {
    return search_by_iterations<
        skip_iterations_in_calls<skip_some_iterations_scalar, kCandidatesPerCall>>(larger, smaller);
}

constexpr std::size_t kBaselineLanes = 16;

constexpr SearchVariant kVariants[] = {
    {"scalar", search_scalar, runs_on_every_processor, kWordBits* kScalarLanes},
    // The native i686 baseline's way, plain C++ lanes unrolled: slower here, and never picked,
    // since the scalar kernel runs everywhere; only the tests and the benchmark have it, to
    // compare the two.
    plain_lanes_variant<kBaselineLanes, LaneLayout::scalar>("baseline"),
};

constexpr auto kVariantsToPickFrom = first_variants<count_to_pick_from(kVariants)>(kVariants);

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

std::span<const SearchVariant> variants_to_pick_from() {
    return kVariantsToPickFrom;
}

}  // namespace somma::search
