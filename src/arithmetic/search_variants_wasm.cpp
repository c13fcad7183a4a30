// The search in WebAssembly, built with its 128-bit SIMD (-msimd128), which every browser that
// runs the page has: written for it with intrinsics, and in plain C++ for the same target,
// which the compiler vectorises as it can.
//
// WebAssembly's shifts move every lane of a vector by one count, as SSE2's do, so a word's bits
// are made as the SSE2 variant makes them: 2^gap is the float whose exponent field is gap + 127,
// truncated to an unsigned integer (2^31 included), masked to no bit where the gap is 32 or
// more; a denominator's pattern of multiples shifted by its gap is the pattern times 2^gap, one
// i32x4.mul here. Where both denominators are 32 or more (the longest searches), no word is
// made: two gaps meet or they do not. Every lane's gap is stepped by two additions and an
// unsigned minimum, as on AVX2.
#include <wasm_simd128.h>

#include "common_multiple_search.h"

namespace somma::search {

namespace {

// ---------------------------------------------------------------------------------------------
// SIMD128: 4 words a vector, 4 vectors an iteration: 512 candidates.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kSimd128Vectors = 4;
constexpr std::size_t kSimd128Lanes = 4 * kSimd128Vectors;

int as_lane(std::uint32_t value) {
    return static_cast<int>(value);  // the same 32 bits (modulo 2^32, as C++20 defines it)
}

// The bits of the multiples among the 32 candidates of each lane's word: `multiples` (every
// lane the same pattern) shifted up by the lane's gap, or no bit where the gap is 32 or more.
inline v128_t words_of_multiples(v128_t multiples, v128_t gaps) {
    const v128_t exponents = wasm_i32x4_shl(wasm_i32x4_add(gaps, wasm_i32x4_splat(127)), 23);
    const v128_t powers = wasm_u32x4_trunc_sat_f32x4(exponents);  // the bits read as floats
    const v128_t within_word = wasm_u32x4_lt(gaps, wasm_i32x4_splat(kWordBits));
    return wasm_i32x4_mul(multiples, wasm_v128_and(powers, within_word));
}

inline v128_t step_gaps(v128_t gaps, v128_t minus_step, v128_t denominator_minus_step) {
    return wasm_u32x4_min(wasm_i32x4_add(gaps, minus_step),
                          wasm_i32x4_add(gaps, denominator_minus_step));
}

// Where both denominators are 32 or more, a word holds at most one multiple of each, at its
// gap: the two meet in the word exactly when the gaps are equal and below 32. Equal gaps are rare
// (about one lane in the larger denominator), so they alone are looked for, and whether they are
// below 32 only when some are. Otherwise the words are made and ANDed. At most `iterations`
// iterations (see kIterationsPerCall), each apart from the search that calls it.
template <bool kBothAtLeastAWord>
[[gnu::noinline]] SearchPosition skip_iterations_simd128_up_to(SearchPosition position,
                                                               const Denominator& larger,
                                                               const Denominator& smaller,
                                                               std::uint32_t iterations) {
    const auto larger_gaps = lane_gaps<kSimd128Lanes>(position.gap_to_larger, larger);
    const auto smaller_gaps = lane_gaps<kSimd128Lanes>(position.gap_to_smaller, smaller);
    const std::uint32_t larger_step = iteration_step(kSimd128Lanes, larger);
    const std::uint32_t smaller_step = iteration_step(kSimd128Lanes, smaller);
    const v128_t l_minus = wasm_i32x4_splat(as_lane(0 - larger_step));
    const v128_t l_rest = wasm_i32x4_splat(as_lane(larger.value - larger_step));
    const v128_t l_multiples = wasm_i32x4_splat(as_lane(larger.multiples));
    const v128_t s_minus = wasm_i32x4_splat(as_lane(0 - smaller_step));
    const v128_t s_rest = wasm_i32x4_splat(as_lane(smaller.value - smaller_step));
    const v128_t s_multiples = wasm_i32x4_splat(as_lane(smaller.multiples));
    const v128_t word_bits = wasm_i32x4_splat(kWordBits);
    v128_t l_gaps[kSimd128Vectors];
    v128_t s_gaps[kSimd128Vectors];
#pragma GCC unroll 16
    for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
        l_gaps[r] = wasm_v128_load(larger_gaps.data() + 4 * r);
        s_gaps[r] = wasm_v128_load(smaller_gaps.data() + 4 * r);
    }
    for (; iterations > 0 && iteration_fits(position.candidate, kSimd128Lanes); --iterations) {
        v128_t common = wasm_i32x4_splat(0);
        if constexpr (kBothAtLeastAWord) {
#pragma GCC unroll 16
            for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
                common = wasm_v128_or(common, wasm_i32x4_eq(l_gaps[r], s_gaps[r]));
            }
            if (wasm_v128_any_true(common)) {
                common = wasm_i32x4_splat(0);
#pragma GCC unroll 16
                for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
                    common =
                        wasm_v128_or(common, wasm_v128_and(wasm_i32x4_eq(l_gaps[r], s_gaps[r]),
                                                           wasm_u32x4_lt(l_gaps[r], word_bits)));
                }
            }
        } else {
#pragma GCC unroll 16
            for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
                common =
                    wasm_v128_or(common, wasm_v128_and(words_of_multiples(l_multiples, l_gaps[r]),
                                                       words_of_multiples(s_multiples, s_gaps[r])));
            }
        }
        if (wasm_v128_any_true(common)) {
            break;
        }
#pragma GCC unroll 16
        for (std::size_t r = 0; r < kSimd128Vectors; ++r) {
            l_gaps[r] = step_gaps(l_gaps[r], l_minus, l_rest);
            s_gaps[r] = step_gaps(s_gaps[r], s_minus, s_rest);
        }
        position.candidate += kWordBits * kSimd128Lanes;
    }
    position.gap_to_larger = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(l_gaps[0], 0));
    position.gap_to_smaller = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(s_gaps[0], 0));
    return position;
}

// A browser's engine compiles WebAssembly first with a quick baseline compiler, and optimises a
// function in the background once it has run hot; a call under way goes on in the code it began
// in. A search of two billion candidates in one call would run to its end in baseline code, at
// half the speed: it is made of calls of this many iterations each (two million candidates), so
// that all but the first few run optimised.
constexpr std::uint32_t kIterationsPerCall = 4096;

template <bool kBothAtLeastAWord>
SearchPosition skip_iterations_simd128(SearchPosition position, const Denominator& larger,
                                       const Denominator& smaller) {
    for (;;) {
        const SearchPosition reached = skip_iterations_simd128_up_to<kBothAtLeastAWord>(
            position, larger, smaller, kIterationsPerCall);
        // Stopped short: at a common multiple, or at the bound.
        if (reached.candidate - position.candidate !=
            kIterationsPerCall * kWordBits * kSimd128Lanes) {
            return reached;
        }
        position = reached;
    }
}

SearchPosition skip_iterations_simd128(SearchPosition position, const Denominator& larger,
                                       const Denominator& smaller) {
    return smaller.value >= kWordBits ? skip_iterations_simd128<true>(position, larger, smaller)
                                      : skip_iterations_simd128<false>(position, larger, smaller);
}

[[gnu::flatten]] std::optional<std::int32_t> search_simd128(std::uint32_t larger,
                                                            std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_simd128>(larger, smaller);
}

// ---------------------------------------------------------------------------------------------
// The same target in plain C++: four vectors of four words.
// ---------------------------------------------------------------------------------------------

constexpr std::size_t kBaselineLanes = 16;

[[gnu::flatten]] std::optional<std::int32_t> search_baseline(std::uint32_t larger,
                                                             std::uint32_t smaller) {
    return search_by_iterations<skip_iterations_in_plain_lanes<kBaselineLanes, LaneLayout::vector>>(
        larger, smaller);
}

// A module built with SIMD128 runs only where the engine has it (it loads nowhere else), so
// both variants run wherever the program does.
constexpr SearchVariant kVariants[] = {
    {"simd128", search_simd128, runs_on_every_processor, kWordBits* kSimd128Lanes},
    {"baseline", search_baseline, runs_on_every_processor, kWordBits* kBaselineLanes},
};

}  // namespace

std::span<const SearchVariant> search_variants() {
    return kVariants;
}

}  // namespace somma::search
